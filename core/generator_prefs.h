#pragma once
// The generator's settings in the preferences store: four values per tone (frequency in millihertz,
// scale, routing, waveform), the noise routing, six attenuations, the 20 kHz filtering and the noise
// colour. GUI thread, or the panel's one-shot save timer for SaveGeneratorSettings.
#include "core/preferences.h"
#include "gen/generator_settings.h"

// The name of a per-tone or per-source value: pattern ("GEN%d_OUT_MODE") with the index filled in.
struct GenValueName {
    GenValueName(const char* pattern, int index);
    char text[32];
};

// Reads every value with its default (a missing one is written back) and derives the linear levels.
// A routing outside 0..4 and a scale outside 0..2 read as 0, a waveform is clamped to 0..4. With the
// store closed every value reads as 0.
void LoadGeneratorSettings(CPreferences& prefs, GeneratorSettings& s);

// Writes the tone values, the noise routing and the attenuations; the 20 kHz filtering and the noise
// colour are written by their panel controls. Nothing happens with the store closed.
void SaveGeneratorSettings(CPreferences& prefs, const GeneratorSettings& s);
