// The texts of the error codes 0..35 in English and Chinese (UTF-8).
#include "base/error_texts.h"

#include "platform/locale.h"

namespace velmora {

namespace {

// The printer's fixed address quoted by the text of code 1.
#define VELMORA_PRINTER_IP "192.168.1.100"

// Every text fits the 256-byte slot the tables were laid out with.
constexpr int kErrorTextSlot = 256;

// The position is the error code, so the order must follow ErrorCode. Adjacent literals join, as
// the text of code 31 does on purpose; a lost comma after "Rx error" would make code 7 read "Rx
// errorTx error", move every later text down one code and leave the last entry null.
constexpr const char* kEnglish[kErrorCodeCount] = {
    "No error",
    "IP error, please set as:" VELMORA_PRINTER_IP,
    "The parametre used without initalize",
    "The parametre isn't validble",
    "Overflow print width",
    "Overflow data buffer",
    "None print data",
    "Rx error",
    "Tx error",
    "Pc user cancel job",
    "Printer user cancel job",
    "Carrier stall",
    "Can't link from printer",
    "Function init() error",
    "Function GetImageByPass() error",
    "Not support this print mode",
    "No sock link",
    "Can't link",
    "HR_PRINTER_ERROR",
    "HR_JOB_RESTART_ERROR",
    "HR_QUEUE_MANAGE_ERROR",
    "HR_SWATH_SN_ERROR",
    "HR_LOG_FILE_ERROR",
    "HR_UART1_FAIL_ERROR",
    "HR_DMA_DONE_HOLD_ERROR",
    "HR_CARRIER_RESET_ERROR",
    "Printer error,Cancel job",
    "HR_MAIN_DELAY_ERROR",
    "#Period# error, please set 2000, save and reset printer!",
    "Vertical axis value invalid!",
    "Printer unmatch with this driver,please check!",
    "Device link fail!, please check:\r\n"
    "         Is cable link right?\r\n"
    "         Have usb driver installed?\r\n"
    "         Is printer power on now?",
    "Driver or rip mode invalid!",
    "Parvex driver color setup error!",
    "Driver's wave mod is unmatch with printer!",
    "Color list set error!",
};

// Same order as kEnglish. Codes 18 to 25 and 27 have only their identifier, in both tables.
constexpr const char* kChinese[kErrorCodeCount] = {
    "无错误",
    "IP地址异常,请将IP设为:" VELMORA_PRINTER_IP,
    "打印参数未初始化",
    "打印参数不可识别",
    "打印范围溢出，超出最大值",
    "数据缓冲溢出，超出最大值",
    "无可打印资源",
    "接收错误",
    "发送错误",
    "用户取消作业(在PC端)",
    "用户取消作业(在打印机端)",
    "小车受阻",
    "PC未能与打印机通信,请检查网线",
    "打印资源无法初始化,Init()失败",
    "获取数据源GetImageByPass()失败",
    "打印模式GetJobColors()不支持",
    "无法建立sock网络连接",
    "无法重新建立网络连接",
    "HR_PRINTER_ERROR",
    "HR_JOB_RESTART_ERROR",
    "HR_QUEUE_MANAGE_ERROR",
    "HR_SWATH_SN_ERROR",
    "HR_LOG_FILE_ERROR",
    "HR_UART1_FAIL_ERROR",
    "HR_DMA_DONE_HOLD_ERROR",
    "HR_CARRIER_RESET_ERROR",
    "打印机错误,取消作业",
    "HR_MAIN_DELAY_ERROR",
    "#周期#参数设置异常,请设为2000，保存后并重启打印机",
    "纵轴校准值异常",
    "机型与打印驱动不匹配,请检查程序版本与驱动版本",
    "无法连接打印设备，请确认\n\n"
    "         USB连线是否正确?\n\n"
    "         USB驱动是否安装成功?\n\n"
    "         打印机是否已经上电?",
    "驱动或打印模式设置异常!",
    "驱动安装或颜色曲线加载异常!",
    "驱动与打印机颜色设置不匹配!",
    "墨序设置异常",
};

#undef VELMORA_PRINTER_IP

// Taking the array by reference keeps its length in the type, so a table of another size does not
// compile.
constexpr bool AllFitSlot(const char* const (&table)[kErrorCodeCount]) {
  for (const char* text : table) {
    // Counts bytes, not characters: "无错误" is three characters but 9 bytes in UTF-8.
    int n = 0;
    while (text[n] != '\0') ++n;
    // The terminator is not in n, so 255 bytes still fit and 256 do not.
    if (n >= kErrorTextSlot) return false;
  }
  return true;
}
// Checked while compiling. A null entry fails here too, since reading through it is not a constant
// expression.
static_assert(AllFitSlot(kEnglish) && AllFitSlot(kChinese));

}  // namespace

const char* ErrorText(int code, bool chinese) {
  // Must come before the lookup, as code is used directly as the index: 35 is the last one
  // accepted.
  if (code < 0 || code >= kErrorCodeCount) return "";
  // Points to a string literal, which lives as long as the program; callers must not free it.
  return chinese ? kChinese[code] : kEnglish[code];
}

const char* ErrorText(int code) {
  return ErrorText(code, platform::IsChineseUi());
}

}  // namespace velmora
