// The WAV reader: the whole file is mapped read-only and its header checked; playback then reads the
// samples straight from the mapping. Every size in the file is checked against the bytes present.
#include <strings.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "audio/wave.h"
#include "platform/message.h"

namespace {

constexpr int kMaxChunksAfterFmt = 10;

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool SameId(const uint8_t* p, const char* id, size_t length) {
    return ::strncasecmp(reinterpret_cast<const char*>(p), id, length) == 0;
}

bool IsPlayableFormat(int channels, int bits) {
    return (channels == 1 || channels == 2) && (bits == 16 || bits == 24);
}

struct WavLayout {
    int channels = 0, bits = 0, rate = 0;
    size_t dataOffset = 0;
    uint32_t dataLength = 0;
};

// Checks the header of the size bytes at file; returns nullptr and fills layout when the file is
// playable, or the message that refuses it.
const char* CheckWav(const uint8_t* file, size_t size, WavLayout* layout) {
    if (size < 4 || !SameId(file, "RIFF", 4)) return "Corrupted file";
    if (size < 8 || ReadLe32(file + 4) == 0) return "Empty File";
    if (size < 16 || !SameId(file + 8, "WAVEfmt ", 8)) return "Corrupted file";
    if (size < 20) return "Could not cope with this File format";
    const uint32_t fmtSize = ReadLe32(file + 16);
    if (fmtSize != 16 && fmtSize != 18) return "Could not cope with this File format";
    if (size < 20 + fmtSize) return "Corrupted file";
    layout->channels = ReadLe16(file + 22);
    layout->rate = static_cast<int>(ReadLe32(file + 24));
    layout->bits = ReadLe16(file + 34);
    if (!IsPlayableFormat(layout->channels, layout->bits)) return "Could not cope with this File format";

    // Walk at most ten chunks after "fmt " to "data", never reading a header past the end.
    uint64_t position = 20 + fmtSize;
    for (int chunk = 0; chunk < kMaxChunksAfterFmt; ++chunk) {
        if (position + 8 > size) return "Could not decode this Wav file...";
        const uint8_t* header = file + position;
        const uint32_t chunkSize = ReadLe32(header + 4);
        if (SameId(header, "data", 4)) {
            const uint64_t present = size - (position + 8);
            layout->dataOffset = static_cast<size_t>(position + 8);
            layout->dataLength = chunkSize <= present ? chunkSize : static_cast<uint32_t>(present);
            return layout->dataLength == 0 ? "No valid Audio Data" : nullptr;
        }
        position += 8 + uint64_t{chunkSize} + (chunkSize & 1);  // odd payloads carry a pad byte
    }
    return "Could not decode this Wav file...";
}

}  // namespace

int CWave::OpenWavFile(const char* path) {
    if (path == nullptr) return 0;
    if (m_streaming) StopStreaming();
    CloseWavFile();

    const auto fail = [this](const char* message) {
        CloseWavFile();
        ShowMessage(message, "Error");
        return 0;
    };
    switch (m_hFileMapping.Open(path)) {
        case FileMapping::Result::kOk:
            break;
        case FileMapping::Result::kOpenFailed:
            return fail("Could not open File");
        case FileMapping::Result::kMappingFailed:
            return fail("Could not access File");
        case FileMapping::Result::kViewFailed:
            return fail("Could not map File");
    }
    m_hWavFile = m_hFileMapping.Descriptor();
    m_pFileView = m_hFileMapping.View();

    WavLayout layout;
    if (const char* message = CheckWav(m_pFileView, m_hFileMapping.Size(), &layout)) return fail(message);

    m_dataLength = layout.dataLength;
    m_pData = m_pFileView + layout.dataOffset;
    std::strncpy(m_wavFileName, path, sizeof m_wavFileName - 1);
    m_wavFileName[sizeof m_wavFileName - 1] = '\0';
    m_fileChannels = layout.channels;
    m_fileBits = layout.bits;
    m_fileRate = layout.rate;
    return 1;
}

void CWave::CloseWavFile() {
    const bool wasOpen = m_pFileView != nullptr || WavFileOpen();
    m_hFileMapping.Unmap();
    m_pFileView = nullptr;
    m_hFileMapping.CloseFile();
    m_hWavFile = kInvalidFile;
    if (wasOpen && m_closeSettleMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_closeSettleMs));
    m_pData = nullptr;
    m_wavFileName[0] = '\0';
}
