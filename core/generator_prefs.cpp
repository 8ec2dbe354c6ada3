/*
 * Moves the generator's settings between the preferences store and the settings record. Loading
 * brings routings, scales and waveforms into range one by one, then derives the levels; saving
 * gathers the values into one list and hands it over whole. Both sides build the value names from
 * the same patterns, so a pattern changed in one has to change in the other.
 */
#include "core/stored_values.h"
#include "core/generator_prefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kDefaultMilliHz = 1000000;  // 1000 Hz
constexpr int32_t kDefaultAttDb = -6;

// A frequency in millihertz, truncated; a value beyond the 32-bit range stores its nearest end.
int32_t MilliHz(double hz) {
    // 440.1234 Hz becomes 440123 and loads again as 440.123 Hz.
    const double mhz = std::trunc(hz * 1000.0);
    // Written as a negation so that NaN lands here too and stores 0. The ends are handled before
    // the cast, which is undefined for a double outside the 32-bit range.
    if (!(mhz > -2147483648.0)) return mhz == mhz ? INT32_MIN : 0;
    return mhz >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(mhz);
}

int32_t InRangeOrZero(int32_t v, int32_t high) {
    // Not a clamp: with high 4, a stored 5 gives 0, not 4.
    return v >= 0 && v <= high ? v : 0;
}

}  // namespace

void LoadGeneratorSettings(CPreferences& prefs, GeneratorSettings& s) {
    for (int t = 0; t < kGenTones; ++t) {
        s.m_genFreq[t] = prefs.ReadInt(GenValueName("GEN_FREQ%d", t).text, kDefaultMilliHz) / 1000.0;
        s.m_genScale[t] = InRangeOrZero(
            prefs.ReadInt(GenValueName("GEN_FREQ_SCALE%d", t).text, kScaleRounded), kScaleTempered);
        // By default only tone 0 is routed, to kOutLeft; the others start at kOutNone.
        s.m_genOutMode[t] = InRangeOrZero(
            prefs.ReadInt(GenValueName("GEN%d_OUT_MODE", t).text, t == 0 ? kOutLeft : kOutNone), 4);
        s.m_genWaveform[t] = std::clamp<int32_t>(
            prefs.ReadInt(GenValueName("GEN%d_WAVEFORM", t).text, kWaveSine), 0, kGenWaveforms - 1);
    }
    s.m_genOutMode[kGenNoise] = InRangeOrZero(prefs.ReadInt("GEN4_OUT_MODE", kOutNone), 4);
    for (int i = 0; i < kGenLevels; ++i)
        s.m_genAtt[i] = prefs.ReadInt(GenValueName("GEN_FREQ_ATT%d", i).text, kDefaultAttDb);
    s.m_gen20kFilter = prefs.ReadInt(stored_key::kGen20kFilter, 1);
    s.m_genPinkNoise = prefs.ReadInt(stored_key::kGenPinkNoise, 0);
    // Comes last, as the levels are derived from the values just read.
    UpdateGenLevels(s);
}

// The whole set in one write of the file: a write per value costs a rewrite of the file each.
void SaveGeneratorSettings(CPreferences& prefs, const GeneratorSettings& s) {
    std::vector<std::pair<std::string, int32_t>> values;
    for (int t = 0; t < kGenTones; ++t) {
        values.emplace_back(GenValueName("GEN_FREQ%d", t).text, MilliHz(s.m_genFreq[t]));
        values.emplace_back(GenValueName("GEN_FREQ_SCALE%d", t).text, s.m_genScale[t]);
        values.emplace_back(GenValueName("GEN%d_OUT_MODE", t).text, s.m_genOutMode[t]);
        values.emplace_back(GenValueName("GEN%d_WAVEFORM", t).text, s.m_genWaveform[t]);
    }
    values.emplace_back("GEN4_OUT_MODE", s.m_genOutMode[kGenNoise]);
    for (int i = 0; i < kGenLevels; ++i)
        values.emplace_back(GenValueName("GEN_FREQ_ATT%d", i).text, s.m_genAtt[i]);
    prefs.WriteInts(values);
}

GenValueName::GenValueName(const char* pattern, int index) {
    // The pattern holds exactly one %d; a name over 31 characters would be cut.
    std::snprintf(text, sizeof text, pattern, index);
}
