// The tick on the timer thread and the pane on the GUI thread: paints the tick asks for and paints of
// the GUI's own read the spectra while the tap writes the rings (ThreadSanitizer watches this one).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/acquisition_tick.h"
#include "pane_fixture.h"
#include "platform/timer_service.h"
#include "tests/support/paint_queue.h"

using namespace std::chrono_literals;

namespace {

// The main window's part: paint requests queue up for the GUI thread, which is the test's thread.
class PaneHost : public TickHost {
  public:
    float* LockScopeSamples(int32_t*) override { return nullptr; }
    void UnlockScopeSamples() override {}
    void RequestScopePaint(TimerHandshake& done) override { done.Complete(); }
    void RequestMainPaint(TimerHandshake& done) override { m_queue.Post(done); }
    bool HighPassListEnabled() const override { return m_enabled; }
    void EnableHighPassList(bool enable) override { m_enabled = enable; }

    TimerHandshake* Next(std::chrono::milliseconds timeout) { return m_queue.Next(timeout); }

  private:
    PaintQueue m_queue;
    std::atomic<bool> m_enabled{true};
};

using TickAndPane = PaneTest;

TEST_F(TickAndPane, PaintsOfBothKindsDrawCompleteSpectraWhileTheTickRuns) {
    Configure(48000, 4096);
    app->m_spectrumRunning = 1;
    app->m_wave.m_inRunning = 1;
    PaneHost host;
    CAcquisitionTick tick(*app, host);
    TimerService timers;

    // The tap, fed 64-frame blocks of a stereo 16-bit 1 kHz sine through the analysis path.
    std::atomic<bool> stop{false};
    std::thread tap([&] {
        int16_t block[64 * 2];
        for (int frame = 0; !stop; std::this_thread::sleep_for(1ms)) {
            for (int i = 0; i < 64; ++i, ++frame)
                block[2 * i] = block[2 * i + 1] = static_cast<int16_t>(
                    16000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * frame / 48000.0));
            app->m_wave.FeedAnalysis(reinterpret_cast<const uint8_t*>(block), sizeof block);
        }
    });

    ASSERT_TRUE(pane->OnPaint());
    StartAcquisitionTick(tick, timers);
    int tickPaints = 0;
    const auto end = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < end) {
        if (TimerHandshake* done = host.Next(3ms)) {
            ASSERT_TRUE(pane->OnPaint());
            done->Complete();
            ++tickPaints;
        } else {
            pane->DrawSpectrum();  // as the transport's stop does, at any moment
        }
    }
    StopAcquisitionTick(tick, timers);
    stop = true;
    tap.join();
    app->m_wave.m_inRunning = 0;

    EXPECT_GT(tickPaints, 5);
    pane->DrawSpectrum();
    ASSERT_GE(pane->m_labelsShown, 1);
    EXPECT_NEAR(pane->m_peak[0].frequency, 1000, 1);
    EXPECT_NEAR(pane->m_peak[0].level, 20.0 * std::log10(16000.0 / 32767.0), 0.1);
}

}  // namespace
