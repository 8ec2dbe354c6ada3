// Template 80: the About box. The three text lines hold dashes until the box fills them from the
// version block.
#include "res/control_ids.h"
#include "res/dialog_template.h"

namespace {

using K = ControlKind;

constexpr DialogControl kControls[] = {
    {-1, K::kIcon, "", 11, 17, 0, 0},
    {kIdAboutProduct, K::kLabel, "------------------------------", 47, 10, 119, 8},
    {kIdAboutLegal, K::kLabel, "------------------------------", 47, 25, 160, 8},
    {kIdAboutCompany, K::kLabel, "------------------------------", 47, 41, 118, 16},
    {kIdAboutOk, K::kDefaultButton, "OK", 219, 37, 50, 16},
};

constexpr DialogTemplate kAboutDialog = {
    80, "About Varnel", 279, 62, "MS Shell Dlg", 8, kControls,
};

}  // namespace

const DialogTemplate& AboutDialogTemplate() {
    return kAboutDialog;
}
