#pragma once
// Feeds the analysis path 64-frame blocks of a stereo 16-bit sine in real time until destroyed.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>

#include "audio/wave.h"

class ToneFeeder {
  public:
    ToneFeeder(CWave& wave, double frequency, int rate = 48000) : m_wave(wave) {
        wave.m_inRunning = 1;  // the tap takes blocks while a source runs
        m_thread = std::thread([&wave, frequency, rate, this] {
            int16_t block[64 * 2];
            for (long frame = 0; !m_stop; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
                for (int i = 0; i < 64; ++i, ++frame)
                    block[2 * i] = block[2 * i + 1] = static_cast<int16_t>(
                        16000.0 * std::sin(2.0 * std::numbers::pi * frequency * frame / rate));
                wave.FeedAnalysis(reinterpret_cast<const uint8_t*>(block), sizeof block);
            }
        });
    }
    ~ToneFeeder() {
        m_stop = true;
        m_thread.join();
        m_wave.m_inRunning = 0;
    }
    ToneFeeder(const ToneFeeder&) = delete;
    ToneFeeder& operator=(const ToneFeeder&) = delete;

  private:
    CWave& m_wave;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
