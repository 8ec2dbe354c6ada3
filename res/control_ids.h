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
