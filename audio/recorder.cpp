// The recorder's two sides: the audio threads hand each block to a lock-free ring and return; a
// writer thread of its own takes the blocks to the file and patches the sizes once a second of audio.
#include <poll.h>

#include <cstdio>

#include "audio/device_release.h"
#include "audio/wave.h"
#include "platform/realtime.h"

namespace {

// The writer is woken when a whole second of audio is there to write and patch, so a crash loses no
// more than the last second, or when the ring fills beyond an eighth (0.45 s of the largest format), so
// a slow disk has the rest of the ring to catch up in. Writing in between would add wake-ups, each
// dearer than the write it leads to, without saving more of the recording: until the next patch the
// sizes do not cover it. The writer also looks once a second on its own.
constexpr int64_t kWriterWakeNs = 1000000000;
constexpr size_t kWriterWakeBytes = kRecRingBytes / 8;

}  // namespace

void CWave::AppendRecording(const uint8_t* data, uint32_t bytes) {
    if (!m_recording || data == nullptr || bytes == 0) return;
    if (!m_recGate.TryEnter()) {
        // Another thread is appending at this moment (the capture and the generator crossing over).
        if (m_recGate.IsOpen()) m_recDropped.Atomic().fetch_add(bytes, std::memory_order_relaxed);
        return;
    }
    const uint32_t recorded = m_recBytes;
    const uint32_t room = m_recMaxBytes > recorded ? m_recMaxBytes - recorded : 0;
    if (bytes > room) bytes = room - room % m_recBlockAlign;  // the last whole frames that fit
    bool patchDue = false;
    if (bytes > 0) {
        if (m_recRing.Push(data, bytes)) {
            m_recBytes = recorded + bytes;
            const uint64_t wakeAt = m_recWakeAt.load(std::memory_order_relaxed);
            patchDue = recorded < wakeAt && recorded + bytes >= wakeAt;
        } else {
            m_recDropped.Atomic().fetch_add(bytes, std::memory_order_relaxed);
        }
    }
    m_recGate.Leave();
    if (patchDue || m_recRing.Waiting() >= kWriterWakeBytes) m_recWake.Signal();
}

bool CWave::WaitForRecordingRoom(uint32_t bytes) {
    for (int waited = 0; m_recording && m_recRing.Capacity() - m_recRing.Waiting() < bytes; ++waited) {
        if (waited == 10'000) return false;
        m_recWake.Signal();  // the writer may be waiting for a fuller ring
        SleepMs(1);
    }
    return m_recording != 0;
}

void CWave::RecorderThreadProc() {
    NameThisThread("varnel-writer");  // not a real-time thread: it waits on the disk
    for (;;) {
        pollfd wake{m_recWake.Fd(), POLLIN, 0};
        m_recWake.Drain();
        const bool stop = m_recStop;  // the appends ended before the stop: the ring holds all of them
        WriteWaitingRecording();
        if (stop) return;
        WaitForEvents(&wake, 1, SteadyNowNs() + kWriterWakeNs);
    }
}

// Writes the waiting bytes in runs that end at each patch point, so the sizes are patched at whole
// seconds of audio. A write the disk refuses is not counted: the file goes back to the end of the
// counted data, and the bytes are reported as lost.
void CWave::WriteWaitingRecording() {
    const uint8_t* run = nullptr;
    for (size_t waiting = m_recRing.Peek(&run); waiting > 0; waiting = m_recRing.Peek(&run)) {
        const uint32_t written = m_recWritten;
        const uint64_t toPatch = m_recNextPatch > written ? m_recNextPatch - written : 1;
        const size_t bytes = waiting < toPatch ? waiting : static_cast<size_t>(toPatch);
        if (std::fwrite(run, 1, bytes, m_recFile) == bytes) {
            m_recWritten = written + static_cast<uint32_t>(bytes);
        } else {
            m_recDropped.Atomic().fetch_add(static_cast<uint32_t>(bytes), std::memory_order_relaxed);
            std::fseek(m_recFile, kWavHeaderBytes + static_cast<long>(written), SEEK_SET);
        }
        m_recRing.Consume(bytes);
        if (m_recWritten >= m_recNextPatch) {
            PatchRecordingSizes();
            m_recNextPatch = uint64_t{m_recWritten} + m_recBytesPerSecond;
            m_recWakeAt.store(m_recNextPatch, std::memory_order_relaxed);
        }
    }
}
