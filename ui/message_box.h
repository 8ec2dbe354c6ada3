#pragma once
// Message boxes of the program, through one seam: the windows and the engine's messages show a
// window-modal box over their owner; tests install a responder that records what would be shown.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

using MessageBoxResponder =
    std::function<void(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon)>;

// Installs a responder in place of real boxes (an empty one restores them); returns the previous one.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// Shows text under caption with one OK button and waits for it. owner null: an application box of its
// own. GUI thread only.
void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

// The width a title bar needs to show caption whole beside its buttons.
int TitleBarWidthFor(const QString& caption);

// Holds box at least as wide as the title bar its caption needs (ShowMessageBox does it to each box).
void KeepCaptionWhole(QMessageBox& box);

// Routes the engine's messages (platform/message.h) to message boxes over the main window. A message
// raised on another thread is posted to the GUI thread and the caller goes on at once.
void InstallGuiMessageSink();
