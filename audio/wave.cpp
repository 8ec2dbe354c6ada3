#include "audio/wave.h"

// Every flag and counter starts cleared, every handle null and the file descriptor invalid (member
// initialisers), the decimator banks and the output and loop-back memory zeroed (m_cleared); the
// formats start at their defaults: a file of 2 channels, 16 bits, 44100 Hz, and input and output
// devices 0 at 2 channels, 48000 Hz, 16 bits.
CWave::CWave(const AnalysisSettings& settings, Cfft& fft) : m_settings(settings), m_fft(fft) {}

// Threads first, then the devices, the file and the recording.
CWave::~CWave() {
    StopStreaming();
    CloseWavFile();
    FinishWavFile();
    CloseInput();
}

void CWave::StopStreaming() {
    StopInputThread();
    StopOutputThread();
    CloseOutput();
    m_streamingFlag = 0;
}
