// The generator panel's controls: frequency and level sliders with their edit boxes, the scale lists,
// routing and waveform radios, the noise colour and the 20 kHz filtering.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "core/stored_values.h"
#include "core/app.h"
#include "core/generator_prefs.h"
#include "platform/path_text.h"
#include "res/control_ids.h"
#include "ui/gen_dlg.h"
#include "ui/help_mode.h"

namespace {

// The number an edit box holds, clamped to lo..hi before it is truncated (a huge number typed must
// not overflow the conversion).
int32_t EditLevel(const QLineEdit* edit) {
    const QByteArray text = edit->text().toLocal8Bit();
    // A positive number becomes 0 dB and a fraction is cut towards zero: -3.7 gives -3.
    return static_cast<int32_t>(std::clamp(ParseNumber(text.constData()), double{kGenMinAttDb}, 0.0));
}

}  // namespace

// Runs in the constructor, before OnInitDialog fills the controls, so what that filling emits
// matters. The lists use activated and the buttons clicked, which Qt does not emit for
// setCurrentIndex or setChecked; the sliders use valueChanged, which setValue does emit, hence
// SetSliderQuietly.
void CGenDlg::ConnectHandlers() {
    for (int t = 0; t < kGenTones; ++t) {
        connect(Slider(kIdGenFreqSlider + t), &QSlider::valueChanged, this,
                [this, t] { UpdateFrequencyFromSlider(t); });
        connect(Combo(kIdGenScaleCombo + t), &QComboBox::activated, this, [this, t] { OnScaleChange(t); });
        connect(Edit(kIdGenFreqEdit + t), &QLineEdit::editingFinished, this, &CGenDlg::CommitAllEdits);
        for (int w = 0; w < kGenWaveforms; ++w)
            connect(Button(kIdGenWaveform + 5 * t + w), &QAbstractButton::clicked, this,
                    [this, t, w] { OnWaveform(t, w); });
    }
    for (int i = 0; i < kGenLevels; ++i) {
        connect(Slider(kIdGenLevelSlider + i), &QSlider::valueChanged, this,
                [this, i] { UpdateLevelFromSlider(i); });
        connect(Edit(kIdGenLevelEdit + i), &QLineEdit::editingFinished, this, &CGenDlg::CommitAllEdits);
    }
    for (int t = 0; t < kGenSources; ++t)
        for (int c = 0; c < 5; ++c)
            connect(Button(kIdGenRouting + 5 * t + c), &QAbstractButton::clicked, this,
                    [this, t, c] { OnRouting(t, c); });
    connect(Button(kIdGenWhite), &QAbstractButton::clicked, this, [this] { OnNoiseColour(false); });
    connect(Button(kIdGenPink), &QAbstractButton::clicked, this, [this] { OnNoiseColour(true); });
    connect(Button(kIdGenFilter20k), &QAbstractButton::clicked, this, &CGenDlg::On20kFilter);
    connect(Button(kIdGenDither), &QAbstractButton::clicked, this, &CGenDlg::OnDither);
    connect(Button(kIdGenStart), &QAbstractButton::clicked, this, &CGenDlg::OnStartStop);
    connect(Button(kIdGenClose), &QAbstractButton::clicked, this, &CGenDlg::ClosePanel);
    connect(Button(kIdDummy), &QAbstractButton::clicked, this, &CGenDlg::CommitAllEdits);
    connect(Button(kIdHelpMode), &QAbstractButton::clicked, this,
            [this] { OnHelpModeToggle(m_app, Button(kIdHelpMode)); });
}

// A slider set from code tells nothing; the caller runs the update itself where it needs one.
// A trackbar's page is a fifth of its range.
void CGenDlg::SetSliderQuietly(int id, int min, int max, int pos) {
    QSlider* slider = Slider(id);
    // The blocker comes before setRange because a narrower range can move the value and would
    // itself report a change; it lasts until the method returns.
    const QSignalBlocker quiet(slider);
    slider->setRange(min, max);
    // At least 1, for a range shorter than 5; the level sliders' 0..100 gives 20.
    slider->setPageStep(std::max(1, (max - min) / 5));
    slider->setValue(pos);
}

// A single save one second after the last change: a drag that moves a slider many times rewrites the
// settings file once.
void CGenDlg::StartSaveTimer() {
    // start() on a running timer begins its period again, so a change within the second puts the
    // save off.
    m_saveTimer.start();
}

void CGenDlg::OnSaveTimer() {
    SaveGeneratorSettings(m_app.m_preferences, m_app);
}

void CGenDlg::ShowFrequencyText(int tone) {
    Edit(kIdGenFreqEdit + tone)
        ->setText(QString::fromStdString(FrequencyText(m_app.m_genFreq[tone], m_app.m_genScale[tone])));
}

void CGenDlg::UpdateFrequencyFromSlider(int tone) {
    const int p = Slider(kIdGenFreqSlider + tone)->value();
    if (p == m_freqSliderPos[tone]) return;
    m_freqSliderPos[tone] = p;
    // The frequency is derived from the slider's position and then written to the box, so a typed
    // value ends on one the slider can hold.
    m_app.SetToneFrequency(tone, PositionToFrequency(m_app, p, m_app.m_genScale[tone]));
    ShowFrequencyText(tone);
    m_app.m_wavGen.RefreshTone(tone);
    StartSaveTimer();
}

void CGenDlg::UpdateLevelFromSlider(int source) {
    const int p = Slider(kIdGenLevelSlider + source)->value();
    // The slider stands 100 above the level: position 88 is -12 dB. Positions under the floor take
    // kGenMinAttDb.
    const int32_t dB = std::max(p - 100, kGenMinAttDb);
    // Both must match to skip: CommitToneEdits sets the attenuation beforehand, so the level alone
    // would look unchanged while the box still shows the typed text.
    if (dB == m_app.m_genAtt[source] && p == m_levelSliderPos[source]) return;
    m_levelSliderPos[source] = p;
    m_app.SetAttenuation(source, dB);
    Edit(kIdGenLevelEdit + source)->setText(QString("%1 dB").arg(dB));
    StartSaveTimer();
}

void CGenDlg::OnScaleChange(int tone) {
    const int s = Combo(kIdGenScaleCombo + tone)->currentIndex();
    if (s != m_app.m_genScale[tone]) {
        m_app.SetToneScale(tone, s);
        m_app.m_preferences.WriteInt(GenValueName("GEN_FREQ_SCALE%d", tone).text, s);
        // Needs the new scale in m_app, and rewrites the frequency box; CommitToneEdits below then
        // reads that text, not what was typed before. When the same scale is picked again, it
        // takes the typed text.
        RefreshToneScale(tone);
    }
    CommitToneEdits(tone);
}

void CGenDlg::RefreshToneScale(int tone) {
    m_app.m_wavGen.ApplyScaleLimits(tone);
    // Read after ApplyScaleLimits and held, so the position, the stored frequency and the box are
    // worked out from one value.
    const double snapped = m_app.m_genFreq[tone];
    // Recorded as already acted on, unlike the -1 of the commit methods: a later look at the same
    // position leaves the frequency as it is instead of deriving it again.
    m_freqSliderPos[tone] = FrequencyToPosition(m_app, snapped, m_app.m_genScale[tone]).position;
    SetSliderQuietly(kIdGenFreqSlider + tone, m_app.m_genSliderMin[tone], m_app.m_genSliderMax[tone],
                     m_freqSliderPos[tone]);
    m_app.SetToneFrequency(tone, snapped);
    ShowFrequencyText(tone);
    StartSaveTimer();
}

void CGenDlg::RefreshAllToneScales() {
    for (int t = 0; t < kGenTones; ++t)
        RefreshToneScale(t);
}

void CGenDlg::CommitAllEdits() {
    const int32_t global = EditLevel(Edit(kIdGenLevelEdit + kGenGlobal));
    m_app.SetAttenuation(kGenGlobal, global);
    SetSliderQuietly(kIdGenLevelSlider + kGenGlobal, 0, 100, global + 100);
    // Forces the update: with -12.7 typed over -12 dB, level and position 88 are both unchanged,
    // and the box would keep the typed text.
    m_levelSliderPos[kGenGlobal] = -1;
    UpdateLevelFromSlider(kGenGlobal);
    for (int i = 0; i < kGenSources; ++i)
        CommitToneEdits(i);
    // Saves at once; the updates above have also armed the save timer, so a second save follows
    // unless the timer is stopped, as OnDestroy does.
    SaveGeneratorSettings(m_app.m_preferences, m_app);
}

void CGenDlg::CommitToneEdits(int source) {
    if (source < kGenTones) {
        const QByteArray text = Edit(kIdGenFreqEdit + source)->text().toLocal8Bit();
        const double typed =
            std::clamp(ParseNumber(text.constData()), double{kLinearMinHz}, double{kLinearMaxHz});
        const ScalePosition at = FrequencyToPosition(m_app, typed, m_app.m_genScale[source]);
        m_app.SetToneFrequency(source, at.frequency);
        // The slider keeps the position within its range: a frequency beyond the tone's limit ends
        // at the limit, and the edit is rewritten from the slider.
        SetSliderQuietly(kIdGenFreqSlider + source, m_app.m_genSliderMin[source],
                         m_app.m_genSliderMax[source], at.position);
        m_freqSliderPos[source] = -1;
        UpdateFrequencyFromSlider(source);
    }
    const int32_t level = EditLevel(Edit(kIdGenLevelEdit + source));
    m_app.SetAttenuation(source, level);
    SetSliderQuietly(kIdGenLevelSlider + source, 0, 100, level + 100);
    m_levelSliderPos[source] = -1;
    UpdateLevelFromSlider(source);
    // Runs after both the frequency and the level are set; the refresh inside
    // UpdateFrequencyFromSlider came before the level.
    if (source < kGenTones) m_app.m_wavGen.RefreshTone(source);
}

void CGenDlg::OnRouting(int source, int column) {
    m_app.SetRouting(source, kRoutingColumnMode[column]);
    // The setting holds the mode and not the column; ColumnOfMode finds the column again when the
    // panel is initialised.
    m_app.m_preferences.WriteInt(GenValueName("GEN%d_OUT_MODE", source).text, kRoutingColumnMode[column]);
}

void CGenDlg::OnWaveform(int tone, int waveform) {
    m_app.SetWaveform(tone, waveform);
    m_app.m_preferences.WriteInt(GenValueName("GEN%d_WAVEFORM", tone).text, waveform);
    m_app.m_wavGen.RefreshTone(tone);
}

void CGenDlg::OnNoiseColour(bool pink) {
    m_app.SetPinkNoise(pink);
    m_app.m_preferences.WriteInt(stored_key::kGenPinkNoise, m_app.m_genPinkNoise);
}

// The output's dither: stored at once, taken by the engine from its next frame.
void CGenDlg::OnDither() {
    // The click has already toggled the button, so isChecked gives the new state.
    const bool on = Button(kIdGenDither)->isChecked();
    m_app.m_wavGen.SetDither(on);
    m_app.m_preferences.WriteInt(stored_key::kGenDither, on ? 1 : 0);
}

void CGenDlg::On20kFilter() {
    m_app.Set20kFilter(Button(kIdGenFilter20k)->isChecked());
    m_app.m_preferences.WriteInt(stored_key::kGen20kFilter, m_app.m_gen20kFilter);
    // Comes after the new filter state is set; the state belongs to no single tone, so the whole
    // set is refreshed.
    m_app.m_wavGen.RefreshAllTones();
}
