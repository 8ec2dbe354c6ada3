// The output side: a thread keeps 256 blocks of 64 frames queued in the output device and refills
// every block the device hands back (woken once for a batch of them), from the WAV file, the
// loop-back ring or the generator. A watchdog closes and reopens the device when the queue stops
// moving for more than 200 ms: a device that stalls, or one that refuses blocks because it is gone
// (unplugged). A device that cannot be opened again is tried again every 200 ms until it comes back or
// the thread is stopped.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/device_release.h"
#include "audio/pcm_convert.h"
#include "audio/wave.h"
#include "platform/realtime.h"
#include "platform/timer_clock.h"

namespace {

constexpr uint32_t kWatchdogMs = 200;
constexpr int kWakeMs = 50;

}  // namespace

void CWave::ConnectGenerator(CWavGen* generator, const Relaxed<int32_t>* genRunning,
                             const Relaxed<int32_t>* genActive) {
    m_gen = generator;
    m_genRunning = genRunning;
    m_genActive = genActive;
}

int32_t CWave::OpenOutput(int bits, int device, int rate) {
    if (device < 0 || bits <= 0) return 0;
    if (OutputOpen()) CloseOutput();
    const uint32_t id = device >= m_numOutDevices - 1 ? kAudioMapper : static_cast<uint32_t>(device);
    m_outFormat = MakePcmFormat(2, static_cast<uint32_t>(rate), static_cast<uint16_t>(bits));
    // What the output thread encodes in and what the watchdog reopens.
    m_openOutDevice = device;
    m_openOutBits = bits;
    m_openOutRate = rate;
    AudioOut* handle = nullptr;
    const AudioResult result =
        AudioOut::Open(&handle, id, m_outFormat, &CWave::WaveOutProc, reinterpret_cast<uintptr_t>(this));
    if (result != kAudioOk || handle == nullptr) return result != kAudioOk ? result : kAudioError;
    m_hWaveOut.store(handle, std::memory_order_release);
    return kAudioOk;
}

void CWave::CloseOutput() {
    AudioOut* device = m_hWaveOut.exchange(nullptr, std::memory_order_acq_rel);
    if (device != nullptr) CloseOutputDevice(device);
}

// Reset (once more if it fails), unprepare every header the device may still hold, then close,
// retrying while the device reports itself open. Every step is bounded.
void CWave::CloseOutputDevice(AudioOut* device) {
    if (device->Reset() != kAudioOk) device->Reset();
    UnprepareHeaders(*device, m_outHeaders, kQueueBlocks);
    CloseDevice(*device);
}

// The output memory is cleared while no thread plays from it. The loop-back ring is not wiped (the
// capture may be writing it); its waiting bytes are dropped instead, which empties it just the same.
void CWave::StartOutput(uint32_t resumeOffset) {
    if (m_outThreadRunning) return;
    std::memset(m_outBuffers, 0, sizeof m_outBuffers);
    MakeStreamMemoryResident();
    if (InputOpen()) DrainLoopRing();
    if (!m_hOutThread.joinable()) StartOutputThread(resumeOffset);
}

// Everything the thread reads from its first pass on is set before it exists.
void CWave::StartOutputThread(uint32_t resumeOffset) {
    m_readOffset = resumeOffset;
    m_outStopRequest = 0;
    m_writeFailed = false;  // a device lost by an earlier thread is not this one's to reopen
    m_reopenPending = false;
    m_outWakeBatch = RefillBatchAt(m_refillBatch, m_openOutRate);
    if (!GeneratorRuns()) m_streamingFlag = 1;
    m_hOutThread = std::thread([this] { OutputThreadProc(); });
}

// The thread leaves within one pass of at most 256 blocks (or one watchdog turn); every device call it
// makes is bounded, so the join cannot hang.
void CWave::StopOutputThread() {
    if (!m_hOutThread.joinable()) return;
    m_outStopRequest = 1;
    m_hOutEvent.Signal();
    m_hOutThread.join();
}

void CWave::WaveOutProc(AudioOut*, AudioMessage message, uintptr_t instance, WaveHeader* header) {
    CWave* wave = reinterpret_cast<CWave*>(instance);
    switch (message) {
        case AudioMessage::kDone:
            if (wave->m_probe.armed.load(std::memory_order_relaxed)) wave->ProbePlayed(header);
            if (wave->m_outReturned.fetch_add(1, std::memory_order_relaxed) + 1 == wave->m_outWakeBatch)
                wave->m_hOutEvent.Signal();
            break;
        default:
            break;
    }
}

void CWave::OutputThreadProc() {
    SetUpAudioThread("varnel-output");
    DrainLoopRing();
    m_outThreadRunning = 1;
    if (!PrimeOutput()) {
        m_outThreadRunning = 0;
        return;
    }
    const int64_t waitNs = WaitBetweenRefills();
    for (;;) {
        pollfd wake{m_hOutEvent.Fd(), POLLIN, 0};
        WaitForEvents(&wake, 1, SteadyNowNs() + waitNs);
        m_hOutEvent.Drain();
        m_outReturned.store(0, std::memory_order_relaxed);  // the passes below refill all of them
        if (m_outStopRequest) break;
        RunOutputPasses();
        if (!m_outThreadRunning) return;  // a reopened device refused the queue
    }
    m_outThreadRunning = 0;
}

// The longest sleep between two passes: kWakeMs, so that a new source or a stalled device is seen
// soon, or a batch's length where the batch is longer (the device wakes the thread before that).
int64_t CWave::WaitBetweenRefills() const {
    const int64_t rate = std::max<int32_t>(m_openOutRate, 1);
    const int64_t batchNs = int64_t{m_outWakeBatch} * kBlockFrames * 1000000000 / rate;
    return std::max<int64_t>(int64_t{kWakeMs} * 1000000, batchNs);
}

// One wake-up's work: refill every free block, at most the whole queue.
void CWave::RunOutputPasses() {
    for (int pass = 0; pass < kQueueBlocks; ++pass) {
        const bool noSource =
            (!m_playing && !GeneratorRuns()) || (m_playing && !InputOpen() && !WavFileOpen()) || m_paused;
        if (noSource || (!OutputOpen() && !m_reopenPending)) {
            m_lastWriteTime = ClockMs();
            continue;
        }
        const int i = m_curOutBuffer;
        if (!OutputOpen() || !OutputBlockFree(i)) {
            if (ClockMs() - m_lastWriteTime > kWatchdogMs) RunWatchdog();
            return;
        }
        if (FillNextBlock(i) == 0) continue;  // the same block is tried again
        m_lastWriteTime = ClockMs();
        m_curOutBuffer = (i + 1) % kQueueBlocks;
    }
}

// A block is free once the device no longer holds it: it came back done, or it was never queued
// (a loop-back block waiting for input, a file block at the end of the file). Refilling a block that
// was never queued keeps the stream going without waiting for the watchdog, which the loop-back needs
// to follow its input. A block the device refused is not free: the device is gone, and refilling at
// once would spin and run the sources faster than real time.
bool CWave::OutputBlockFree(int i) const {
    return !m_writeFailed && (m_outHeaders[i].m_flags.load(std::memory_order_acquire) & kInQueue) == 0;
}

// Prepares the 256 headers for the device and queues a first block in each from the current source.
// The blocks keep what they were filled with: clearing them now would race the device playing them.
bool CWave::PrimeOutput() {
    m_curOutBuffer = 0;
    m_lastWriteTime = ClockMs();
    m_writeFailed = false;
    AudioOut* device = m_hWaveOut.load(std::memory_order_acquire);
    const uint32_t length = static_cast<uint32_t>(2 * m_openOutBits / 8 * kBlockFrames);
    for (int i = 0; i < kQueueBlocks; ++i) {
        WaveHeader& header = m_outHeaders[i];
        header.Clear();
        header.m_bufferLength = length;
        header.m_data = m_outBuffers[i];
        if (device != nullptr && device->Prepare(&header) != kAudioOk) return false;
    }
    // A file held paused (its device moved) primes nothing: its blocks wait for the resume.
    for (int i = 0; i < kQueueBlocks && !m_writeFailed && !m_paused; ++i)
        FillNextBlock(i);
    if (InputOpen()) DrainLoopRing();
    m_curOutBuffer = 0;
    return true;
}

// The source of a block: the WAV file (analysed first, played while m_playing), the loop-back of the
// input while m_playing, or the generator.
int CWave::FillNextBlock(int i) {
    FileBlock block;
    if (ReadFileBlock(&block)) {
        FeedAnalysis(block.bytes, static_cast<int32_t>(block.count), block.channels, block.bits);
        if (!m_playing) return 0;
        // What plays is what a recording of the file takes, in the file's own format.
        const uint32_t from = m_readOffset;
        const int queued = QueueFileBlock(i, block);
        if (queued != 0) AppendRecording(block.bytes, m_readOffset - from);
        return queued;
    }
    if (InputOpen() && m_playing) return FillFromInput(i);
    if (GeneratorRuns() && OutputOpen()) return FillFromGenerator(i);
    return 0;
}

// Closes the silent (or vanished) device and opens the same device in the same format again; on
// success the queue is primed anew, otherwise the reopen is tried again 200 ms later.
void CWave::RunWatchdog() {
    if (OutputOpen()) {
        SleepMs(100);
        AudioOut* device = m_hWaveOut.exchange(nullptr, std::memory_order_acq_rel);
        if (device != nullptr) {
            device->Restart();
            CloseOutputDevice(device);
        }
    }
    m_lastWriteTime = ClockMs();
    m_reopenPending = OpenOutput(m_openOutBits, m_openOutDevice, m_openOutRate) != kAudioOk;
    if (m_reopenPending) return;
    m_watchdogReopens = m_watchdogReopens + 1;
    if (!PrimeOutput()) m_outThreadRunning = 0;
}

// A refused write marks the device as gone until the watchdog has reopened it.
int CWave::QueueOutput(int i) {
    AudioOut* device = m_hWaveOut.load(std::memory_order_acquire);
    if (device == nullptr) return 0;
    if (device->Write(&m_outHeaders[i]) != kAudioOk) {
        m_writeFailed = true;
        return 0;
    }
    return 1;
}

// Copies the block at the read position out of the file, if one is open for playing. A file that
// another program has cut short ends where it now ends: the bytes gone are never touched.
bool CWave::ReadFileBlock(FileBlock* block) {
    if (!m_fileGate.TryEnter()) return false;
    if (m_playSerial != m_playFile.serial) {  // a new file plays from its beginning
        m_playSerial = m_playFile.serial;
        m_readOffset = 0;
    }
    block->channels = m_playFile.channels;
    block->bits = m_playFile.bits;
    block->count = 0;
    const uint32_t offset = m_readOffset;
    if (offset < m_playFile.length) {
        const uint32_t wanted = std::min<uint32_t>(m_playFile.length - offset, kMaxBlockBytes);
        block->count = CopyPayload(offset, block->bytes, wanted);
        if (block->count < wanted) {  // cut short: the payload now ends where the file ends
            const size_t present = m_hFileMapping.PresentSize();
            const size_t left = present > m_playFile.dataOffset ? present - m_playFile.dataOffset : 0;
            m_playFile.length = static_cast<uint32_t>(std::min<size_t>(m_playFile.length, left));
        }
    }
    m_fileGate.Leave();
    return true;
}

uint32_t CWave::CopyPayload(uint32_t offset, uint8_t* dest, uint32_t bytes) {
    const bool held = m_aheadSerial == m_playFile.serial && offset >= m_aheadOffset &&
                      offset - m_aheadOffset + bytes <= m_aheadBytes;
    if (!held) {
        const uint32_t ahead = std::min(m_playFile.length - offset, kReadAheadBytes);
        m_aheadOffset = offset;
        m_aheadBytes =
            static_cast<uint32_t>(m_hFileMapping.CopyOut(m_playFile.dataOffset + offset, m_readAhead, ahead));
        m_aheadSerial = m_playFile.serial;
    }
    const uint32_t from = offset - m_aheadOffset;
    const uint32_t n = std::min(bytes, m_aheadBytes - std::min(from, m_aheadBytes));
    std::memcpy(dest, m_readAhead + from, n);
    return n;
}

int CWave::FillFromFile(int i) {
    FileBlock block;
    return ReadFileBlock(&block) ? QueueFileBlock(i, block) : 0;
}

int CWave::QueueFileBlock(int i, const FileBlock& block) {
    if (!OutputOpen()) return 0;
    WaveHeader& header = m_outHeaders[i];
    header.ClearDone();
    const uint32_t sourceFrame = static_cast<uint32_t>(block.channels * block.bits / 8);
    if (sourceFrame == 0 || block.count < sourceFrame) {
        m_readOffset = 0;  // the next call starts the file over
        return 0;
    }
    const uint32_t available = block.count / sourceFrame;
    const int frames = static_cast<int>(available < kBlockFrames ? available : kBlockFrames);
    const int produced =
        ConvertFrames(block.bytes, block.channels, block.bits, m_outBuffers[i], m_openOutBits, frames);
    if (produced == 0) return 0;
    m_readOffset = m_readOffset + static_cast<uint32_t>(frames) * sourceFrame;
    header.m_data = m_outBuffers[i];
    header.m_bufferLength = static_cast<uint32_t>(produced);
    header.m_flags.fetch_or(kPrepared, std::memory_order_relaxed);
    return QueueOutput(i);
}

int CWave::FillFromInput(int i) {
    const int32_t sourceFrame = (m_inBits / 8) * m_inChannels;
    int32_t waiting = m_loopCount.load(std::memory_order_acquire);
    if (waiting <= 0 || sourceFrame <= 0) return 0;
    if (waiting > kLoopRingBytes - kMaxBlockBytes) {  // the input ran ahead by a whole ring
        DrainLoopRing();
        return 0;
    }
    if (waiting / sourceFrame < kBlockFrames) return 0;  // only whole blocks of 64 frames
    WaveHeader& header = m_outHeaders[i];
    header.ClearDone();
    const int32_t bits = m_openOutBits;
    if ((bits != 16 && bits != 24) || (m_inChannels != 1 && m_inChannels != 2)) {
        header.m_flags.fetch_or(kDone, std::memory_order_relaxed);
        return 0;
    }
    const int consumed = kBlockFrames * sourceFrame;
    uint8_t frames[kMaxBlockBytes];
    uint16_t read = m_loopRead;
    for (int b = 0; b < consumed; ++b)
        frames[b] = m_loopRing[read++];  // the index wraps at 65536
    const int produced = ConvertFrames(frames, m_inChannels, m_inBits, m_outBuffers[i], bits, kBlockFrames);
    m_loopRead = read;
    m_loopCount.fetch_sub(consumed, std::memory_order_acq_rel);
    header.m_data = m_outBuffers[i];
    header.m_bufferLength = static_cast<uint32_t>(produced);
    header.m_flags.fetch_or(kPrepared, std::memory_order_relaxed);
    QueueOutput(i);  // the ring's bytes are taken either way: the loop-back follows its input
    return 1;
}

int CWave::FillFromGenerator(int i) {
    WaveHeader& header = m_outHeaders[i];
    header.ClearDone();
    const int32_t bits = m_openOutBits;
    if ((bits != 16 && bits != 24) || m_gen == nullptr) return 0;
    m_gen->SetOutputBits(bits);  // the engine rounds (and dithers) at the width the device takes
    const int frameBytes = 2 * bits / 8;
    const int32_t fftChannel = m_settings.m_fftChannel;
    // The generator feeds the history rings itself, only while no capture does.
    const bool feed = !InputOpen() && BeginHistoryBlock();
    const bool probing = m_probe.armed.load(std::memory_order_relaxed) &&
                         (m_probe.silenceLeft > 0 || m_probe.outBlock.load(std::memory_order_relaxed) < 0);
    uint8_t* out = m_outBuffers[i];
    for (int f = 0; f < kBlockFrames; ++f, out += frameBytes) {
        const GenFrame frame = probing ? NextProbeFrame(i, f) : m_gen->NextFrame();
        const double s = EncodeGeneratorFrame(frame, bits, fftChannel, out);
        if (feed) AppendHistorySample(s);
    }
    if (feed) PublishHistoryBlock();
    // Only what the device took is recorded: a recording never runs ahead of what was played.
    if (QueueOutput(i) == 0) return 0;
    if (!InputOpen()) AppendRecording(m_outBuffers[i], static_cast<uint32_t>(kBlockFrames * frameBytes));
    return 1;
}

// Consumer side of the loop-back ring: drops every waiting byte (always whole frames, as the producer
// adds whole buffers), keeping the add/subtract protocol of the count.
void CWave::DrainLoopRing() {
    const int32_t waiting = m_loopCount.load(std::memory_order_acquire);
    if (waiting <= 0) return;
    m_loopRead = static_cast<uint16_t>(m_loopRead + waiting);
    m_loopCount.fetch_sub(waiting, std::memory_order_acq_rel);
}
