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

TEST(DeviceLists, OutputsEndWithTheMapperAndEveryEntryOffersWhatItsDeviceAccepts) {
    AnalysisSettings settings;
    auto fft = std::make_unique<Cfft>();
    auto wave = std::make_unique<CWave>(settings, *fft);
    const int32_t outputs = wave->EnumOutputDevices();
    ASSERT_EQ(outputs, static_cast<int32_t>(AudioOutDeviceCount()) + 1);
    EXPECT_EQ(wave->m_numOutDevices, outputs);
    EXPECT_STREQ(wave->m_outCaps[outputs - 1].m_name, kMapperName);
    EXPECT_STREQ(wave->m_outCaps[outputs - 2].m_name, kVirtualOutputName);
    AudioDeviceCaps mapper;
    ASSERT_EQ(AudioMapperCaps(&mapper), kAudioOk);  // the system default output's formats
    EXPECT_EQ(wave->m_outCaps[outputs - 1].m_formats, mapper.m_formats & ~0x777FFu);
    for (int i = 0; i < outputs - 1; ++i) {
        AudioDeviceCaps device;
        ASSERT_EQ(AudioOutDeviceCaps(static_cast<uint32_t>(i), &device), kAudioOk);
        EXPECT_EQ(wave->m_outCaps[i].m_formats, device.m_formats & ~0x777FFu) << i;
    }
    const int32_t inputs = wave->EnumInputDevices();
    ASSERT_EQ(inputs, static_cast<int32_t>(AudioInDeviceCount()));
    EXPECT_STREQ(wave->m_inCaps[inputs - 1].m_name, kVirtualInputName);
    for (int i = 0; i < inputs; ++i) {
        AudioDeviceCaps device;
        ASSERT_EQ(AudioInDeviceCaps(static_cast<uint32_t>(i), &device), kAudioOk);
        EXPECT_EQ(wave->m_inCaps[i].m_formats, device.m_formats & ~0x33333u) << i;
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
