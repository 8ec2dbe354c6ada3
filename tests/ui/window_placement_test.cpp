// Where a panel goes beside the main window, and a stored place brought back onto the screen.
#include "ui/window_placement.h"

#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 1920, 1050);  // a screen's free area below a top bar
const QRect kMain(48, 0, 1100, 700);    // the main window's frame, x 48..1147
constexpr int kGap = 8;

TEST(WindowPlacement, APanelGoesBesideTheMainWindowWhereTheScreenHasRoom) {
    struct Case {
        const char* what;
        QRect area;
        QSize panel;
        QPoint expected;
    } cases[] = {
        {"room on the right", kScreen, {500, 400}, {1156, 0}},
        {"no room on the right, room on the left", QRect(-700, 0, 1900, 1050), {600, 400}, {-560, 0}},
        {"room on neither side: against the right edge", QRect(0, 0, 1400, 900), {500, 400}, {900, 0}},
        {"taller than the area: its top on the area", QRect(0, 30, 1920, 300), {500, 400}, {1156, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceBeside(kMain, c.panel, c.area, kGap), c.expected) << c.what;
}

TEST(WindowPlacement, AStoredPlaceOffTheScreenComesBackWholeOntoIt) {
    const QSize panel(500, 400);
    EXPECT_EQ(KeepInside({40, 60}, panel, kScreen), QPoint(40, 60));         // already on it
    EXPECT_EQ(KeepInside({3000, 1200}, panel, kScreen), QPoint(1420, 650));  // a screen since unplugged
    EXPECT_EQ(KeepInside({-900, -50}, panel, kScreen), QPoint(0, 0));
    EXPECT_EQ(KeepInside({300, 300}, QSize(4000, 3000), kScreen), QPoint(0, 0));  // larger than the area
}

}  // namespace
