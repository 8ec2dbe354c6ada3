// The scope panel in the running program: opening and raising it, its stored settings and sliders,
// the tick's feed, every way of closing it (also while ticks and paints run and with Scope pressed
// during the close), help mode, and the shut-down with the panel open.
#include <QBackingStore>
#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/acquisition_tick.h"
#include "tone_feeder.h"
#include "ui/help_mode.h"
#include "ui/scope.h"
#include "window_fixture.h"

namespace {

constexpr int kZeroY = 74;  // the zero line of the 160-pixel trace area
const QColor kTraceRed(255, 0, 0);

class ScopeTest : public WindowTest {
  protected:
    // The main window with the spectrum running, so the tick feeds an open panel.
    void OpenRunning() {
        Open();
        app->m_spectrumRunning = 1;
    }

    CScope* OpenScope() {
        Click(kIdScope);
        return dlg->m_tickHost.Scope();
    }

    static int ScopeWindows() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            count += dynamic_cast<CScope*>(w) != nullptr;
        return count;
    }

    // Runs the event loop until panel is gone (deleted from the loop) or a second has passed. The
    // deferred deletions are asked for by name: QTest delivers key presses outside any event loop,
    // and a deletion asked for there waits for a loop to start, which the running program has.
    static bool Gone(const QPointer<CScope>& panel) {
        for (int i = 0; i < 100 && !panel.isNull(); ++i) {
            Spin(10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return panel.isNull();
    }

    // The user moves a slider one step (the slider reports the change itself).
    static void Step(QSlider* slider, int to) {
        slider->triggerAction(to > slider->value() ? QAbstractSlider::SliderSingleStepAdd
                                                   : QAbstractSlider::SliderSingleStepSub);
    }
};

TEST_F(ScopeTest, ScopeOpensOneTopLevelPanelAndASecondPressRaisesIt) {
    Open();
    CScope* scope = OpenScope();
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->isVisible());
    EXPECT_TRUE(scope->isWindow());
    EXPECT_EQ(scope->parent(), nullptr);
    EXPECT_EQ(scope->windowTitle(), "Scope");
    EXPECT_EQ(app->m_scopeActive, 1);
    // The trace area has its designed size in logical pixels, inside a 1024 x 186 group box.
    EXPECT_EQ(scope->m_area->size(), QSize(1008, 160));
    EXPECT_EQ(scope->m_group->size(), QSize(1024, 186));
    EXPECT_EQ(scope->m_area->pos() - scope->m_group->pos(), QPoint(8, 18));
    EXPECT_TRUE(scope->rect().contains(scope->m_group->geometry()));
    EXPECT_EQ(scope->m_measuredWidth, 1008);

    scope->showMinimized();
    Click(kIdScope);
    EXPECT_EQ(dlg->m_tickHost.Scope(), scope);
    EXPECT_EQ(ScopeWindows(), 1);
    EXPECT_FALSE(scope->isMinimized());
    EXPECT_TRUE(scope->isVisible());
}

// Missing values are written with their defaults; a stored position out of range is the default,
// written back, and the slider's first report stores nothing else.
TEST_F(ScopeTest, StoredSettingsAndTheirDefaults) {
    struct Case {
        std::map<std::string, std::string> stored;
        int timeBase, gain, interpolation;
        float f, g;
    };
    const Case cases[] = {
        {{}, 2, 4, 1, 1.0f, 1.0f},
        {{{"SCOPE_TIMEBASE", "9"}, {"SCOPE_GAIN", "-1"}}, 2, 4, 1, 1.0f, 1.0f},
        {{{"SCOPE_TIMEBASE", "5"}, {"SCOPE_GAIN", "0"}, {"SCOPE_INTERPOLATION", "0"}},
         5,
         0,
         0,
         0.125f,
         20.0f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Store(c.stored);
        Open();
        CScope* scope = OpenScope();
        Spin(50);
        EXPECT_EQ(scope->m_timeBaseSlider->value(), c.timeBase);
        EXPECT_EQ(scope->m_gainSlider->value(), c.gain);
        EXPECT_EQ(scope->m_interpolationBox->isChecked(), c.interpolation == 1);
        EXPECT_EQ(scope->m_timeBase, c.f);
        EXPECT_EQ(scope->m_gain, c.g);
        EXPECT_EQ(Stored("SCOPE_TIMEBASE"), std::to_string(c.timeBase));
        EXPECT_EQ(Stored("SCOPE_GAIN"), std::to_string(c.gain));
        EXPECT_EQ(Stored("SCOPE_INTERPOLATION"), std::to_string(c.interpolation));
    }
}

TEST_F(ScopeTest, SlidersAndTheBoxStoreTheirValuesAndTheGraticuleFollows) {
    Open();
    CScope* scope = OpenScope();
    Spin(30);
    // The gain slider has 0 at the top, and its keys move the thumb the way they point.
    EXPECT_TRUE(scope->m_gainSlider->invertedAppearance());
    EXPECT_TRUE(scope->m_gainSlider->invertedControls());
    EXPECT_EQ(scope->m_gainSlider->orientation(), Qt::Vertical);
    EXPECT_EQ(scope->m_timeBaseSlider->maximum(), 5);
    EXPECT_EQ(scope->m_gainSlider->maximum(), 4);

    Step(scope->m_timeBaseSlider, 3);
    EXPECT_EQ(Stored("SCOPE_TIMEBASE"), "3");
    EXPECT_EQ(scope->m_timeBase, 0.5f);
    Step(scope->m_gainSlider, 3);
    EXPECT_EQ(Stored("SCOPE_GAIN"), "3");
    EXPECT_EQ(scope->m_gain, 2.0f);
    EXPECT_FALSE(scope->m_hdcGraticule.isNull());
    EXPECT_FALSE(scope->m_rebuildGraticule);  // the change was painted at once
    // Up and Left move the gain's thumb up a step, Down and Right down, as Left and Right do the time
    // base's.
    struct Press {
        Qt::Key key;
        int gain;
    };
    for (const Press& p : {Press{Qt::Key_Up, 2}, Press{Qt::Key_Left, 1}, Press{Qt::Key_Right, 2},
                           Press{Qt::Key_Down, 3}, Press{Qt::Key_Left, 2}}) {
        QTest::keyClick(scope->m_gainSlider, p.key);
        EXPECT_EQ(scope->m_gainSlider->value(), p.gain) << "key " << int(p.key);
    }
    EXPECT_EQ(Stored("SCOPE_GAIN"), "2");
    QTest::keyClick(scope->m_timeBaseSlider, Qt::Key_Left);
    EXPECT_EQ(scope->m_timeBaseSlider->value(), 2);
    QTest::keyClick(scope->m_timeBaseSlider, Qt::Key_Right);
    EXPECT_EQ(scope->m_timeBaseSlider->value(), 3);

    scope->m_interpolationBox->click();
    EXPECT_EQ(Stored("SCOPE_INTERPOLATION"), "0");
    EXPECT_EQ(scope->m_interpolation, 0);

    // A rate change from the main window rebuilds the graticule: 44.1-pixel label spacing.
    app->m_sampleRate = 44100;
    dlg->RefreshScope();
    EXPECT_EQ(scope->m_traceLength, 956);
}

// The tick copies the newest samples and asks for the paint: the trace of a 1 kHz tone appears,
// starting at a rising zero crossing.
TEST_F(ScopeTest, TheTickFeedsTheOpenPanel) {
    OpenRunning();
    ToneFeeder feeder(app->m_wave, 1000.0);
    CScope* scope = OpenScope();
    // The oldest quarter of the copy: once it holds the tone, the feeder has filled the whole copy
    // (on a loaded machine it may take longer than the tone's first blocks suggest).
    const auto oldestPeak = [&] {
        std::lock_guard lock(app->m_scopeLock);  // the tick goes on copying
        const auto oldest = scope->m_samples.begin();
        return *std::max_element(oldest, oldest + scope->m_sampleCount / 4);
    };
    EXPECT_TRUE(SpinUntil([&] { return oldestPeak() > 10000.0f; }, 5000)) << "peak " << oldestPeak();
    // Stop the spectrum and let the tick that may be running finish: its last copy must be drawn.
    app->m_spectrumRunning = 0;
    EXPECT_TRUE(SpinUntil([&] { return app->m_tickBusy == 0; }, 5000));
    EXPECT_TRUE(SpinUntil([&] { return app->m_scopeDataReady == 0; }, 5000));  // every copy was drawn
    const QImage picture = scope->m_area->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(1008, 160));
    const QImage& composite = scope->m_hdcComposite;
    EXPECT_EQ(composite.pixelColor(48, kZeroY), kTraceRed);
    EXPECT_NE(composite.pixelColor(48, kZeroY + 6), kTraceRed);
    // 16000 of 32768 at gain 1 is 31 pixels: the top a quarter period (12 pixels) on.
    int top = 160;
    for (int y = 0; y < 160; ++y)
        if (composite.pixelColor(48 + 12, y) == kTraceRed) top = std::min(top, y);
    EXPECT_NEAR(top, kZeroY - 31, 2);
}

// Trace after trace, only the last trace's pixels are put back and only what changed is copied to the
// screen: the composite equals one drawn afresh over a new graticule, and what the trace area shows
// (its part of the backing store, or its own window on X) equals the composite.
TEST_F(ScopeTest, TheScreenHoldsTheCompositeAfterEveryTrace) {
    Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->m_display.PaintPane();
    CScope* scope = OpenScope();
    ASSERT_NE(scope, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scope));
    auto trace = [&](double frequency, float amplitude) {
        std::lock_guard lock(app->m_scopeLock);
        for (int i = 0; i < scope->m_sampleCount; ++i)
            scope->m_samples[i] = amplitude * static_cast<float>(std::sin(frequency * i)) + (i % 7 == 0 ? 900.0f : 0.0f);
        app->m_scopeDataReady = 1;
    };
    auto paints = [&] { return scope->m_area->DirectPaints() + scope->m_area->WindowPuts(); };
    const long paintsBefore = paints();
    const struct {
        double frequency;
        float amplitude;
    } traces[] = {{0.05, 16000.0f}, {0.11, 30000.0f}, {0.02, 2000.0f}, {0.3, 32000.0f}, {0.07, 0.0f}};
    for (const auto& t : traces) {
        SCOPED_TRACE(t.frequency);
        trace(t.frequency, t.amplitude);
        scope->OnPaint();
        const QImage drawn = scope->m_hdcComposite.copy();
        EXPECT_EQ(ShownBy(scope->m_area), drawn);
        trace(t.frequency, t.amplitude);
        std::lock_guard lock(app->m_scopeLock);
        scope->m_rebuildGraticule = true;
        ASSERT_TRUE(scope->Compose());
        EXPECT_EQ(scope->m_hdcComposite, drawn);
        scope->ClearChanged();
    }
    EXPECT_GE(paints() - paintsBefore, 4);
}

// Close, Escape and the close box: each cuts the tick off and removes the panel once; in help mode
// it also ends help mode in every window.
TEST_F(ScopeTest, EveryWayOfClosingRunsTheCloseSequence) {
    enum Way { kCloseButton, kEscape, kCloseBox };
    for (Way way : {kCloseButton, kEscape, kCloseBox})
        for (bool helpMode : {false, true}) {
            SCOPED_TRACE(testing::Message() << "way " << way << " help mode " << helpMode);
            TearDown();
            SetUp();
            OpenRunning();
            QPointer<CScope> scope = OpenScope();
            if (helpMode) Click(kIdHelpMode);
            EXPECT_EQ(scope->m_helpButton->isChecked(), helpMode);
            switch (way) {
                case kCloseButton:
                    QTest::mouseClick(scope->m_closeButton, Qt::LeftButton);
                    break;
                case kEscape:
                    QTest::keyClick(scope.data(), Qt::Key_Escape);
                    break;
                case kCloseBox:
                    scope->close();
                    break;
            }
            EXPECT_EQ(dlg->m_tickHost.Scope(), nullptr);
            EXPECT_EQ(app->m_scopeActive, 0);
            EXPECT_FALSE(Box(kIdHelpMode)->isChecked());
            EXPECT_EQ(app->m_helpMode, 0);
            EXPECT_FALSE(HelpCursorShown());
            EXPECT_TRUE(Gone(scope));
            EXPECT_EQ(ScopeWindows(), 0);
        }
}

// Help Mode pressed in the panel switches help mode for every window; a panel opened while help mode
// is on shows it checked.
TEST_F(ScopeTest, HelpModeIsSharedWithThePanel) {
    Open();
    CScope* scope = OpenScope();
    EXPECT_FALSE(scope->m_helpButton->isChecked());
    scope->m_helpButton->click();
    EXPECT_EQ(app->m_helpMode, 1);
    EXPECT_TRUE(Box(kIdHelpMode)->isChecked());
    EXPECT_TRUE(HelpCursorShown());
    scope->m_helpButton->click();
    EXPECT_EQ(app->m_helpMode, 0);
    EXPECT_EQ(scope->m_helpButton->text(), "Help");
    EXPECT_FALSE(Box(kIdHelpMode)->isChecked());

    Click(kIdHelpMode);
    QTest::keyClick(scope, Qt::Key_Escape);
    Spin(20);
    Click(kIdHelpMode);  // on again
    CScope* second = OpenScope();
    EXPECT_TRUE(second->m_helpButton->isChecked());
}

// A paint request the tick makes after the panel closed completes without a panel to paint.
TEST_F(ScopeTest, APaintRequestWithoutAPanelStillCompletes) {
    Open();
    TimerHandshake done;
    done.Arm();
    dlg->m_tickHost.RequestScopePaint(done);
    Spin(20);
    EXPECT_TRUE(done.Wait(std::chrono::milliseconds(0)));
    int32_t count = -1;
    EXPECT_EQ(dlg->m_tickHost.LockScopeSamples(&count), nullptr);
}

// Panels opened and closed against a fast tick that copies into them and waits for their paints,
// with slider paints in between and Scope pressed again while the last panel closes: nothing races
// (the sanitizers watch), the newest panel is the one that stays, and the tick keeps painting.
TEST_F(ScopeTest, ClosingWhileTicksAndSliderPaintsRun) {
    OpenRunning();
    ToneFeeder feeder(app->m_wave, 1000.0);
    // A tick every 3 ms that waits at most 1 ms for a paint: it copies again while the GUI thread
    // still paints, so only the scope lock keeps the two apart.
    StopAcquisitionTick(dlg->m_tick, *timers);
    app->m_tickPeriod = 3;
    dlg->m_tick.m_paintTimeout = std::chrono::milliseconds(1);
    StartAcquisitionTick(dlg->m_tick, *timers);
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; clock.elapsed() < 1500; ++round) {
        QPointer<CScope> first = OpenScope();
        Spin(round % 7);
        Step(first->m_timeBaseSlider, round % 6);
        Step(first->m_gainSlider, round % 5);
        QTest::keyClick(first.data(), Qt::Key_Escape);
        CScope* second = OpenScope();  // during the close: the first is not deleted yet
        ASSERT_NE(second, first.data());
        Spin(round % 5);
        ASSERT_TRUE(Gone(first));
        EXPECT_EQ(dlg->m_tickHost.Scope(), second);
        EXPECT_EQ(app->m_scopeActive, 1);
        second->close();
        Gone(second);
    }
    // A tick whose scope paint never completed would wait a second for it: a handful of paints in
    // a second shows none did, even under a sanitizer.
    StopAcquisitionTick(dlg->m_tick, *timers);
    dlg->m_tick.m_paintTimeout = std::chrono::milliseconds(1000);
    StartAcquisitionTick(dlg->m_tick, *timers);
    CScope* last = OpenScope();
    const int before = dlg->m_tickHost.m_tickPaints;
    Spin(1000);
    EXPECT_GE(dlg->m_tickHost.m_tickPaints, before + 5);
    EXPECT_EQ(dlg->m_tickHost.Scope(), last);
}

// The run ends with the panel open: the tick is stopped first, then the panel goes.
TEST_F(ScopeTest, ShutDownWithThePanelOpen) {
    OpenRunning();
    ToneFeeder feeder(app->m_wave, 1000.0);
    QPointer<CScope> scope = OpenScope();
    Spin(200);
    dlg->EndRun();
    EXPECT_EQ(app->m_tickTimer, 0);
    EXPECT_TRUE(scope.isNull());
    EXPECT_EQ(dlg->m_tickHost.Scope(), nullptr);
    EXPECT_EQ(app->m_scopeActive, 0);
}

}  // namespace
