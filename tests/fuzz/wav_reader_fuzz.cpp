// Fuzzes the WAV reader: arbitrary bytes go to a file that CWave::OpenWavFile maps and checks; when it
// accepts the file, every byte it claims as audio data is read, so a size taken on trust shows up as
// an out-of-bounds read. The file is then played for a few blocks through the output thread's own
// refill (CWave::FillFromFile: the read-ahead out of the mapping, the conversion to the device's
// width) on the virtual output, so a file that parses but plays badly is found too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/wave.h"
#include "platform/audio_devices.h"
#include "platform/audio_service.h"
#include "platform/message.h"

namespace {

struct Reader {
    AnalysisSettings settings;
    std::unique_ptr<Cfft> fft = std::make_unique<Cfft>();
    std::unique_ptr<CWave> wave = std::make_unique<CWave>(settings, *fft);
    std::string path = "/tmp/varnel-fuzz-" + std::to_string(::getpid()) + ".wav";
};

Reader& TheReader() {
    static Reader reader;
    return reader;
}

constexpr int kPlayedBlocks = 6;  // 384 frames: a short file runs out and starts over within them

// The virtual output open at bits: 16 or 24, whichever the input picks, so both conversions run.
// The device stays open from one input to the next while the width is the same.
bool OpenVirtualOutput(CWave& wave, int bits) {
    if (wave.OutputOpen() && wave.m_openOutBits == bits) return true;
    if (wave.OutputOpen()) wave.CloseOutput();
    const int virtualOut = static_cast<int>(AudioOutDeviceCount()) - 1;
    wave.m_numOutDevices = virtualOut + 2;  // the mapper entry last
    return wave.OpenOutput(bits, virtualOut, 48000) == kAudioOk;
}

// Refills the first blocks from the open file as the output thread does, then takes them back from
// the device so the next input finds the queue empty.
void PlayFewBlocks(CWave& wave, int bits) {
    if (!OpenVirtualOutput(wave, bits)) return;
    wave.m_readOffset = 0;
    for (int i = 0; i < kPlayedBlocks; ++i)
        wave.FillFromFile(i);
    if (AudioOut* device = wave.m_hWaveOut.load()) device->Reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetMessageSink([](const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader& reader = TheReader();
    FILE* file = std::fopen(reader.path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;
    if (reader.wave->OpenWavFile(reader.path.c_str()) == 1) {
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < reader.wave->m_dataLength; ++i)
            sum = sum + reader.wave->m_pData[i];
        PlayFewBlocks(*reader.wave, size % 2 == 0 ? 16 : 24);
    }
    reader.wave->CloseWavFile();
    return 0;
}
