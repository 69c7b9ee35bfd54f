// The waveform dialog (172): the operator picks a waveform table file and loads it into the
// printer.
#pragma once

#include "ui/dialog_template.h"

namespace velmora {

extern const ui::DialogTemplate kWaveformDialog;

namespace waveform_dialog {

inline constexpr int kTemplateId = 172;
inline constexpr int kPath = 1257;
inline constexpr int kChooseFile = 1347;
inline constexpr int kLoad = 1;    // "加载"
inline constexpr int kCancel = 2;  // "取消"

}  // namespace waveform_dialog

}  // namespace velmora
