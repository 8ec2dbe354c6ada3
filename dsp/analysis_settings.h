#pragma once
// The analysis settings of the application state: written by the GUI thread, read by the tap, the tick
// and the display at each use (old or new value, never a torn one).
#include <cstdint>

#include "platform/relaxed.h"

struct AnalysisSettings {
    Relaxed<int32_t> m_highPassSel{0};  // high-pass list entry, 0 = no filtering
    Relaxed<int32_t> m_channels{2};     // format of the analysed stream
    Relaxed<int32_t> m_bits{16};
    Relaxed<int32_t> m_sampleRate{48000};
    Relaxed<int32_t> m_windowType{0};    // WindowType
    Relaxed<int32_t> m_downSampling{1};  // decimation factor D of the linear layout: 1, 2, 4 or 8
    Relaxed<int32_t> m_tickPeriod{33};   // milliseconds
    Relaxed<int32_t> m_fftLength{8192};
    Relaxed<int32_t> m_tickTimer{0};
    Relaxed<int32_t> m_fftChannel{1};    // FftChannel
    Relaxed<int32_t> m_logFreqScale{0};  // logarithmic layout: three rings at fs, fs/4, fs/16
};
