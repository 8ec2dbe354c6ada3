// Start-up and shut-down of the program, the keyboard, and the window with the acquisition tick
// running: its pace, zoom clicks, range changes and a storm of settings changes against the tick.
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "platform/audio_devices.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/wave_test_access.h"
#include "tone_feeder.h"
#include "ui/app_startup.h"
#include "ui/gen_dlg.h"
#include "ui/program_locale.h"
#include "ui/sheet_widget.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using wav_fixture::operator+;

TEST_F(WindowTest, AStoreThatCannotBeWrittenEndsTheStartUpWithItsMessageAndNoWindow) {
    const std::string blocker = m_configDir.path().toStdString() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    app->m_configDir = blocker;  // the organisation's folder cannot be made under a file
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunProgram(*app), 0);
    EXPECT_GE(clock.elapsed(), 500);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "REGISTER ERROR: Could not Write to Windows Register Data Base\n" + blocker +
                               "/Malvo: Not a directory");
    EXPECT_EQ(g_hMainWnd, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible());
}

TEST_F(WindowTest, StartUpRunsTheWindowUntilItEndsAndThenCloses) {
    bool windowSeen = false;
    QTimer::singleShot(300, [&] {
        windowSeen = g_hMainWnd != nullptr && g_hMainWnd->isVisible() && app->m_tickTimer != 0;
        g_hMainWnd->EndRun();
    });
    EXPECT_EQ(RunProgram(*app), 0);
    EXPECT_TRUE(windowSeen);
    EXPECT_EQ(g_hMainWnd, nullptr);
    EXPECT_EQ(app->m_tickTimer, 0);
    EXPECT_EQ(app->m_preferences.m_hPrefKey, nullptr);
    EXPECT_EQ(app->m_title.rfind("Varnel ", 0), 0u);
    EXPECT_NE(app->m_title.find(", Copyright"), std::string::npos);
    EXPECT_NE(app->m_title.find("\nby Malvo\n"), std::string::npos);
    EXPECT_EQ(Stored("CurAudioFileInPath"), QDir::homePath().toStdString());
    EXPECT_FALSE(Stored("CurAudioDevOut").empty());  // the device chosen is remembered
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, EnterDoesNothingAndEscapeEndsTheRun) {
    Open();
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    QTest::keyClick(dlg->Control(kIdQuit), Qt::Key_Enter);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(app->m_tickTimer, 0);
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(app->m_tickTimer, 0);
}

// What runs at the end, set up through the engine directly: each case must end within 2 s with
// the tick stopped, devices and file closed, and a recording finished with its sizes patched.
TEST_F(WindowTest, ShutDownFromEveryStateStopsEverythingInTime) {
    enum State { kIdle, kPlayingFile, kCapturing, kRecording, kInputWithoutThread };
    const int virtualOut = static_cast<int>(AudioOutDeviceCount()) - 1;
    const int virtualIn = static_cast<int>(AudioInDeviceCount()) - 1;
    const std::string wavPath = m_configDir.path().toStdString() + "/tone.wav";
    const std::string recPath = m_configDir.path().toStdString() + "/rec.wav";
    ASSERT_TRUE(wav_fixture::WriteFile(
        wavPath, wav_fixture::Riff(wav_fixture::Fmt(2, 16, 48000) +
                                   wav_fixture::Chunk("data", wav_fixture::Pattern(48000)))));

    for (State state : {kIdle, kPlayingFile, kCapturing, kRecording, kInputWithoutThread}) {
        SCOPED_TRACE(state);
        TearDown();
        SetUp();
        Open();
        CWave& wave = app->m_wave;
        app->m_spectrumRunning = 1;
        // The generator panel open, its lamp timer running.
        auto* panel = new CGenDlg(*app, &dlg->m_generator);
        dlg->m_generator.Adopt(panel);
        panel->OnInitDialog();
        const QPointer<QTimer> lampTimer = panel->LampTimer();
        ASSERT_TRUE(lampTimer->isActive());
        if (state == kPlayingFile) {
            ASSERT_EQ(wave.OpenWavFile(wavPath.c_str()), 1);
            ASSERT_EQ(wave.OpenOutput(16, virtualOut, 48000), 0);
            CWaveTestAccess::SetPlaying(wave, 1);
            wave.StartOutput();
        }
        if (state == kCapturing || state == kRecording || state == kInputWithoutThread) {
            ASSERT_EQ(wave.OpenInput(16, virtualIn, 48000, 2), 0);
            ASSERT_EQ(wave.PrepareInputBuffers(), 1);
        }
        if (state == kRecording) {
            ASSERT_EQ(wave.CreateWavFile(2, 16, recPath.c_str(), 48000), 1);
            CWaveTestAccess::SetRecording(wave, 1);
        }
        if (state == kCapturing || state == kRecording) {
            ASSERT_EQ(wave.StartInputThread(), 1);
        }
        Spin(150);

        QElapsedTimer clock;
        clock.start();
        dlg->EndRun();
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(app->m_tickTimer, 0);
        EXPECT_EQ(dlg->m_generator.Panel(), nullptr);  // closed and deleted with the window
        EXPECT_TRUE(lampTimer.isNull()) << "the lamp's timer goes with the panel";
        EXPECT_FALSE(wave.InputOpen());
        EXPECT_FALSE(wave.OutputOpen());
        EXPECT_FALSE(wave.WavFileOpen());
        EXPECT_EQ(wave.m_recording, 0);
        EXPECT_FALSE(wave.m_hInThread.joinable());
        EXPECT_FALSE(wave.m_hOutThread.joinable());
        if (state == kRecording) {
            const auto size = std::filesystem::file_size(recPath);
            std::ifstream in(recPath, std::ios::binary);
            uint8_t header[44];
            in.read(reinterpret_cast<char*>(header), sizeof header);
            auto le32 = [&](int at) {
                return header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                       uint32_t(header[at + 3]) << 24;
            };
            EXPECT_GT(size, 44u);
            EXPECT_EQ(le32(4), size - 8);
            EXPECT_EQ(le32(40), size - 44);
        }
    }
}

TEST_F(WindowTest, TheTickKeepsItsPaceWhileTheWindowIsMinimised) {
    Open();
    ToneFeeder feeder(app->m_wave, 1000.0);
    app->m_spectrumRunning = 1;
    dlg->showMinimized();
    Spin(200);
    const int before = dlg->m_tickHost.m_tickPaints;
    // 30 a second when the machine keeps up; a loaded or sanitized run still gets half of them in a
    // second, and well over 15 within three. A tick that stops while the window is minimised gets none.
    EXPECT_TRUE(SpinUntil([&] { return dlg->m_tickHost.m_tickPaints - before > 15; }, 3000))
        << dlg->m_tickHost.m_tickPaints - before << " paints";
    EXPECT_GE(dlg->m_pane.m_labelsShown, 1);
}

TEST_F(WindowTest, ARangeChangeLeavesNoPeakOfTheOldRange) {
    Open();
    app->m_spectrumRunning = 1;
    {
        ToneFeeder feeder(app->m_wave, 3000.0);
        Spin(400);
    }
    Spin(100);
    ASSERT_GE(dlg->m_pane.m_labelsShown, 1);
    EXPECT_NEAR(dlg->m_pane.m_peak[0].frequency, 3000, 2);

    Pick(kIdRangeList, 2);  // 5500 Hz: the old samples are gone with the old decimation
    Spin(200);
    EXPECT_EQ(dlg->m_pane.m_labelsShown, 0);
    EXPECT_EQ(app->m_fft.m_ringPosFull.load(), 0);
}

TEST_F(WindowTest, ZoomButtonsAnswerOnlyInTheLinearAmplitudeScale) {
    Store({{"LinearAmp", "1"}});
    Open();
    Spin(50);
    ASSERT_FALSE(dlg->m_pane.m_sheetSurface.isNull());
    const PaneRect r = dlg->m_pane.m_zoomRect[3];
    ASSERT_LT(r.left, r.right);
    const QPoint inside((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QTest::mouseClick(dlg->m_sheet, Qt::LeftButton, {}, inside);
    Spin(50);
    EXPECT_EQ(dlg->m_pane.m_zoomIndex, 3);
    EXPECT_FALSE(dlg->m_pane.m_sheetSurface.isNull());  // rebuilt for the new zoom

    Click(kIdLinearAmp);  // back to decibels: the buttons do nothing
    EXPECT_EQ(Stored("LinearAmp"), "0");
    const PaneRect first = dlg->m_pane.m_zoomRect[0];
    QTest::mouseClick(dlg->m_sheet, Qt::LeftButton, {}, QPoint(first.left + 2, first.top + 2));
    EXPECT_EQ(dlg->m_pane.m_zoomIndex, 3);
}

// Settings handlers that set up, re-window or clear the analysis while the tick computes and the tap
// appends: nothing may race (ThreadSanitizer watches this), and the tick goes on.
TEST_F(WindowTest, SettingsChangesDuringTheTickAreSafe) {
    Open();
    ToneFeeder feeder(app->m_wave, 1000.0);
    app->m_spectrumRunning = 1;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; clock.elapsed() < 1500; ++round) {
        Pick(kIdFftLengthList, round % 5);
        Pick(kIdWindowList, round % 2);
        Pick(kIdRangeList, round % 5);
        if (round % 3 == 0) Click(kIdLogFreqScale);
        Spin(7);
    }
    const int before = dlg->m_tickHost.m_tickPaints;
    Spin(300);
    EXPECT_GT(dlg->m_tickHost.m_tickPaints, before);
    EXPECT_EQ(app->m_fft.Length(), app->m_fftLength);
}

TEST(ProgramLocale, LabelsKeepTheirDecimalPointUnderACommaLocale) {
    char dir[] = "/tmp/varnel-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string command =
        std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    const bool built = std::system(command.c_str()) == 0;
    setenv("LOCPATH", dir, 1);
    const bool comma = built && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (!comma) {
        unsetenv("LOCPATH");
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no comma locale could be made here";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 44.1);
    EXPECT_STREQ(text, "44,1");  // what the labels would read without the program's setting
    UseProgramNumberFormat();
    PeakLevelText(-20.5, false, text, sizeof text);
    EXPECT_STREQ(text, "-20.5dB");
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
}

// Ticks that gave up waiting leave one paint in the mailbox, not one each: the GUI thread paints once
// and the handshake of the latest request completes.
TEST_F(WindowTest, PaintRequestsWaitingInTheMailboxAreNotRepeated) {
    Open();
    StopAcquisitionTick(dlg->m_tick, *timers);
    TimerHandshake done;
    const int before = dlg->m_tickHost.m_tickPaints;
    for (int i = 0; i < 5; ++i) {
        done.Arm();
        dlg->m_tickHost.RequestMainPaint(done);
    }
    QCoreApplication::processEvents();
    Spin(50);
    EXPECT_EQ(dlg->m_tickHost.m_tickPaints, before + 1);
    EXPECT_TRUE(done.Wait(std::chrono::milliseconds(0)));
    done.Arm();
    dlg->m_tickHost.RequestMainPaint(done);  // a request after the paint ran posts anew
    Spin(50);
    EXPECT_EQ(dlg->m_tickHost.m_tickPaints, before + 2);
}

// Each tick repaints only what changed on the pane; after spectra that move (a tone, then another, its
// label with it), what the window shows is the pane surface to the pixel.
TEST_F(WindowTest, TheScreenShowsThePaneAfterPartialRepaints) {
    Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    app->m_spectrumRunning = 1;
    // Each tone until the pane labels it (a loaded machine feeds and ticks later than an idle one).
    for (double frequency : {1000.0, 3000.0, 7000.0}) {
        ToneFeeder feeder(app->m_wave, frequency);
        EXPECT_TRUE(SpinUntil(
            [&] { return dlg->m_pane.m_labelsShown >= 1 && std::abs(dlg->m_pane.m_peak[0].frequency - frequency) <= 2; },
            10000))
            << frequency << " Hz";
    }
    StopAcquisitionTick(dlg->m_tick, *timers);
    Spin(50);
    ASSERT_GE(dlg->m_pane.m_labelsShown, 1);
    EXPECT_NEAR(dlg->m_pane.m_peak[0].frequency, 7000, 2);

    const QImage screen =
        dlg->screen()->grabWindow(dlg->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = dlg->m_sheet->mapTo(dlg.get(), QPoint(0, 0));
    const QImage shown = screen.copy(QRect(at, dlg->m_pane.m_paneSurface.size()));
    EXPECT_EQ(shown, dlg->m_pane.m_paneSurface);
}

}  // namespace
