/*
 * Lays out the file path, its "..." button, and the load and cancel buttons.
 */
#include "resources/templates/waveform_dialog.h"

namespace velmora {

namespace {

using ui::Control;
using K = ui::ControlKind;
using namespace waveform_dialog;

// Id 1257 also names controls in other templates; ids are unique only within one dialog.
constexpr ui::ControlTemplate kControls[] = {
    Control(kPath, K::Edit).At(0, 0, 1, 2).Named("Wave file").Width(40),
    Control(kChooseFile, K::Button, "...").At(0, 2).Named("Choose the wave file"),
    Control(kLoad, K::Button, "加载").At(1, 1).Styled(ui::kDefaultButton),
    Control(kCancel, K::Button, "取消").At(1, 2),
};

}  // namespace

const ui::DialogTemplate kWaveformDialog{kTemplateId, "Dialog", nullptr, kControls};

}  // namespace velmora
