// The transport of the analyser window on the virtual devices: a WAV file opened, played and
// analysed, the input device captured, a recording made, and the format texts the lists use.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <filesystem>
#include <fstream>

#include "platform/virtual_devices.h"
#include "transport_fixture.h"

namespace {

// The refusal of a file the program cannot play: the reason, then what it plays.
constexpr char kRefused[] =
    "Could not cope with this File format\n"
    "Varnel plays 16 or 24-bit PCM, mono or stereo, at 44.1, 48, 96 or 192 kHz";

using wav_fixture::operator+;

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
    ASSERT_GE(dlg->m_pane.m_labelsShown, 1);
    EXPECT_NEAR(dlg->m_pane.m_peak[0].frequency, 1000, 1);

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
    const int before = dlg->m_tickHost.m_tickPaints;
    Spin(500);
    EXPECT_GT(dlg->m_tickHost.m_tickPaints, before);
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

// A file plays at its own rate, 192 kHz included; a rate the program does not play is refused at
// the open with the reader's message instead of playing at the wrong speed.
TEST_F(TransportTest, AFilePlaysAtItsRateOrIsRefused) {
    OpenOnVirtualDevices();
    openAnswer = QString::fromStdString(ToneFile(m_configDir.path(), "slow.wav", 22050));
    Click(kIdOpenInputWavFile);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string("Error: ") + kRefused);
    EXPECT_FALSE(app->m_wave.WavFileOpen());
    EXPECT_FALSE(Box(kIdOpenInputWavFile)->isChecked());
    EXPECT_FALSE(Box(kIdPlay)->isEnabled());

    openAnswer = QString::fromStdString(ToneFile(m_configDir.path(), "fast.wav", 192000));
    Click(kIdOpenInputWavFile);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(List(kIdOutputFormat)->currentText(), "192 kHz, 16-bit");
    EXPECT_EQ(app->m_wave.m_openOutRate, 192000);
    EXPECT_EQ(Box(kIdPlay)->text(), "Stop Playing");
}

// Failures look like failures: an input that will not open leaves the buttons as before the click,
// Play over an output that will not open stays unchecked, Start Spectrum without a source unchecks.
TEST_F(TransportTest, FailuresAreShownAsFailures) {
    OpenOnVirtualDevices();
    VirtualInputFaults().FailNextOpen(kAudioAllocated);
    Click(kIdOpenAudioInput);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Could Not Open the Audio Input Device"), std::string::npos);
    EXPECT_EQ(Box(kIdOpenAudioInput)->text(), "Open Audio Input");
    EXPECT_FALSE(Box(kIdOpenAudioInput)->isChecked());
    EXPECT_TRUE(Box(kIdOpenInputWavFile)->isEnabled());

    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    openAnswer = QString::fromStdString(ToneFile(m_configDir.path(), "tone.wav"));
    Click(kIdOpenInputWavFile);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("Could Not Open the Audio Output Device"), std::string::npos);
    EXPECT_EQ(Box(kIdPlay)->text(), "Play");
    EXPECT_FALSE(Box(kIdPlay)->isChecked());
    EXPECT_TRUE(Box(kIdPlay)->isEnabled());  // the next Play tries the device again
    Click(kIdPlay);
    EXPECT_EQ(Box(kIdPlay)->text(), "Stop Playing");

    Click(kIdOpenAudioInput);
    Click(kIdOpenAudioInput);  // closed again: no source left
    dlg->Control(kIdStartSpectrum)->setEnabled(true);
    if (app->m_spectrumRunning) Click(kIdStartSpectrum);
    Click(kIdStartSpectrum);
    EXPECT_EQ(messages.back(), "Error: No Audio File or Audio Input Peripheral openned");
    EXPECT_FALSE(Box(kIdStartSpectrum)->isChecked());
    EXPECT_EQ(Box(kIdStartSpectrum)->text(), "Start Spectrum");
}

// Opening the input closes the file first: its button, its name and its title go.
TEST_F(TransportTest, OpeningTheInputClosesTheFileFirst) {
    OpenOnVirtualDevices();
    openAnswer = QString::fromStdString(ToneFile(m_configDir.path(), "tone.wav"));
    Click(kIdOpenInputWavFile);
    ASSERT_TRUE(app->m_wave.WavFileOpen());
    Click(kIdOpenAudioInput);
    EXPECT_FALSE(app->m_wave.WavFileOpen());
    EXPECT_FALSE(Box(kIdOpenInputWavFile)->isChecked());
    EXPECT_FALSE(Box(kIdOpenInputWavFile)->isEnabled());
    EXPECT_TRUE(dlg->m_inputWavName.isEmpty());
    EXPECT_EQ(dlg->m_group->title(), "Spectrum of the Audio Input Signal");
    EXPECT_EQ(app->m_sampleRate, 48000);
}

// The input's format changes while a recording runs and the spectrum is stopped: the input is
// reopened in the new format and the recording ends with a header that matches its data; Play during
// a recording leaves it running until Record is clicked.
TEST_F(TransportTest, InputChangesAndPlayLeaveRecordingsTrue) {
    OpenOnVirtualDevices();
    Click(kIdOpenAudioInput);
    Click(kIdStartSpectrum);  // stopped: nothing but the capture runs
    ASSERT_EQ(app->m_spectrumRunning, 0);
    const QString first = m_configDir.path() + "/first.wav";
    saveAnswer = first;
    QElapsedTimer recording;
    recording.start();
    Click(kIdRecord);
    Click(kIdPlay);  // the loop-back starts; the recording goes on
    EXPECT_EQ(Box(kIdRecord)->text(), "Stop Recording");
    EXPECT_TRUE(app->m_wave.m_recording);
    Spin(500);
    const int index = List(kIdInputFormat)->findText("96 kHz, 24 bits");
    ASSERT_GE(index, 0);
    Pick(kIdInputFormat, index);
    const double recorded = recording.elapsed() / 1000.0;  // a loaded machine spins longer than asked
    EXPECT_EQ(Box(kIdRecord)->text(), "Record");
    EXPECT_EQ(app->m_wave.m_inFormat.m_samplesPerSec, 96000u);
    EXPECT_EQ(app->m_sampleRate, 96000);
    std::ifstream in(first.toStdString(), std::ios::binary);
    uint8_t header[44] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(header[24] | header[25] << 8 | header[26] << 16, 48000);
    const uint32_t data = header[40] | header[41] << 8 | header[42] << 16 | uint32_t{header[43]} << 24;
    EXPECT_EQ(data + 44, std::filesystem::file_size(first.toStdString()));
    // The take holds no more than the time it ran and, from the capture's start on, most of it: a
    // take cut or restarted by play or by the format change keeps far less.
    const double taken = data / (48000.0 * 4);
    EXPECT_LE(taken, recorded + 0.05);
    EXPECT_GT(taken, recorded / 2);
}

// Record while a file plays records what plays, in the file's format.
TEST_F(TransportTest, RecordWhileAFilePlaysRecordsWhatPlays) {
    OpenOnVirtualDevices();
    openAnswer = QString::fromStdString(ToneFile(m_configDir.path(), "tone.wav", 96000));
    Click(kIdOpenInputWavFile);
    const QString take = m_configDir.path() + "/take.wav";
    saveAnswer = take;
    Click(kIdRecord);
    EXPECT_EQ(Box(kIdRecord)->text(), "Stop Recording");
    Spin(400);
    Click(kIdRecord);
    std::ifstream in(take.toStdString(), std::ios::binary);
    uint8_t header[44] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(header[24] | header[25] << 8 | header[26] << 16, 96000);
    EXPECT_GT(std::filesystem::file_size(take.toStdString()), 44u + 96000u);
}

// The input's device vanishes while it records: the window's title says so while it lasts, the
// recording goes on when the device returns, and its end reports the gap.
TEST_F(TransportTest, AVanishedInputShowsInTheTitleAndIsReportedAtTheEnd) {
    OpenOnVirtualDevices();
    Click(kIdOpenAudioInput);
    const QString take = m_configDir.path() + "/take.wav";
    saveAnswer = take;
    Click(kIdRecord);
    Spin(300);
    const QString plain = dlg->windowTitle();
    VirtualInputFaults().Vanish(1000);
    bool shown = false;
    for (int i = 0; i < 40 && !shown; ++i) {
        Spin(50);
        shown = dlg->windowTitle().contains("Input device gone for");
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(Box(kIdRecord)->text(), "Stop Recording");
    for (int i = 0; i < 60 && dlg->windowTitle() != plain; ++i)
        Spin(50);
    EXPECT_EQ(dlg->windowTitle(), plain);  // back
    Click(kIdRecord);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Recording: The input device was gone for"), std::string::npos);
}

}  // namespace
