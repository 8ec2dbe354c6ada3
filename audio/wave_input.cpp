// The input side: the device fills a queue of 256 buffers of 64 frames; its callback copies each
// filled buffer into the loop-back ring, feeds it to the analysis tap and the recording, and gives it
// back at once. A small thread starts the device and, when told to stop, closes it.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "audio/device_release.h"
#include "audio/wave.h"
#include "platform/audio_wake.h"
#include "platform/realtime.h"

namespace {

constexpr int64_t kInputSilentNs = 200'000'000;  // a capture silent this long is reopened
constexpr int64_t kInputLookMinNs = 1'000'000;   // the shortest wait between two looks at the capture

}  // namespace

int32_t CWave::OpenInput(int bits, int device, int rate, int channels) {
    if (InputOpen()) CloseInput();
    if (WavFileOpen()) {    // the file's mapping goes with the next CloseWavFile
        m_fileGate.Shut();  // the output thread plays the input from now on
        m_hFileMapping.CloseFile();
        m_hWavFile = kInvalidFile;
    }
    if (device < 0 || bits <= 0) return 0;
    MakeStreamMemoryResident();
    m_openInDevice = device;
    m_inBits = bits;
    m_inRate = rate;
    m_inChannels = channels;
    m_inFormat = MakePcmFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate),
                               static_cast<uint16_t>(bits));
    AudioIn* handle = nullptr;
    const AudioResult result = AudioIn::Open(&handle, static_cast<uint32_t>(device), m_inFormat,
                                             &CWave::WaveInProc, reinterpret_cast<uintptr_t>(this));
    if (result != kAudioOk || handle == nullptr) return result != kAudioOk ? result : kAudioError;
    m_hWaveIn.store(handle, std::memory_order_release);
    return kAudioOk;
}

int CWave::PrepareInputBuffers() {
    AudioIn* device = m_hWaveIn.load(std::memory_order_acquire);
    if (device == nullptr) return 0;
    m_inBlock.reset();
    m_inBufferBytes = m_inFormat.m_bitsPerSample / 8 * m_inFormat.m_channels * kBlockFrames;
    m_inBlockBytes = m_inBufferBytes * kQueueBlocks;
    m_inBlock.reset(new (std::nothrow) uint8_t[static_cast<size_t>(m_inBlockBytes)]());
    if (m_inBlock == nullptr || m_inBufferBytes <= 0) return 0;
    return QueueInputBuffers(device) ? 1 : 0;
}

// The caller learns at once whether the capture started: the thread reports the device's answer
// (m_inStartResult) before the call returns, and a failed thread is gone when it does.
int CWave::StartInputThread() {
    if (!m_hInThread.joinable()) {
        m_inRunning = 1;
        m_inStartState = 0;
        m_inThreadClosed = false;
        m_hInThread = std::thread([this] { InputThreadProc(); });
        m_inStartState.wait(0, std::memory_order_acquire);  // the device's start call is bounded
        if (m_inStartState < 0) m_hInThread.join();
    }
    return m_hInThread.joinable() && m_inStartState > 0 ? 1 : 0;
}

void CWave::InputThreadProc() {
    SetUpAudioThread("varnel-input");
    AudioIn* device = m_hWaveIn.load(std::memory_order_acquire);
    const AudioResult started = device != nullptr ? device->Start() : kAudioInvalidHandle;
    m_inStartResult = started;
    if (started != kAudioOk) {
        m_inRunning = 0;
        m_inThreadClosed = true;
        ReportInputStart(-1);
        return;
    }
    m_lastInNs = SteadyNowNs();
    m_inGapStartNs = 0;
    ReportInputStart(1);
    // Until told to stop, the device thread runs the capture; this one looks in on it when it would
    // have been silent too long, or is due to be reopened.
    for (;;) {
        pollfd wake{m_hInEvent.Fd(), POLLIN, 0};
        m_hInEvent.Drain();
        if (!m_inRunning) break;
        WaitForEvents(&wake, 1, std::max(NextInputLookNs(), SteadyNowNs() + kInputLookMinNs));
        if (m_inRunning) WatchInput();
    }
    SleepMs(10);
    CloseInput();
    m_inThreadClosed = true;
}

// A capture that keeps coming is looked at once per silence limit, not at a fixed rate: a buffer
// arrives every few milliseconds, and each look wakes a thread for nothing.
int64_t CWave::NextInputLookNs() const {
    return m_inGapStartNs != 0 ? m_nextInReopenNs : m_lastInNs + kInputSilentNs;
}

void CWave::WatchInput() {
    const int64_t now = SteadyNowNs();
    if (m_inGapStartNs == 0) {
        if (now - m_lastInNs < kInputSilentNs) return;
        m_inGapStartNs = static_cast<int64_t>(m_lastInNs);  // the gap began with the last buffer that came
        m_nextInReopenNs = now;
    }
    if (now < m_nextInReopenNs) return;
    m_nextInReopenNs = now + kInputSilentNs;
    ReopenInput();
}

// The old device goes (its blocks back, its overruns counted), the same device opens again in the
// same format on the same buffer memory, and the capture starts. While no device is open the input
// still reads as open (m_inGone).
bool CWave::ReopenInput() {
    m_inGone = 1;
    if (AudioIn* old = m_hWaveIn.exchange(nullptr, std::memory_order_acq_rel)) CloseInputDevice(old);
    ProbeInputReopened();
    AudioIn* handle = nullptr;
    if (AudioIn::Open(&handle, static_cast<uint32_t>(m_openInDevice), m_inFormat, &CWave::WaveInProc,
                      reinterpret_cast<uintptr_t>(this)) != kAudioOk ||
        handle == nullptr)
        return false;
    QueueInputBuffers(handle);  // a device that refuses a buffer captures in the ones it took
    m_hWaveIn.store(handle, std::memory_order_release);
    m_inGone = 0;
    if (handle->Start() != kAudioOk) return false;  // the watchdog tries again
    m_inReopens = m_inReopens + 1;
    return true;
}

// Prepares the 256 headers on the buffer memory and queues them in device; false at the first refusal.
bool CWave::QueueInputBuffers(AudioIn* device) {
    for (int i = 0; i < kQueueBlocks; ++i) {
        WaveHeader& header = m_inHeaders[i];
        header.Clear();
        header.m_data = m_inBlock.get() + i * m_inBufferBytes;
        header.m_bufferLength = static_cast<uint32_t>(m_inBufferBytes);
        header.m_user = static_cast<uintptr_t>(i);
        if (device->Prepare(&header) != kAudioOk) return false;
        device->AddBuffer(&header);
    }
    return true;
}

int64_t CWave::InputGoneMs() const {
    const int64_t start = m_inGapStartNs;
    return start == 0 ? 0 : (SteadyNowNs() - start) / 1000000;
}

void CWave::ReportInputStart(int32_t state) {
    m_inStartState.store(state, std::memory_order_release);
    m_inStartState.notify_all();
}

// The thread wakes at once and closes the device itself; every device call on its way out is bounded,
// so the join cannot hang.
void CWave::StopInputThread() {
    m_inRunning = 0;
    m_hInEvent.Signal();
    if (!m_hInThread.joinable()) return;
    m_hInThread.join();
}

void CWave::CloseInput() {
    m_inGone = 0;
    if (m_inGapStartNs != 0) {  // a gap still open when the input closes counts to its end
        m_inGapMs = m_inGapMs + InputGoneMs();
        m_inGapStartNs = 0;
    }
    AudioIn* device = m_hWaveIn.load(std::memory_order_acquire);
    if (device == nullptr) return;
    CloseInputDevice(device);
    m_inBlock.reset();  // every buffer has come back
    m_hWaveIn.store(nullptr, std::memory_order_release);
}

// Stop, reset (each once more if it fails), unprepare the headers, count the overruns, close.
void CWave::CloseInputDevice(AudioIn* device) {
    if (device->Stop() != kAudioOk) device->Stop();
    if (device->Reset() != kAudioOk) device->Reset();
    UnprepareHeaders(*device, m_inHeaders, kQueueBlocks);
    m_inOverrunsClosed = m_inOverrunsClosed + device->OverrunCount();
    CloseDevice(*device);
}

void CWave::WaveInProc(AudioIn* device, AudioMessage message, uintptr_t instance, WaveHeader* header) {
    CWave* wave = reinterpret_cast<CWave*>(instance);
    switch (message) {
        case AudioMessage::kOpened:
            wave->m_loopCount.store(0, std::memory_order_release);
            wave->m_loopWrite = 0;
            wave->m_loopRead = 0;
            wave->m_waveInIsOpen = 1;
            break;
        case AudioMessage::kClosed:
            wave->m_waveInIsOpen = 0;
            break;
        case AudioMessage::kData: {
            // Buffers that come back after the stop are neither analysed nor given back.
            if (!wave->m_inRunning || header == nullptr || !header->Done()) return;
            const int64_t now = SteadyNowNs();
            wave->m_lastInNs = now;
            if (const int64_t gapStart = wave->m_inGapStartNs; gapStart != 0) {  // back after a gap
                wave->m_inGapMs = wave->m_inGapMs + (now - gapStart) / 1000000;
                wave->m_inGapStartNs = 0;
            }
            const uint32_t bytes = header->m_bytesRecorded;
            if (!wave->m_paused) wave->WriteLoopRing(header->m_data, bytes);
            if (wave->m_probe.armed.load(std::memory_order_relaxed))
                wave->ProbeCaptured(header->m_data, bytes, header->m_doneNs);
            wave->FeedAnalysis(header->m_data, static_cast<int32_t>(bytes), wave->m_inFormat.m_channels,
                               wave->m_inFormat.m_bitsPerSample);
            wave->AppendRecording(header->m_data, bytes);
            // Only the open device gets its block back: one the watchdog is closing returns its blocks
            // on its reset, and would otherwise keep them queued and refuse to close.
            if (device == wave->m_hWaveIn.load(std::memory_order_acquire)) device->AddBuffer(header);
            break;
        }
        default:
            break;
    }
}

// Producer side of the loop-back ring: bytes first, then their count (release). When the output
// has fallen a whole ring behind, the new bytes are dropped rather than written over unread ones; the
// output thread then resynchronises on the newest input.
void CWave::WriteLoopRing(const uint8_t* data, uint32_t bytes) {
    if (m_loopCount.load(std::memory_order_acquire) + static_cast<int64_t>(bytes) > kLoopRingBytes) {
        m_loopDropped = m_loopDropped + bytes;
        return;
    }
    const uint16_t write = m_loopWrite;
    const uint32_t first = std::min<uint32_t>(bytes, kLoopRingBytes - write);  // the index wraps at 65536
    std::memcpy(m_loopRing + write, data, first);
    std::memcpy(m_loopRing, data + first, bytes - first);
    m_loopWrite = static_cast<uint16_t>(write + bytes);
    m_loopCount.fetch_add(static_cast<int32_t>(bytes), std::memory_order_acq_rel);
}
