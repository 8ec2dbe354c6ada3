/*
 * Holds the table of stored integers and the rules applied to them. FindStoredInt scans the table
 * for the entry of a key, BringIntoRange applies an entry's limits to a number, and ReadStoredInt
 * uses the entry only for its default. IsOwnKey asks the same table first and then the list of
 * text keys. The tables are constant, so a new stored integer needs a row here to be recognised as
 * the program's own.
 */
#include "core/stored_values.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/preferences.h"
#include "core/readings_feed.h"
#include "dsp/highpass.h"
#include "gen/freq_scale.h"
#include "gen/generator_settings.h"
#include "platform/audio_types.h"

namespace {

// Zero and negative numbers are refused too. For a key with the range 1..8 this leaves 3, 5, 6 and
// 7 to be turned away here.
bool IsPowerOfTwoStep(int32_t v) {
    return v == 1 || v == 2 || v == 4 || v == 8;
}

bool IsFormatCode(int32_t v) {
    for (const FormatCode& f : kFormatCodes)
        if (static_cast<int32_t>(f.m_code) == v) return true;
    return false;
}

// An entry spanning kMin..kMax can never fail the range test, so its Outside choice has no effect;
// only its allowed function, if it has one, can reject a value. The window places need the full
// span because kNoStoredPlace is itself INT32_MIN.
constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
constexpr int32_t kFormat48k16Code = static_cast<int32_t>(kFormat48k16);
using O = StoredInt::Outside;

// Every integer the program stores. The scope's counts and defaults match its sliders (6 time bases,
// 5 gains); the peak labels run 0..16.
constexpr StoredInt kStoredInts[] = {
    // The main window.
    {stored_key::kFftChannel, 0, 0, 0, 3, O::kNearerEnd, nullptr},
    {stored_key::kFftLength, 0, 3, 0, 4, O::kNearerEnd, nullptr},
    {stored_key::kWindowType, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kPeakLabels, 0, 4, 0, 16, O::kDefault, nullptr},
    {stored_key::kHighPass, 0, 0, 0, kHighPassChoices - 1, O::kNearerEnd, nullptr},
    {stored_key::kHighPassType, 0, 2, 1, 2, O::kNearerEnd, nullptr},
    {stored_key::kDownSampling, 0, 1, 1, 8, O::kDefault, IsPowerOfTwoStep},
    {stored_key::kLogFreqScale, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kNoiseFloorDisp, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kDynNoiseFloor, 0, 1, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kLinearAmp, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kInFormat, 0, kFormat48k16Code, kMin, kMax, O::kDefault, IsFormatCode},
    {stored_key::kOutFormat, 0, kFormat48k16Code, kMin, kMax, O::kDefault, IsFormatCode},
    // The sheet's averaging (off, 4, 16, 64, exponential), peak hold and freeze.
    {stored_key::kSpectrumAveraging, 0, 0, 0, 4, O::kNearerEnd, nullptr},
    {stored_key::kPeakHold, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kFreeze, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    // The scope.
    {"SCOPE_TIMEBASE", 0, 2, 0, 5, O::kDefault, nullptr},
    {"SCOPE_GAIN", 0, 4, 0, 4, O::kDefault, nullptr},
    {"SCOPE_INTERPOLATION", 0, 1, 0, 1, O::kNearerEnd, nullptr},
    // The readings panel: its averaging (off, 4, 16, exponential) and its place on the screen; the
    // loop mode.
    {"READINGS_AVERAGE", 0, 0, 0, kReadingsAveragingChoices - 1, O::kNearerEnd, nullptr},
    {"READINGS_X", 0, kNoStoredPlace, kMin, kMax, O::kDefault, nullptr},
    {"READINGS_Y", 0, kNoStoredPlace, kMin, kMax, O::kDefault, nullptr},
    {stored_key::kLoopMode, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    // The generator: frequencies in millihertz (the scale limits them later), attenuations in dB.
    {"GEN_FREQ%d", kGenTones, 1000000, kMin, kMax, O::kNearerEnd, nullptr},
    {"GEN_FREQ_SCALE%d", kGenTones, kScaleRounded, kScaleLinear, kScaleTempered, O::kLowEnd, nullptr},
    {"GEN%d_OUT_MODE", kGenTones + 1, kOutNone, kOutNone, kOutOpposite, O::kLowEnd, nullptr},
    {"GEN%d_WAVEFORM", kGenTones, kWaveSine, 0, kGenWaveforms - 1, O::kNearerEnd, nullptr},
    {"GEN_FREQ_ATT%d", kGenLevels, -6, kGenMinAttDb, 0, O::kNearerEnd, nullptr},
    {stored_key::kGen20kFilter, 0, 1, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kGenPinkNoise, 0, 0, 0, 1, O::kNearerEnd, nullptr},
    {stored_key::kGenDither, 0, 1, 0, 1, O::kNearerEnd, nullptr},
};

// The texts the program stores: device names and the folders of the file dialogs.
constexpr const char* kStoredTexts[] = {stored_key::kCurAudioDevIn, stored_key::kCurAudioDevOut,
                                        stored_key::kCurAudioFileInPath, stored_key::kCurAudioFileOutPath};

// Numbered families are matched by writing out each key and comparing whole strings, not by
// parsing digits. "GEN_FREQ0" therefore matches, while "GEN_FREQ00" and an index at or above the
// entry's count do not.
bool Matches(const StoredInt& entry, const std::string& name) {
    if (entry.indices == 0) return name == entry.pattern;
    for (int i = 0; i < entry.indices; ++i) {
        // The longest numbered pattern has 14 characters besides its number, so 40 bytes hold any
        // index. A longer pattern must still fit, or the cut key would never match.
        char key[40];
        std::snprintf(key, sizeof key, entry.pattern, i);
        if (name == key) return true;
    }
    return false;
}

}  // namespace

const StoredInt* FindStoredInt(const std::string& name) {
    const auto found = std::find_if(std::begin(kStoredInts), std::end(kStoredInts),
                                    [&](const StoredInt& e) { return Matches(e, name); });
    // Points into the constant table: it stays valid for the whole run and is not the caller's to
    // free.
    return found == std::end(kStoredInts) ? nullptr : &*found;
}

bool IsOwnKey(const std::string& name) {
    if (FindStoredInt(name) != nullptr) return true;
    // name is a std::string, so this compares characters, not pointers.
    return std::find(std::begin(kStoredTexts), std::end(kStoredTexts), name) != std::end(kStoredTexts);
}

// The range is tested first, then the allowed values. FFT_LENGTH 9 is clamped to 4, m_nbPeakLabels
// 40 goes to its default 4 rather than to 16, and DownSampling 3 lies inside 1..8 but is refused
// and reads as 1.
int32_t BringIntoRange(const StoredInt& entry, int32_t value) {
    if (value < entry.low || value > entry.high) {
        switch (entry.outside) {
            case StoredInt::kNearerEnd:
                return std::clamp(value, entry.low, entry.high);
            case StoredInt::kLowEnd:
                return entry.low;
            case StoredInt::kDefault:
                return entry.defaultValue;
        }
    }
    // Values replaced above return without passing this test, and defaults are not checked either.
    // An entry with an allowed function should therefore use kDefault, as those in the table do,
    // and have a default that the function accepts.
    if (entry.allowed != nullptr && !entry.allowed(value)) return entry.defaultValue;
    return value;
}

int32_t ReadStoredInt(CPreferences& prefs, const std::string& name) {
    const StoredInt* entry = FindStoredInt(name);
    return prefs.ReadInt(name.c_str(), entry != nullptr ? entry->defaultValue : 0);
}
