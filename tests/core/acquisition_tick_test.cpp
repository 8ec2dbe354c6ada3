// The acquisition tick: its gates, the scope feed and the spectrum inputs taken from the rings, the
// high-pass list, and the tick on the timer thread with a GUI thread that paints, or stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "core/acquisition_tick.h"
#include "core/app.h"
#include "platform/timer_service.h"
#include "tests/support/paint_queue.h"
#include "tests/support/returns_within.h"

using namespace std::chrono_literals;

namespace {

// The windows, played by the test: paints run at once, on the tick's own thread, through hooks.
class HostDouble : public TickHost {
  public:
    float* LockScopeSamples(int32_t* count) override {
        if (!m_scopeOpen) return nullptr;
        ++m_scopeLocks;
        *count = m_scopeCount;
        return m_scopeSamples.data();
    }
    void UnlockScopeSamples() override { ++m_scopeUnlocks; }
    void RequestScopePaint(TimerHandshake& done) override {
        ++m_scopePaints;
        if (m_onScopePaint) m_onScopePaint();
        done.Complete();
    }
    void RequestMainPaint(TimerHandshake& done) override {
        ++m_mainPaints;
        if (m_onMainPaint) m_onMainPaint();
        done.Complete();
    }
    bool HighPassListEnabled() const override { return m_highPassEnabled; }
    void EnableHighPassList(bool enable) override {
        m_highPassEnabled = enable;
        ++m_highPassChanges;
    }

    bool m_scopeOpen = false;
    int32_t m_scopeCount = 16384;
    std::vector<float> m_scopeSamples = std::vector<float>(16384, -1.0f);
    std::function<void()> m_onScopePaint, m_onMainPaint;
    int m_scopeLocks = 0, m_scopeUnlocks = 0, m_scopePaints = 0, m_mainPaints = 0;
    bool m_highPassEnabled = true;
    int m_highPassChanges = 0;
};

class Tick : public ::testing::Test {
  protected:
    void SetUp() override {
        app = std::make_unique<CVarnelApp>();
        tick = std::make_unique<CAcquisitionTick>(*app, host);
        app->m_spectrumRunning = 1;
        SetLength(2048);
    }

    void SetLength(int n) {
        app->m_fftLength = n;
        app->m_fft.ComputeWindow(kWindowGauss, n);
        app->m_fft.Setup(n);
    }

    // Ring slot i holds base + i, and the write position is set to position.
    static void FillRing(double* ring, std::atomic<int32_t>& writePosition, double base, int position) {
        for (int i = 0; i < kRingSize; ++i)
            ring[i] = base + i;
        writePosition.store(position, std::memory_order_release);
    }

    // Appends count samples of a sine to the full-rate ring, as the tap does.
    void Append(int count, double amplitude = 10000.0) {
        Cfft& fft = app->m_fft;
        int position = fft.m_ringPosFull.load();
        for (int i = 0; i < count; ++i, position = (position + 1) & (kRingSize - 1))
            fft.m_ringFull[position] = amplitude * std::sin(0.3 * position);
        fft.m_ringPosFull.store(position, std::memory_order_release);
    }

    HostDouble host;
    std::unique_ptr<CVarnelApp> app;
    std::unique_ptr<CAcquisitionTick> tick;
};

TEST_F(Tick, ClosedGatesLeaveSpectraAndScopeUntouched) {
    host.m_scopeOpen = true;
    app->m_scopeActive = 1;
    Append(5000);
    struct Gate {
        int mainReady, spectrumRunning, tickBusy;
    };
    for (const Gate& g : {Gate{0, 1, 0}, Gate{1, 0, 0}, Gate{1, 1, 1}}) {
        app->m_mainReady = g.mainReady;
        app->m_spectrumRunning = g.spectrumRunning;
        app->m_tickBusy = g.tickBusy;
        app->m_fft.m_specFull[100] = 123.0;
        tick->Run();
        EXPECT_EQ(app->m_fft.m_specFull[100], 123.0);
        EXPECT_EQ(app->m_fft.m_fftInFull[2047], 0.0);
        EXPECT_EQ(host.m_scopeSamples[0], -1.0f);
        EXPECT_EQ(host.m_scopePaints + host.m_mainPaints + host.m_scopeLocks, 0);
        EXPECT_EQ(app->m_spectrumUpdated, 0);
        EXPECT_EQ(app->m_tickBusy, g.tickBusy) << "a turned-away tick does not touch the guard";
    }
}

TEST_F(Tick, RightAfterAHistoryClearTheSpectraShowTheFloor) {
    for (bool logLayout : {false, true}) {
        app->m_logFreqScale = logLayout;
        Append(5000);
        tick->Run();
        ASSERT_GT(*std::max_element(app->m_fft.m_specFull, app->m_fft.m_specFull + 1024), 400.0);
        app->m_fft.ClearHistory();
        tick->Run();
        for (const double* spectrum : {app->m_fft.m_specFull, app->m_fft.m_specDiv4, app->m_fft.m_specDiv16})
            EXPECT_TRUE(std::all_of(spectrum, spectrum + 1024, [](double v) { return v == 0.0; }));
    }
}

TEST_F(Tick, TheNewSpectrumIsFlaggedBeforeTheMainPaintAndTheGuardHeldDuringIt) {
    Append(5000);
    int updatedSeen = -1, busySeen = -1;
    double levelSeen = 0.0;
    host.m_onMainPaint = [&] {
        updatedSeen = app->m_spectrumUpdated;
        busySeen = app->m_tickBusy;
        levelSeen = *std::max_element(app->m_fft.m_specFull, app->m_fft.m_specFull + 1024);
    };
    tick->Run();
    EXPECT_EQ(host.m_mainPaints, 1);
    EXPECT_EQ(updatedSeen, 1);
    EXPECT_EQ(busySeen, 1);
    EXPECT_GT(levelSeen, 400.0) << "the spectrum is complete when the paint runs";
    EXPECT_EQ(app->m_tickBusy, 0);
    EXPECT_EQ(host.m_scopePaints, 0) << "no scope panel";
}

// The scope takes the newest n samples; during its paint the tap appends more, and the spectrum input
// of the same tick ends with the newest of those.
TEST_F(Tick, TheScopeGetsTheNewestSamplesAndTheSpectrumInputStartsAfterItsPaint) {
    host.m_scopeOpen = true;
    host.m_scopeCount = 1000;
    app->m_scopeActive = 1;
    Cfft& fft = app->m_fft;
    const int position = 300;  // the scope's 1000 samples wrap round the ring's end
    FillRing(fft.m_ringFull, fft.m_ringPosFull, 0.0, position);
    host.m_onScopePaint = [&] {
        EXPECT_EQ(app->m_scopeDataReady, 1);
        fft.m_ringPosFull.store(position + 700, std::memory_order_release);
    };
    tick->Run();

    ASSERT_EQ(host.m_scopePaints, 1);
    EXPECT_EQ(host.m_scopeLocks, host.m_scopeUnlocks);
    for (int k : {0, 699, 700, 999}) {
        const int slot = (position - 1000 + k) & (kRingSize - 1);
        EXPECT_EQ(host.m_scopeSamples[k], static_cast<float>(slot)) << k;
    }
    EXPECT_EQ(host.m_scopeSamples[1000], -1.0f) << "nothing past the scope's count";
    EXPECT_EQ(fft.m_fftInFull[2047], position + 699.0);
    EXPECT_EQ(fft.m_fftInFull[0], position + 700.0 - 2048.0 + kRingSize);
}

TEST_F(Tick, TheLogLayoutTakesEachRingFromItsOwnPosition) {
    SetLength(16384);
    app->m_logFreqScale = 1;
    Cfft& fft = app->m_fft;
    FillRing(fft.m_ringFull, fft.m_ringPosFull, 0.0, 40000);
    FillRing(fft.m_ringDiv4, fft.m_ringPosDiv4, 100000.0, 10000);
    FillRing(fft.m_ringDiv16, fft.m_ringPosDiv16, 200000.0, 2500);
    tick->Run();
    struct Case {
        const double* input;
        double base;
        int position;
    };
    for (const Case& c : {Case{fft.m_fftInFull, 0.0, 40000}, Case{fft.m_fftInDiv4, 100000.0, 10000},
                          Case{fft.m_fftInDiv16, 200000.0, 2500}}) {
        EXPECT_EQ(c.input[16383], c.base + c.position - 1);
        EXPECT_EQ(c.input[0], c.base + ((c.position - 16384) & (kRingSize - 1)));
    }
    EXPECT_GT(fft.m_specDiv16[100], 0.0);
}

TEST_F(Tick, TheHighPassListIsOffWhileTheGeneratorStreamsWithoutAnInputDevice) {
    struct Step {
        int genRunning, inputOpen;
        bool enabled;
        int changes;
    };
    // From enabled: generator alone disables once; the next tick changes nothing; an input device
    // enables again; the generator stopped keeps it enabled.
    for (const Step& s :
         {Step{1, 0, false, 1}, Step{1, 0, false, 1}, Step{1, 1, true, 2}, Step{0, 0, true, 2}}) {
        app->m_genRunning = s.genRunning;
        app->m_wave.m_waveInIsOpen = s.inputOpen;
        tick->Run();
        EXPECT_EQ(host.m_highPassEnabled, s.enabled);
        EXPECT_EQ(host.m_highPassChanges, s.changes);
    }
}

// ---- On the timer thread ----

// Paint requests queued for the thread playing the GUI.
class QueuedHost : public HostDouble {
  public:
    void RequestMainPaint(TimerHandshake& done) override { m_queue.Post(done); }
    // GUI side: the next request within the timeout, or null.
    TimerHandshake* Next(std::chrono::milliseconds timeout) { return m_queue.Next(timeout); }

  private:
    PaintQueue m_queue;
};

TEST(TickOnTimer, PaintsReadCompleteSpectraWhileTheTapWritesAndTheTickRuns) {
    auto app = std::make_unique<CVarnelApp>();
    QueuedHost host;
    CAcquisitionTick tick(*app, host);
    TimerService timers;
    app->m_fftLength = 4096;
    app->m_fft.ComputeWindow(kWindowGauss, 4096);
    app->m_fft.Setup(4096);
    app->m_spectrumRunning = 1;

    // The tap: a full-scale sine on bin 100, appended in blocks, each published after its samples.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        Cfft& fft = app->m_fft;
        int position = 0;
        while (!stop) {
            for (int i = 0; i < 64; ++i, position = (position + 1) & (kRingSize - 1))
                fft.m_ringFull[position] =
                    32767.0 * std::sin(2.0 * std::numbers::pi * 100.0 * position / 4096.0);
            fft.m_ringPosFull.store(position, std::memory_order_release);
            std::this_thread::sleep_for(1ms);
        }
    });

    // The tick starts once the ring holds a whole input of the sine.
    for (int wait = 0; wait < 5000 && app->m_fft.m_ringPosFull.load() < 8192; ++wait)
        std::this_thread::sleep_for(1ms);
    StartAcquisitionTick(tick, timers);
    ASSERT_NE(app->m_tickTimer, 0);
    int served = 0, seen = 0;
    const auto end = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < end) {
        // Between the tick's requests, paints of the GUI's own (a window uncovered) read the spectra too.
        auto readPeak = [&] {
            std::lock_guard lock(app->m_spectrumLock);
            return app->m_fft.m_specFull[100];
        };
        if (TimerHandshake* done = host.Next(5ms)) {
            app->m_spectrumUpdated = 0;
            const double peak = readPeak();
            if (peak > 0.0) {
                ++seen;
                EXPECT_NEAR(peak, 520.0, 0.5);
            }
            done->Complete();
            ++served;
        } else {
            const double peak = readPeak();
            if (peak > 0.0) {
                EXPECT_NEAR(peak, 520.0, 0.5);
            }
        }
    }
    ASSERT_TRUE(ReturnsWithin(5s, [&] { StopAcquisitionTick(tick, timers); }));
    stop = true;
    writer.join();
    EXPECT_EQ(app->m_tickTimer, 0);
    EXPECT_GT(served, 5);
    EXPECT_GT(seen, 3);
}

TEST(TickOnTimer, StoppingTheTickWhileItWaitsForAPaintDoesNotDeadlock) {
    auto app = std::make_unique<CVarnelApp>();
    QueuedHost host;  // nobody serves its requests
    CAcquisitionTick tick(*app, host);
    tick.m_paintTimeout = 60s;
    TimerService timers;
    app->m_fftLength = 1024;
    app->m_fft.ComputeWindow(kWindowGauss, 1024);
    app->m_fft.Setup(1024);
    app->m_spectrumRunning = 1;
    StartAcquisitionTick(tick, timers);
    ASSERT_NE(host.Next(5s), nullptr) << "the tick asked for its paint";
    EXPECT_EQ(app->m_tickBusy, 1) << "and waits for it";
    ASSERT_TRUE(ReturnsWithin(5s, [&] { StopAcquisitionTick(tick, timers); }));
    EXPECT_EQ(app->m_tickBusy, 0);
    EXPECT_EQ(app->m_tickTimer, 0);
    StopAcquisitionTick(tick, timers);  // nothing left to stop
}

TEST(TickOnTimer, NoTimerForAPeriodOfZero) {
    auto app = std::make_unique<CVarnelApp>();
    HostDouble host;
    CAcquisitionTick tick(*app, host);
    TimerService timers;
    app->m_tickPeriod = 0;
    StartAcquisitionTick(tick, timers);
    EXPECT_EQ(app->m_tickTimer, 0);
}

}  // namespace
