// Template 91: the scope panel. The gain slider stands left of the trace, the time base, the
// interpolation box and the buttons below it. The panel's initialisation gives the group box and the
// trace area their exact pixel sizes (1024 x 186 and 1008 x 160) from the group box's corner.
#include "res/control_ids.h"
#include "res/dialog_template.h"

namespace {

using K = ControlKind;

constexpr DialogControl kControls[] = {
    {kIdScopeTimeBaseLabel, K::kLabel, "Time Base", 34, 124, 0, 0},
    {kIdScopeTimeBase, K::kTrackBar, "", 32, 134, 149, 18},
    {kIdScopeGainLabel, K::kLabel, "Gain", 5, 4, 0, 0},
    {kIdScopeGain, K::kVerticalSlider, "", 5, 14, 17, 100},
    {kIdScopeInterpolation, K::kCheckBox, "Interpolation", 206, 133, 70, 10},
    {-1, K::kLabel, "(Nyquist Freq Filter)", 206, 144, 0, 0},
    {kIdScopeGroup, K::kGroupBox, "Scope", 32, 5, 585, 114},
    {kIdScopeArea, K::kBlackFrame, "", 37, 16, 576, 98},
    {kIdHelpMode, K::kPushLikeCheck, "Help Mode", 449, 135, 80, 16},
    {kIdScopeClose, K::kPushButton, "Close", 537, 135, 80, 16},
};

constexpr DialogTemplate kScopeDialog = {
    91, "Scope", 625, 158, "MS Shell Dlg", 8, kControls,
};

}  // namespace

const DialogTemplate& ScopeDialogTemplate() {
    return kScopeDialog;
}
