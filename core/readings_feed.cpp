/*
 * Measures the analysed signal on a worker thread and offers the newest result to a polling
 * reader. Each round copies the full-rate ring into m_block, measures it, smooths the readings if
 * asked to, and publishes a frame under a new serial, which Take compares with the caller's.
 * m_lock guards m_stop and m_latest; the measuring itself runs without it. The averaging mode and
 * nominal frequency are read afresh each round, so a change counts from the next one.
 */
#include "core/readings_feed.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr double kSixteenBitFullScale = 32768.0;  // the history's units
constexpr double kClipLevel = 32767.0;            // the largest 16-bit sample
constexpr double kExponentialWeight = 1.0 / 8.0;

// dB values average as the powers they stand for.
double SmoothDb(double before, double now, double weight) {
    if (!std::isfinite(before) || !std::isfinite(now)) return now;
    // With weight 1/8, 0 dB before and -10 dB now give a power of 0.875 + 0.0125 = 0.8875, or
    // about -0.52 dB; averaging the dB figures would give -1.25.
    const double power = (1.0 - weight) * std::pow(10.0, before / 10.0) + weight * std::pow(10.0, now / 10.0);
    return 10.0 * std::log10(power);
}

double SmoothPlain(double before, double now, double weight) {
    // A value that isn't finite is never blended in, so the average starts again from the new
    // reading.
    if (!std::isfinite(before) || !std::isfinite(now)) return now;
    return (1.0 - weight) * before + weight * now;
}

double Percent(double db) {
    // The dB figure is an amplitude ratio, hence 20: -40 dB is 1 percent.
    return 100.0 * std::pow(10.0, db / 20.0);
}

}  // namespace

Readings SmoothReadings(const Readings& before, const Readings& now, double weight) {
    // Readings of a different kind aren't blended. Equal harmonic counts also let the loop below
    // index both arrays.
    if (before.blocks == 0 || before.hasFundamental != now.hasFundamental || before.imd.method != now.imd.method ||
        before.harmonicCount != now.harmonicCount || before.rate != now.rate)
        return now;
    Readings r = now;
    r.fundamentalHz = SmoothPlain(before.fundamentalHz, now.fundamentalHz, weight);
    r.fundamentalDbfs = SmoothDb(before.fundamentalDbfs, now.fundamentalDbfs, weight);
    for (int h = 0; h < r.harmonicCount; ++h) {
        r.harmonics[h].frequencyHz = SmoothPlain(before.harmonics[h].frequencyHz, now.harmonics[h].frequencyHz, weight);
        r.harmonics[h].levelDb = SmoothDb(before.harmonics[h].levelDb, now.harmonics[h].levelDb, weight);
    }
    r.thdDb = SmoothDb(before.thdDb, now.thdDb, weight);
    r.thdnDb = SmoothDb(before.thdnDb, now.thdnDb, weight);
    // Derived from the smoothed dB figures, so that both forms of a reading agree.
    r.thdPercent = Percent(r.thdDb);
    r.thdnPercent = Percent(r.thdnDb);
    r.sinadDb = -r.thdnDb;
    // Negated, the ratio is noise relative to signal, so it's the noise power that is averaged, as
    // for THD+N.
    r.snrDb = -SmoothDb(-before.snrDb, -now.snrDb, weight);
    // The ideal quantiser's formula: 98.08 dB gives 16 bits.
    r.enob = (r.sinadDb - 1.76) / 6.02;
    r.noiseDbfs = SmoothDb(before.noiseDbfs, now.noiseDbfs, weight);
    r.noiseAWeightedDbfs = SmoothDb(before.noiseAWeightedDbfs, now.noiseAWeightedDbfs, weight);
    r.dcDbfs = SmoothDb(before.dcDbfs, now.dcDbfs, weight);
    r.offsetPpm = SmoothPlain(before.offsetPpm, now.offsetPpm, weight);
    if (r.imd.method != ImdMethod::kNone) {
        r.imd.db = SmoothDb(before.imd.db, now.imd.db, weight);
        r.imd.percent = Percent(r.imd.db);
    }
    return r;
}

CReadingsFeed::CReadingsFeed(const AnalysisSettings& settings, const Cfft& fft)
    : m_settings(settings), m_fft(fft), m_block(kRingSize) {}

CReadingsFeed::~CReadingsFeed() {
    // Destroying a std::thread that is still joinable would end the program.
    Stop();
}

void CReadingsFeed::Start() {
    if (m_thread.joinable()) return;
    {
        std::lock_guard lock(m_lock);
        // Clears the mark of an earlier Stop, so the feed can be started again.
        m_stop = false;
    }
    m_thread = std::thread([this] { Run(); });
}

void CReadingsFeed::Stop() {
    {
        std::lock_guard lock(m_lock);
        // Set under the lock, so the worker can't miss the wake-up between testing m_stop and
        // going to sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined without the lock, which the worker needs to leave its loop.
    if (m_thread.joinable()) m_thread.join();
}

bool CReadingsFeed::Take(ReadingsFrame* frame) {
    std::lock_guard lock(m_lock);
    // The caller keeps its frame between calls; without news it stays untouched.
    if (m_latest.serial == frame->serial) return false;
    *frame = m_latest;
    return true;
}

void CReadingsFeed::Run() {
    std::unique_lock lock(m_lock);
    while (!m_stop) {
        // Released while measuring, so Take isn't held up; Stop waits for one Update at most.
        lock.unlock();
        Update();
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(kPeriodMs), [this] { return m_stop; });
    }
}

// The full-rate ring holds the analysed rate, or that rate over D in the linear layout's decimation.
double CReadingsFeed::HistoryRate() const {
    const double rate = m_settings.m_sampleRate;
    const int32_t factor = m_settings.m_downSampling;
    // At 48000 Hz and D = 4 this gives 12000 Hz; a factor of 0 or 1 means no decimation.
    return m_settings.m_logFreqScale != 0 || factor < 2 ? rate : rate / factor;
}

// The ring's oldest slot is the one the tap writes next; the block runs from it to the newest.
void CReadingsFeed::Update() {
    const int32_t next = m_fft.m_ringPosFull.load(std::memory_order_acquire);
    double peak = 0.0;
    for (int i = 0; i < kRingSize; ++i) {
        // The mask wraps the index, which needs a power-of-two kRingSize: from next = kRingSize -
        // 1, i = 1 reads slot 0.
        const double v = LoadRingSample(m_fft.m_ringFull, (next + i) & (kRingSize - 1));
        m_block[static_cast<size_t>(i)] = v;
        peak = std::max(peak, std::fabs(v));
    }
    ReadingsOptions options;
    options.fullScale = kSixteenBitFullScale;
    options.nominalHz = m_nominalHz.load();
    const auto averaging = static_cast<ReadingsAveraging>(m_averaging.load());
    // Exponential averaging also measures with 1 here; its smoothing follows below.
    const int average = averaging == ReadingsAveraging::kFour ? 4 : averaging == ReadingsAveraging::kSixteen ? 16 : 1;
    Readings r = m_analyser.MeasureAveraged(m_block.data(), HistoryRate(), options, average);
    if (averaging == ReadingsAveraging::kExponential) r = SmoothReadings(m_smoothed, r, kExponentialWeight);
    // Kept in every mode, so a switch to exponential averaging continues from the latest reading.
    m_smoothed = r;

    ReadingsFrame frame;
    frame.readings = r;
    // A peak of 16384 gives about -6.02 dBFS; silence gives minus infinity.
    frame.peakDbfs = 20.0 * std::log10(peak / kSixteenBitFullScale);
    frame.clipping = peak >= kClipLevel;
    std::lock_guard lock(m_lock);
    frame.serial = m_latest.serial + 1;
    m_latest = frame;
}
