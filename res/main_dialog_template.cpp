// Template 89: the analyser window. Places are those before the window's own layout moves the left
// column and sizes the sheet (ui/main_layout.h).
#include "res/control_ids.h"
#include "res/dialog_template.h"

namespace {

using K = ControlKind;

// The check boxes for the dynamic noise floor and the linear amplitude scale have the same
// rectangle (4, 302, 80, 10), so only one can be seen at a time; MainHelpTable lists just one of
// them for the same reason. The four labels over the top row share id -1 and cannot be told apart
// by id, while the left column's labels have ids of their own. The button "Dummy" is the one
// default button here, so Enter goes to it and not to Quit or Generator.
constexpr DialogControl kControls[] = {
    {kIdSpectrumGroup, K::kGroupBox, "Spectrum", 94, 29, 691, 391},
    {kIdSheet, K::kBlackFrame, "", 99, 39, 681, 375},
    {-1, K::kLabel, "Input Peripheral", 115, 1, 0, 0},
    {kIdInputDevice, K::kComboBox, "", 113, 12, 119, 75},
    {-1, K::kLabel, "Input Audio Mode", 263, 1, 0, 0},
    {kIdInputFormat, K::kComboBox, "", 261, 12, 119, 125},
    {-1, K::kLabel, "Ouput Peripheral", 411, 1, 0, 0},
    {kIdOutputDevice, K::kDropDownList, "", 409, 12, 119, 75},
    {-1, K::kLabel, "Output Audio Mode", 559, 2, 0, 0},
    {kIdOutputFormat, K::kComboBox, "", 557, 13, 119, 125},
    {kIdOpenAudioInput, K::kPushLikeCheck, "Open Audio Input", 5, 10, 80, 16},
    {kIdOpenInputWavFile, K::kPushLikeCheck, "Open Input WAV File", 5, 36, 80, 16},
    {kIdPlay, K::kPushLikeCheck, "Play", 5, 62, 80, 16},
    {kIdStartSpectrum, K::kPushLikeCheck, "Start Spectrum", 5, 88, 80, 16},
    {kIdChannelLabel, K::kLabel, "Spectrum Channel", 2, 111, 0, 0},
    {kIdChannelList, K::kDropDownList, "", 5, 119, 80, 125},
    {kIdRangeLabel, K::kLabel, "Frequency range", 2, 136, 0, 0},
    {kIdRangeList, K::kDropDownList, "", 5, 144, 80, 125},
    {kIdHighPassLabel, K::kLabel, "High Pass filter", 2, 161, 0, 0},
    {kIdHighPassList, K::kDropDownList, "", 5, 169, 80, 125},
    {kIdBessel, K::kRadioButton, "Bessel", 4, 188, 32, 10},
    {kIdButterworth, K::kRadioButton, "Butterworth", 38, 188, 50, 10},
    {kIdFftLengthLabel, K::kLabel, "FFT length", 2, 200, 0, 0},
    {kIdFftLengthList, K::kDropDownList, "", 5, 208, 80, 125},
    {kIdWindowLabel, K::kLabel, "Windowing", 2, 225, 0, 0},
    {kIdWindowList, K::kDropDownList, "", 5, 234, 80, 125},
    {kIdPeakLabelsLabel, K::kLabel, "Nb of Peak Labels", 2, 257, 0, 0},
    {kIdPeakLabelsList, K::kDropDownList, "", 5, 266, 80, 125},
    {kIdDynNoiseFloor, K::kCheckBox, "Dynamic Noise Floor", 4, 302, 80, 10},
    {kIdLinearAmp, K::kCheckBox, "Lin. Amplitude Scale", 4, 302, 80, 10},
    {kIdLogFreqScale, K::kCheckBox, "Log. Frequency Scale", 4, 286, 85, 10},
    {kIdRecord, K::kPushLikeCheck, "Record", 5, 318, 80, 16},
    {kIdGenerator, K::kPushButton, "Generator", 5, 346, 80, 16},
    {kIdScope, K::kPushButton, "Scope", 5, 374, 39, 16},
    {kIdReadings, K::kPushButton, "Readings", 46, 374, 39, 16},
    {kIdHelpMode, K::kPushLikeCheck, "Help Mode", 697, 12, 80, 16},
    {kIdQuit, K::kPushButton, "Quit", 5, 402, 80, 16},
    {kIdDummy, K::kDefaultButton, "Dummy", 23, 394, 40, 6},
};

// Holds a span over kControls, not a copy, so the array must live as long as the template; both
// are constants of static storage.
constexpr DialogTemplate kMainDialog = {
    89, "Varnel", 788, 426, "MS Shell Dlg", 8, kControls,
};

}  // namespace

const DialogTemplate& MainDialogTemplate() {
    return kMainDialog;
}

// Serves every template, not just this one. The scan returns the first match in template order, so
// an id must occur once to be found reliably: -1 here gives the "Input Peripheral" label. The
// pointer leads into the template's own array and must not outlive it.
const DialogControl* FindControl(const DialogTemplate& t, int32_t id) {
    for (const DialogControl& c : t.controls)
        if (c.id == id) return &c;
    return nullptr;
}
