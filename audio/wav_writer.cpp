// The WAV writer: a 44-byte PCM header, then the blocks as they pass. Both size fields are patched
// about once a second of audio and at the end, so a recording cut short by a crash still opens with
// everything up to its last patch.
#include <cstring>

#include "audio/wave.h"

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool WriteAll(FILE* file, const void* data, size_t bytes) {
    return std::fwrite(data, 1, bytes, file) == bytes;
}

bool WriteLe32(FILE* file, uint32_t v) {
    uint8_t bytes[4];
    PutLe32(bytes, v);
    return WriteAll(file, bytes, 4);
}

}  // namespace

int CWave::CreateWavFile(int channels, int bits, const char* path, int rate) {
    std::lock_guard<std::mutex> lock(m_recLock);
    if (m_recFile != nullptr) std::fclose(m_recFile);
    m_recBytes = 0;
    m_recFile = nullptr;
    if (path == nullptr || (m_recFile = std::fopen(path, "wb")) == nullptr) return 0;

    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits) / 8;
    const uint32_t bytesPerSecond = static_cast<uint32_t>(bits / 8) * static_cast<uint32_t>(rate) * channels;
    m_recBlockAlign = blockAlign > 0 ? blockAlign : 1;
    m_recBytesPerSecond = bytesPerSecond > 0 ? bytesPerSecond : 1;
    m_recNextPatch = m_recBytesPerSecond;

    uint8_t format[16];
    PutLe16(format, 1);  // PCM
    PutLe16(format + 2, static_cast<uint32_t>(channels));
    PutLe32(format + 4, static_cast<uint32_t>(rate));
    PutLe32(format + 8, bytesPerSecond);
    PutLe16(format + 12, blockAlign);
    PutLe16(format + 14, static_cast<uint32_t>(bits));

    if (!WriteAll(m_recFile, "RIFF", 4)) return 0;
    m_riffSizePos = std::ftell(m_recFile);
    if (!WriteLe32(m_recFile, 36) || !WriteAll(m_recFile, "WAVE", 4) || !WriteAll(m_recFile, "fmt ", 4) ||
        !WriteLe32(m_recFile, 16) || !WriteAll(m_recFile, format, sizeof format) ||
        !WriteAll(m_recFile, "data", 4))
        return 0;
    m_dataSizePos = std::ftell(m_recFile);
    return WriteLe32(m_recFile, 0) ? 1 : 0;
}

void CWave::FinishWavFile() {
    std::lock_guard<std::mutex> lock(m_recLock);
    if (m_recFile == nullptr) return;
    PatchRecordingSizes();
    std::fclose(m_recFile);
    m_recFile = nullptr;
}

void CWave::AppendRecording(const uint8_t* data, uint32_t bytes) {
    if (!m_recording || data == nullptr || bytes == 0) return;
    std::lock_guard<std::mutex> lock(m_recLock);
    if (m_recFile == nullptr) return;

    const uint32_t recorded = m_recBytes;
    const uint32_t room = m_recMaxBytes > recorded ? m_recMaxBytes - recorded : 0;
    if (bytes > room) bytes = room - room % m_recBlockAlign;  // the last whole frames that fit
    if (bytes == 0) return;

    if (WriteAll(m_recFile, data, bytes)) {
        m_recBytes = recorded + bytes;
    } else {
        // A short write (disk full) is not counted; go back so the next block follows the counted data.
        std::fseek(m_recFile, kWavHeaderBytes + static_cast<long>(recorded), SEEK_SET);
    }
    if (m_recBytes >= m_recNextPatch) {
        PatchRecordingSizes();
        m_recNextPatch = uint64_t{m_recBytes} + m_recBytesPerSecond;
    }
}

// Writes both size fields for the data counted so far, returns to the end of that data and flushes,
// so the file on disk is complete up to this point. Called with m_recLock held.
void CWave::PatchRecordingSizes() {
    const uint32_t recorded = m_recBytes;
    std::fseek(m_recFile, m_dataSizePos, SEEK_SET);
    WriteLe32(m_recFile, recorded);
    std::fseek(m_recFile, m_riffSizePos, SEEK_SET);
    WriteLe32(m_recFile, recorded + 36);
    std::fseek(m_recFile, kWavHeaderBytes + static_cast<long>(recorded), SEEK_SET);
    std::fflush(m_recFile);
}
