#pragma once
// Wires a control's user action to a handler of the window's part that owns the control: a list's
// activation (a pick by the user, not a selection set by code) or a button's click. The window is the
// connection's context, so no handler runs once it is gone.
#include <QAbstractButton>
#include <QComboBox>

template <typename Part>
void OnActivated(QComboBox* list, QObject* window, Part* part, void (Part::*handler)()) {
    QObject::connect(list, &QComboBox::activated, window, [part, handler] { (part->*handler)(); });
}

template <typename Part>
void OnClicked(QAbstractButton* button, QObject* window, Part* part, void (Part::*handler)()) {
    QObject::connect(button, &QAbstractButton::clicked, window, [part, handler] { (part->*handler)(); });
}
