/*
 * Computes window positions: PlaceBeside chooses x and takes the main window's top as y, then
 * KeepInside bounds both to the area.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <algorithm>

bool PlatformPlacesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QPoint PlaceBeside(const QRect& main, const QSize& panel, const QRect& area, int gap) {
    const int right = main.right() + 1 + gap;
    const int left = main.left() - gap - panel.width();
    int x = area.right() + 1 - panel.width();
    if (right + panel.width() <= area.right() + 1)
        x = right;
    else if (left >= area.left())
        x = left;
    return KeepInside(QPoint(x, main.top()), panel, area);
}

QPoint KeepInside(QPoint at, const QSize& size, const QRect& area) {
    // The inner max keeps clamp's upper bound from dropping below its lower one: width 1200 on an
    // area from 0 to 999 gives max(0, -200) = 0, so x is 0.
    const int x = std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const int y = std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return QPoint(x, y);
}
