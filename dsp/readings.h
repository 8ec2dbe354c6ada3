#pragma once
// Distortion and noise readings of one channel: the fundamental's frequency and level, harmonics H2 to
// H10, THD, THD+N, SINAD, SNR, ENOB, the noise level (plain and A-weighted), DC, the clock offset from a
// nominal tone and, when two tones are present, intermodulation (SMPTE/DIN or CCIF/DFD).
//
// The input is read in blocks of the analyser's length (65536 by default), each on its own
// through a 7-term Blackman-Harris window; powers are averaged over the blocks, frequencies too. Tones
// are fitted in the time domain at exact frequencies (dsp/tone_fit.h), never read from bins, so no
// reading depends on where a tone falls between bins. Pure computation: no threads, no state between
// calls but the analyser's tables and scratch buffers, no allocation after construction.
#include <complex>
#include <vector>

#include "dsp/real_fft.h"

struct BlockTones;

inline constexpr int kReadingsBlock = 65536;
inline constexpr int kMaxHarmonicOrder = 10;
inline constexpr double kReadingsBandLowHz = 20.0;
inline constexpr double kReadingsBandHighHz = 20000.0;

enum class ImdMethod { kNone = 0, kSmpte, kCcif };

struct HarmonicReading {
    int order = 0;
    double frequencyHz = 0.0;
    double levelDb = 0.0;  // relative to the fundamental
};

struct ImdReading {
    ImdMethod method = ImdMethod::kNone;
    double lowHz = 0.0, highHz = 0.0;  // the two tones
    double ratioDb = 0.0;              // level of the lower tone relative to the higher
    double db = 0.0, percent = 0.0;
};

// Every level in dB is a power ratio; dBFS is relative to a full-scale sine (peak at the full scale), so
// a full-scale sine reads 0 dBFS, a noise floor reads as in a converter's data sheet and a DC of full
// scale reads +3.01 dBFS. A reading
// that does not exist (no fundamental, no harmonic in the band, silence) is NaN or -infinity.
struct Readings {
    bool hasFundamental = false;
    int blocks = 0;
    int blockLength = 0;
    double rate = 0.0;
    double bandLowHz = 0.0, bandHighHz = 0.0;
    double fundamentalHz = 0.0;
    double fundamentalDbfs = 0.0;
    int harmonicCount = 0;  // harmonics below the band's upper edge, H2 upwards
    HarmonicReading harmonics[kMaxHarmonicOrder - 1];
    double thdDb = 0.0, thdPercent = 0.0;
    double thdnDb = 0.0, thdnPercent = 0.0;
    double sinadDb = 0.0;
    double snrDb = 0.0;
    double enob = 0.0;
    double noiseDbfs = 0.0;
    double noiseAWeightedDbfs = 0.0;
    double dcDbfs = 0.0;
    double offsetPpm = 0.0;  // NaN without a nominal frequency
    ImdReading imd;
};

// The powers of one block, in full-scale units (a full-scale sine has power 0.5): what the readings
// average over blocks.
struct ReadingsBlock {
    bool hasFundamental = false;
    double frequencyHz = 0.0;
    double fundamental = 0.0;
    int harmonicCount = 0;
    double harmonic[kMaxHarmonicOrder - 1] = {};
    double noise = 0.0, noiseAWeighted = 0.0;
    double dc = 0.0;
    ImdMethod imd = ImdMethod::kNone;
    double lowHz = 0.0, highHz = 0.0, lowPower = 0.0, highPower = 0.0;
    double imdRatio = 0.0;  // the products' RMS over the reference amplitude
};

struct ReadingsOptions {
    double fullScale = 1.0;  // the sample value of a full-scale sine's peak (32768 for 16-bit units)
    // The tone the source should carry (the generator's, or the user's): the fundamental is sought
    // within 1 % of it and the clock offset is read against it. 0: none, the strongest tone is taken.
    double nominalHz = 0.0;
    int maxBlocks = 16;
};

class ReadingsAnalyser {
  public:
    // blockLength: a power of two, 1024 to 2^20.
    explicit ReadingsAnalyser(int blockLength = kReadingsBlock);

    int BlockLength() const { return m_length; }
    // Reads x[0..n-1] sampled at rate Hz in blocks spread evenly over it (as many as cover it, at most
    // maxBlocks). Fewer samples than one block give a reading with blocks == 0.
    Readings Measure(const double* x, long n, double rate, const ReadingsOptions& options);
    Readings Measure(const float* x, long n, double rate, const ReadingsOptions& options);

    // A running reading, for a display that reads the newest block of a history at each update: reads
    // block[0..BlockLength()-1] and averages it with the blocks of the last average - 1 calls (at most
    // kMaxAveragedBlocks in all). A change of rate, full scale or nominal frequency starts afresh.
    static constexpr int kMaxAveragedBlocks = 16;
    Readings MeasureAveraged(const double* block, double rate, const ReadingsOptions& options, int average);
    void ForgetAveraged();

  private:
    Readings Empty(double rate) const;
    template <typename T>
    Readings MeasureBlocks(const T* x, long n, double rate, const ReadingsOptions& options);
    template <typename T>
    ReadingsBlock ReadScaled(const T* in, double rate, const ReadingsOptions& options);
    ReadingsBlock ReadBlock(double rate, double nominalHz);
    void ReadPair(const BlockTones& tones, double rate, ReadingsBlock& block);

    int m_length;
    RealFft m_fft;
    std::vector<double> m_window;
    double m_windowSum = 0.0, m_windowSumSquares = 0.0;
    std::vector<double> m_signal, m_windowed, m_power;
    std::vector<std::complex<double>> m_spectrum;
    std::vector<double> m_aWeight;  // A-weighting power of each bin at m_aWeightRate
    double m_aWeightRate = 0.0;
    ReadingsBlock m_recent[kMaxAveragedBlocks];
    int m_recentCount = 0, m_recentNext = 0;
    double m_recentRate = 0.0, m_recentNominal = 0.0, m_recentFullScale = 0.0;
};

// One reading of x with an analyser of min(65536, the largest power of two in n) points; allocates.
Readings MeasureReadings(const double* x, long n, double rate, const ReadingsOptions& options = {});

// The analysis band's upper edge at a rate: 20 kHz, or the Nyquist frequency below it.
double ReadingsBandHighHz(double rate);
