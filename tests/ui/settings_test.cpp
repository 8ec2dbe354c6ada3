// The analysis settings of the analyser window: the lists as a first start fills them, the corrections
// of stored values, and the handlers' effects and stored values.
#include <cstring>

#include "dsp/highpass.h"
#include "window_fixture.h"

namespace {

TEST_F(WindowTest, FirstStartFillsAndSelectsEveryListAndWritesTheDefaultsBack) {
    Open();
    EXPECT_EQ(Entries(kIdChannelList),
              QStringList({"Left Channel", "Right Channel", "Left + Right", "Differential"}));
    EXPECT_EQ(List(kIdChannelList)->currentIndex(), 0);
    EXPECT_EQ(Entries(kIdRangeList), QStringList({"22000", "11000", " 5500", " 2750", "Logarithmic"}));
    EXPECT_EQ(List(kIdRangeList)->currentText(), "22000");
    EXPECT_EQ(Entries(kIdFftLengthList), QStringList({"1024", "2048", "4096", "8192", "16384"}));
    EXPECT_EQ(List(kIdFftLengthList)->currentText(), "8192");
    EXPECT_EQ(List(kIdWindowList)->currentText(), "Gauss");
    EXPECT_EQ(List(kIdPeakLabelsList)->count(), 17);
    EXPECT_EQ(List(kIdPeakLabelsList)->currentText(), "4");
    EXPECT_EQ(List(kIdHighPassList)->count(), 16);
    EXPECT_EQ(List(kIdHighPassList)->itemText(9), "1000 Hz");
    EXPECT_EQ(List(kIdHighPassList)->currentText(), "No Filtering");
    EXPECT_TRUE(Box(kIdButterworth)->isChecked());
    EXPECT_FALSE(Box(kIdBessel)->isChecked());
    EXPECT_FALSE(Box(kIdLogFreqScale)->isChecked());
    EXPECT_EQ(app->m_fftLength, 8192);
    EXPECT_EQ(app->m_fft.Length(), 8192);
    EXPECT_EQ(dlg->m_pane.m_nbPeakLabels, 4);
    // Devices that can play: never a default whose server is down when another entry works.
    EXPECT_NE(app->m_wave.m_outCaps[List(kIdOutputDevice)->currentIndex()].m_formats, 0u);
    EXPECT_NE(app->m_wave.m_inCaps[List(kIdInputDevice)->currentIndex()].m_formats, 0u);
    EXPECT_EQ(List(kIdOutputFormat)->currentText(), "48 kHz, 16-bit");
    EXPECT_EQ(List(kIdInputFormat)->currentText(), "48 kHz, 16 bits");

    const std::map<std::string, std::string> expected = {
        {"FFTChannel", "0"},     {"DownSampling", "1"},   {"LogFreqScale", "0"}, {"FFT_LENGTH", "3"},
        {"WindowType", "0"},     {"m_nbPeakLabels", "4"}, {"HighPass", "0"},     {"HIGHPASSTYPE", "2"},
        {"NoiseFloorDisp", "0"}, {"LinearAmp", "0"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Stored(name), value) << name;
    EXPECT_TRUE(messages.empty());
}

struct Correction {
    const char* name;
    const char* stored;
    const char* storedAfter;  // what the store holds once the window is up
    int list;                 // the list showing the value, 0 for none
    int selected;
};

TEST_F(WindowTest, StoredValuesOutOfRangeAreCorrected) {
    const Correction cases[] = {
        {"FFT_LENGTH", "7", "4", kIdFftLengthList, 4}, {"FFT_LENGTH", "-1", "0", kIdFftLengthList, 0},
        {"WindowType", "5", "1", kIdWindowList, 1},    {"WindowType", "-3", "0", kIdWindowList, 0},
        {"DownSampling", "3", "1", kIdRangeList, 0},   {"DownSampling", "4", "4", kIdRangeList, 2},
        {"FFTChannel", "9", "3", kIdChannelList, 3},   {"DownSampling", "-2147483648", "1", kIdRangeList, 0},
        {"HighPass", "40", "15", kIdHighPassList, 15},  // the selection's handler stores what it shows
    };
    for (const Correction& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        TearDown();
        SetUp();
        Store({{c.name, c.stored}});
        Open();
        EXPECT_EQ(List(c.list)->currentIndex(), c.selected);
        EXPECT_EQ(Stored(c.name), c.storedAfter);
    }
    EXPECT_EQ(app->m_fftChannel, 3);
}

// With the log scale on the range list does not look at the decimation, yet the scope's time labels
// and the peak search multiply by it: a stored decimation that is none of 1, 2, 4, 8 reads as 1.
TEST_F(WindowTest, AStoredDecimationOutOfRangeReadsAsNoneWithTheLogScaleOn) {
    for (const char* stored : {"-2147483648", "2147483647", "3", "0"}) {
        SCOPED_TRACE(stored);
        TearDown();
        SetUp();
        Store({{"DownSampling", stored}, {"LogFreqScale", "1"}});
        Open();
        EXPECT_TRUE(Box(kIdLogFreqScale)->isChecked());
        EXPECT_EQ(app->m_downSampling, 1);
        EXPECT_EQ(Stored("DownSampling"), "1");
    }
}

TEST_F(WindowTest, HighPassFamilyAndNoiseFloorBoxFollowTheStore) {
    struct Case {
        const char* type;
        bool bessel;
        const char* floorDisp;
        bool dynamicShown;
        const char* storedAfter;
    } cases[] = {{"7", false, "0", false, "2"}, {"0", true, "1", true, "1"}, {"1", true, "0", false, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TearDown();
        SetUp();
        Store({{"HIGHPASSTYPE", c.type}, {"NoiseFloorDisp", c.floorDisp}, {"LinearAmp", "1"}});
        Open();
        EXPECT_EQ(Box(kIdBessel)->isChecked(), c.bessel);
        EXPECT_EQ(Box(kIdButterworth)->isChecked(), !c.bessel);
        EXPECT_EQ(Stored("HIGHPASSTYPE"), c.storedAfter);  // a value out of range is corrected in the store
        EXPECT_EQ(dlg->Control(kIdDynNoiseFloor)->isVisible(), c.dynamicShown);
        EXPECT_EQ(dlg->Control(kIdLinearAmp)->isVisible(), !c.dynamicShown);
        EXPECT_EQ(app->m_linearAmp, c.dynamicShown ? 0 : 1);
        // The box shown sits under the peak-label list.
        const QWidget* shown = dlg->Control(c.dynamicShown ? kIdDynNoiseFloor : kIdLinearAmp);
        EXPECT_EQ(shown->y(), dlg->Control(kIdPeakLabelsList)->geometry().bottom() + 1 + 8);
    }
}

// Start-up runs no handler: every stored value a user chose is still there afterwards.
TEST_F(WindowTest, StartUpLeavesTheStoredChoicesAsTheyWere) {
    const std::map<std::string, std::string> chosen = {
        {"FFTChannel", "2"},     {"DownSampling", "4"},   {"LogFreqScale", "1"}, {"FFT_LENGTH", "1"},
        {"WindowType", "1"},     {"m_nbPeakLabels", "9"}, {"HighPass", "6"},     {"HIGHPASSTYPE", "1"},
        {"NoiseFloorDisp", "1"}, {"DynNoiseFloor", "0"}};
    Store(chosen);
    Open();
    Spin(100);
    for (const auto& [name, value] : chosen)
        EXPECT_EQ(Stored(name), value) << name;
    EXPECT_EQ(List(kIdRangeList)->currentIndex(), 4);
    EXPECT_TRUE(Box(kIdLogFreqScale)->isChecked());
    EXPECT_EQ(app->m_downSampling, 4);
    EXPECT_EQ(app->m_fftLength, 2048);
    EXPECT_EQ(List(kIdHighPassList)->currentText(), "400 Hz");
}

TEST_F(WindowTest, LogarithmicRangeAndTheLogBoxRoundTrip) {
    Store({{"DownSampling", "2"}});
    Open();
    ASSERT_EQ(List(kIdRangeList)->currentIndex(), 1);
    Pick(kIdRangeList, 4);
    EXPECT_TRUE(Box(kIdLogFreqScale)->isChecked());
    EXPECT_EQ(app->m_logFreqScale, 1);
    EXPECT_EQ(app->m_downSampling, 1);
    EXPECT_EQ(Stored("LogFreqScale"), "1");
    EXPECT_EQ(Stored("DownSampling"), "2");  // the linear range is kept for later

    Click(kIdLogFreqScale);  // off again: back to the stored range
    EXPECT_EQ(app->m_logFreqScale, 0);
    EXPECT_EQ(List(kIdRangeList)->currentIndex(), 1);
    EXPECT_EQ(app->m_downSampling, 2);
    EXPECT_EQ(Stored("LogFreqScale"), "0");

    Click(kIdLogFreqScale);  // on from the box
    EXPECT_EQ(List(kIdRangeList)->currentIndex(), 4);
    Pick(kIdRangeList, 3);
    EXPECT_FALSE(Box(kIdLogFreqScale)->isChecked());
    EXPECT_EQ(app->m_downSampling, 8);
    EXPECT_EQ(Stored("DownSampling"), "8");
}

TEST_F(WindowTest, HighPassEntryNineWithButterworthDesignsOneKilohertzAtTheAnalysedRate) {
    Open();
    app->m_sampleRate = 48000;
    Pick(kIdHighPassList, 9);
    const HighPassState designed = g_highPassState;
    EXPECT_EQ(Stored("HighPass"), "9");

    DesignHighPass(kHighPassButterworth, 1000, 48000);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(designed.feedback[k], g_highPassState.feedback[k]);
    EXPECT_EQ(designed.inputGain, g_highPassState.inputGain);

    Click(kIdBessel);  // the family redesigns at once
    EXPECT_EQ(Stored("HIGHPASSTYPE"), "1");
    const HighPassState bessel = g_highPassState;
    DesignHighPass(kHighPassBessel, 1000, 48000);
    EXPECT_EQ(bessel.feedback[0], g_highPassState.feedback[0]);
    EXPECT_NE(bessel.feedback[0], designed.feedback[0]);
}

TEST_F(WindowTest, FftLengthWindowAndLabelsTakeEffectAndAreStored) {
    Open();
    Pick(kIdFftLengthList, 4);
    EXPECT_EQ(app->m_fftLength, 16384);
    EXPECT_EQ(app->m_fft.Length(), 16384);
    EXPECT_EQ(Stored("FFT_LENGTH"), "4");

    // The same length again stores the choice and clears nothing.
    app->m_fft.m_ringFull[5] = 1.0;
    Pick(kIdFftLengthList, 4);
    EXPECT_EQ(app->m_fft.m_ringFull[5], 1.0);

    Pick(kIdWindowList, 1);
    EXPECT_EQ(app->m_windowType, 1);
    EXPECT_EQ(Stored("WindowType"), "1");
    EXPECT_EQ(app->m_fft.m_ringFull[5], 1.0);  // a new window keeps the history

    Pick(kIdPeakLabelsList, 12);
    EXPECT_EQ(dlg->m_pane.m_nbPeakLabels, 12);
    EXPECT_EQ(Stored("m_nbPeakLabels"), "12");
    Pick(kIdChannelList, 3);
    EXPECT_EQ(app->m_fftChannel, 3);
    EXPECT_EQ(Stored("FFTChannel"), "3");
}

}  // namespace
