// Fuzzes the WAV reader: arbitrary bytes go to a file that CWave::OpenWavFile maps and checks; when it
// accepts the file, every byte it claims as audio data is read, so a size taken on trust shows up as
// an out-of-bounds read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/wave.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetMessageSink([](const std::string&, const std::string&) {});
    TheReader().wave->m_closeSettleMs = 0;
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
    }
    reader.wave->CloseWavFile();
    return 0;
}
