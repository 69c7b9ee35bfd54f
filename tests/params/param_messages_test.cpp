// The shared message and status texts.
#include "params/param_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// The flag picks the language: true gives the Chinese text, false the English one. EXPECT_STREQ
// compares content exactly, so spelling, spaces and the \r\n breaks in the cable message all
// count, and a changed text has to be changed in this table too.
TEST(ParamMessages, BothLanguages) {
  struct Case {
    ParamMessage message;
    const char* chinese;
    const char* english;
  } cases[] = {
      {ParamMessage::ImportSuccess, "数据文件导入成功", "Parameter file import successful!"},
      {ParamMessage::SaveSuccess, "参数保存成功", "Parameter save successful!"},
      {ParamMessage::NoChange, "参数未作修改, 不需要保存",
       "Needn't save, the parametre is the last!"},
      {ParamMessage::SnapFail,
       "无法获取初始参数值\r\n(1)请检查电脑到USB连接线\r\n(2)请确认usb设备驱动是否安装成功",
       "Printer's Parameter snap fail\r\n(1)please check the usb cable.\r\n(2)Please check the usb "
       "device driver"},
      {ParamMessage::UnsavedChange, "参数已经改变但未保存, 确认要退出?",
       "The parametre have been changed now, quit without save?"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ParamMessageText(c.message, true), c.chinese);
    EXPECT_STREQ(ParamMessageText(c.message, false), c.english);
  }
}

// The first argument is the link state, the second the language. A working link gives the same
// three stars in both languages; only the failure text is translated.
TEST(ParamMessages, LinkState) {
  EXPECT_STREQ(LinkStateText(true, true), "***");
  EXPECT_STREQ(LinkStateText(true, false), "***");
  EXPECT_STREQ(LinkStateText(false, true), "打印机未连接");
  EXPECT_STREQ(LinkStateText(false, false), "Printer link fail");
}

// A text's place in each array is its status number, 0 to 4, so the order of the entries matters.
TEST(ParamMessages, StatusTextsByNumber) {
  const char* chinese[] = {"设备未连接", "设备连接", "保存数据失败", "保存数据成功",
                           "未输入调整值"};
  const char* english[] = {"UsbDevice link fail", "UsbDevice link ok", "Para.save fail",
                           "Para.save ok", "None data input"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(StatusText(i, true), chinese[i]);
    EXPECT_STREQ(StatusText(i, false), english[i]);
  }
  // Numbers just outside the range on either side give an empty string. A null pointer would fail
  // here, since EXPECT_STREQ tells it from "".
  EXPECT_STREQ(StatusText(5, false), "");
  EXPECT_STREQ(StatusText(-1, true), "");
}

}  // namespace
}  // namespace velmora
