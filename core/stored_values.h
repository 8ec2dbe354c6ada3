#pragma once
// The program's own keys in the preferences store, each integer with its default and its range, in
// one table. A stored integer outside its range, or not among the values a key allows, is brought
// back before anyone uses it: sums, shifts and labels built on stored values never see a value the
// program could not have written itself.
#include <cstdint>
#include <string>

class CPreferences;

// The program's plain keys, each named once here: the table of integers and every reader and writer
// use these names.
namespace stored_key {
inline constexpr char kFftChannel[] = "FFTChannel";
inline constexpr char kFftLength[] = "FFT_LENGTH";
inline constexpr char kWindowType[] = "WindowType";
inline constexpr char kPeakLabels[] = "m_nbPeakLabels";
inline constexpr char kHighPass[] = "HighPass";
inline constexpr char kHighPassType[] = "HIGHPASSTYPE";
inline constexpr char kDownSampling[] = "DownSampling";
inline constexpr char kLogFreqScale[] = "LogFreqScale";
inline constexpr char kNoiseFloorDisp[] = "NoiseFloorDisp";
inline constexpr char kDynNoiseFloor[] = "DynNoiseFloor";
inline constexpr char kLinearAmp[] = "LinearAmp";
inline constexpr char kInFormat[] = "IN_WAVE_FORMAT";
inline constexpr char kOutFormat[] = "OUT_WAVE_FORMAT";
inline constexpr char kSpectrumAveraging[] = "SpectrumAveraging";
inline constexpr char kPeakHold[] = "PeakHold";
inline constexpr char kFreeze[] = "Freeze";
inline constexpr char kCurAudioDevIn[] = "CurAudioDevIn";
inline constexpr char kCurAudioDevOut[] = "CurAudioDevOut";
inline constexpr char kCurAudioFileInPath[] = "CurAudioFileInPath";
inline constexpr char kCurAudioFileOutPath[] = "CurAudioFileOutPath";
inline constexpr char kGen20kFilter[] = "GEN0_20KHZ_FILTER";
inline constexpr char kGenDither[] = "GEN_DITHER";
inline constexpr char kGenPinkNoise[] = "GEN_PINK_NOISE";
inline constexpr char kLoopMode[] = "LOOP_MODE";
}  // namespace stored_key

// A window's stored place before it has one.
inline constexpr int32_t kNoStoredPlace = INT32_MIN;

struct StoredInt {
    const char* pattern;  // the key, or a pattern with %d for a numbered family ("GEN%d_WAVEFORM")
    int indices;          // how many numbers the pattern takes (0..indices-1); 0 for a plain key
    int32_t defaultValue;
    int32_t low, high;
    // What a value outside low..high reads as: the nearer end (a level, a count), the low end (a
    // choice whose first entry means "none") or the default (a choice where the nearer end means
    // nothing).
    enum Outside { kNearerEnd, kLowEnd, kDefault } outside;
    bool (*allowed)(int32_t value);  // when set, values inside low..high it refuses read as the default
};

// The entry of a key, null for a key that is not an integer of the program.
const StoredInt* FindStoredInt(const std::string& name);

// Whether name is one of the program's keys (integers and texts); other keys in the store are
// dropped at its next write.
bool IsOwnKey(const std::string& name);

// The value an entry gives a stored number: inside its range and allowed.
int32_t BringIntoRange(const StoredInt& entry, int32_t value);

// Reads name with the default of its entry (ReadInt brings the stored value into range). A name
// without an entry reads with the default 0.
int32_t ReadStoredInt(CPreferences& prefs, const std::string& name);
