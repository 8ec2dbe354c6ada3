// The device lists as the program offers them, on this machine's devices (the virtual ones at least).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "audio/format_codes.h"
#include "audio/wave.h"
#include "platform/audio_devices.h"
#include "platform/virtual_devices.h"

namespace {

TEST(DeviceLists, OutputsEndWithTheMapperAndEveryListOffersItsFixedFormats) {
    AnalysisSettings settings;
    auto fft = std::make_unique<Cfft>();
    auto wave = std::make_unique<CWave>(settings, *fft);
    const int32_t outputs = wave->EnumOutputDevices();
    ASSERT_EQ(outputs, static_cast<int32_t>(AudioOutDeviceCount()) + 1);
    EXPECT_EQ(wave->m_numOutDevices, outputs);
    EXPECT_STREQ(wave->m_outCaps[outputs - 1].m_name, kMapperName);
    EXPECT_STREQ(wave->m_outCaps[outputs - 2].m_name, kVirtualOutputName);
    EXPECT_EQ(wave->m_outCaps[outputs - 1].m_formats, wave->m_outCaps[0].m_formats);  // a copy of entry 0
    for (int i = 0; i < outputs; ++i) {
        const uint32_t formats = wave->m_outCaps[i].m_formats;
        EXPECT_EQ(formats & 0x777FFu, 0u);
        EXPECT_EQ(formats & (kFormat44k24 | kFormat48k24 | kFormat96k24),
                  kFormat44k24 | kFormat48k24 | kFormat96k24);
    }
    const int32_t inputs = wave->EnumInputDevices();
    ASSERT_EQ(inputs, static_cast<int32_t>(AudioInDeviceCount()));
    EXPECT_STREQ(wave->m_inCaps[inputs - 1].m_name, kVirtualInputName);
    for (int i = 0; i < inputs; ++i) {
        EXPECT_EQ(wave->m_inCaps[i].m_formats & 0x33333u, 0u);
        EXPECT_EQ(wave->m_inCaps[i].m_formats & 0x3F000000u, 0x3F000000u);
    }
}

TEST(DeviceLists, FormatTexts) {
    EXPECT_STREQ(FormatListText(kFormat44k16, true), "44.1 kHz, 16 bits");
    EXPECT_STREQ(FormatListText(kFormat44k16, false), "44.1 kHz, 16-bit");
    EXPECT_STREQ(FormatListText(kFormat192k24, true), "192 kHz, 24 bits");
    EXPECT_STREQ(FormatListText(kFormat48k24, false), "48 kHz, 24-bit");
    EXPECT_EQ(FormatListText(1u << 20, true), nullptr);
}

}  // namespace
