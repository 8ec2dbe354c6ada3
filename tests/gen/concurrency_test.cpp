// The GUI thread changing settings and rebuilding tables while the output thread makes frames: no
// data race (run under ThreadSanitizer), and every frame stays within full scale.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "gen_rig.h"

namespace {

TEST(Concurrency, RebuildsWhileTheOutputThreadPlays) {
    GenRig rig;
    GeneratorSettings& s = *rig.settings;
    for (int t = 0; t < kGenTones; ++t)
        rig.Tone(t, 300.0 * (t + 1), kWaveSquare, kOutBoth, -12);
    s.m_genOutMode[kGenNoise] = kOutOpposite;
    rig.Start(48000);

    std::atomic<bool> stop{false};
    std::atomic<long> frames{0};
    std::atomic<bool> outOfRange{false};
    std::thread output([&] {
        while (!stop.load(std::memory_order_acquire)) {
            for (int i = 0; i < 64; ++i) {
                const GenFrame f = rig.gen->NextFrame();
                if (!(std::fabs(f.left) <= kGenFullScale && std::fabs(f.right) <= kGenFullScale))
                    outOfRange = true;
            }
            frames.fetch_add(64, std::memory_order_relaxed);
        }
    });

    // GUI thread: every kind of change the panel makes, each one a few times.
    for (int round = 0; round < 40; ++round) {
        const int t = round % kGenTones;
        s.m_genWaveform[t] = round % kGenWaveforms;
        s.m_genFreq[t] = 200.0 + 37.0 * round;
        rig.gen->RefreshTone(t);
        s.m_genAtt[t] = -(round % 20);
        s.m_genOutMode[t] = round % 5;
        UpdateGenLevels(s);
        s.m_gen20kFilter = round % 2;
        s.m_genPinkNoise = (round / 2) % 2;
        if (round % 10 == 0) {
            rig.gen->RefreshAllTones();
            s.m_noiseSeed = 1;
            s.m_genSaturated = 0;
        }
    }
    rig.gen->Prepare(44100);
    rig.gen->RefreshAllTones();
    stop.store(true, std::memory_order_release);
    output.join();
    EXPECT_GT(frames.load(), 0);
    EXPECT_FALSE(outOfRange.load());
}

}  // namespace
