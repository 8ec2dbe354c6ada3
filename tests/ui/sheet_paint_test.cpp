// The sheet on screen after each spectrum: the window's backing store holds exactly the pane surface,
// whether the paint copied straight into it or through a painter; on an X display that shares memory,
// the sheet's own window holds it.
#include <QGuiApplication>
#include <mutex>
#include <random>

#include "display/pane_damage.h"
#include "platform/x_window_put.h"
#include "ui/sheet_widget.h"
#include "window_fixture.h"

namespace {

// An X display that takes pixels through shared memory: there the sheet puts into its own window.
bool SharedMemoryDisplay() {
    XWindowPut probe;
    return QGuiApplication::platformName() == QLatin1String("xcb") && probe.Connect();
}

class SheetPaintTest : public WindowTest {
  protected:
    // A noise band of 20..50 dB and a few tones that move from spectrum to spectrum.
    void NextSpectrum(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> noise(80.0, 200.0);
        std::lock_guard lock(app->m_spectrumLock);
        double* s = app->m_fft.m_specFull;
        for (int k = 0; k < app->m_fftLength / 2; ++k) s[k] = noise(rng);
        for (int tone = 0; tone < 3; ++tone) {
            const int k = 100 + static_cast<int>(seed * 37 + tone * 900) % 3500;
            s[k] = 480.0 - 60.0 * tone;
            s[k - 1] = s[k + 1] = s[k] - 12.0;
        }
    }

    void ShowNext(unsigned seed) {
        NextSpectrum(seed);
        dlg->m_pane.DrawSpectrum();
        dlg->m_pane.TakeChanged(changed);
        dlg->m_sheet->RepaintChanged(changed);
    }

    PaneDamage changed;
};

TEST_F(SheetPaintTest, TheBackingStoreHoldsThePaneAfterEverySpectrum) {
    if (SharedMemoryDisplay()) GTEST_SKIP() << "on this display the sheet has a window of its own";
    Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->m_display.PaintPane();
    dlg->m_pane.m_nbPeakLabels = 3;
    ASSERT_EQ(dlg->m_sheet->size(), dlg->m_pane.m_paneSurface.size());
    ASSERT_EQ(app->m_fftLength, 8192);

    const long directBefore = dlg->m_sheet->DirectPaints();
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        ShowNext(seed);
        EXPECT_EQ(ShownBy(dlg->m_sheet), dlg->m_pane.m_paneSurface);
    }
    EXPECT_GE(dlg->m_sheet->DirectPaints() - directBefore, 5);

    // Another area waiting for its paint, one the spectrum did not change: the next paint copies it as
    // well, and the window still shows the pane.
    const long direct = dlg->m_sheet->DirectPaints();
    dlg->m_sheet->update(QRect(0, 0, 40, 40));
    ShowNext(7);
    EXPECT_GT(dlg->m_sheet->DirectPaints(), direct);
    EXPECT_EQ(ShownBy(dlg->m_sheet), dlg->m_pane.m_paneSurface);
}

// Run on an X display (VARNEL_TEST_PLATFORM=xcb): the pane is drawn in memory the display server
// shares, its rectangles go from there into the sheet's own window with no copy, and what the server
// shows there is the pane, spectrum after spectrum, after a paint the window system asks for, and after
// the pane's surface has been moved out of the shared memory (another holder of its image made it copy
// itself on the next drawing).
TEST_F(SheetPaintTest, OnXTheSheetsOwnWindowHoldsThePaneAfterEverySpectrum) {
    if (!SharedMemoryDisplay()) GTEST_SKIP() << "needs an X display that shares memory";
    Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->m_display.PaintPane();
    dlg->m_pane.m_nbPeakLabels = 3;
    SheetWidget* sheet = dlg->m_sheet;
    const long directBefore = sheet->DirectPaints();
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        ShowNext(seed);
        ASSERT_TRUE(sheet->testAttribute(Qt::WA_PaintOnScreen));
        ASSERT_EQ(ShownBy(sheet), dlg->m_pane.m_paneSurface);
    }
    EXPECT_GT(sheet->WindowPuts(), 0);
    EXPECT_EQ(sheet->CopiedPuts(), 0);
    EXPECT_EQ(sheet->DirectPaints(), directBefore);  // nothing more went through the backing store

    // A paint asked for from outside (the window uncovered) puts the area as it stands.
    const long puts = sheet->WindowPuts();
    sheet->update();
    QTRY_VERIFY(sheet->WindowPuts() > puts);
    EXPECT_EQ(ShownBy(sheet), dlg->m_pane.m_paneSurface);

    const QImage held = dlg->m_pane.m_paneSurface;
    ShowNext(6);
    ASSERT_NE(dlg->m_pane.m_paneSurface.constBits(), held.constBits());
    EXPECT_GT(sheet->CopiedPuts(), 0);
    EXPECT_EQ(ShownBy(sheet), dlg->m_pane.m_paneSurface);
}

}  // namespace
