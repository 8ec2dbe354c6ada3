#pragma once
// Control ids of the windows' templates: handlers, help tables and layouts refer to controls by them.
#include <cstdint>

// The analyser window (template 89).
enum MainControlId : int32_t {
    kIdQuit = 2,
    kIdSpectrumGroup = 1000,
    kIdSheet = 1001,
    kIdInputDevice = 1002,
    kIdInputFormat = 1003,
    kIdOutputDevice = 1004,
    kIdOutputFormat = 1005,
    kIdOpenAudioInput = 1006,
    kIdOpenInputWavFile = 1007,
    kIdPlay = 1008,
    kIdStartSpectrum = 1009,
    kIdChannelList = 1010,
    kIdRangeList = 1011,
    kIdHighPassList = 1012,
    kIdBessel = 1013,
    kIdButterworth = 1014,
    kIdFftLengthList = 1015,
    kIdWindowList = 1016,
    kIdPeakLabelsList = 1017,
    kIdRecord = 1018,
    kIdChannelLabel = 1020,
    kIdRangeLabel = 1021,
    kIdHighPassLabel = 1022,
    kIdFftLengthLabel = 1023,
    kIdWindowLabel = 1024,
    kIdPeakLabelsLabel = 1025,
    kIdGenerator = 1027,
    kIdScope = 1028,
    kIdDynNoiseFloor = 1029,
    kIdLinearAmp = 1030,
    kIdLogFreqScale = 1031,
    kIdHelpMode = 1033,
    kIdDummy = 1034,
    kIdReadings = 1035,
};

// The generator panel (template 90). Per-tone and per-source controls are numbered from a base:
// tone t (0..3), source i (0..3 tones, 4 noise, 5 global), routing row t (4 = noise) and column c.
enum GenControlId : int32_t {
    kIdGenClose = 1,
    kIdGenStart = 1032,
    kIdGenFreqLabel = 1040,    // + t
    kIdGenFreqSlider = 1044,   // + t
    kIdGenScaleLabel = 1048,   // + t
    kIdGenScaleCombo = 1052,   // + t
    kIdGenFreqEdit = 1056,     // + t
    kIdGenLevelLabel = 1060,   // + t
    kIdGenNoiseLabel = 1064,
    kIdGenGlobalLabel = 1065,
    kIdGenLevelSlider = 1066,  // + i
    kIdGenLevelEdit = 1072,    // + i
    kIdGenRouting = 1080,      // + 5 t + c: "Left", "Right", "L+ R", "L- R", "None"
    kIdGenOutputGroup = 1105,
    kIdGenSaturation = 1106,
    kIdGenWaveform = 1109,     // + 5 t + w: "Sine", "Square", "Triang", "Saw", "Even Harmo"
    kIdGenWhite = 1129,
    kIdGenPink = 1130,
    kIdGenFilter20k = 1132,
    kIdGenDither = 1147,       // the output's TPDF dither box
};

// The About box (template 80).
enum AboutControlId : int32_t {
    kIdAboutOk = 1,
    kIdAboutProduct = 800,  // product name and version
    kIdAboutLegal = 801,    // legal notice
    kIdAboutCompany = 802,  // maker and contact line
};

// The scope panel (template 91). It shares Close (1) and Help Mode (kIdHelpMode) with the others.
enum ScopeControlId : int32_t {
    kIdScopeClose = 1,
    kIdScopeTimeBaseLabel = 1140,
    kIdScopeGainLabel = 1141,
    kIdScopeTimeBase = 1142,
    kIdScopeInterpolation = 1143,
    kIdScopeGain = 1144,
    kIdScopeArea = 1145,
    kIdScopeGroup = 1146,
};
