/*
 * Picks fixed strings by head count or page number, asking for the interface language anew
 * whenever a text is chosen, so nothing is cached here. Titles and help texts are pointers to
 * string literals, valid for the whole run and never to be freed. The range message is an owned
 * string instead, because its Chinese form contains the rejected number.
 */
#include "calibration/wizard_texts.h"

#include <cstdio>

#include "platform/locale.h"

namespace velmora::calibration {

const char* WizardTitle(uint8_t doubleHead) {
  const bool chinese = platform::IsChineseUi();
  // Exactly 1 selects the two-nozzle title; 0, 2 or any other value gets the single-nozzle one.
  if (doubleHead == 1)
    return chinese ? "双喷头校准向导" : "Double nozzles machine's calibration guid";
  return chinese ? "单喷头校准向导" : "Single nozzle machine's calibration guid";
}

namespace {

// Both texts of a page must be set: one left out would be a null pointer, which WizardHelpText
// returns unchecked.
struct Help {
  int page;
  const char* chinese;
  const char* english;
};

constexpr Help kHelp[] = {
    {144,
     "查看步进是否调好的方法有两种:\r\n    一、看横线有没有出现分离状;\r\n    "
     "二、看色块每次打印重合的位置是否均匀.\r\n图1的效果表示校准已经成功；\r\n"
     "图2可以减一些微调值，或加步进值；\r\n图3可以加一些微调值，或减一些步进值",
     "There are two ways to check whether the stepping is adjusted:\r\n First, see if the "
     "horizontal line is separated;\r\n Second, see if the position of the color block coincides "
     "with each print.\r\nFigure The effect of 1 indicates that the calibration has been "
     "successful;\r\nFigure 2 can reduce some fine-tuning values, or add step values;\r\nFigure 3 "
     "can add some fine-tuning values, or subtract some step values"},
    // Head B's offset delays its drops: a larger value moves its lines further along the
    // direction of travel, in either direction.
    {145,
     "检查两个喷头的水平拼接方法:\r\n    "
     "一、选择打印方向<L->R>或<R->L>，打印测试并调节该方向的校准值;\r\n    "
     "二、两个方向都要校准;\r\n    "
     "三、如果喷头B的线条沿打印方向超前于喷头A的线条(左图)，减小校准值;\r\n    "
     "四、如果喷头B的线条沿打印方向落后于喷头A的线条(中图)，增加校准值;\r\n    "
     "五、如果两个喷头的线条重合(右图)，校准成功。\r\n",
     "Check the horizontal splicing of the two nozzles:\r\n 1. Choose the direction L->R or "
     "R->L, print and adjust the value of that direction;\r\n 2. Calibrate both directions;"
     "\r\n 3. If the lines of nozzle B run ahead of the lines of nozzle A in the printing"
     "\r\n     direction (left photo), decrease the calibration value;\r\n 4. If the lines of "
     "nozzle B lag behind the lines of nozzle A (middle photo),\r\n     increase the calibration "
     "value;\r\n 5. If the lines of both nozzles merge (right photo), calibration is successful."
     "\r\n"},
    {146,
     "检查两个喷头的垂直拼接方法:\r\n    一、如果白线在黑线的上方，增加校准值;\r\n    "
     "二、如果白线在黑线的下方，减小校准值。\r\n",
     "Check the vertical splicing method of the two nozzles: \r\n 1. If the white line is above "
     "the black line, increase the calibration value; \r\n 2. If the white line is below the "
     "black line, decrease the calibration value. \r\n"},
    {157,
     "检查双向方法:\r\n    一、如果长线在短线的左边，增加校准值;\r\n    "
     "二、如果长线在短线的右边，减小校准值;\r\n    三、如果长线短线合并，校准成功。\r\n",
     "Check the two-way method:\r\n 1. If the long line is on the left side of the short line, "
     "increase the calibration value;\r\n 2. If the long line is on the right side of the short "
     "line, decrease the calibration value;\r\n Third, if the long line and short line merge, "
     "Calibration is successful. \r\n"},
};

}  // namespace

const char* WizardHelpText(int pageId) {
  // The first matching row wins, so a second row with the same page number would never be shown.
  for (const Help& help : kHelp) {
    if (help.page == pageId) return platform::IsChineseUi() ? help.chinese : help.english;
  }
  // A page without a row, such as 143, gets an empty string, not null, so the result can always be
  // read as text.
  return "";
}

std::string FineRangeMessage(int32_t value) {
  if (!platform::IsChineseUi()) return "The input <fine value> overflow(-100~100),can't save!";
  // The longest value, -2147483648, takes 11 characters and makes 65 bytes in UTF-8 with the
  // terminator, so 96 leaves room; a longer wording must be counted again.
  char text[96];
  std::snprintf(text, sizeof text, "<微调>输入值%d超出范围(-100~100),不可保存!", value);
  return text;
}

}  // namespace velmora::calibration
