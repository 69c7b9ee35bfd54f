/*
 * Picks fixed texts from two tables by number and language. The overloads without a language flag
 * ask the platform on each call and pass the answer on. The returned pointers refer to string
 * literals, so callers must not free or change them.
 */
#include "params/param_messages.h"

#include "platform/locale.h"

namespace velmora {

namespace {

struct TextPair {
  const char* chinese;
  const char* english;
};

// Indexed by the numeric value of ParamMessage, so the rows must keep the order of the enum:
// NoChange is 2 and finds the third row.
constexpr TextPair kMessages[] = {
    {"数据文件导入成功", "Parameter file import successful!"},
    {"参数保存成功", "Parameter save successful!"},
    {"参数未作修改, 不需要保存", "Needn't save, the parametre is the last!"},
    {"无法获取初始参数值\r\n(1)请检查电脑到USB连接线\r\n(2)请确认usb设备驱动是否安装成功",
     "Printer's Parameter snap fail\r\n(1)please check the usb cable.\r\n(2)Please check the usb "
     "device driver"},
    {"参数已经改变但未保存, 确认要退出?",
     "The parametre have been changed now, quit without save?"},
};

constexpr TextPair kStatus[] = {
    {"设备未连接", "UsbDevice link fail"}, {"设备连接", "UsbDevice link ok"},
    {"保存数据失败", "Para.save fail"},    {"保存数据成功", "Para.save ok"},
    {"未输入调整值", "None data input"},
};

const char* Pick(const TextPair& pair, bool chinese) {
  return chinese ? pair.chinese : pair.english;
}

}  // namespace

const char* ParamMessageText(ParamMessage message) {
  return ParamMessageText(message, platform::IsChineseUi());
}

const char* ParamMessageText(ParamMessage message, bool chinese) {
  const size_t i = static_cast<size_t>(message);
  return i < sizeof kMessages / sizeof kMessages[0] ? Pick(kMessages[i], chinese) : "";
}

const char* LinkStateText(bool connected) {
  return LinkStateText(connected, platform::IsChineseUi());
}

const char* LinkStateText(bool connected, bool chinese) {
  // Decided before the language flag is looked at, because this text is the same in both
  // languages.
  if (connected) return "***";
  return chinese ? "打印机未连接" : "Printer link fail";
}

const char* StatusText(int number) {
  return StatusText(number, platform::IsChineseUi());
}

const char* StatusText(int number, bool chinese) {
  // The number is signed, so the lower bound needs its own test; the cast to int keeps the
  // comparison signed too.
  if (number < 0 || number >= static_cast<int>(sizeof kStatus / sizeof kStatus[0])) return "";
  return Pick(kStatus[number], chinese);
}

}  // namespace velmora
