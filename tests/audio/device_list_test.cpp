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

// The command-line tool's way to one device: the entry by its index, its name in any letter case or
// its PCM, the mapper by its name, and the lists afterwards just long enough for OpenOutput and
// OpenInput to open it.
TEST(DeviceLists, OneDeviceIsFoundByItsIndexNameOrPcm) {
    AnalysisSettings settings;
    auto fft = std::make_unique<Cfft>();
    auto wave = std::make_unique<CWave>(settings, *fft);
    const int32_t virtualOut = static_cast<int32_t>(AudioOutDeviceCount()) - 1;
    for (const std::string& text : {std::string(kVirtualOutputName), std::string("VIRTUAL loop-back OUTPUT"),
                                    std::to_string(virtualOut)}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(wave->FindOutputDevice(text), virtualOut);
        EXPECT_EQ(wave->m_numOutDevices, virtualOut + 2);
        EXPECT_STREQ(wave->m_outCaps[virtualOut].m_name, kVirtualOutputName);
        EXPECT_STREQ(wave->m_outCaps[virtualOut + 1].m_name, kMapperName);
        ASSERT_EQ(wave->OpenOutput(16, virtualOut, 48000), kAudioOk);
        wave->CloseOutput();
    }
    // The mapper by its name needs no device before it; by its index, the whole list.
    ASSERT_EQ(wave->FindOutputDevice("system DEFAULT output"), 0);
    EXPECT_EQ(wave->m_numOutDevices, 1);
    EXPECT_STREQ(wave->m_outCaps[0].m_name, kMapperName);
    ASSERT_EQ(wave->FindOutputDevice(std::to_string(virtualOut + 1)), virtualOut + 1);
    EXPECT_EQ(wave->m_numOutDevices, virtualOut + 2);
    EXPECT_STREQ(wave->m_outCaps[virtualOut + 1].m_name, kMapperName);
    for (const std::string& text :
         {std::string("No such device"), std::to_string(virtualOut + 2), std::string("-1"), std::string("")})
        EXPECT_EQ(wave->FindOutputDevice(text), -1) << text;

    const int32_t virtualIn = static_cast<int32_t>(AudioInDeviceCount()) - 1;
    ASSERT_EQ(wave->FindInputDevice("virtual loop-back input"), virtualIn);
    EXPECT_EQ(wave->m_numInDevices, virtualIn + 1);
    EXPECT_STREQ(wave->m_inCaps[virtualIn].m_name, kVirtualInputName);
    ASSERT_EQ(wave->OpenInput(16, virtualIn, 48000, 2), kAudioOk);
    wave->CloseInput();
    EXPECT_EQ(wave->FindInputDevice(std::to_string(virtualIn + 1)), -1);
}

TEST(DeviceLists, FormatTexts) {
    EXPECT_STREQ(FormatListText(kFormat44k16, true), "44.1 kHz, 16 bits");
    EXPECT_STREQ(FormatListText(kFormat44k16, false), "44.1 kHz, 16-bit");
    EXPECT_STREQ(FormatListText(kFormat192k24, true), "192 kHz, 24 bits");
    EXPECT_STREQ(FormatListText(kFormat48k24, false), "48 kHz, 24-bit");
    EXPECT_EQ(FormatListText(1u << 20, true), nullptr);
}

}  // namespace
