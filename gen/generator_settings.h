#pragma once
// The generator's settings block of the application state: the four tones, the noise, the global
// level, the scales and each tone's range, and the saturation flag. What the output
// thread or a timer thread reads is a relaxed atomic (either the old or the new value, never a torn
// one); the slider state belongs to the GUI thread alone.
#include <cmath>
#include <cstdint>

#include "gen/freq_scale.h"
#include "platform/relaxed.h"

inline constexpr int kGenTones = 4;
inline constexpr int kGenSources = 5;  // the four tones and the noise (index 4)
inline constexpr int kGenLevels = 6;   // the sources and the global level (index 5)
inline constexpr int kGenNoise = 4;
inline constexpr int kGenGlobal = 5;
inline constexpr int kGenWaveforms = 5;

enum GenWaveform : int32_t { kWaveSine = 0, kWaveSquare, kWaveTriangle, kWaveSaw, kWaveEven };
enum GenOutMode : int32_t { kOutNone = 0, kOutLeft, kOutRight, kOutBoth, kOutOpposite };

inline constexpr int32_t kGenMinAttDb = -100;
inline constexpr double kGenFullScale = 8388352.0;  // 32767 * 256: a 16-bit full scale in 24-bit units

struct GeneratorSettings : FrequencyTables {
    Relaxed<double> m_genFreq[kGenTones];        // tone frequencies in Hz
    Relaxed<int32_t> m_genWaveform[kGenTones];   // GenWaveform
    Relaxed<int32_t> m_genOutMode[kGenSources];  // GenOutMode of each tone and of the noise
    Relaxed<int32_t> m_genAtt[kGenLevels];       // attenuation in dB, -100..0
    Relaxed<double> m_genAmp[kGenSources];       // linear levels derived from m_genAtt
    Relaxed<int32_t> m_gen20kFilter{0};          // taper tone harmonics above 20 kHz, low-pass the noise
    Relaxed<int32_t> m_genPinkNoise{0};          // 1 pink, 0 white
    Relaxed<int32_t> m_genSaturated{0};          // set by a clipped frame, cleared by the lamp timer
    Relaxed<uint32_t> m_noiseSeed{1};            // the noise generator's state
    Relaxed<int32_t> m_noiseVariant{1};          // selects the pinking filter; always 1
    Relaxed<int32_t> m_genScale[kGenTones];      // FreqScale of each tone

    // Each tone's range at the output rate: its lowest and highest scale position and the highest
    // frequency offered. GUI thread only.
    double m_genMaxFreq[kGenTones] = {};
    int32_t m_genSliderMin[kGenTones] = {};
    int32_t m_genSliderMax[kGenTones] = {};

    // ---- Changes from the generator panel (GUI thread); the output thread takes each from its next
    // frame ----
    void SetToneFrequency(int tone, double hz) { m_genFreq[tone] = hz; }
    void SetToneScale(int tone, int32_t scale) { m_genScale[tone] = scale; }
    // The attenuation of a source or of the global level, with the linear levels it changes.
    void SetAttenuation(int level, int32_t dB);
    void SetRouting(int source, int32_t mode) { m_genOutMode[source] = mode; }
    void SetWaveform(int tone, int32_t waveform) { m_genWaveform[tone] = waveform; }
    void SetPinkNoise(bool pink) { m_genPinkNoise = pink ? 1 : 0; }
    void Set20kFilter(bool on) { m_gen20kFilter = on ? 1 : 0; }
    // The lamp's flag cleared: the next clipped frame sets it again.
    void ClearSaturation() { m_genSaturated = 0; }
    // The noise starts again from its first value.
    void RestartNoise() { m_noiseSeed = 1; }
};

// The level law: each 6 dB of attenuation halves the amplitude exactly, 2^(dB/6).
inline double GenLevel(int32_t sourceDb, int32_t globalDb) {
    return std::pow(10.0, (sourceDb + globalDb) * 3.0103 / 60.0);
}

// Derives the five linear levels from the attenuations. GUI thread (any writer of m_genAtt).
inline void UpdateGenLevels(GeneratorSettings& s) {
    for (int i = 0; i < kGenSources; ++i)
        s.m_genAmp[i] = GenLevel(s.m_genAtt[i], s.m_genAtt[kGenGlobal]);
}

inline void GeneratorSettings::SetAttenuation(int level, int32_t dB) {
    m_genAtt[level] = dB;
    if (level == kGenGlobal)
        UpdateGenLevels(*this);
    else
        m_genAmp[level] = GenLevel(dB, m_genAtt[kGenGlobal]);
}
