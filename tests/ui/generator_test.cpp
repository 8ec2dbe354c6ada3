// The generator panel and its run control on the virtual devices: the edit boxes and sliders, the
// lamp, the close paths, Start and Stop against the other sources, and the generator's spectrum.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <fstream>

#include "platform/virtual_devices.h"
#include "transport_fixture.h"
#include "ui/gen_dlg.h"
#include "ui/help_mode.h"
#include "ui/readings_dlg.h"

namespace {

class GeneratorTest : public TransportTest {
  protected:
    void TearDown() override {
        VirtualOutputFaults().Clear();
        TransportTest::TearDown();
    }

    // The user picks the entry of list id that reads text.
    void PickText(int id, const QString& text) {
        const int index = List(id)->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        Pick(id, index);
    }

    // The Generator button, on the virtual devices at an output format.
    CGenDlg* OpenPanel(const QString& format = "48 kHz, 16-bit") {
        if (!dlg) OpenOnVirtualDevices();
        PickText(kIdOutputFormat, format);
        Click(kIdGenerator);
        return dlg->m_generator.Panel();
    }

    // Types text into an edit box and presses Enter there.
    static void Type(CGenDlg* panel, int editId, const QString& text) {
        QLineEdit* edit = panel->Edit(editId);
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    static QString Text(CGenDlg* panel, int editId) { return panel->Edit(editId)->text(); }

    // Stored settings of one 1 kHz sine at -20 dB on both channels, everything else silent.
    void StoreOneTone() {
        Store({{"GEN_FREQ0", "1000000"},
               {"GEN_FREQ_ATT0", "-20"},
               {"GEN0_OUT_MODE", "3"},
               {"GEN0_WAVEFORM", "0"},
               {"GEN_FREQ_ATT1", "-100"},
               {"GEN_FREQ_ATT2", "-100"},
               {"GEN_FREQ_ATT3", "-100"},
               {"GEN_FREQ_ATT4", "-100"},
               {"GEN_FREQ_ATT5", "0"},
               {"GEN_FREQ_SCALE0", "0"}});
    }
};

TEST_F(GeneratorTest, TypedValuesAreClampedAndRewrittenFromTheSliders) {
    Store({{"GEN_FREQ_SCALE0", "0"}});  // Linear
    CGenDlg* panel = OpenPanel("44.1 kHz, 16-bit");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(messages.empty()) << messages.front();
    struct Case {
        int edit;
        const char* typed;
        const char* shown;
    } cases[] = {
        {kIdGenFreqEdit, "30000", "20000 Hz"},  // beyond the Linear limit at 44100 Hz
        {kIdGenFreqEdit, "1,5 kHz", "20 Hz"},   // 1.5 before clamping
        {kIdGenFreqEdit, "xyz", "20 Hz"},       // no number reads as 0
        {kIdGenLevelEdit + 1, "-120", "-100 dB"},
        {kIdGenLevelEdit + 1, "+3", "0 dB"},
        {kIdGenLevelEdit + 2, "9999999999", "0 dB"},  // clamped before it becomes an integer
        {kIdGenLevelEdit + 2, "-9999999999", "-100 dB"},
    };
    for (const Case& c : cases) {
        Type(panel, c.edit, c.typed);
        EXPECT_EQ(Text(panel, c.edit), c.shown) << c.typed;
    }
    Type(panel, kIdGenFreqEdit, "30000");
    EXPECT_EQ(panel->Slider(kIdGenFreqSlider)->value(), panel->Slider(kIdGenFreqSlider)->maximum());
    EXPECT_EQ(app->m_genFreq[0], 20000.0);
    EXPECT_EQ(Stored("GEN_FREQ0"), "20000000");  // Enter saves

    // Enter in an edit neither starts the generator nor closes the panel.
    EXPECT_EQ(dlg->m_generator.Panel(), panel);
    EXPECT_EQ(app->m_genActive, 0);
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Start");
}

TEST_F(GeneratorTest, LevelSlidersReadMinus100To0Decibels) {
    CGenDlg* panel = OpenPanel();
    QSlider* level = panel->Slider(kIdGenLevelSlider);
    EXPECT_EQ(level->minimum(), 0);
    EXPECT_EQ(level->maximum(), 100);
    level->setValue(100);
    EXPECT_EQ(Text(panel, kIdGenLevelEdit), "0 dB");
    EXPECT_EQ(app->m_genAtt[0], 0);
    level->setValue(0);
    EXPECT_EQ(Text(panel, kIdGenLevelEdit), "-100 dB");
    EXPECT_EQ(app->m_genAtt[0], -100);
    // A drag of many steps leaves one save pending, not one per step.
    for (int v = 0; v <= 100; v += 5)
        level->setValue(v);
    EXPECT_TRUE(panel->SaveTimerPending());
    Spin(1200);
    EXPECT_FALSE(panel->SaveTimerPending());
    EXPECT_EQ(Stored("GEN_FREQ_ATT0"), "0");
}

// Played at 96 kHz and then at 48 kHz: the sliders take the limits of the new rate at once.
TEST_F(GeneratorTest, AnotherOutputRateGivesTheSlidersItsLimits) {
    Store({{"GEN_FREQ_SCALE0", "0"}});  // Linear
    CGenDlg* panel = OpenPanel("96 kHz, 16-bit");
    EXPECT_EQ(panel->Slider(kIdGenFreqSlider)->maximum(), 44000);
    Type(panel, kIdGenFreqEdit, "30000");
    EXPECT_EQ(Text(panel, kIdGenFreqEdit), "30000 Hz");

    PickText(kIdOutputFormat, "48 kHz, 16-bit");
    EXPECT_EQ(panel->Slider(kIdGenFreqSlider)->maximum(), 20000);
    EXPECT_EQ(Text(panel, kIdGenFreqEdit), "20000 Hz");
    Type(panel, kIdGenFreqEdit, "30000");
    EXPECT_EQ(app->m_genFreq[0], 20000.0);
}

// The lamp's timer looks every half second: a clip turns it red at its next look, a look without a
// clip turns it green. The test waits for each look (a loaded machine may run the timer late).
TEST_F(GeneratorTest, TheLampTurnsRedOnAClipAndGreenAfterAQuietPeriod) {
    CGenDlg* panel = OpenPanel();
    EXPECT_FALSE(panel->Button(kIdGenSaturation)->isEnabled());  // stopped
    const auto lampIs = [&](int shown) {
        return SpinUntil([&] { return dlg->m_generator.Panel()->LampRed() == (shown != 0); }, 5000);
    };
    app->m_genSaturated = 1;
    EXPECT_TRUE(lampIs(1));
    EXPECT_TRUE(lampIs(0));

    // Closed while red, reopened: the lamp starts green and the next clip shows; the noise restarts.
    app->m_genSaturated = 1;
    ASSERT_TRUE(lampIs(1));
    app->m_noiseSeed = 12345;
    panel->Button(kIdGenClose)->click();
    Click(kIdGenerator);
    ASSERT_NE(dlg->m_generator.Panel(), nullptr);
    EXPECT_FALSE(dlg->m_generator.Panel()->LampRed());
    EXPECT_EQ(app->m_noiseSeed, 1u);
    app->m_genSaturated = 1;
    EXPECT_TRUE(lampIs(1));
}

// In the loop mode the generator plays while the input stays open and analysed: the Generator
// button and Start leave the input open under its own title, and Stop quiets the generator only.
// Turning the loop off from the readings panel shows at once in the generator panel's Start button.
TEST_F(GeneratorTest, TheLoopKeepsTheInputAnalysedThroughStartAndStop) {
    OpenOnVirtualDevices();
    Click(kIdReadings);
    CReadingsDlg* readings = CReadingsDlg::Open();
    ASSERT_NE(readings, nullptr);
    readings->m_loopMode->click();
    Click(kIdOpenAudioInput);
    ASSERT_TRUE(app->m_wave.InputOpen());
    const QString inputTitle = dlg->m_group->title();
    CGenDlg* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(app->m_wave.InputOpen());

    panel->Button(kIdGenStart)->click();
    EXPECT_EQ(app->m_genActive, 1);
    EXPECT_TRUE(app->m_wave.InputOpen());
    EXPECT_EQ(dlg->m_group->title(), inputTitle);
    panel->Button(kIdGenStart)->click();  // Stop
    EXPECT_EQ(app->m_genActive, 0);
    EXPECT_TRUE(app->m_wave.InputOpen());
    EXPECT_EQ(dlg->m_group->title(), inputTitle);
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Start");

    panel->Button(kIdGenStart)->click();
    ASSERT_EQ(panel->Button(kIdGenStart)->text(), "Stop");
    readings->m_loopMode->click();  // the loop goes off while it runs: the generator goes quiet
    EXPECT_FALSE(app->m_transport.LoopMode());
    EXPECT_TRUE(app->m_wave.InputOpen());
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Start");
}

// Close, Escape and the close box each run the close sequence once: the typed value is committed and
// saved, the main window takes Record back, the panel goes.
TEST_F(GeneratorTest, EveryClosePathCommitsSavesAndEndsThePanelOnce) {
    const std::function<void(CGenDlg*)> paths[] = {
        [](CGenDlg* p) { p->Button(kIdGenClose)->click(); },
        [](CGenDlg* p) { QTest::keyClick(p, Qt::Key_Escape); },
        [](CGenDlg* p) { p->close(); },
    };
    int level = -10;
    for (const auto& close : paths) {
        CGenDlg* panel = OpenPanel();
        ASSERT_NE(panel, nullptr);
        QPointer<CGenDlg> alive(panel);
        EXPECT_TRUE(Box(kIdRecord)->isEnabled());
        panel->Edit(kIdGenLevelEdit + 3)->setText(QString::number(level));  // typed, not committed
        close(panel);
        EXPECT_EQ(dlg->m_generator.Panel(), nullptr);
        EXPECT_EQ(Stored("GEN_FREQ_ATT3"), std::to_string(level));
        EXPECT_FALSE(Box(kIdRecord)->isEnabled());
        EXPECT_EQ(app->m_genRunning, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the event loop does
        EXPECT_TRUE(alive.isNull());
        level -= 10;
    }
}

TEST_F(GeneratorTest, ThePanelOpensOnTheStoredRadios) {
    Store({{"GEN2_WAVEFORM", "4"}, {"GEN2_OUT_MODE", "1"}, {"GEN4_OUT_MODE", "4"}, {"GEN_PINK_NOISE", "1"}});
    CGenDlg* panel = OpenPanel();
    EXPECT_TRUE(panel->Button(kIdGenWaveform + 5 * 2 + 4)->isChecked());  // "Even Harmo"
    EXPECT_TRUE(panel->Button(kIdGenRouting + 5 * 2 + 0)->isChecked());   // "Left"
    EXPECT_TRUE(panel->Button(kIdGenWaveform + 5 * 1 + 0)->isChecked());  // the rows are separate sets
    EXPECT_TRUE(panel->Button(kIdGenRouting + 5 * 4 + 3)->isChecked());   // noise "L- R"
    EXPECT_TRUE(panel->Button(kIdGenPink)->isChecked());
}

// Each tone's routing and waveform rows carry its number at their right, inside the Output group and
// clear of every control.
TEST_F(GeneratorTest, TheToneRowsAreNumberedClearOfTheControls) {
    CGenDlg* panel = OpenPanel();
    const QRect group = panel->Control(kIdGenOutputGroup)->geometry();
    std::vector<QRect> controls;
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != panel->Control(kIdGenOutputGroup) && !qobject_cast<QLabel*>(child))
            controls.push_back(child->geometry());
    for (int tone = 0; tone < 4; ++tone) {
        const QString number = QString::number(tone + 1);
        QLabel* label = nullptr;
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text() == number) label = l;
        ASSERT_NE(label, nullptr) << tone;
        const QRect r = label->geometry();
        EXPECT_TRUE(group.contains(r)) << tone;
        for (const QRect& c : controls)
            EXPECT_FALSE(c.intersects(r)) << tone << " meets a control at " << c.x() << "," << c.y();
        const QRect routing = panel->Button(kIdGenRouting + 5 * tone)->geometry();
        const QRect waveform = panel->Button(kIdGenWaveform + 5 * tone)->geometry();
        EXPECT_GE(r.top(), routing.top()) << tone;
        EXPECT_LE(r.bottom(), waveform.bottom()) << tone;
    }
}

// A recording of the generator ends before the output format changes, so its header stays true.
TEST_F(GeneratorTest, AFormatChangeFinishesTheGeneratorsRecordingFirst) {
    CGenDlg* panel = OpenPanel();
    panel->Button(kIdGenStart)->click();
    const QString rec = m_configDir.path() + "/gen.wav";
    saveAnswer = rec;
    Click(kIdRecord);
    ASSERT_EQ(app->m_wave.m_recording, 1);
    Spin(300);
    PickText(kIdOutputFormat, "96 kHz, 16-bit");
    EXPECT_EQ(app->m_wave.m_recording, 0);
    EXPECT_EQ(Box(kIdRecord)->text(), "Record");
    std::ifstream in(rec.toStdString(), std::ios::binary);
    uint8_t header[28] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(header[24] | header[25] << 8 | header[26] << 16, 48000);
    EXPECT_EQ(app->m_genActive, 1);  // the generator plays on at the new rate
    EXPECT_EQ(app->m_wavGen.m_rate, 96000.0);
}

TEST_F(GeneratorTest, TheGeneratorButtonRaisesTheOnePanel) {
    CGenDlg* panel = OpenPanel();
    Click(kIdGenerator);
    EXPECT_EQ(dlg->m_generator.Panel(), panel);
    Click(kIdOpenAudioInput);  // the input takes over; the panel stays
    EXPECT_EQ(app->m_genRunning, 0);
    Click(kIdGenerator);
    EXPECT_EQ(dlg->m_generator.Panel(), panel);
}

TEST_F(GeneratorTest, ClosingInHelpModeLeavesNoHelpButtonCheckedAndNoHelpCursor) {
    CGenDlg* panel = OpenPanel();
    Click(kIdHelpMode);
    EXPECT_TRUE(panel->Button(kIdHelpMode)->isChecked());
    panel->Button(kIdGenClose)->click();
    EXPECT_EQ(app->m_helpMode, 0);
    EXPECT_FALSE(Box(kIdHelpMode)->isChecked());
    EXPECT_FALSE(HelpCursorShown());
}

TEST_F(GeneratorTest, AStartThatCannotOpenTheDeviceLeavesTheGeneratorStopped) {
    OpenOnVirtualDevices();
    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    CGenDlg* panel = OpenPanel();
    ASSERT_EQ(messages.size(), 1u);  // the panel opens Ready, without the device
    EXPECT_EQ(app->m_genRunning, 0);

    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    panel->Button(kIdGenStart)->click();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(app->m_genRunning, 0);
    EXPECT_EQ(app->m_genActive, 0);
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Start");
    EXPECT_FALSE(panel->Button(kIdGenStart)->isChecked());
    EXPECT_NE(dlg->m_group->title(), "Spectrum of the Audio Generator");

    panel->Button(kIdGenStart)->click();  // the device answers now
    EXPECT_EQ(app->m_genActive, 1);
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Stop");
}

// A WAV file plays; Generator stops it and takes the output; Start plays tone 1, which the analyser
// shows at its frequency and level; Stop keeps the device; closing gives Record back.
TEST_F(GeneratorTest, TheGeneratorTakesOverAndItsToneIsAnalysed) {
    OpenOnVirtualDevices();
    openAnswer = QString::fromStdString(ToneFile(m_configDir.path(), "tone.wav"));
    Click(kIdOpenInputWavFile);
    ASSERT_TRUE(app->m_wave.WavFileOpen());

    StoreOneTone();
    CGenDlg* panel = OpenPanel();
    EXPECT_FALSE(app->m_wave.WavFileOpen());
    EXPECT_EQ(app->m_wave.m_playing, 0);
    EXPECT_EQ(dlg->m_group->title(), "Spectrum of the Audio Generator");
    EXPECT_FALSE(Box(kIdPlay)->isEnabled());
    EXPECT_TRUE(Box(kIdRecord)->isEnabled());
    EXPECT_EQ(app->m_genRunning, 1);

    panel->Button(kIdGenStart)->click();
    EXPECT_EQ(app->m_genActive, 1);
    EXPECT_TRUE(panel->Button(kIdGenSaturation)->isEnabled());
    Spin(800);
    ASSERT_GE(dlg->m_pane.m_labelsShown, 1);
    EXPECT_NEAR(dlg->m_pane.m_peak[0].frequency, 1000, 1);
    EXPECT_NEAR(dlg->m_pane.m_peak[0].level, -20.0, 1.0);

    panel->Button(kIdGenStart)->click();  // Stop
    EXPECT_EQ(app->m_genActive, 0);
    EXPECT_EQ(app->m_genRunning, 1);
    EXPECT_TRUE(app->m_wave.OutputOpen());
    EXPECT_EQ(dlg->m_group->title(), "Spectrum");
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Start");

    panel->Button(kIdGenStart)->click();
    panel->Button(kIdGenClose)->click();  // closing while running
    EXPECT_TRUE(app->m_wave.OutputOpen());
    EXPECT_FALSE(Box(kIdRecord)->isEnabled());
    EXPECT_EQ(Stored("GEN_FREQ_ATT0"), "-20");
}

TEST_F(GeneratorTest, StartWithTheInputOpenClosesTheInputFirst) {
    CGenDlg* panel = OpenPanel();
    Click(kIdOpenAudioInput);
    ASSERT_TRUE(app->m_wave.InputOpen());
    panel->Button(kIdGenStart)->click();
    EXPECT_FALSE(app->m_wave.InputOpen());
    EXPECT_EQ(Box(kIdOpenAudioInput)->text(), "Open Audio Input");
    EXPECT_EQ(app->m_genActive, 1);
    EXPECT_EQ(dlg->m_group->title(), "Spectrum of the Audio Generator");
}

// The input was open at 96 kHz: the generator's Start analyses at the output's rate, so its 1 kHz tone
// reads 1 kHz.
TEST_F(GeneratorTest, StartAnalysesAtTheOutputsRateWhateverTheInputWas) {
    StoreOneTone();
    CGenDlg* panel = OpenPanel();  // Ready; the input then takes over at 96 kHz
    PickText(kIdInputFormat, "96 kHz, 16 bits");
    Click(kIdOpenAudioInput);
    ASSERT_EQ(app->m_sampleRate, 96000);
    panel->Button(kIdGenStart)->click();
    EXPECT_EQ(app->m_sampleRate, 48000);
    Spin(800);
    ASSERT_GE(dlg->m_pane.m_labelsShown, 1);
    EXPECT_NEAR(dlg->m_pane.m_peak[0].frequency, 1000, 1);
}

// Closing the panel while the analyser shows the generator: the sheet empties and the spectrum
// display, its button and the title go back to rest; nothing frozen stays under "Stop Spectrum".
TEST_F(GeneratorTest, ClosingThePanelEmptiesTheGeneratorsSpectrum) {
    CGenDlg* panel = OpenPanel();
    panel->Button(kIdGenStart)->click();
    ASSERT_TRUE(SpinUntil([&] { return dlg->m_pane.m_labelsShown >= 1; }, 10000));
    panel->Button(kIdGenClose)->click();
    EXPECT_EQ(app->m_spectrumRunning, 0);
    EXPECT_EQ(Box(kIdStartSpectrum)->text(), "Start Spectrum");
    EXPECT_FALSE(Box(kIdStartSpectrum)->isChecked());
    EXPECT_EQ(dlg->m_group->title(), "Spectrum");
    EXPECT_EQ(dlg->m_pane.m_labelsShown, 0);
    Spin(200);
    EXPECT_EQ(dlg->m_pane.m_labelsShown, 0);
}

// Start's device message is open when the user closes the panel: nothing touches the panel after it.
TEST_F(GeneratorTest, ClosingThePanelUnderStartsMessageIsSafe) {
    CGenDlg* panel = OpenPanel();
    QPointer<CGenDlg> alive(panel);
    SetMessageBoxResponder([&](QWidget*, const QString& text, const QString&, QMessageBox::Icon) {
        messages.push_back(text.toStdString());
        if (alive) alive->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as a nested loop would
    });
    Click(kIdOpenAudioInput);  // the output is free again: Start must open it
    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    panel->Button(kIdGenStart)->click();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(dlg->m_generator.Panel(), nullptr);
    EXPECT_EQ(app->m_genRunning, 0);
    EXPECT_EQ(app->m_genActive, 0);
}

// The output refuses a new format while the generator runs: the panel shows Start with its lamp
// off, and the analyser is emptied instead of showing the last spectrum.
TEST_F(GeneratorTest, AnOutputThatFailsUnderTheRunningGeneratorStopsItVisibly) {
    CGenDlg* panel = OpenPanel();
    panel->Button(kIdGenStart)->click();
    Spin(300);
    VirtualOutputFaults().RefuseFormat(96000, 16);
    PickText(kIdOutputFormat, "96 kHz, 16-bit");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Start");
    EXPECT_FALSE(panel->Button(kIdGenStart)->isChecked());
    EXPECT_FALSE(panel->Button(kIdGenSaturation)->isEnabled());
    EXPECT_EQ(app->m_spectrumRunning, 0);
    EXPECT_EQ(dlg->m_pane.m_labelsShown, 0);
    EXPECT_EQ(List(kIdOutputFormat)->currentText(), "48 kHz, 16-bit");  // the format it had
    EXPECT_TRUE(app->m_wave.OutputOpen());
    panel->Button(kIdGenStart)->click();  // starts again on the device it had
    EXPECT_EQ(panel->Button(kIdGenStart)->text(), "Stop");
}

// The output's dither box: on by default, restored from the store, and a click reaches the engine and
// the store at once.
TEST_F(GeneratorTest, TheDitherBoxSwitchesTheEnginesDither) {
    CGenDlg* panel = OpenPanel();
    EXPECT_TRUE(panel->Button(kIdGenDither)->isChecked());
    EXPECT_TRUE(app->m_wavGen.Dither());
    panel->Button(kIdGenDither)->click();
    EXPECT_FALSE(app->m_wavGen.Dither());
    EXPECT_EQ(Stored("GEN_DITHER"), "0");
    panel->Button(kIdGenClose)->click();
    Click(kIdGenerator);
    EXPECT_FALSE(dlg->m_generator.Panel()->Button(kIdGenDither)->isChecked());
    EXPECT_FALSE(app->m_wavGen.Dither());
}

}  // namespace
