#pragma once
// The transport: the one owner of the sound path. It decides what the output plays (a WAV file, the
// loop-back of the input, the generator or nothing), opens and closes the devices, starts and stops
// the engine's threads, routes the recording and keeps the analysis fed in the format of the source
// it opened. Each operation runs its whole sequence (stop, close, open, start), checks every step and,
// when a device refuses, reports the device's code and message and leaves the sources as they were
// before the call wherever the old device can be had again.
//
// What a thread needs (the resume position, a pause, the analysed format) is set before the thread
// starts; while it runs, only the flags that wave.h marks as shared change, and only here.
//
// The loop mode (off by default) lets the generator keep the output while the input is open: the
// generator plays to the output device, the input device feeds the analysis and any recording, so a
// tone can be sent through a device under test (or the virtual cable) and read as it comes back. The
// loop's latency is measured once as it starts (audio/loop_probe.h).
//
// Every operation runs on the GUI thread (or the command-line tool's main thread).
#include <cstdint>
#include <string>

#include "audio/wave.h"
#include "dsp/analysis_settings.h"
#include "dsp/fft.h"
#include "gen/wavgen.h"
#include "platform/relaxed.h"

enum class SourceKind { kNone, kFile, kInput, kGenerator };

struct StreamFormat {
    int32_t rate = 0, bits = 0, channels = 0;
    bool operator==(const StreamFormat&) const = default;
};

// The outcome of an operation: code 0 and no message, or the device's code (platform/audio_types.h)
// with the message to show the user.
struct TransportResult {
    int32_t code = 0;
    std::string message;  // empty when the engine has shown its own message already
    std::string caption = "Varnel";
    bool Ok() const { return code == 0; }
};

// How a recording ended: bytes it lost (the disk fell behind) and the time the input delivered
// nothing while it ran (a device gone and brought back), which the recording does not hold.
struct RecordingReport {
    uint32_t droppedBytes = 0;
    int64_t inputGoneMs = 0;
};

// What the transport is doing, for the windows and the command-line tool to show.
struct TransportState {
    SourceKind source = SourceKind::kNone;  // what the analysis follows
    bool fileOpen = false, inputOpen = false, outputOpen = false;
    bool playing = false;          // a file or the input's loop-back plays to the output (paused or not)
    bool paused = false;           // a file's playback is held where it is
    bool recording = false;        // a recording takes what the source delivers
    bool genReady = false;         // the generator owns the output device
    bool genRunning = false;       // the generator is switched on and feeds the output
    StreamFormat analysed;         // the format the analysis decodes
    StreamFormat output;           // the format the output device is open in (zero while it is closed)
    StreamFormat recordingFormat;  // the recording's header format (zero when none)
    int64_t inputGoneMs = 0;       // the input has delivered nothing for this long (0: it delivers)
    int64_t recordingGoneMs = 0;   // the input was gone this long during the current recording
    int32_t lastError = 0;         // the code of the last failed operation, 0 after a success
    std::string lastMessage;
    bool loopMode = false;         // the option: the generator and the input may run together
    bool loop = false;             // they do: the generator plays while the input is analysed
    // The loop's latency: from the output device reporting the mark played to the input delivering
    // it, in ms; NaN until it has been measured (and whenever no loop runs).
    double latencyMs = 0.0;
};

class CTransport {
  public:
    // The generator's two run flags live in the application state, where the generator panel and the
    // output thread read them; only the transport writes them.
    CTransport(CWave& wave, AnalysisSettings& analysed, Cfft& fft, CWavGen& gen, Relaxed<int32_t>& genRunning,
               Relaxed<int32_t>& genActive);
    ~CTransport();
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    // ---- Device lists and selections ----
    // Lists the devices (each opened once for its formats); the counts.
    int32_t EnumOutputDevices();
    int32_t EnumInputDevices();
    // The device and format the next open uses. A selection does not touch an open device; the Select
    // operations below do.
    void ChooseOutput(int device, int bits, int rate);
    void ChooseInput(int device, int bits, int rate, int channels);
    // A new output device or format. An open output is closed and reopened on it; a file goes on at
    // the frame it had reached (paused if it was), the generator goes on at the new rate. A recording
    // of the output ends first when the format changes. When the new device refuses, the old device
    // and format are opened again, a file is held where it was and the generator stops (Ready); the
    // error is returned.
    TransportResult SelectOutput(int device, int bits, int rate);
    // A new input device or format. An open input is stopped, closed and opened again on it, its
    // history cleared, its recording finished; when the new one refuses, the old one is opened again
    // and the error is returned.
    TransportResult SelectInput(int device, int bits, int rate, int channels);

    // ---- Sources ----
    // The file at path becomes the source: the input closes, the generator stops, the file plays from
    // its beginning in its own format. Refused (with the reader's message) when the file cannot be read
    // or its rate is not one of 44100, 48000, 96000 and 192000 Hz; the sources are then as before.
    TransportResult OpenFile(const char* path);
    // The input device becomes the source, captured and analysed: a file closes, the generator stops
    // without sounding (in the loop mode it goes on playing, and the loop's latency is measured
    // again). On failure nothing is left open.
    TransportResult OpenInput();
    // Closes the file or the input; the output device stays open.
    void CloseSource();

    // ---- Playback ----
    // Plays the source: a file from its beginning (or on where it was paused), the input through the
    // output (loop-back). The output opens in the source's format. Fails when the device refuses.
    TransportResult Play();
    // Holds a playing file where it is (the device is paused), or ends the loop-back.
    void StopPlaying();

    // ---- The generator ----
    // The generator takes the output (Ready): the file and the input close (in the loop mode the input
    // stays the analysed source), the output opens in the chosen format.
    TransportResult ReadyGenerator();
    // The generator plays and is analysed (Running), taking the output first when needed; in a loop it
    // plays while the input stays analysed, and the loop's latency is measured.
    TransportResult StartGenerator();
    // Back to Ready: the synthesis goes quiet, the analysis empties.
    void StopGenerator();
    // The generator gives the output back (its panel closed); a recording of it ends.
    void ReleaseGenerator();

    // ---- The loop ----
    // The option. Turning it off while a loop runs silences the generator: the input stays the source.
    void SetLoopMode(bool on);
    bool LoopMode() const { return m_loopMode; }

    // ---- Recording ----
    // Records what the source delivers, in the source's format: the captured input, the file as it
    // plays, or the generator's output. Fails when there is no source or the file cannot be created.
    TransportResult StartRecording(const char* path);
    // Ends a recording and says what it lacks. Nothing when none runs.
    RecordingReport StopRecording();

    // ---- Whole-path operations ----
    // Stops every stream and, when asked, closes the output; a recording ends. For shut-down.
    void StopAll(bool releaseOutput);
    // Clears the analysis history and the decimators, for a source that starts.
    void ClearAnalysis();

    TransportState State() const;

    // ---- Set-up for a program with no display (before any stream starts) ----
    // Nothing reads the analysis (the tap is off) and the output thread refills half its queue at a
    // time.
    void StreamWithoutDisplay();
    // The most data bytes the next recordings take.
    void LimitRecording(uint32_t bytes);

  private:
    bool LoopRuns() const;
    void ArmLoopProbe();
    double LoopLatencyMs() const;
    void StopCapture();
    TransportResult StartCapture();
    TransportResult OpenOutputAt(int device, int bits, int rate);
    void CloseOutputDevice();
    void StartOutputThread(uint32_t resumeOffset);
    void StopOutputThread();
    void SetAnalysed(const StreamFormat& format);
    void SilenceGenerator();
    void CloseFile();
    TransportResult Fail(int32_t code, std::string message, const char* caption = "Varnel");
    void Succeed();
    StreamFormat FileFormat() const;
    int64_t RecordingGoneMs() const;
    StreamFormat InputFormat() const;
    StreamFormat OpenOutputFormat() const;

    CWave& m_wave;
    AnalysisSettings& m_analysed;
    Cfft& m_fft;
    CWavGen& m_gen;
    Relaxed<int32_t>& m_genRunning;
    Relaxed<int32_t>& m_genActive;

    int m_outDevice = 0, m_outBits = 16, m_outRate = 48000;
    int m_inDevice = 0, m_inBits = 16, m_inRate = 48000, m_inChannels = 2;
    StreamFormat m_recFormat;
    int64_t m_recGapAtStart = 0;  // the input's gap total when the recording started
    int32_t m_lastError = 0;
    std::string m_lastMessage;
    bool m_loopMode = false;
};
