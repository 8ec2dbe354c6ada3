#pragma once
// The synthesis engine: four wave-table oscillators and a white or pink noise source, mixed into one
// stereo frame at a time in 24-bit units. Each tone plays a one-period table built by summing the
// harmonics of its waveform that lie below the Nyquist frequency, so every waveform is band-limited.
// A tone owns two tables: the GUI thread rebuilds the one the oscillator is not reading and then
// switches (release), and the output thread reads the switch (acquire) before the table.
#include <atomic>
#include <cstdint>

#include "gen/generator_settings.h"
#include "platform/relaxed.h"
#include "platform/zeroed_block.h"

struct GenFrame {
    double left;
    double right;
};

class CWavGen {
  public:
    static constexpr int kTableLen = 12000;  // N, samples of one period
    static constexpr int kTableSize = kTableLen + 2;
    static constexpr int kHarmonics = 2200;
    static constexpr int kTables = 2 * kGenTones;
    static constexpr int32_t kInvalid = -1;  // a last waveform or filter setting no tone has

    // The engine reads and writes the generator settings of the application state.
    explicit CWavGen(GeneratorSettings& settings);
    virtual ~CWavGen() = default;
    CWavGen(const CWavGen&) = delete;
    CWavGen& operator=(const CWavGen&) = delete;

    // Sets m_tableLen and fills m_harmonics. GUI thread, at start-up.
    void BuildHarmonicTables();
    // Forgets what every tone's table was built for, takes the output rate (0 when none is known
    // yet), applies the scale limits of that rate (which rebuilds the tables), then zeroes every
    // phase and increment. GUI thread.
    void Prepare(double outputRate);
    // Limits, slider range and snapped frequency of a tone for the current rate, then RefreshTone.
    // GUI thread.
    void ApplyScaleLimits(int tone);
    void ApplyScaleLimitsAll();
    // Recomputes a tone's increment and rebuilds its table when its frequency, waveform, the rate or
    // the 20 kHz setting changed since the last build. GUI thread.
    void RefreshTone(int tone);
    void RefreshAllTones();

    // The next stereo frame: tones, noise, clipping. Called on the output thread.
    GenFrame NextFrame();
    // One sample of a tone (24-bit units, before its level); advances its phase. Output thread.
    float NextToneSample(int tone);
    // The next value of the minimal-standard generator, 1..2^31-2. Output thread.
    uint32_t NextRandom();

    // The output's quantisation. With dither on, each channel of a frame gets TPDF dither of +-1 step of
    // the output width and is rounded to the nearest step (and held within that width's range), so a
    // frame is an exact sample of that width in 24-bit units (a multiple of 256 at 16 bits): no DC, and no
    // distortion correlated with the signal. With dither off the frame is the plain mix, as before, which
    // the output path truncates. Written by the GUI thread (the panel's option, the opened device), read
    // by the output thread at each frame.
    void SetDither(bool on) { m_dither = on ? 1 : 0; }
    bool Dither() const { return m_dither != 0; }
    // 16 or 24 (anything else is taken as 24).
    void SetOutputBits(int bits) { m_outputBits = bits == 16 ? 16 : 24; }
    int OutputBits() const { return m_outputBits; }

    // Noise filters, one state per channel (0 left, 1 right). Output thread.
    double LowPass3(double x, int channel);   // 20 kHz low-pass for 44100 and 48000 Hz
    double LowPass12(double x, int channel);  // for 88200 and 96000 Hz
    double LowPass10(double x, int channel);  // for 176400 and 192000 Hz
    double PinkFilter(double x, int channel);

    // The output rate in Hz; 0 until a rate is known. Written by the GUI thread, read by the output
    // thread to choose the noise filter.
    Relaxed<double> m_rate{0.0};
    // The noise's 20 kHz low-pass for m_rate, chosen when the rate is set: 0 none, 3 LowPass3,
    // 12 LowPass12, 10 LowPass10.
    Relaxed<int32_t> m_noiseLowPass{0};
    Relaxed<int32_t> m_dither{1};        // on unless the panel turns it off
    // The width the dither rounds to; 24 until the output path says otherwise, which at 16 bits leaves
    // the truncation of the low byte as it was.
    Relaxed<int32_t> m_outputBits{24};
    double m_tableLen = 0.0;  // N once the harmonic tables are built

  private:
    // The tables a new engine holds as zeros (silent tones) live in zeroed pages, not in the object,
    // so that constructing the engine writes none of their 430 KB; the members are references to them.
    struct Cleared {
        float harmonics[kGenWaveforms][kHarmonics];
        float waveTables[kTables][kTableSize];
    };
    ZeroedBlock<Cleared> m_cleared;  // before the references into it

  public:
    // The amplitude of harmonic h at index h - 1.
    float (&m_harmonics)[kGenWaveforms][kHarmonics] = m_cleared->harmonics;
    // Tone t reads table t + 4 * m_tableSel[t]; entries 0..N-1 hold one period, entry N repeats
    // entry 0 (and N + 1 is spare). The entries are stored and loaded as relaxed atomics
    // (StoreRelaxed, LoadRelaxed), so that a rebuild racing a read of the same table is a glitch of one
    // sample, never undefined behaviour.
    float (&m_waveTables)[kTables][kTableSize] = m_cleared->waveTables;
    std::atomic<int32_t> m_tableSel[kGenTones] = {};
    Relaxed<double> m_phase[kGenTones];     // 0 <= phase < N; written by the output thread
    Relaxed<double> m_phaseInc[kGenTones];  // N * frequency / rate, kept within 0 <= inc < N

    // What each tone's current table was built for. GUI thread only.
    double m_lastFreq[kGenTones];
    int32_t m_lastWave[kGenTones];
    double m_lastRate[kGenTones];
    int32_t m_lastFilter[kGenTones];

  private:
    // Sums the harmonics of waveform w at frequency f into m_buildTable. GUI thread.
    void BuildToneTable(double f, int32_t w, double rate, bool taper);

    GeneratorSettings& m_settings;

    // The oscillator of a tone. Output thread.
    float ToneSample(int tone);
    // The noise of one frame, left and right, filtered as the settings say. Output thread.
    void NoiseSample(double level, double& left, double& right);
    // Dithers and rounds a clipped frame to the output width. Output thread.
    GenFrame Quantise(double left, double right);

    // The dither's generator (xorshift64*): one 64-bit draw gives the two uniform halves of one channel's
    // triangular value. Advanced by the output thread; reset by Prepare (a relaxed store, so a reset that
    // meets a frame only changes which draws follow).
    Relaxed<uint64_t> m_ditherState{kDitherSeed};
    static constexpr uint64_t kDitherSeed = 0x9E3779B97F4A7C15ull;

    // Noise filter states, output thread only, [slot][channel]: the last inputs and outputs (newest
    // last), the sections of LowPass10, the pinking accumulators.
    alignas(16) double m_lp3In[4][2] = {};
    alignas(16) double m_lp3Out[3][2] = {};
    alignas(16) double m_lp12In[12][2] = {};
    alignas(16) double m_lp12Out[11][2] = {};
    alignas(16) double m_lp10State[10][2] = {};
    alignas(16) double m_pink[7][2] = {};

    // Fills m_sine unless it is filled. GUI thread.
    void EnsureSineTable();

    // GUI thread only: sin(2 pi j / N) for j = 0..N-1, computed when the first table is built (so an
    // engine that never plays a tone never computes it), and the table under construction.
    bool m_sineReady = false;
    double m_sine[kTableLen];
    float m_buildTable[kTableSize];
};
