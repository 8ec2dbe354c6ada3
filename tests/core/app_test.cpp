// The application state: start-up defaults and the FFT set-up reaching the tap's decimators.
#include <gtest/gtest.h>

#include "core/app.h"

namespace {

TEST(CVarnelApp, DefaultsAndSetupResetsTheDecimators) {
    EXPECT_EQ(theApp.m_sampleRate, 48000);
    EXPECT_EQ(theApp.m_bits, 16);
    EXPECT_EQ(theApp.m_channels, 2);
    EXPECT_EQ(theApp.m_fftLength, 8192);
    EXPECT_EQ(theApp.m_highPassSel, 0);
    EXPECT_EQ(theApp.m_fftChannel, 1);
    EXPECT_EQ(theApp.m_downSampling, 1);
    EXPECT_EQ(theApp.m_mainReady, 1);
    EXPECT_EQ(theApp.m_fft.Length(), 16384);

    theApp.m_downSampling = 8;
    theApp.m_wave.m_inRunning = 1;
    const uint8_t block[12] = {1, 0, 2, 0, 3, 0,
                               4, 0, 5, 0, 6, 0};  // three frames: a partial decimator block
    theApp.m_wave.FeedAnalysis(block, sizeof block);
    EXPECT_EQ(theApp.m_wave.m_decimBank[0].m_fill, 3);
    EXPECT_NE(theApp.m_wave.m_decimBank[0].m_block[1], 0.0);  // the second frame waits in the block

    theApp.m_fft.Setup(8192);
    EXPECT_EQ(theApp.m_wave.m_decimBank[0].m_fill, 0);
    EXPECT_EQ(theApp.m_wave.m_decimBank[0].m_block[1], 0.0);
    EXPECT_EQ(theApp.m_fft.Length(), 8192);

    theApp.m_wave.m_inRunning = 0;
    theApp.m_downSampling = 1;
}

}  // namespace
