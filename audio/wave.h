#pragma once
// The audio engine. It owns everything that touches audio data on its way in or out; this file holds
// the analysis tap, which decodes each PCM block, reduces it to the analysed channel, runs the
// optional high-pass step, decimates and appends the result to the sample-history rings.
#include <cstdint>
#include <mutex>

#include "dsp/analysis_settings.h"
#include "dsp/decimator.h"
#include "dsp/fft.h"
#include "platform/relaxed.h"

inline constexpr int kBlockFrames = 64;  // every audio buffer of the engine holds 64 frames
inline constexpr int32_t kInvalidFile = -1;

class CWave {
  public:
    // The tap reads the analysis settings at each block and writes the rings of fft.
    CWave(const AnalysisSettings& settings, Cfft& fft);
    virtual ~CWave() = default;
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    // The tap. Called on the capture callback thread with each filled input buffer, or on the output
    // thread with the WAV data at the read position; consumes at most 64 whole frames.
    void FeedAnalysis(const uint8_t* data, int32_t length);

    // A writer's block: Begin takes the analysis lock without waiting (false: a reset is in progress,
    // leave this block out of the analysis) and loads the positions and the layout; Append adds one
    // sample; Publish stores the positions (release) and ends the block. Writer thread only.
    bool BeginHistoryBlock();
    void AppendHistorySample(double s);
    void PublishHistoryBlock();

    // One input to the decimator that the layout assigns to factor: in the log layout 4 and 16 have a
    // bank each, in the linear layout bank 0 serves D; other factors pass the input through.
    int Decimate(double x, double* out, int factor);

    // GUI thread. Zeroes every decimator bank.
    void ResetDecimators();

    bool WavFileOpen() const { return m_hWavFile != kInvalidFile; }

    // Decimator banks: 0 the linear layout's factor D, 1 the divide-by-4 ring, 2 the divide-by-16 ring.
    DecimatorBank m_decimBank[3];

    // The tap's work values for the block in progress.
    uint16_t m_tapPosFull = 0, m_tapPosDiv4 = 0, m_tapPosDiv16 = 0;
    bool m_tapLogLayout = false;
    int32_t m_tapFactor = 1;
    std::unique_lock<std::mutex> m_tapBlock;

    Relaxed<int32_t> m_hWavFile{kInvalidFile};  // the open WAV file, kInvalidFile when none
    Relaxed<int32_t> m_inRunning{0};            // input capture runs

  private:
    const AnalysisSettings& m_settings;
    Cfft& m_fft;
};
