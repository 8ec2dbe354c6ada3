#pragma once
// Wires a control's user action to a handler of the object that owns the control: a list's
// activation (a pick by the user, not a selection set by code) or a button's click. The window is the
// connection's context, so no handler runs once it is gone.
#include <QAbstractButton>
#include <QComboBox>

template <typename Owner>
void OnActivated(QComboBox* list, QObject* window, Owner* owner, void (Owner::*handler)()) {
    QObject::connect(list, &QComboBox::activated, window, [owner, handler] { (owner->*handler)(); });
}

template <typename Owner>
void OnClicked(QAbstractButton* button, QObject* window, Owner* owner, void (Owner::*handler)()) {
    QObject::connect(button, &QAbstractButton::clicked, window, [owner, handler] { (owner->*handler)(); });
}
