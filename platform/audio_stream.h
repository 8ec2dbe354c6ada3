#pragma once
// The machinery every open device shares, whatever its backend: the header queue, the device thread,
// the commands that other threads send it, and the delivery of the callback messages.
//
// Queue: owners push headers onto a lock-free stack (any thread, the callback included); the device
// thread takes the whole stack at once, reverses it and appends it to its own FIFO, which no other
// thread touches. Commands (reset, pause, ...) are executed on the device thread; the caller waits
// for their completion without a lock the device thread could ever need, so a device thread never
// waits for another thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio_types.h"
#include "platform/audio_wake.h"

class AudioStream;

// One backend and direction of a device. Every function runs on the device thread.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // Moves samples between the device and the headers at the front of the queue, completing the
    // headers it is done with; returns when it would have to wait.
    virtual void Service(AudioStream& stream) = 0;
    // Sleeps until the device can move data, a deadline Service set passes, or wake is signalled.
    virtual void Wait(AudioStream& stream, const AudioWake& wake) = 0;

    // Commands. Reset returns the header in progress (input: with what it holds); the stream then
    // returns every other queued header.
    virtual AudioResult Reset(AudioStream& stream) = 0;
    virtual AudioResult Pause(AudioStream&) { return kAudioOk; }
    virtual AudioResult Restart(AudioStream&) { return kAudioOk; }
    virtual AudioResult Start(AudioStream&) { return kAudioOk; }
    virtual AudioResult Stop(AudioStream&) { return kAudioOk; }
    // Releases the device; the last call before the closed message.
    virtual void Close(AudioStream& stream) = 0;
};

class AudioStream {
  public:
    // The typed callback of the handle that owns this stream (one of the two is set).
    struct Listener {
        AudioOut* m_out = nullptr;
        AudioOutCallback m_outCallback = nullptr;
        AudioIn* m_in = nullptr;
        AudioInCallback m_inCallback = nullptr;
        uintptr_t m_instance = 0;
    };

    AudioStream(AudioDirection direction, const WaveFormat& format, std::unique_ptr<AudioBackend> backend,
                const Listener& listener);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Starts the device thread; returns once the opened message has been delivered.
    AudioResult Launch(const char* threadName);

    // Any thread, the callback included.
    AudioResult Prepare(WaveHeader* header);
    AudioResult Unprepare(WaveHeader* header);
    AudioResult Submit(WaveHeader* header);

    enum class Command { kReset, kPause, kRestart, kStart, kStop };
    // Any thread but the device thread (there it returns kAudioError): runs the command on the device
    // thread and returns its result.
    AudioResult Run(Command command);
    // Any thread but the device thread. kAudioStillPlaying while headers are queued; otherwise
    // releases the device, delivers the closed message and ends the device thread.
    AudioResult Close();

    bool OnDeviceThread() const { return std::this_thread::get_id() == m_deviceThread; }
    uint32_t XrunCount() const { return m_xruns.load(std::memory_order_relaxed); }
    // Output: frames the device has played since the open, as its backend last saw it.
    uint64_t FramesPlayed() const { return m_framesPlayed.load(std::memory_order_relaxed); }

    // For the backends; device thread only.
    const WaveFormat& Format() const { return m_format; }
    WaveHeader* Front();
    // Ends the front header: input headers get bytesRecorded, every header doneNs (the device's time
    // for the block's last frame; 0: now), then kDone and the callback.
    void CompleteFront(uint32_t bytesRecorded, int64_t doneNs = 0);
    // Ends every queued header (input: with 0 bytes).
    void CompleteAll();
    // The device is gone: every queued header comes back and later submissions get kAudioNoDriver.
    void Fail();
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }
    void CountXrun() { m_xruns.fetch_add(1, std::memory_order_relaxed); }
    void NotePlayed(uint64_t frames) { m_framesPlayed.store(frames, std::memory_order_relaxed); }

  private:
    void ThreadMain();
    void TakeSubmitted();
    AudioResult Execute(Command command);
    void Deliver(AudioMessage message, WaveHeader* header);

    const AudioDirection m_direction;
    const WaveFormat m_format;
    std::unique_ptr<AudioBackend> m_backend;
    const Listener m_listener;

    AudioWake m_wake;
    std::thread m_thread;
    std::thread::id m_deviceThread;  // written by the device thread before Launch returns

    // Queue: the submission stack (any thread) and the device thread's FIFO.
    std::atomic<WaveHeader*> m_submitted{nullptr};
    WaveHeader* m_head = nullptr;
    // The device thread is about to wait with no block in its queue, so a submission must wake it. While
    // blocks wait, the device wakes for the first of them anyway and takes new ones then.
    std::atomic<bool> m_waitingEmpty{true};
    WaveHeader* m_tail = nullptr;
    std::atomic<int32_t> m_queued{0};  // headers between Submit and their completion
    std::atomic<bool> m_failed{false};
    std::atomic<uint32_t> m_xruns{0};
    std::atomic<uint64_t> m_framesPlayed{0};

    // Commands: callers take m_commandLock (the device thread never does), store the command, bump
    // m_requestSeq (release) and wait until m_doneSeq reaches it.
    std::mutex m_commandLock;
    Command m_command = Command::kReset;
    bool m_closeRequested = false;
    AudioResult m_commandResult = kAudioOk;
    std::atomic<uint32_t> m_requestSeq{0};
    std::atomic<uint32_t> m_doneSeq{0};
    std::atomic<bool> m_started{false};
};
