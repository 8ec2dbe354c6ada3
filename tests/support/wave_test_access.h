#pragma once
// Tests that drive the audio engine below the transport set its transport flags themselves, as the
// transport would: the only way in besides the transport.
#include "audio/wave.h"

struct CWaveTestAccess {
    static void SetPlaying(CWave& wave, int32_t value) { wave.m_playingFlag = value; }
    static void SetPaused(CWave& wave, int32_t value) { wave.m_pausedFlag = value; }
    static void SetRecording(CWave& wave, int32_t value) { wave.m_recordingFlag = value; }
    static void SetStreaming(CWave& wave, int32_t value) { wave.m_streamingFlag = value; }
};
