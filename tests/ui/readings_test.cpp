// The readings panel in the running program: opened and raised from the main window, its readings of
// a signal pushed through the history (no tone, one tone, two tones, clipping), the loop mode's box,
// the stored averaging and place, and Ctrl+C. Each state's picture is written as a PNG when
// VARNEL_SHOT_DIR names a folder.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <numbers>

#include "ui/readings_dlg.h"
#include "window_fixture.h"

namespace {

constexpr double kRate = 48000.0;

class ReadingsTest : public WindowTest {
  protected:
    CReadingsDlg* OpenPanel() {
        Click(kIdReadings);
        CReadingsDlg* panel = CReadingsDlg::Open();
        if (panel != nullptr) panel->Feed().Stop();  // the test updates it itself
        return panel;
    }

    static int Panels() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            count += dynamic_cast<CReadingsDlg*>(w) != nullptr && w->isVisible();
        return count;
    }

    // A whole history of signal(n) (16-bit units) as the tap leaves it, read once by the panel.
    void Push(CReadingsDlg* panel, const std::function<double(int)>& signal, const char* shot) {
        app->m_sampleRate = static_cast<int32_t>(kRate);
        app->m_logFreqScale = 1;
        for (int n = 0; n < kRingSize; ++n)
            StoreRingSample(app->m_fft.m_ringFull, n, signal(n));
        app->m_fft.m_ringPosFull.store(0);
        panel->Feed().Update();
        panel->Refresh();
        if (const char* dir = std::getenv("VARNEL_SHOT_DIR"))
            panel->grab().save(QString("%1/readings-%2.png").arg(dir, shot));
    }

    static double Sine(double hz, double db, int n) {
        return 32768.0 * std::pow(10.0, db / 20.0) * std::sin(2.0 * std::numbers::pi * hz * n / kRate);
    }

    // A quiet noise floor, the same every time, so that every reading exists: uniform noise of a
    // tenth of an LSB from a linear congruential sequence.
    static double Floor(int n) {
        const uint32_t x = static_cast<uint32_t>(n) * 1664525u + 1013904223u;
        const uint32_t y = (x ^ (x >> 13)) * 2654435761u;
        return (static_cast<double>(y >> 8) / (1u << 24) - 0.5) * 0.2;
    }
};

TEST_F(ReadingsTest, OpensBesideTheMainWindowAndASecondPressRaisesIt) {
    Open();
    CReadingsDlg* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->parent(), nullptr);
    // Beside the main window where the screen has room, and wholly on the screen's free area.
    const QRect area = dlg->screen()->availableGeometry();
    const QRect main = dlg->frameGeometry();
    EXPECT_TRUE(area.contains(panel->frameGeometry()));
    if (area.right() - main.right() >= panel->frameGeometry().width() + 8) {
        EXPECT_GT(panel->pos().x(), main.right());
    }
    panel->showMinimized();
    Click(kIdReadings);
    EXPECT_EQ(CReadingsDlg::Open(), panel);
    EXPECT_FALSE(panel->isMinimized());
    EXPECT_EQ(Panels(), 1);

    // Its place is stored as it closes and taken again the next time.
    panel->move(40, 60);
    const QPoint at = panel->pos();
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CReadingsDlg::Open(), nullptr);
    EXPECT_EQ(Stored("READINGS_X"), std::to_string(at.x()));
    CReadingsDlg* again = OpenPanel();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), at);
}

// What the panel shows for each kind of signal, read back from its labels and texts.
TEST_F(ReadingsTest, ShowsTheReadingsOfEachKindOfSignal) {
    Open();
    CReadingsDlg* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);

    Push(panel, Floor, "no-tone");
    EXPECT_EQ(panel->m_frequency->text(), "\u2014");
    EXPECT_EQ(panel->Texts().status, "No tone in the analysed channel");

    Push(panel, [](int n) { return Sine(1000.0, -6.0, n) + Floor(n); }, "one-tone");
    EXPECT_EQ(panel->m_frequency->text(), "1000.000 Hz");
    EXPECT_EQ(panel->m_level->text(), "-6.00 dBFS");
    EXPECT_FALSE(panel->Texts().clipping);
    EXPECT_EQ(panel->Texts().harmonics.size(), 9u);
    EXPECT_EQ(panel->Texts().rows.size(), 5u);  // THD, THD+N, SINAD, SNR, noise

    Push(panel, [](int n) { return Sine(19000.0, -9.0, n) + Sine(20000.0, -9.0, n) + Floor(n); }, "two-tones");
    ASSERT_EQ(panel->Texts().rows.size(), 6u);
    EXPECT_EQ(panel->Texts().rows[5].name, "IMD (CCIF)");
    EXPECT_EQ(panel->m_frequency->text(), "19000.000 Hz");

    Push(panel, [](int n) { return std::clamp(Sine(1000.0, 2.0, n), -32768.0, 32767.0); }, "clipping");
    EXPECT_TRUE(panel->Texts().clipping);
    EXPECT_EQ(panel->Texts().status.rfind("CLIPPING", 0), 0u) << panel->Texts().status;

    // Ctrl+C copies every reading, one per line.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Frequency\t1000.000 Hz\nLevel\t")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("THD+N\t")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("H10\t")) << copied.toStdString();
}

// The loop on the virtual devices: the generator's 1 kHz tone at -6 dB (0.5 of full scale), 24 bits
// and dithered, comes back through the cable and reads at its frequency and level with the dither's
// THD+N, no clock offset, and the latency the cable adds (nothing beyond the input's block).
TEST_F(ReadingsTest, ReadsTheGeneratorThroughTheLoopOnTheVirtualDevices) {
    Open();
    CTransport& transport = app->m_transport;
    const int output = app->m_wave.FindOutputDevice("Virtual loop-back output");
    const int input = app->m_wave.FindInputDevice("Virtual loop-back input");
    ASSERT_GE(output, 0);
    ASSERT_GE(input, 0);
    app->m_genFreq[0] = 1000.0;
    app->m_genScale[0] = kScaleLinear;
    app->m_genOutMode[0] = kOutBoth;
    app->m_genAtt[0] = -6;
    app->m_genAtt[kGenGlobal] = 0;
    for (int t = 1; t <= kGenNoise; ++t)
        app->m_genOutMode[t] = kOutNone;
    UpdateGenLevels(*app);
    app->m_wavGen.SetDither(true);
    CReadingsDlg* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    panel->m_loopMode->click();
    transport.ChooseOutput(output, 24, 48000);
    transport.ChooseInput(input, 24, 48000, 2);
    ASSERT_TRUE(transport.StartGenerator().Ok());
    ASSERT_TRUE(transport.OpenInput().Ok());
    ASSERT_TRUE(transport.State().loop);
    QElapsedTimer clock;
    clock.start();
    while (!std::isfinite(transport.State().latencyMs) && clock.elapsed() < 3000)
        Spin(10);
    Spin(1800);  // a whole history of the tone as it came back
    panel->Feed().Update();
    panel->Refresh();
    if (const char* dir = std::getenv("VARNEL_SHOT_DIR")) panel->grab().save(QString("%1/readings-loop.png").arg(dir));
    transport.CloseSource();
    transport.ReleaseGenerator();

    EXPECT_EQ(panel->m_frequency->text(), "1000.000 Hz");
    EXPECT_EQ(panel->m_level->text(), "-6.02 dBFS");
    std::map<std::string, std::string> rows;
    for (const ReadingsRow& row : panel->Texts().rows)
        rows[row.name] = row.value;
    EXPECT_EQ(rows["Clock offset"], "+0.000 ppm");
    ASSERT_TRUE(rows.count("Latency"));
    EXPECT_LT(std::fabs(std::stod(rows["Latency"])), 1000.0 * 64 / 48000) << rows["Latency"];
    // The dither's own THD+N at 24 bits: a quarter LSB squared per sample over 20 Hz..20 kHz.
    const double amplitude = 0.5 * 8388607.0 / 8388608.0, lsb = 1.0 / 8388608.0;
    const double theory = 10.0 * std::log10(lsb * lsb / 4.0 * (19980.0 / 24000.0) / (amplitude * amplitude / 2.0));
    EXPECT_NEAR(std::stod(rows["THD+N"]), theory, 1.0) << rows["THD+N"];
}

// The averaging and the loop mode are stored; the box sets the transport's option, and a loop that
// runs adds the clock offset and the latency to the readings.
TEST_F(ReadingsTest, TheAveragingAndTheLoopModeAreStored) {
    Open();
    CReadingsDlg* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->m_loopMode->isChecked());
    panel->m_averaging->setCurrentIndex(2);
    emit panel->m_averaging->activated(2);
    EXPECT_EQ(Stored("READINGS_AVERAGE"), "2");
    panel->m_loopMode->click();
    EXPECT_TRUE(app->m_transport.LoopMode());
    EXPECT_EQ(Stored("LOOP_MODE"), "1");

    ReadingsFrame frame;
    frame.serial = 1;
    panel->ShowFrame(frame, LoopInfo{true, 12.5});
    ASSERT_GE(panel->Texts().rows.size(), 2u);
    EXPECT_EQ(panel->Texts().rows.back().name, "Latency");
    EXPECT_EQ(panel->Texts().rows.back().value, "12.50 ms");
    EXPECT_EQ(panel->Texts().rows[panel->Texts().rows.size() - 2].name, "Clock offset");
}

}  // namespace
