/*
 * Runs an open device on one thread of its own: other threads hand it headers and commands, and it
 * moves headers through a backend and reports back by callback. Submit pushes a header onto an
 * atomic stack, TakeSubmitted moves the stack into the private FIFO, and CompleteFront gives the
 * header back. Commands travel separately, as a numbered request that ThreadMain executes between
 * passes. Launch must succeed before Run or Close is used, since both depend on the device thread.
 */
#include "platform/audio_stream.h"

#include <system_error>
#include <utility>

#include "platform/realtime.h"

AudioStream::AudioStream(AudioDirection direction, const WaveFormat& format,
                         std::unique_ptr<AudioBackend> backend, const Listener& listener)
    : m_direction(direction), m_format(format), m_backend(std::move(backend)), m_listener(listener) {}

AudioStream::~AudioStream() {
    // Not joinable when no thread was started or when Close has already joined it.
    if (!m_thread.joinable()) return;
    // Only reached when the owner never closed the device: end the thread all the same.
    m_closeRequested = true;
    // The release increment publishes the plain m_closeRequested to ThreadMain, which reads it
    // after an acquire load of the same counter.
    m_requestSeq.fetch_add(1, std::memory_order_release);
    m_wake.Signal();
    m_thread.join();
}

AudioResult AudioStream::Launch(const char* threadName) {
    if (!m_wake.Valid()) return kAudioNoMemory;
    try {
        m_thread = std::thread([this, threadName] {
            // Set before the opened message goes out, so that OnDeviceThread is already right
            // inside that callback.
            m_deviceThread = std::this_thread::get_id();
            SetUpAudioThread(threadName);
            ThreadMain();
        });
    } catch (const std::system_error&) {
        return kAudioNoMemory;
    }
    // Returns at once if the flag is already true, so a device thread that gets there first is not
    // missed.
    m_started.wait(false, std::memory_order_acquire);
    return kAudioOk;
}

AudioResult AudioStream::Prepare(WaveHeader* header) {
    // A null sample pointer is accepted only together with a length of 0.
    if (header == nullptr || (header->m_data == nullptr && header->m_bufferLength != 0))
        return kAudioInvalidParam;
    header->m_flags.fetch_or(kPrepared, std::memory_order_relaxed);
    return kAudioOk;
}

AudioResult AudioStream::Unprepare(WaveHeader* header) {
    if (header == nullptr) return kAudioInvalidParam;
    if (header->m_flags.load(std::memory_order_acquire) & kInQueue) return kAudioStillPlaying;
    header->m_flags.fetch_and(~kPrepared, std::memory_order_relaxed);
    return kAudioOk;
}

AudioResult AudioStream::Submit(WaveHeader* header) {
    if (header == nullptr) return kAudioInvalidParam;
    const uint32_t flags = header->m_flags.load(std::memory_order_acquire);
    if (!(flags & kPrepared)) return kAudioUnprepared;
    if (flags & kInQueue) return kAudioStillPlaying;
    if (Failed()) return kAudioNoDriver;
    if (m_direction == AudioDirection::kInput) header->m_bytesRecorded = 0;
    // Must precede the push: once the header is on the stack, the device thread may complete it
    // and write the flags itself. A reused header goes from 3 (kPrepared and kDone) to 18
    // (kPrepared and kInQueue), and back to 3 on completion.
    header->m_flags.store((flags & ~kDone) | kInQueue, std::memory_order_relaxed);
    // Counted before the push too, or a quick completion could take the count below zero.
    m_queued.fetch_add(1, std::memory_order_relaxed);
    WaveHeader* top = m_submitted.load(std::memory_order_relaxed);
    do {
        header->m_next = top;
    } while (!m_submitted.compare_exchange_weak(top, header, std::memory_order_seq_cst,
                                                std::memory_order_relaxed));
    // Either the device sees this header before it waits, or this sees that it waits with an empty
    // queue (both sides use sequentially consistent operations).
    if (!OnDeviceThread() && m_waitingEmpty.load(std::memory_order_seq_cst)) m_wake.Signal();
    return kAudioOk;
}

AudioResult AudioStream::Run(Command command) {
    // The device thread would wait here for a request that only it can carry out.
    if (OnDeviceThread()) return kAudioError;
    std::lock_guard lock(m_commandLock);
    if (m_closeRequested) return kAudioInvalidHandle;  // a call that raced with Close
    m_command = command;
    // With the counter at 4 the request is number 5, and the caller sleeps until m_doneSeq is 5.
    // The lock is held throughout, so one command is outstanding at a time and m_commandResult
    // belongs to this caller.
    const uint32_t request = m_requestSeq.load(std::memory_order_relaxed) + 1;
    m_requestSeq.store(request, std::memory_order_release);
    m_wake.Signal();
    for (uint32_t done = m_doneSeq.load(std::memory_order_acquire); done != request;
         done = m_doneSeq.load(std::memory_order_acquire))
        m_doneSeq.wait(done, std::memory_order_acquire);
    return m_commandResult;
}

AudioResult AudioStream::Close() {
    if (OnDeviceThread()) return kAudioError;
    {
        std::lock_guard lock(m_commandLock);
        if (m_closeRequested) return kAudioInvalidHandle;
        // Refused before anything has changed, so the stream carries on as it was.
        if (m_queued.load(std::memory_order_acquire) > 0) return kAudioStillPlaying;
        m_closeRequested = true;
        m_requestSeq.fetch_add(1, std::memory_order_release);
        m_wake.Signal();
    }
    // Joined outside the lock, so a Run that was waiting for it gets kAudioInvalidHandle without
    // sitting through the shutdown.
    m_thread.join();
    return kAudioOk;
}

void AudioStream::ThreadMain() {
    Deliver(AudioMessage::kOpened, nullptr);
    m_started.store(true, std::memory_order_release);
    m_started.notify_all();

    uint32_t handled = 0;
    for (;;) {
        const uint32_t request = m_requestSeq.load(std::memory_order_acquire);
        if (request != handled) {
            handled = request;
            if (m_closeRequested) break;
            m_commandResult = Execute(m_command);
            m_doneSeq.store(request, std::memory_order_release);
            m_doneSeq.notify_all();
            // Requests are looked for again before any samples move.
            continue;
        }
        TakeSubmitted();
        if (Failed()) {
            // Headers that raced with the failure come back at once; then sleep until told.
            CompleteAll();
            pollfd wake{m_wake.Fd(), POLLIN, 0};
            WaitForEvents(&wake, 1, -1);
            m_wake.Drain();
            continue;
        }
        m_backend->Service(*this);
        // Published before the stack is checked below; in the other order, a header pushed between
        // the two steps could be left without a wake-up.
        m_waitingEmpty.store(m_head == nullptr, std::memory_order_seq_cst);
        if (m_requestSeq.load(std::memory_order_acquire) != handled ||
            m_submitted.load(std::memory_order_seq_cst) != nullptr)
            continue;
        m_backend->Wait(*this, m_wake);
        // Only a wait needs the signals forgotten: the state is looked at again after the Drain, and
        // signals that arrive from then on wake the next wait, so nothing is missed. A pass that did
        // not wait looks at the state again without one.
        m_wake.Drain();
    }
    m_backend->Close(*this);
    Deliver(AudioMessage::kClosed, nullptr);
}

AudioResult AudioStream::Execute(Command command) {
    if (Failed()) {
        CompleteAll();
        // On a failed device only a start reports the loss; the other commands succeed, as there
        // is nothing left to stop or return.
        return command == Command::kStart ? kAudioNoDriver : kAudioOk;
    }
    AudioResult result = kAudioOk;
    switch (command) {
        case Command::kReset:
            result = m_backend->Reset(*this);
            CompleteAll();
            break;
        case Command::kPause:
            result = m_backend->Pause(*this);
            break;
        case Command::kRestart:
            result = m_backend->Restart(*this);
            break;
        case Command::kStart:
            result = m_backend->Start(*this);
            break;
        case Command::kStop:
            result = m_backend->Stop(*this);
            break;
    }
    return result;
}

void AudioStream::TakeSubmitted() {
    // Headers pushed as A, B, C are linked C, B, A here. The loop turns them into A, B, C, and the
    // old top, C, becomes the new tail.
    WaveHeader* stack = m_submitted.exchange(nullptr, std::memory_order_acquire);
    WaveHeader* fifo = nullptr;
    WaveHeader* last = stack;
    while (stack != nullptr) {
        WaveHeader* next = stack->m_next;
        stack->m_next = fifo;
        fifo = stack;
        stack = next;
    }
    if (fifo == nullptr) return;
    if (m_tail != nullptr)
        m_tail->m_next = fifo;
    else
        m_head = fifo;
    m_tail = last;
}

WaveHeader* AudioStream::Front() {
    // The stack is touched only when the FIFO has run dry, which keeps older headers in front.
    if (m_head == nullptr) TakeSubmitted();
    return m_head;
}

void AudioStream::CompleteFront(uint32_t bytesRecorded, int64_t doneNs) {
    WaveHeader* header = m_head;
    if (header == nullptr) return;
    m_head = header->m_next;
    if (m_head == nullptr) m_tail = nullptr;
    // The link is cleared while the device still owns the header, because the owner may queue it
    // again as soon as kDone shows.
    header->m_next = nullptr;
    if (m_direction == AudioDirection::kInput) header->m_bytesRecorded = bytesRecorded;
    header->m_doneNs = doneNs != 0 ? doneNs : SteadyNowNs();
    // The count drops before kDone appears, so an owner that sees every header done may close.
    m_queued.fetch_sub(1, std::memory_order_relaxed);
    uint32_t flags = header->m_flags.load(std::memory_order_relaxed);
    // A loop rather than a plain store, so that a flag another thread changes meanwhile, as
    // ClearDone does, is not overwritten.
    while (!header->m_flags.compare_exchange_weak(flags, (flags & ~kInQueue) | kDone,
                                                  std::memory_order_release, std::memory_order_relaxed)) {
    }
    Deliver(m_direction == AudioDirection::kInput ? AudioMessage::kData : AudioMessage::kDone, header);
}

void AudioStream::CompleteAll() {
    TakeSubmitted();
    // Headers the callback adds back meanwhile stay on the submission stack for later.
    while (m_head != nullptr)
        CompleteFront(0);
}

void AudioStream::Fail() {
    // Set first, so a callback that queues its block again during CompleteAll gets kAudioNoDriver.
    m_failed.store(true, std::memory_order_release);
    CompleteAll();
}

void AudioStream::Deliver(AudioMessage message, WaveHeader* header) {
    if (m_listener.m_outCallback != nullptr)
        m_listener.m_outCallback(m_listener.m_out, message, m_listener.m_instance, header);
    else if (m_listener.m_inCallback != nullptr)
        m_listener.m_inCallback(m_listener.m_in, message, m_listener.m_instance, header);
}
