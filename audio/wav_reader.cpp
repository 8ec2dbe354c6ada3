// The WAV reader: the whole file is mapped read-only and its header checked; playback then reads the
// samples straight from the mapping. Every size in the file is checked against the bytes present.
#include <strings.h>

#include <cstring>
#include <string>

#include "audio/format_codes.h"
#include "audio/wave.h"
#include "platform/message.h"

namespace {

// The chunk walks before and after "fmt " look at this many chunk headers at most.
constexpr int kMaxChunksWalked = 10;

constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kExtensibleFmtSize = 40;
// The sub-format of extensible PCM: the PCM tag in the first two bytes, then the fixed GUID tail.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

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

// The chunk after the one whose header is at position: 8 + size bytes on, plus the pad byte that
// follows an odd payload.
uint64_t NextChunk(uint64_t position, uint32_t chunkSize) {
    return position + 8 + uint64_t{chunkSize} + (chunkSize & 1);
}

// The first of at most kMaxChunksWalked chunks from position whose identifier is id (case-insensitive),
// never reading a header past the end; stop, when given, ends the walk early. Returns the position
// of its header, or -1.
int64_t FindChunk(const uint8_t* file, size_t size, uint64_t position, const char* id,
                  const char* stop = nullptr) {
    for (int chunk = 0; chunk < kMaxChunksWalked; ++chunk) {
        if (position + 8 > size) return -1;
        const uint8_t* header = file + position;
        if (SameId(header, id, 4)) return static_cast<int64_t>(position);
        if (stop != nullptr && SameId(header, stop, 4)) return -1;
        position = NextChunk(position, ReadLe32(header + 4));
    }
    return -1;
}

// An extensible fmt payload that holds plain PCM the streams play: valid bits equal to the container's
// and the PCM sub-format.
bool IsExtensiblePcm(const uint8_t* fmt, int bits) {
    const uint16_t extraSize = ReadLe16(fmt + 16);
    const uint16_t validBits = ReadLe16(fmt + 18);
    return ReadLe16(fmt) == kFormatExtensible && extraSize >= 22 && validBits == bits &&
           std::memcmp(fmt + 24, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
}

struct WavLayout {
    int channels = 0, bits = 0, rate = 0;
    size_t dataOffset = 0;
    uint32_t dataLength = 0;
};

// Checks the header of the size bytes at file; returns nullptr and fills layout when the file is
// playable, or the message that refuses it. "fmt " usually follows "WAVE" at once; recorders may put
// other chunks (JUNK, bext, LIST) first, which are walked over with the same bounds as those before
// "data".
const char* CheckWav(const uint8_t* file, size_t size, WavLayout* layout) {
    if (size < 4 || !SameId(file, "RIFF", 4)) return "Corrupted file";
    if (size < 8 || ReadLe32(file + 4) == 0) return "Empty File";
    if (size < 12 || !SameId(file + 8, "WAVE", 4)) return "Corrupted file";
    if (size < 16) return "Corrupted file";
    if (size < 20 && SameId(file + 12, "fmt ", 4)) return kFileFormatRefused;
    const int64_t fmtAt = FindChunk(file, size, 12, "fmt ", "data");
    if (fmtAt < 0) return "Corrupted file";
    const uint64_t fmtPayload = static_cast<uint64_t>(fmtAt) + 8;
    const uint32_t fmtSize = ReadLe32(file + fmtAt + 4);
    if (fmtSize != 16 && fmtSize != 18 && fmtSize != kExtensibleFmtSize) return kFileFormatRefused;
    if (size < fmtPayload + fmtSize) return "Corrupted file";
    const uint8_t* fmt = file + fmtPayload;
    layout->channels = ReadLe16(fmt + 2);
    layout->rate = static_cast<int>(ReadLe32(fmt + 4));
    layout->bits = ReadLe16(fmt + 14);
    if (!IsPlayableFormat(layout->channels, layout->bits)) return kFileFormatRefused;
    if (fmtSize == kExtensibleFmtSize && !IsExtensiblePcm(fmt, layout->bits)) return kFileFormatRefused;

    const int64_t dataAt = FindChunk(file, size, NextChunk(static_cast<uint64_t>(fmtAt), fmtSize), "data");
    if (dataAt < 0) return "Could not decode this Wav file...";
    const uint32_t chunkSize = ReadLe32(file + dataAt + 4);
    const uint64_t present = size - (static_cast<uint64_t>(dataAt) + 8);
    layout->dataOffset = static_cast<size_t>(dataAt + 8);
    layout->dataLength = chunkSize <= present ? chunkSize : static_cast<uint32_t>(present);
    return layout->dataLength == 0 ? "No valid Audio Data" : nullptr;
}

}  // namespace

int CWave::OpenWavFile(const char* path) {
    if (path == nullptr) return 0;
    if (m_streaming) StopStreaming();
    CloseWavFile();
    // The input device goes with it: a file and a capture never share the output.
    if (m_hInThread.joinable()) StopInputThread();
    if (InputOpen()) CloseInput();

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

    // Hand the file to the output thread, which may be streaming the generator right now.
    m_playFile.dataOffset = layout.dataOffset;
    m_playFile.length = layout.dataLength;
    m_playFile.channels = layout.channels;
    m_playFile.bits = layout.bits;
    m_playFile.serial = m_playFile.serial + 1;
    m_fileGate.Open();
    return 1;
}

// The output thread leaves the file before the view goes; it never reads the members below.
void CWave::CloseWavFile() {
    m_fileGate.Shut();
    m_hFileMapping.Unmap();
    m_pFileView = nullptr;
    m_hFileMapping.CloseFile();
    m_hWavFile = kInvalidFile;
    m_pData = nullptr;
    m_wavFileName[0] = '\0';
}
