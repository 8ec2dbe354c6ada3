// The WAV writer: a 44-byte PCM header, then the blocks as they pass (through the recorder's ring and
// writer thread, recorder.cpp). Both size fields are patched about once a second of audio and at the
// end, so a recording cut short by a crash still opens with everything up to its last patch.
#include <cstring>
#include <string>

#include "audio/wave.h"
#include "platform/message.h"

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
    if (m_recFile != nullptr) {  // a recording left open ends here, sizes written
        StopRecorderThread();
        PatchRecordingSizes();
        std::fclose(m_recFile);
    }
    m_recBytes = 0;
    m_recWritten = 0;
    m_recDropped = 0;
    m_recRing.Clear();
    m_recFile = nullptr;
    if (path == nullptr || (m_recFile = std::fopen(path, "wb")) == nullptr) return 0;

    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits) / 8;
    const uint32_t bytesPerSecond = static_cast<uint32_t>(bits / 8) * static_cast<uint32_t>(rate) * channels;
    m_recBlockAlign = blockAlign > 0 ? blockAlign : 1;
    m_recBytesPerSecond = bytesPerSecond > 0 ? bytesPerSecond : 1;
    m_recNextPatch = m_recBytesPerSecond;
    m_recWakeAt.store(m_recNextPatch, std::memory_order_relaxed);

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
    if (!WriteLe32(m_recFile, 0)) return 0;

    m_recStop = 0;
    m_recThread = std::thread([this] { RecorderThreadProc(); });
    m_recGate.Open();
    return 1;
}

void CWave::FinishWavFile() {
    if (m_recFile == nullptr) return;
    StopRecorderThread();
    PatchRecordingSizes();
    std::fclose(m_recFile);
    m_recFile = nullptr;
    if (const uint32_t dropped = m_recDropped) {
        const std::string text = "The recording lost " + std::to_string(dropped) +
                                 " bytes of audio: they could not be written in time.";
        ShowMessage(text.c_str(), "Recording");
    }
}

// The appends end first; the writer then writes what they left in the ring and leaves.
void CWave::StopRecorderThread() {
    m_recGate.Shut();
    if (!m_recThread.joinable()) return;
    m_recStop = 1;
    m_recWake.Signal();
    m_recThread.join();
}

// Writes both size fields for the data written so far, returns to the end of that data and flushes,
// so the file on disk is complete up to this point. The writer thread, or the GUI thread while no
// writer runs.
void CWave::PatchRecordingSizes() {
    const uint32_t recorded = m_recWritten;
    std::fseek(m_recFile, m_dataSizePos, SEEK_SET);
    WriteLe32(m_recFile, recorded);
    std::fseek(m_recFile, m_riffSizePos, SEEK_SET);
    WriteLe32(m_recFile, recorded + 36);
    std::fseek(m_recFile, kWavHeaderBytes + static_cast<long>(recorded), SEEK_SET);
    std::fflush(m_recFile);
}
