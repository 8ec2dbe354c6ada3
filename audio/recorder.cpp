// The recorder's two sides: the audio threads hand each block to a lock-free ring and return; a
// writer thread of its own takes the blocks to the file and patches the sizes once a second of audio.
#include <poll.h>
#include <pthread.h>

#include <cstdio>

#include "audio/wave.h"

namespace {

constexpr int64_t kWriterWakeNs = 100000000;  // the writer looks at the ring at least every 100 ms
// Between its looks the writer is woken only when the ring fills beyond this (an eighth of it, 0.45 s
// of the largest format): a wake-up for every block costs more than the write it leads to.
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
    if (bytes > 0) {
        if (m_recRing.Push(data, bytes))
            m_recBytes = recorded + bytes;
        else
            m_recDropped.Atomic().fetch_add(bytes, std::memory_order_relaxed);
    }
    m_recGate.Leave();
    if (m_recRing.Waiting() >= kWriterWakeBytes) m_recWake.Signal();
}

void CWave::RecorderThreadProc() {
    pthread_setname_np(pthread_self(), "varnel-writer");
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
        }
    }
}
