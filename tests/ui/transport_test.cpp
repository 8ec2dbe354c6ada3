// The transport of the analyser window on the virtual devices: a WAV file opened, played and
// analysed, the input device captured, a recording made, and the format texts the lists use.
#include <QFile>
#include <QDir>
#include <QGroupBox>
#include <filesystem>
#include <fstream>

#include "transport_fixture.h"
#include "ui/format_text.h"

namespace {

using wav_fixture::operator+;

TEST(FormatText, ListTextsParseIntoRateChannelsAndBits) {
    struct Case {
        const char* text;
        int rate, channels, bits;
    } cases[] = {
        {"44.1 kHz, 16 bits", 44100, 2, 16},
        {"48 kHz, 24-bit", 48000, 2, 24},
        {"192 kHz, 16-bit", 192000, 2, 16},
        {"96 kHz, mono, 24 bits", 96000, 1, 24},
        {"", 0, 2, 0},
    };
    for (const Case& c : cases) {
        const ParsedFormat f = ParseFormatText(c.text);
        EXPECT_EQ(f.rate, c.rate) << c.text;
        EXPECT_EQ(f.channels, c.channels) << c.text;
        EXPECT_EQ(f.bits, c.bits) << c.text;
    }
}

TEST_F(TransportTest, AWavFileOpensPlaysAndIsAnalysed) {
    OpenOnVirtualDevices();
    const std::string path = ToneFile(m_configDir.path(), "tone.wav");
    openAnswer = QString::fromStdString(path);
    Click(kIdOpenInputWavFile);

    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(app->m_wave.WavFileOpen());
    EXPECT_EQ(dlg->m_group->title(), "Spectrum of the file \"tone\"");
    EXPECT_TRUE(Box(kIdOpenInputWavFile)->isChecked());
    EXPECT_EQ(Box(kIdPlay)->text(), "Stop Playing");
    EXPECT_EQ(Box(kIdStartSpectrum)->text(), "Stop Spectrum");
    EXPECT_TRUE(Box(kIdRecord)->isEnabled());
    EXPECT_EQ(List(kIdOutputFormat)->currentText(), "44.1 kHz, 16-bit");  // the output follows the file
    EXPECT_FALSE(List(kIdOutputFormat)->isEnabled());
    EXPECT_EQ(Entries(kIdRangeList).front(), "20000");
    EXPECT_EQ(app->m_sampleRate, 44100);
    EXPECT_EQ(Stored("CurAudioFileInPath"), m_configDir.path().toStdString());

    Spin(600);
    ASSERT_GE(dlg->m_labelsShown, 1);
    EXPECT_NEAR(dlg->m_peak[0].frequency, 1000, 1);

    Click(kIdPlay);  // pause, then resume where it was
    EXPECT_EQ(Box(kIdPlay)->text(), "Play");
    EXPECT_EQ(app->m_wave.m_paused, 1);
    Click(kIdPlay);
    EXPECT_EQ(Box(kIdPlay)->text(), "Stop Playing");
    EXPECT_EQ(app->m_wave.m_paused, 0);
}

// Linux paths: longer than 260 bytes, with a colon and non-ASCII letters in the name.
TEST_F(TransportTest, LongPathsAndAnyNameOpenAndTitleTheSheet) {
    OpenOnVirtualDevices();
    QString dir = m_configDir.path();
    while (dir.size() < 300)
        dir += "/a-rather-long-folder-name";
    ASSERT_TRUE(QDir().mkpath(dir));
    openAnswer = QString::fromStdString(ToneFile(dir, "take 1: ünïcode.wav"));
    Click(kIdOpenInputWavFile);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(app->m_wave.WavFileOpen());
    EXPECT_EQ(dlg->m_group->title(), QString::fromUtf8("Spectrum of the file \"take 1: ünïcode\""));
}

TEST_F(TransportTest, ACancelledOrRefusedFileLeavesTheButtonsReady) {
    OpenOnVirtualDevices();
    Click(kIdOpenInputWavFile);  // cancelled
    EXPECT_FALSE(Box(kIdOpenInputWavFile)->isChecked());
    EXPECT_TRUE(Box(kIdOpenInputWavFile)->isEnabled());
    EXPECT_FALSE(Box(kIdPlay)->isEnabled());

    const QString bad = m_configDir.path() + "/.wav";  // a name of one leading dot, and not a WAV file
    std::ofstream(bad.toStdString()) << "not a wave file at all, but long enough to be read";
    openAnswer = bad;
    Click(kIdOpenInputWavFile);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error: Corrupted file");
    EXPECT_FALSE(app->m_wave.WavFileOpen());
    EXPECT_FALSE(Box(kIdOpenInputWavFile)->isChecked());

    dlg->Control(kIdStartSpectrum)->setEnabled(true);
    Click(kIdStartSpectrum);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back(), "Error: No Audio File or Audio Input Peripheral openned");
}

TEST_F(TransportTest, TheInputIsCapturedAnalysedAndRecorded) {
    OpenOnVirtualDevices();
    Click(kIdOpenAudioInput);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(app->m_wave.InputOpen());
    EXPECT_EQ(Box(kIdOpenAudioInput)->text(), "Close Audio Input");
    EXPECT_EQ(dlg->m_group->title(), "Spectrum of the Audio Input Signal");
    EXPECT_EQ(app->m_spectrumRunning, 1);
    EXPECT_FALSE(Box(kIdOpenInputWavFile)->isEnabled());

    const QString rec = m_configDir.path() + "/take.wav";
    saveAnswer = rec;
    Click(kIdRecord);
    EXPECT_EQ(Box(kIdRecord)->text(), "Stop Recording");
    const int before = dlg->m_tickPaints;
    Spin(500);
    EXPECT_GT(dlg->m_tickPaints, before);
    Click(kIdRecord);
    EXPECT_EQ(Box(kIdRecord)->text(), "Record");
    const auto size = std::filesystem::file_size(rec.toStdString());
    EXPECT_GT(size, 44u + 48000u);  // about half a second of 48 kHz 16-bit stereo
    EXPECT_EQ(Stored("CurAudioFileOutPath"), m_configDir.path().toStdString());

    Click(kIdOpenAudioInput);  // close
    EXPECT_FALSE(app->m_wave.InputOpen());
    EXPECT_EQ(Box(kIdOpenAudioInput)->text(), "Open Audio Input");
    EXPECT_EQ(dlg->m_group->title(), "Spectrum");
    EXPECT_TRUE(Box(kIdOpenInputWavFile)->isEnabled());
}

TEST_F(TransportTest, ARecordingThatCannotBeCreatedSaysSo) {
    OpenOnVirtualDevices();
    Click(kIdOpenAudioInput);
    saveAnswer = m_configDir.path() + "/no-such-folder/take.wav";
    Click(kIdRecord);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Varnel: Could Not Open the Output WAV File");
    EXPECT_EQ(Box(kIdRecord)->text(), "Record");
    EXPECT_FALSE(Box(kIdRecord)->isChecked());
}

}  // namespace
