/*
 * Opens playback and capture devices and hands back handles that pass each later call on to an
 * AudioStream. Opening runs in a fixed order: the device id is resolved to a backend, the handle
 * is allocated, and a stream that takes over the backend is launched with the handle and callback
 * in its listener. Both directions share this path and differ in their callback and commands. A
 * successful Close frees the handle.
 */
#include "platform/audio_service.h"

#include <new>

#include "platform/alsa_backends.h"
#include "platform/alsa_names.h"
#include "platform/audio_stream.h"
#include "platform/virtual_backends.h"

namespace {

// The backend for an id of the direction's list, opened in format.
AudioResult OpenBackend(AudioDirection direction, uint32_t deviceId, const WaveFormat& format,
                        std::unique_ptr<AudioBackend>* backend) {
    // The format is checked before the id, so a bad format gives kAudioBadFormat even when the id
    // is bad too.
    if (!IsServiceFormat(format)) return kAudioBadFormat;
    const bool output = direction == AudioDirection::kOutput;
    // The system's default output, whatever it is; one that cannot be opened is reported with its
    // code (a sound server that is not running gives kAudioNoDriver), never replaced by another.
    if (output && deviceId == kAudioMapper) return OpenAlsaOutput(kDefaultPcmName, true, format, backend);
    AudioDeviceEntry entry;
    // kHowToOpen skips the format probe, and the entry is a copy, so a later rescan cannot change
    // it. Where a list holds just the virtual device, id 0 finds it and id 1 gives
    // kAudioBadDeviceId.
    if (!FindAudioDevice(direction, deviceId, &entry, AudioEntryDetail::kHowToOpen)) return kAudioBadDeviceId;
    // Must come before the ALSA calls: a virtual entry has an empty m_pcmName.
    if (entry.m_virtual)
        return output ? OpenVirtualOutput(format, backend) : OpenVirtualInput(format, backend);
    return output ? OpenAlsaOutput(entry.m_pcmName, entry.m_allowResampling, format, backend)
                  : OpenAlsaInput(entry.m_pcmName, entry.m_allowResampling, format, backend);
}

// A stream for the backend with the listener, its thread started.
AudioResult LaunchStream(AudioDirection direction, const WaveFormat& format,
                         std::unique_ptr<AudioBackend> backend, const AudioStream::Listener& listener,
                         std::unique_ptr<AudioStream>* stream) {
    *stream = std::make_unique<AudioStream>(direction, format, std::move(backend), listener);
    const AudioResult r =
        (*stream)->Launch(direction == AudioDirection::kOutput ? "varnel-out" : "varnel-in");
    // Drops the stream that failed to launch, so the caller is left with an empty pointer and only
    // its handle to delete.
    if (r != kAudioOk) stream->reset();
    return r;
}

}  // namespace

AudioResult AudioOut::Open(AudioOut** device, uint32_t deviceId, const WaveFormat& format,
                           AudioOutCallback callback, uintptr_t instance) {
    // From here on, a failure that returns a code leaves *device null; it is set only once the
    // stream runs.
    if (device == nullptr) return kAudioInvalidParam;
    *device = nullptr;
    std::unique_ptr<AudioBackend> backend;
    if (AudioResult r = OpenBackend(AudioDirection::kOutput, deviceId, format, &backend)) return r;
    // Allocated before the stream because the listener carries this address. If it fails, the
    // local unique_ptr releases the opened backend.
    auto* out = new (std::nothrow) AudioOut;
    if (out == nullptr) return kAudioNoMemory;
    AudioStream::Listener listener;
    listener.m_out = out;
    listener.m_outCallback = callback;
    listener.m_instance = instance;
    // LaunchStream stores the stream in m_stream before it calls Launch, so the member is already
    // set when the thread starts.
    if (AudioResult r =
            LaunchStream(AudioDirection::kOutput, format, std::move(backend), listener, &out->m_stream)) {
        delete out;
        return r;
    }
    *device = out;
    return kAudioOk;
}

// Defined here, where AudioStream is a complete type, as the unique_ptr member needs to delete it.
AudioOut::~AudioOut() = default;

AudioResult AudioOut::Prepare(WaveHeader* header) {
    return m_stream->Prepare(header);
}
AudioResult AudioOut::Unprepare(WaveHeader* header) {
    return m_stream->Unprepare(header);
}
AudioResult AudioOut::Write(WaveHeader* header) {
    return m_stream->Submit(header);
}
AudioResult AudioOut::Pause() {
    return m_stream->Run(AudioStream::Command::kPause);
}
AudioResult AudioOut::Restart() {
    return m_stream->Run(AudioStream::Command::kRestart);
}
AudioResult AudioOut::Reset() {
    return m_stream->Run(AudioStream::Command::kReset);
}
uint32_t AudioOut::UnderrunCount() const {
    return m_stream->XrunCount();
}

uint64_t AudioOut::FramesPlayed() const {
    return m_stream->FramesPlayed();
}

AudioResult AudioOut::Close() {
    // On an error the handle stays valid and Close can be called again. After kAudioOk the object
    // is gone, and the caller must not use its pointer.
    if (AudioResult r = m_stream->Close()) return r;
    delete this;
    return kAudioOk;
}

AudioResult AudioIn::Open(AudioIn** device, uint32_t deviceId, const WaveFormat& format,
                          AudioInCallback callback, uintptr_t instance) {
    if (device == nullptr) return kAudioInvalidParam;
    *device = nullptr;
    std::unique_ptr<AudioBackend> backend;
    if (AudioResult r = OpenBackend(AudioDirection::kInput, deviceId, format, &backend)) return r;
    auto* in = new (std::nothrow) AudioIn;
    if (in == nullptr) return kAudioNoMemory;
    AudioStream::Listener listener;
    // The input side fills m_in and m_inCallback; the output fields keep their defaults.
    listener.m_in = in;
    listener.m_inCallback = callback;
    listener.m_instance = instance;
    if (AudioResult r =
            LaunchStream(AudioDirection::kInput, format, std::move(backend), listener, &in->m_stream)) {
        delete in;
        return r;
    }
    *device = in;
    return kAudioOk;
}

AudioIn::~AudioIn() = default;

AudioResult AudioIn::Prepare(WaveHeader* header) {
    return m_stream->Prepare(header);
}
AudioResult AudioIn::Unprepare(WaveHeader* header) {
    return m_stream->Unprepare(header);
}
AudioResult AudioIn::AddBuffer(WaveHeader* header) {
    return m_stream->Submit(header);
}
AudioResult AudioIn::Start() {
    // Open launches the thread but sends no kStart, so that command comes only from this call.
    return m_stream->Run(AudioStream::Command::kStart);
}
AudioResult AudioIn::Stop() {
    return m_stream->Run(AudioStream::Command::kStop);
}
AudioResult AudioIn::Reset() {
    return m_stream->Run(AudioStream::Command::kReset);
}
uint32_t AudioIn::OverrunCount() const {
    return m_stream->XrunCount();
}

AudioResult AudioIn::Close() {
    // As for output, the handle deletes itself only after the stream has closed, so no member may
    // be touched after the delete.
    if (AudioResult r = m_stream->Close()) return r;
    delete this;
    return kAudioOk;
}
