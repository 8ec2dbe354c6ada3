#pragma once
// Fixed-size windows stay as they are: a window whose minimum and maximum sizes are equal goes back to
// its own size and place at once when it is maximised or made full-screen. An X11 window manager, or a
// Wayland compositor that draws the title bars, offers no maximise box on such a window. Where a
// Wayland compositor leaves the title bar to the client, Qt draws its own, which offers the box on
// every window; its press asks the compositor to maximise the window, and a strict compositor then
// ends the program's connection when the window keeps its size. There the window accepts the
// screen's size for the moment it is maximised (only as large as the compositor makes it: nothing is
// laid out in the extra room) and returns to its own size at once.
class QApplication;

// Watches every window of app from its first showing on. GUI thread only.
void KeepFixedSizeWindowsUnmaximised(QApplication& app);
