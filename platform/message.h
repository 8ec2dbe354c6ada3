#pragma once
// Messages that engine code shows the user (a file that cannot be read, a device that will not open).
// Where they appear is up to the program: the window shows a message box, the command-line tool prints,
// tests record them.
#include <functional>
#include <string>

using MessageSink = std::function<void(const std::string& text, const std::string& caption)>;

// Shows text under caption through the current sink. GUI thread (or the tool's main thread).
void ShowMessage(const std::string& text, const std::string& caption);

// Installs a sink and returns the previous one; an empty sink restores the default (standard error).
MessageSink SetMessageSink(MessageSink sink);
