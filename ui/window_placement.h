#pragma once
// Where the program puts a window of its own on the screen: a panel beside the main window, a place
// stored last time brought back onto the screen. Pure geometry on the screen's free area, so the rules
// are tested without a window.
#include <QPoint>
#include <QRect>
#include <QSize>

// Whether the window system, not the program, decides where windows go (Wayland): the program's
// coordinates then mean nothing and no rule here applies.
bool PlatformPlacesWindows();

// A panel of size panel beside the main window's frame main, gap pixels from it: right of it when it
// fits on area, else left of it when it fits there, else against area's right edge (over the main
// window); its top level with the main window's, kept on area.
QPoint PlaceBeside(const QRect& main, const QSize& panel, const QRect& area, int gap);

// A window of size size at at, moved as little as needed to lie wholly on area (its top-left corner
// on area when it is larger than area).
QPoint KeepInside(QPoint at, const QSize& size, const QRect& area);
