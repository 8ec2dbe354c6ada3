#include "audio/transport.h"

#include <algorithm>
#include <limits>

#include "audio/device_errors.h"
#include "audio/device_release.h"
#include "audio/format_codes.h"
#include "platform/timer_clock.h"

namespace {

constexpr char kNoSource[] = "No Audio File or Audio Input Peripheral openned";
// The loop's probe: the silence the output starts with, and the quiet the input must have heard
// before the mark (a path's tail from before the restart is never taken for it).
constexpr int kProbeSilenceDivisor = 10;  // 100 ms
constexpr int kProbeQuietDivisor = 20;    // 50 ms
// The silence lasts until the input has heard its quiet, 2 s at most: a capture slow to start (a
// sound server linking its ports) still measures, and a loop whose input hears none of the output
// still plays, late.
constexpr int kProbeSilenceLimitSeconds = 2;

bool PlayableRate(int32_t rate) {
    return rate == 44100 || rate == 48000 || rate == 96000 || rate == 192000;
}

}  // namespace

CTransport::CTransport(CWave& wave, AnalysisSettings& analysed, Cfft& fft, CWavGen& gen,
                       Relaxed<int32_t>& genRunning, Relaxed<int32_t>& genActive)
    : m_wave(wave),
      m_analysed(analysed),
      m_fft(fft),
      m_gen(gen),
      m_genRunning(genRunning),
      m_genActive(genActive) {
    m_wave.ConnectGenerator(&m_gen, &m_genRunning, &m_genActive);
}

CTransport::~CTransport() = default;

// ---- Device lists and selections ----

int32_t CTransport::EnumOutputDevices() {
    m_wave.m_numOutDevices = m_wave.EnumOutputDevices();
    return m_wave.m_numOutDevices;
}

int32_t CTransport::EnumInputDevices() {
    m_wave.m_numInDevices = m_wave.EnumInputDevices();
    return m_wave.m_numInDevices;
}

void CTransport::ChooseOutput(int device, int bits, int rate) {
    m_outDevice = device;
    m_outBits = bits;
    m_outRate = rate;
    m_wave.m_outDevice = device;
    m_wave.m_outBits = bits;
    m_wave.m_outRate = rate;
    m_wave.m_outChannels = 2;
}

void CTransport::ChooseInput(int device, int bits, int rate, int channels) {
    m_inDevice = device;
    m_inBits = bits;
    m_inRate = rate;
    m_inChannels = channels;
    m_wave.m_inDevice = device;
    if (!m_wave.InputOpen()) {  // an open device's format stays what it was opened in
        m_wave.m_inBits = bits;
        m_wave.m_inRate = rate;
        m_wave.m_inChannels = channels;
    }
}

TransportResult CTransport::SelectOutput(int device, int bits, int rate) {
    const int oldDevice = m_outDevice, oldBits = m_outBits, oldRate = m_outRate;
    const StreamFormat before = OpenOutputFormat();
    ChooseOutput(device, bits, rate);
    if (!m_wave.OutputOpen()) {
        Succeed();
        return {};
    }
    const StreamFormat after{rate, bits, 2};
    // A recording of the output (the generator's) takes no samples of another format than its header's.
    if (m_wave.m_recording && !m_wave.InputOpen() && !m_wave.WavFileOpen() && !(after == before))
        StopRecording();
    const uint32_t offset = m_wave.m_readOffset;
    const bool filePlays = m_wave.WavFileOpen() && m_wave.m_playing;
    const bool generator = m_genRunning != 0;
    m_genRunning = 0;  // the output thread asks the engine for nothing while the device changes
    CloseOutputDevice();
    TransportResult opened = OpenOutputAt(device, bits, rate);
    if (!opened.Ok()) {
        // The old device and format again. What played on it does not sound again unasked: a file is
        // held where it was, the generator is Ready; Play or Start goes on.
        m_genActive = 0;
        ChooseOutput(oldDevice, oldBits, oldRate);
        if (OpenOutputAt(oldDevice, oldBits, oldRate).Ok()) {
            if (filePlays) m_wave.m_pausedFlag = 1;
            m_genRunning = generator ? 1 : 0;
            StartOutputThread(filePlays ? offset : 0);
        } else {
            m_wave.m_playingFlag = 0;
            m_wave.m_pausedFlag = 0;
        }
        if (generator && !m_wave.InputOpen()) ClearAnalysis();
        m_lastError = opened.code;
        m_lastMessage = opened.message;
        return opened;
    }
    if (generator) {
        m_gen.Prepare(rate);
        m_gen.RefreshAllTones();
        m_genRunning = 1;
        if (!m_wave.InputOpen() && !(after == before)) {
            SetAnalysed(after);
            ClearAnalysis();
        }
    }
    if (LoopRuns()) ArmLoopProbe();  // a new output device: a new latency
    StartOutputThread(filePlays ? offset : 0);
    Succeed();
    return {};
}

TransportResult CTransport::SelectInput(int device, int bits, int rate, int channels) {
    const int oldDevice = m_inDevice, oldBits = m_inBits, oldRate = m_inRate, oldChannels = m_inChannels;
    if (!m_wave.InputOpen()) {
        ChooseInput(device, bits, rate, channels);
        Succeed();
        return {};
    }
    const bool loopBack = m_wave.m_playing != 0;
    StopCapture();
    ChooseInput(device, bits, rate, channels);
    TransportResult started = StartCapture();
    if (!started.Ok()) {  // the old device and format again
        ChooseInput(oldDevice, oldBits, oldRate, oldChannels);
        if (!StartCapture().Ok()) m_wave.m_playingFlag = 0;
        m_lastError = started.code;
        m_lastMessage = started.message;
        return started;
    }
    if (loopBack) Play();
    if (LoopRuns()) {
        ArmLoopProbe();
        StartOutputThread(0);
    }
    Succeed();
    return {};
}

// ---- Sources ----

TransportResult CTransport::OpenFile(const char* path) {
    StopRecording();
    if (m_wave.InputOpen()) StopCapture();
    if (m_wave.WavFileOpen()) CloseFile();
    if (m_wave.OpenWavFile(path) != 1) return Fail(kAudioError, "");  // the reader has said why
    if (!PlayableRate(m_wave.m_fileRate)) {
        CloseFile();
        return Fail(kAudioBadFormat, kFileFormatRefused, "Error");
    }
    SilenceGenerator();
    SetAnalysed(FileFormat());
    ClearAnalysis();
    return Play();
}

TransportResult CTransport::OpenInput() {
    if (m_wave.InputOpen()) return {};
    StopRecording();
    if (m_wave.WavFileOpen()) CloseFile();
    const bool generatorOwnsOutput = m_genRunning != 0;
    if (m_loopMode && generatorOwnsOutput) {  // the generator plays on, the input joins it
        m_wave.m_playingFlag = 0;
        m_wave.m_pausedFlag = 0;
        if (TransportResult started = StartCapture(); !started.Ok()) return started;
        ArmLoopProbe();
        StartOutputThread(0);
        return {};
    }
    SilenceGenerator();
    m_wave.m_playingFlag = 0;
    m_wave.m_pausedFlag = 0;
    if (!generatorOwnsOutput) CloseOutputDevice();
    return StartCapture();
}

void CTransport::CloseSource() {
    StopRecording();
    if (m_wave.WavFileOpen()) CloseFile();
    if (m_wave.InputOpen()) {
        m_wave.m_playingFlag = 0;
        StopCapture();
        if (m_genRunning == 0)
            CloseOutputDevice();
        else
            SetAnalysed(OpenOutputFormat());  // a loop ends: the analysis follows the generator again
    }
    ClearAnalysis();
}

// ---- Playback ----

TransportResult CTransport::Play() {
    if (m_wave.m_paused && m_wave.WavFileOpen() && m_wave.OutputOpen()) {  // resume where it was held
        m_wave.m_lastWriteTime = ClockMs();
        m_wave.m_pausedFlag = 0;
        if (AudioOut* out = m_wave.m_hWaveOut.load()) out->Restart();
        Succeed();
        return {};
    }
    StreamFormat format;
    if (m_wave.WavFileOpen())
        format = FileFormat();
    else if (m_wave.InputOpen())
        format = InputFormat();
    else
        return Fail(kAudioError, kNoSource, "Error");
    if (m_genRunning != 0) return Fail(kAudioAllocated, "The generator holds the output device");

    const StreamFormat wanted{format.rate, format.bits, 2};
    if (!m_wave.OutputOpen() || !(OpenOutputFormat() == wanted)) {
        CloseOutputDevice();
        if (TransportResult opened = OpenOutputAt(m_outDevice, format.bits, format.rate); !opened.Ok())
            return opened;
        ChooseOutput(m_outDevice, format.bits, format.rate);
    }
    // The flags first: the thread's first pass already plays (and analyses) what it reads.
    m_wave.m_pausedFlag = 0;
    m_wave.m_playingFlag = 1;
    StartOutputThread(0);
    Succeed();
    return {};
}

void CTransport::StopPlaying() {
    if (!m_wave.m_playing) return;
    if (m_wave.InputOpen() && !m_wave.WavFileOpen()) {
        m_wave.m_playingFlag = 0;  // the output stays open and idle
    } else if (m_wave.WavFileOpen() && m_wave.OutputOpen()) {
        m_wave.m_pausedFlag = 1;
        SleepMs(10);  // the output thread finishes the block it is filling
        if (AudioOut* out = m_wave.m_hWaveOut.load()) out->Pause();
    } else {
        m_wave.m_playingFlag = 0;
    }
    if (m_genRunning == 0) StopRecording();
}

// ---- The generator ----

TransportResult CTransport::ReadyGenerator() {
    const bool loop = m_loopMode && m_wave.InputOpen();
    if (m_wave.WavFileOpen() || (m_wave.InputOpen() && !loop)) CloseSource();
    m_wave.m_playingFlag = 0;
    const StreamFormat chosen{m_outRate, m_outBits, 2};
    if (!m_wave.OutputOpen() || !(OpenOutputFormat() == chosen) || m_gen.m_rate != m_outRate) {
        CloseOutputDevice();
        if (TransportResult opened = OpenOutputAt(m_outDevice, m_outBits, m_outRate); !opened.Ok()) {
            m_genRunning = 0;
            m_genActive = 0;
            return opened;
        }
    } else {
        StopOutputThread();  // its memory is cleared when it starts again
    }
    if (m_wave.m_paused) {
        if (AudioOut* out = m_wave.m_hWaveOut.load()) out->Restart();
        m_wave.m_pausedFlag = 0;
    }
    m_gen.Prepare(m_outRate);
    m_genRunning = 1;
    if (!loop) {
        SetAnalysed(OpenOutputFormat());
        ClearAnalysis();
    } else {
        ArmLoopProbe();
    }
    StartOutputThread(0);
    Succeed();
    return {};
}

TransportResult CTransport::StartGenerator() {
    const bool loop = m_loopMode && m_wave.InputOpen();
    if (m_wave.WavFileOpen() || (m_wave.InputOpen() && !loop)) CloseSource();
    m_wave.m_playingFlag = 0;
    if (!m_wave.OutputOpen()) {
        if (TransportResult opened = OpenOutputAt(m_outDevice, m_outBits, m_outRate); !opened.Ok()) {
            m_genRunning = 0;
            m_genActive = 0;
            return opened;
        }
    } else if (m_wave.m_paused) {
        if (AudioOut* out = m_wave.m_hWaveOut.load()) out->Restart();
        m_wave.m_pausedFlag = 0;
    }
    const StreamFormat output = OpenOutputFormat();
    m_gen.Prepare(output.rate);
    m_genActive = 1;
    m_gen.RefreshAllTones();
    m_genRunning = 1;
    if (loop) {
        ArmLoopProbe();  // the analysis stays on the input, which hears the generator come back
    } else {
        // The analysis follows the generator's own signal, at the output's rate and width.
        SetAnalysed(output);
        ClearAnalysis();
    }
    StartOutputThread(0);
    Succeed();
    return {};
}

void CTransport::StopGenerator() {
    m_genActive = 0;  // quiet first, then the analysis starts again from nothing
    if (!m_wave.InputOpen()) ClearAnalysis();
}

void CTransport::ReleaseGenerator() {
    if (m_wave.m_recording && !m_wave.InputOpen() && !m_wave.WavFileOpen()) StopRecording();
    const bool owned = m_genRunning != 0 || m_genActive != 0;
    m_genActive = 0;
    m_genRunning = 0;
    if (owned && !m_wave.InputOpen()) ClearAnalysis();
}

// ---- The loop ----

void CTransport::SetLoopMode(bool on) {
    if (!on && LoopRuns()) SilenceGenerator();
    m_loopMode = on;
}

bool CTransport::LoopRuns() const {
    return m_loopMode && m_wave.InputOpen() && m_genRunning != 0;
}

// The output thread is stopped first: the silence it is to play is its own field.
void CTransport::ArmLoopProbe() {
    StopOutputThread();
    LoopProbe& p = m_wave.m_probe;
    p.armed.store(0, std::memory_order_release);
    p.outBlock.store(-1, std::memory_order_release);
    p.playedNs.store(0, std::memory_order_release);
    p.capturedNs.store(0, std::memory_order_release);
    p.lost.store(0, std::memory_order_release);
    p.silenceLeft = std::max(1, m_wave.m_openOutRate / kProbeSilenceDivisor);
    p.silenceLimit = m_wave.m_openOutRate * kProbeSilenceLimitSeconds;
    p.inputQuiet.store(0, std::memory_order_relaxed);
    p.quietNeeded.store(std::max(1, InputFormat().rate / kProbeQuietDivisor), std::memory_order_relaxed);
    p.resetInput.store(1, std::memory_order_release);
    p.armed.store(1, std::memory_order_release);
}

// Each stamp is taken when its block ends; the mark lies (frames - its frame) before it.
double CTransport::LoopLatencyMs() const {
    const LoopProbe& p = m_wave.m_probe;
    const int64_t captured = p.capturedNs.load(std::memory_order_acquire);
    const int64_t played = p.playedNs.load(std::memory_order_acquire);
    const double outRate = m_wave.m_openOutRate, inRate = InputFormat().rate;
    if (captured == 0 || played == 0 || p.lost.load(std::memory_order_acquire) != 0 || !(outRate > 0.0) ||
        !(inRate > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double markPlayed = static_cast<double>(played) * 1e-6 - (p.outBlockFrames - p.outFrame) * 1000.0 / outRate;
    const double markBack = static_cast<double>(captured) * 1e-6 - (p.inBlockFrames - p.inFrame) * 1000.0 / inRate;
    return markBack - markPlayed;
}

// ---- Recording ----

TransportResult CTransport::StartRecording(const char* path) {
    if (m_wave.m_recording) StopRecording();
    StreamFormat format;
    if (m_wave.InputOpen())
        format = InputFormat();
    else if (m_wave.WavFileOpen())
        format = FileFormat();
    else if (m_genRunning != 0 && m_wave.OutputOpen())
        format = OpenOutputFormat();
    else
        return Fail(kAudioError, kNoSource, "Error");
    if (m_wave.CreateWavFile(format.channels, format.bits, path, format.rate) != 1)
        return Fail(kAudioError, "Could Not Open the Output WAV File");
    m_recFormat = format;
    m_recGapAtStart = m_wave.m_inGapMs;
    m_wave.m_recordingFlag = 1;
    Succeed();
    return {};
}

RecordingReport CTransport::StopRecording() {
    if (!m_wave.m_recording && m_wave.m_recFile == nullptr) return {};
    RecordingReport report;
    report.inputGoneMs = RecordingGoneMs();
    m_wave.m_recordingFlag = 0;
    report.droppedBytes = m_wave.m_recDropped;
    m_wave.FinishWavFile();
    m_recFormat = {};
    return report;
}

int64_t CTransport::RecordingGoneMs() const {
    if (!m_wave.m_recording || m_recFormat.rate == 0) return 0;
    return m_wave.m_inGapMs - m_recGapAtStart + m_wave.InputGoneMs();
}

// ---- Whole-path operations ----

void CTransport::StopAll(bool releaseOutput) {
    StopRecording();
    if (m_wave.InputOpen() || m_wave.m_hInThread.joinable()) StopCapture();
    if (releaseOutput) CloseOutputDevice();
    m_wave.m_streamingFlag = 0;
}

void CTransport::ClearAnalysis() {
    m_fft.ClearHistory();
    m_wave.ResetDecimators();
}

TransportState CTransport::State() const {
    TransportState s;
    s.fileOpen = m_wave.WavFileOpen();
    s.inputOpen = m_wave.InputOpen();
    s.outputOpen = m_wave.OutputOpen();
    s.genReady = m_genRunning != 0;
    s.genRunning = m_genRunning != 0 && m_genActive != 0;
    s.source = s.fileOpen    ? SourceKind::kFile
               : s.inputOpen ? SourceKind::kInput
               : s.genReady  ? SourceKind::kGenerator
                             : SourceKind::kNone;
    s.playing = m_wave.m_playing != 0 && (s.fileOpen || s.inputOpen);
    s.paused = s.playing && m_wave.m_paused != 0;
    s.recording = m_wave.m_recording != 0;
    s.analysed = {m_analysed.m_sampleRate, m_analysed.m_bits, m_analysed.m_channels};
    s.output = s.outputOpen ? OpenOutputFormat() : StreamFormat{};
    s.recordingFormat = s.recording ? m_recFormat : StreamFormat{};
    s.inputGoneMs = s.inputOpen ? m_wave.InputGoneMs() : 0;
    s.recordingGoneMs = RecordingGoneMs();
    s.lastError = m_lastError;
    s.lastMessage = m_lastMessage;
    s.loopMode = m_loopMode;
    s.loop = s.inputOpen && s.genReady;
    s.latencyMs = s.loop ? LoopLatencyMs() : std::numeric_limits<double>::quiet_NaN();
    return s;
}

void CTransport::StreamWithoutDisplay() {
    m_wave.m_tapOn = 0;
    m_wave.m_refillBatch = kLargeRefillBatch;
}

void CTransport::LimitRecording(uint32_t bytes) {
    m_wave.m_recMaxBytes = bytes;
}

// ---- Steps ----

// Stops the capture (its thread closes the device) and ends what the input fed.
void CTransport::StopCapture() {
    if (m_wave.m_recording && m_wave.InputOpen()) StopRecording();
    m_wave.StopInputThread();
    if (m_wave.InputOpen()) m_wave.CloseInput();
}

// Opens the chosen input, queues its buffers and starts the capture; the analysis takes its format
// from an empty history.
TransportResult CTransport::StartCapture() {
    const int32_t opened = m_wave.OpenInput(m_inBits, m_inDevice, m_inRate, m_inChannels);
    if (opened != 0) return Fail(opened, InputOpenErrorText(static_cast<AudioResult>(opened)));
    if (m_wave.PrepareInputBuffers() != 1) {
        m_wave.CloseInput();
        return Fail(kAudioNoMemory, "Not enough Heap memory");
    }
    SetAnalysed(InputFormat());
    ClearAnalysis();
    if (m_wave.StartInputThread() != 1) {
        const auto code = static_cast<AudioResult>(m_wave.m_inStartResult);
        if (m_wave.InputOpen()) m_wave.CloseInput();
        return Fail(code != kAudioOk ? code : kAudioError, InputStartErrorText(code));
    }
    Succeed();
    return {};
}

TransportResult CTransport::OpenOutputAt(int device, int bits, int rate) {
    const int32_t opened = m_wave.OpenOutput(bits, device, rate);
    if (opened != 0) return Fail(opened, OutputOpenErrorText(static_cast<AudioResult>(opened)));
    if (!m_wave.OutputOpen()) return Fail(kAudioError, OutputOpenErrorText(kAudioError));
    if (AudioOut* out = m_wave.m_hWaveOut.load()) out->Reset();
    return {};
}

// The thread goes before the device it writes to.
void CTransport::CloseOutputDevice() {
    StopOutputThread();
    if (m_wave.OutputOpen()) m_wave.CloseOutput();
    m_wave.m_streamingFlag = 0;
}

// The device gives back every block it still holds before the new thread prepares them again.
void CTransport::StartOutputThread(uint32_t resumeOffset) {
    StopOutputThread();
    AudioOut* out = m_wave.m_hWaveOut.load();
    if (out == nullptr) return;
    out->Reset();
    m_wave.StartOutput(resumeOffset);
    // A file held where it was stays silent on the new device too.
    if (m_wave.m_paused) out->Pause();
}

void CTransport::StopOutputThread() {
    if (m_wave.m_hOutThread.joinable()) m_wave.StopOutputThread();
}

void CTransport::SetAnalysed(const StreamFormat& format) {
    m_analysed.m_sampleRate = format.rate;
    m_analysed.m_bits = format.bits;
    m_analysed.m_channels = format.channels;
}

// The generator gives way to another source: the run flag first, so no frame is asked for between
// the two stores.
void CTransport::SilenceGenerator() {
    if (m_genActive == 0 && m_genRunning == 0) return;
    m_genActive = 0;
    m_genRunning = 0;
    if (m_wave.m_recording && !m_wave.InputOpen() && !m_wave.WavFileOpen()) StopRecording();
}

// The output thread leaves the file before it is closed; a device held paused for it plays again.
void CTransport::CloseFile() {
    StopOutputThread();
    m_wave.m_playingFlag = 0;
    if (m_wave.m_paused) {
        if (AudioOut* out = m_wave.m_hWaveOut.load()) out->Restart();
        m_wave.m_pausedFlag = 0;
    }
    m_wave.m_streamingFlag = 0;
    m_wave.CloseWavFile();
}

TransportResult CTransport::Fail(int32_t code, std::string message, const char* caption) {
    m_lastError = code;
    m_lastMessage = message;
    return {code, std::move(message), caption};
}

void CTransport::Succeed() {
    m_lastError = 0;
    m_lastMessage.clear();
}

StreamFormat CTransport::FileFormat() const {
    return {m_wave.m_fileRate, m_wave.m_fileBits, m_wave.m_fileChannels};
}

StreamFormat CTransport::InputFormat() const {
    return {static_cast<int32_t>(m_wave.m_inFormat.m_samplesPerSec),
            static_cast<int32_t>(m_wave.m_inFormat.m_bitsPerSample),
            static_cast<int32_t>(m_wave.m_inFormat.m_channels)};
}

StreamFormat CTransport::OpenOutputFormat() const {
    return {m_wave.m_openOutRate, m_wave.m_openOutBits, 2};
}
