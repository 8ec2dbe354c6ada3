#pragma once
// Turns a dialog template into widgets on a window: one widget per control, created in the template's
// order (the tab order), placed and sized from dialog units. Push buttons are never auto-default, so
// Enter on a focused button does nothing; drop-down lists take their closed height.
#include <QWidget>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "res/dialog_template.h"
#include "ui/dialog_units.h"

struct BuiltTemplate {
    std::map<int, QWidget*> controls;                            // by id; labels with id -1 are not listed
    std::vector<std::pair<const DialogControl*, QWidget*>> all;  // every control, in template order
    DialogBaseUnits units;
    QSize clientSize;  // the template's client size in pixels
};

// Creates a widget for a control itself, or returns null to leave it to the builder.
using ControlFactory = std::function<QWidget*(const DialogControl&, QWidget* parent)>;

// Builds every control of t on window (which takes the dialog font) and sets the window's caption.
BuiltTemplate BuildTemplate(QWidget* window, const DialogTemplate& t, const ControlFactory& factory = {});

// Makes window a top-level window of its own: title bar with minimise and close boxes, fixed size, and
// no end of the application when it closes (the main window ends the run itself).
void MakeTopLevelWindow(QWidget* window);
