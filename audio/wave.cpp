#include "audio/wave.h"

// Every flag and counter starts cleared, every handle null and the file descriptor invalid (member
// initialisers); the formats start at their defaults: a file of 2 channels, 16 bits, 44100 Hz, and
// input and output devices 0 at 2 channels, 48000 Hz, 16 bits.
CWave::CWave(const AnalysisSettings& settings, Cfft& fft) : m_settings(settings), m_fft(fft) {
    for (DecimatorBank& bank : m_decimBank)
        ResetBank(bank);
}

// Streams stop first (the streaming code's own tear-down), then the file is released and the recording
// finished.
CWave::~CWave() {
    StopStreaming();
    m_closeSettleMs = 0;  // nothing is left to read the file
    CloseWavFile();
    FinishWavFile();
}

void CWave::StopStreaming() {
    m_streaming = 0;
}
