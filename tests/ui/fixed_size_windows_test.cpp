// A maximise request, as a title bar drawn by Qt sends it, leaves a fixed-size window as it was and
// maximises a resizable one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <ostream>
#include <string>

#include "ui/fixed_size_windows.h"

namespace {

// Each case shows a 300 by 200 window, fixed or resizable, requests a state through its native
// window and compares the state the widget ends up in. The handler under test is installed on the
// application once, before the first case.
struct MaximiseCase {
    const char* name;
    bool fixed;
    Qt::WindowState request;
    Qt::WindowStates expected;
};

// GoogleTest calls this to print a failing case by name instead of as raw bytes.
void PrintTo(const MaximiseCase& c, std::ostream* os) {
    *os << c.name;
}

class FixedSizeWindows : public ::testing::TestWithParam<MaximiseCase> {
  protected:
    static void SetUpTestSuite() { KeepFixedSizeWindowsUnmaximised(*qApp); }
};

TEST_P(FixedSizeWindows, TitleBarRequest) {
    const MaximiseCase& c = GetParam();
    QWidget window;
    if (c.fixed)
        window.setFixedSize(300, 200);
    else
        window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    window.windowHandle()->setWindowStates(c.request);
    // Runs the event loop briefly so that the state change, and any answer to it, is handled
    // before the checks.
    QTest::qWait(20);

    EXPECT_EQ(window.windowState(), c.expected);
    // A resizable window may rightly change size when maximised.
    if (c.fixed) {
        EXPECT_EQ(window.size(), QSize(300, 200));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FixedSizeWindows,
    ::testing::Values(MaximiseCase{"FixedMaximised", true, Qt::WindowMaximized, Qt::WindowNoState},
                      MaximiseCase{"FixedFullScreen", true, Qt::WindowFullScreen, Qt::WindowNoState},
                      MaximiseCase{"FixedMinimised", true, Qt::WindowMinimized, Qt::WindowMinimized},
                      MaximiseCase{"ResizableMaximised", false, Qt::WindowMaximized, Qt::WindowMaximized}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
