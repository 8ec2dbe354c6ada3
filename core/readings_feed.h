#pragma once
// The readings panel's source: a thread of its own that, about five times a second, copies the newest
// 65536 samples of the analysed channel's history (the ring the tap fills and the tick reads) and
// reads them with the readings analyser, averaged as asked. The tick is never waited for nor locked:
// the history is read slot by slot as the tick reads it.
//
// Start, Stop, the setters and Take run on the GUI thread; the work runs on the feed's thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "dsp/analysis_settings.h"
#include "dsp/fft.h"
#include "dsp/readings.h"

// Off, over the last 4 or 16 readings, or exponential (each new reading weighs 1/8).
enum class ReadingsAveraging : int32_t { kOff = 0, kFour, kSixteen, kExponential };
inline constexpr int kReadingsAveragingChoices = 4;

// One update of the panel.
struct ReadingsFrame {
    Readings readings;
    double peakDbfs = 0.0;  // the block's largest sample: 0 dBFS or above is clipping
    bool clipping = false;
    uint64_t serial = 0;  // counts the updates; 0: none yet
};

// An exponential average of readings: powers, frequencies and offsets weigh weight, what went before
// 1 - weight; the readings derived from them (percentages, ENOB) follow. A reading that appears or
// goes (the fundamental, a pair of tones) starts afresh.
Readings SmoothReadings(const Readings& before, const Readings& now, double weight);

class CReadingsFeed {
  public:
    static constexpr int kPeriodMs = 200;

    CReadingsFeed(const AnalysisSettings& settings, const Cfft& fft);
    ~CReadingsFeed();
    CReadingsFeed(const CReadingsFeed&) = delete;
    CReadingsFeed& operator=(const CReadingsFeed&) = delete;

    void Start();
    void Stop();
    void SetAveraging(ReadingsAveraging averaging) { m_averaging.store(static_cast<int32_t>(averaging)); }
    // The tone the readings look for (the clock offset is read against it); 0: the strongest.
    void SetNominalHz(double hz) { m_nominalHz.store(hz); }
    // The newest frame when it is newer than the one at *frame; false otherwise.
    bool Take(ReadingsFrame* frame);

    // One update now, on the calling thread (tests, and the feed's thread).
    void Update();

  private:
    void Run();
    double HistoryRate() const;

    const AnalysisSettings& m_settings;
    const Cfft& m_fft;
    ReadingsAnalyser m_analyser;
    std::vector<double> m_block;
    Readings m_smoothed;
    std::atomic<int32_t> m_averaging{0};
    std::atomic<double> m_nominalHz{0.0};

    std::mutex m_lock;  // guards m_latest and m_stop
    std::condition_variable m_wake;
    ReadingsFrame m_latest;
    bool m_stop = false;
    std::thread m_thread;
};
