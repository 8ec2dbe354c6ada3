#pragma once
// Dialog templates as data: every control of a window with its id, kind, text and place in dialog
// units, in the order the window lists them (which is also the keyboard tab order). One builder turns
// a template into widgets (ui/template_builder.h).
#include <cstdint>
#include <span>

enum class ControlKind : int32_t {
    kGroupBox,
    kBlackFrame,     // a plain frame; the window puts its own drawing inside
    kLabel,          // static text; a zero size means "as large as the text"
    kComboBox,       // drop-down list whose entry field shows the selected entry only
    kDropDownList,   // drop-down list without an entry field
    kPushLikeCheck,  // check box drawn as a push button that stays down while checked
    kRadioButton,
    kCheckBox,
    kPushButton,
    kDefaultButton,  // the push button that Enter activates
    kIcon,           // a program icon
    kTrackBar,       // horizontal slider without tick marks
    kEdit,           // one-line edit box that scrolls its text horizontally
    kCheckBoxLeftText,  // check box with its box to the right of its text
    kIconButton,     // flat push button that shows an icon
    kVerticalSlider,  // its minimum at the top
};

struct DialogControl {
    int32_t id;  // -1 for labels nothing refers to
    ControlKind kind;
    const char* text;
    int32_t x, y, w, h;  // dialog units; w = h = 0 for a label sized by its text
};

struct DialogTemplate {
    int32_t id;
    const char* caption;
    int32_t width, height;  // client size in dialog units
    const char* fontFace;   // the font the units are measured in
    int32_t fontPoints;
    std::span<const DialogControl> controls;
};

// The analyser window.
const DialogTemplate& MainDialogTemplate();
// The generator panel.
const DialogTemplate& GenDialogTemplate();
// The About box.
const DialogTemplate& AboutDialogTemplate();
// The scope panel.
const DialogTemplate& ScopeDialogTemplate();

// The entry of template t for control id, or null.
const DialogControl* FindControl(const DialogTemplate& t, int32_t id);
