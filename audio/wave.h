#pragma once
// The audio engine: everything that touches audio data on its way in or out. The WAV file being played
// (mapped read-only, read straight from memory), the recording being written, the output and input
// streams, and the analysis tap, which decodes each PCM block, reduces it to the analysed channel, runs
// the optional high-pass step, decimates and appends the result to the sample-history rings.
//
// Names: the "m_h" members keep the names of handles but hold what this system uses: m_hWavFile a file
// descriptor (kInvalidFile when none), m_hFileMapping the file with its mapping, m_hWaveOut and m_hWaveIn
// pointers to the open devices (null when closed), m_hInThread and m_hOutThread threads, m_hOutEvent and
// m_hInEvent the event descriptors that wake those threads.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/byte_ring.h"
#include "audio/entry_gate.h"
#include "audio/loop_probe.h"
#include "dsp/analysis_settings.h"
#include "dsp/decimator.h"
#include "dsp/fft.h"
#include "gen/wavgen.h"
#include "platform/audio_service.h"
#include "platform/audio_wake.h"
#include "platform/file_map.h"
#include "platform/path_text.h"
#include "platform/relaxed.h"
#include "platform/zeroed_block.h"

inline constexpr int kBlockFrames = 64;        // every audio buffer of the engine holds 64 frames
inline constexpr int kQueueBlocks = 256;       // buffers queued each way
inline constexpr int kMaxBlockBytes = 64 * 6;  // 64 stereo 24-bit frames
inline constexpr int kLoopRingBytes = 65536;
inline constexpr int kWavHeaderBytes = 44;
inline constexpr int32_t kInvalidFile = -1;
// The largest data size the 32-bit size fields of a recording can state (the RIFF size adds 36).
inline constexpr uint32_t kMaxRecordingBytes = 0xFFFFFFFFu - 36u;
// The recorder's ring: 4 MiB, over 3.6 s of the largest format (192 kHz, 24 bits, stereo).
inline constexpr size_t kRecRingBytes = size_t{1} << 22;
// The output thread is woken to refill blocks once a batch of them has come back, not for each one: a
// wake-up (another thread's, often on the other core) costs far more than refilling a block. A batch is
// about one tick of the display: 24 blocks, 32 ms at 48 kHz, which leave more than 230 of the 256
// queued. Batches are counted at 48 kHz and last as long at every rate (96 blocks at 192 kHz, where 24
// would wake the thread four times a tick), up to half the queue. The thread also wakes every 50 ms on
// its own, or every batch's length when that is longer.
inline constexpr int kRefillBatch = 24;
inline constexpr int kRefillBatchRate = 48000;
// A player with no display to keep fresh (the command-line tool) refills half the queue at a time:
// 171 ms at 48 kHz per wake-up, with as much still queued.
inline constexpr int kLargeRefillBatch = kQueueBlocks / 2;

// The blocks of a refill batch of batch48k blocks at 48 kHz for an output at rate: as long, at least
// one block, at most half the queue.
constexpr int RefillBatchAt(int batch48k, int rate) {
    return static_cast<int>(
        std::clamp<int64_t>(int64_t{batch48k} * rate / kRefillBatchRate, 1, kQueueBlocks / 2));
}

class CWave {
  public:
    // The tap reads the analysis settings at each block and writes the rings of fft.
    CWave(const AnalysisSettings& settings, Cfft& fft);
    virtual ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    // ---- WAV reader (GUI thread) ----
    // Maps path read-only and checks its header; 1 when the file is open and playable, 0 otherwise,
    // with one of the reader's messages shown (caption "Error").
    int OpenWavFile(const char* path);
    // Takes the file away from the output thread (waiting at most for the block it is reading), then
    // releases the view and the file. Safe while the output thread plays.
    void CloseWavFile();
    bool WavFileOpen() const { return m_hWavFile != kInvalidFile; }

    // ---- WAV writer ----
    // GUI thread. Creates path with a 44-byte header whose sizes are patched as the recording grows,
    // and starts the recorder's writer thread; 1 when the header is written.
    int CreateWavFile(int channels, int bits, const char* path, int rate);
    // GUI thread. Lets the writer write what is waiting, writes the final sizes and closes the
    // recording; reports bytes the recording lost (message caption "Recording"). Nothing when none is
    // open.
    void FinishWavFile();
    // Called on the capture callback thread or the output thread; never waits: hands one block to the
    // writer thread through a lock-free ring while m_recording is set. A block that would take the
    // data past what the size fields can state is cut at the last whole frame that fits. A block
    // the ring cannot take (the disk fell 3.6 s behind), or one that meets another thread's append,
    // is counted in m_recDropped.
    void AppendRecording(const uint8_t* data, uint32_t bytes);
    // For a producer bound to no device's clock (a file made offline), before each append: waits until
    // the ring has room for bytes, so a slow disk slows the producer instead of costing audio. False
    // when the recording is not armed or the writer made no room for 10 s.
    bool WaitForRecordingRoom(uint32_t bytes);
    // The writer thread's body: writes what the ring holds; about once a second of audio it patches
    // the two size fields and flushes, so a crash loses at most the last second.
    void RecorderThreadProc();

    // ---- Output streaming (GUI thread unless said otherwise) ----
    // Opens output device (an index at or past the last list entry, the mapper entry, opens the
    // system's default output) in stereo at bits and rate; 0 or the device service's error code.
    int32_t OpenOutput(int bits, int device, int rate);
    // Releases the output device; m_hWaveOut is null afterwards.
    void CloseOutput();
    // Clears the output memory and starts the output thread unless it runs. A file plays on from
    // resumeOffset (bytes of its payload), and from its beginning by default.
    void StartOutput(uint32_t resumeOffset = 0);
    void StartOutputThread(uint32_t resumeOffset = 0);
    // Stops the output thread; returns within about a second even when the device stopped answering.
    void StopOutputThread();
    // The output thread's body: primes the queue, then refills every block the device hands back.
    void OutputThreadProc();
    int64_t WaitBetweenRefills() const;
    // The output device's callback, on the device thread.
    static void WaveOutProc(AudioOut* device, AudioMessage message, uintptr_t instance, WaveHeader* header);
    // Fill block i from the WAV file, the loop-back ring or the generator and queue it; 1 when queued.
    // Output thread (FillFromFile: whichever thread plays the file; it reads through the file gate).
    int FillFromFile(int i);
    int FillFromInput(int i);
    int FillFromGenerator(int i);
    // The generator's frame f of block i while the loop's latency is measured: the silence, then the
    // generator, whose first frame above the threshold is the mark. Output thread.
    GenFrame NextProbeFrame(int i, int f);
    // The generator the output plays while both of its run flags are set. Set once by the owner.
    void ConnectGenerator(CWavGen* generator, const Relaxed<int32_t>* genRunning,
                          const Relaxed<int32_t>* genActive);
    bool GeneratorRuns() const { return m_gen != nullptr && *m_genRunning && *m_genActive; }
    bool OutputOpen() const { return m_hWaveOut.load(std::memory_order_acquire) != nullptr; }

    // ---- Input capture (GUI thread unless said otherwise) ----
    // Opens input device in the given format, not started; 0 or the device service's error code.
    int32_t OpenInput(int bits, int device, int rate, int channels);
    // Allocates the 256 input buffers and queues them; 1 or 0.
    int PrepareInputBuffers();
    // Starts the capture on the input thread and waits until the device has started (or failed);
    // 1 while capturing, 0 when the start failed (m_inStartResult tells why).
    int StartInputThread();
    // Stops the capture; the input thread closes the device on its way out.
    void StopInputThread();
    // The input thread's body: starts the device, waits for the stop, closes the device.
    void InputThreadProc();
    // Stops, resets and closes the input device and frees the buffers.
    void CloseInput();
    // The input device's callback, on the device thread: loop-back ring, tap, recorder, give back.
    static void WaveInProc(AudioIn* device, AudioMessage message, uintptr_t instance, WaveHeader* header);
    // Open, or gone for a while with the capture thread bringing it back.
    bool InputOpen() const { return m_hWaveIn.load(std::memory_order_acquire) != nullptr || m_inGone; }
    // The input thread's watchdog: a capture that delivers nothing for 200 ms (a device unplugged or
    // stalled) is closed and opened again in the same format, and tried again every 200 ms while it
    // cannot be. The recording goes on when it comes back; the time it was gone is counted.
    void WatchInput();
    int64_t NextInputLookNs() const;  // steady clock: when the watchdog looks at the capture next
    bool ReopenInput();
    // Milliseconds the input has been gone so far in the current gap, 0 while it delivers.
    int64_t InputGoneMs() const;
    // Producer side of the loop-back ring, on the capture callback thread.
    void WriteLoopRing(const uint8_t* data, uint32_t bytes);
    // The loop's latency probe (audio/loop_probe.h): the output device's report of a played block and
    // the input's look for the mark, on their device threads.
    void ProbePlayed(const WaveHeader* header);
    void ProbeCaptured(const uint8_t* data, uint32_t bytes, int64_t doneNs);
    void ProbeInputReopened();  // the input's watchdog, between the old device and the new
    LoopProbe m_probe;

    // ---- Device lists (GUI thread) ----
    // Fills m_outCaps with the output devices (at most 15) and, last, the "System default output"
    // entry (the mapper, with the default device's formats); returns the number of entries, devices + 1.
    int32_t EnumOutputDevices();
    // Fills m_inCaps with the input devices (at most 16); returns their number.
    int32_t EnumInputDevices();
    // One device named by text without listing every other one (the command-line tool): its index, its
    // name in any letter case, or the ALSA name of its PCM; the mapper entry by its name
    // (kMapperName). Only the entries up to the one named are looked at, so no device after it is
    // opened, and the one named is not opened for its formats. Afterwards the lists hold those entries
    // (names only: their formats are 0), the output list followed by the mapper entry, so that
    // OpenOutput and OpenInput open the one named at the index returned. -1 when no entry has that name.
    int32_t FindOutputDevice(const std::string& text);
    int32_t FindInputDevice(const std::string& text);

    // ---- Analysis tap ----
    // Called on the capture callback thread with each filled input buffer, or on the output thread with
    // the WAV data at the read position; consumes at most 64 whole frames.
    void FeedAnalysis(const uint8_t* data, int32_t length);
    // The same for a block in a format of its own (the file's or the capture's), so that a block is
    // never decoded in the format of another source.
    void FeedAnalysis(const uint8_t* data, int32_t length, int32_t channels, int32_t bits);
    // A writer's block: Begin takes the analysis lock without waiting (false: a reset is in progress,
    // leave this block out of the analysis) and loads the positions and the layout; Append adds one
    // sample or count of them; Publish stores the positions (release) and ends the block. Writer thread
    // only.
    bool BeginHistoryBlock();
    void AppendHistorySample(double s);
    void AppendHistorySamples(const double* samples, int count);
    void PublishHistoryBlock();
    // Runs the samples Append collected through the layout's decimators into the rings: the log layout
    // keeps every sample and the pair divided by 4 and 16 (banks 1 and 2), the linear layout D (bank 0).
    // Writer thread, inside a block.
    void FlushHistorySamples();
    // GUI thread. Zeroes every decimator bank.
    void ResetDecimators();
    // GUI thread, before a stream starts. Maps every page the audio threads will write in the loop-back
    // ring and, while the tap is on, in the history rings and decimator banks.
    void MakeStreamMemoryResident();

    // The arrays a new engine holds cleared live in zeroed pages, so that constructing it writes none of
    // their 208 KB; the members are references to them (platform/zeroed_block.h).
    struct Cleared {
        DecimatorBank decimBank[3];
        uint8_t outBuffers[kQueueBlocks][kMaxBlockBytes];
        uint8_t loopRing[kLoopRingBytes];
    };
    ZeroedBlock<Cleared> m_cleared;  // before the references into it
    // Decimator banks: 0 the linear layout's factor D, 1 the divide-by-4 ring, 2 the divide-by-16 ring.
    DecimatorBank (&m_decimBank)[3] = m_cleared->decimBank;
    // The tap's work values for the block in progress.
    uint16_t m_tapPosFull = 0, m_tapPosDiv4 = 0, m_tapPosDiv16 = 0;
    bool m_tapLogLayout = false;
    int32_t m_tapFactor = 1;
    double m_tapSamples[kBlockFrames] = {};  // appended, not yet decimated: the banks take them at once
    int32_t m_tapCount = 0;
    std::unique_lock<std::mutex> m_tapBlock;

    // GUI thread's view of the open file; the output thread reads the file through m_fileGate instead.
    const uint8_t* m_pFileView = nullptr;  // base of the mapped file, null when none
    const uint8_t* m_pData = nullptr;      // first byte of the data payload, null when no file is open
    char m_wavFileName[260] = {};          // path of the open file, empty when none
    uint8_t (&m_outBuffers)[kQueueBlocks][kMaxBlockBytes] = m_cleared->outBuffers;  // output queue memory
    uint8_t (&m_loopRing)[kLoopRingBytes] = m_cleared->loopRing;  // loop-back ring, input to output
    AudioDeviceCaps m_outCaps[16];  // the output list: devices, then the mapper entry
    AudioDeviceCaps m_inCaps[16];   // the input list

    Relaxed<int32_t> m_hWavFile{kInvalidFile};  // descriptor of the open WAV file, kInvalidFile when none
    FileMapping m_hFileMapping;                 // the file and its read-only mapping
    uint32_t m_dataLength = 0;                  // bytes of the data payload
    long m_riffSizePos = 0, m_dataSizePos = 0;  // where the recording's two size fields lie
    // Playback position in the payload: the output thread's; the transport sets it while restarting.
    Relaxed<uint32_t> m_readOffset{0};
    // Sample bytes taken into the recording (written by its producers). Unsigned: the size fields
    // hold up to 4 GiB.
    Relaxed<uint32_t> m_recBytes{0};
    Relaxed<uint32_t> m_recWritten{0};  // of those, the bytes the writer thread has put in the file
    Relaxed<uint32_t> m_recDropped{0};  // bytes the recording lost: ring full, appends that met, disk errors
    int32_t m_numOutDevices = 0, m_numInDevices = 0;
    int32_t m_fileChannels = 2, m_fileBits = 16, m_fileRate = 44100;  // format of the last file opened
    int32_t m_outDevice = 0, m_inDevice = 0;
    // The input's format: the GUI thread sets it while the output thread may read it (to play the input).
    Relaxed<int32_t> m_inChannels{2}, m_inRate{48000}, m_inBits{16};
    int32_t m_outRate = 48000, m_outChannels = 2, m_outBits = 16;  // the output selected (GUI thread)
    // The device, rate and width the output device was last opened with (OpenOutput, also on the
    // watchdog's reopen on the output thread): what the output thread encodes in and reopens.
    Relaxed<int32_t> m_openOutDevice{0}, m_openOutRate{48000}, m_openOutBits{16};

    int32_t m_inBufferBytes = 0, m_inBlockBytes = 0;  // one input buffer, all 256 of them

    std::unique_ptr<uint8_t[]> m_inBlock;  // the 256 input buffers back to back
    WaveFormat m_inFormat;
    WaveHeader m_inHeaders[kQueueBlocks];
    WaveFormat m_outFormat;
    WaveHeader m_outHeaders[kQueueBlocks];

    FILE* m_recFile = nullptr;  // the recording, null when none

    std::atomic<AudioOut*> m_hWaveOut{nullptr};  // open output device, null when closed
    std::atomic<AudioIn*> m_hWaveIn{nullptr};    // open input device, null when closed
    std::thread m_hInThread, m_hOutThread;
    AudioWake m_hOutEvent;                 // wakes the output thread (m_outWakeBatch returned blocks, a stop)
    AudioWake m_hInEvent;                  // wakes the input thread to stop
    Relaxed<uint32_t> m_lastWriteTime{0};  // clock reading of the last block queued or idle pass
    Relaxed<int32_t> m_curOutBuffer{0};    // the block the output thread refills next
    // Blocks the device has handed back since the output thread last woke (the device thread adds, the
    // output thread clears).
    std::atomic<int32_t> m_outReturned{0};
    // Returned blocks that wake the output thread: kRefillBatch, or up to kLargeRefillBatch where no
    // display follows the file (set before the output thread starts).
    Relaxed<int32_t> m_refillBatch{kRefillBatch};
    // m_refillBatch at the output's rate: the returned blocks that wake the running output thread (set
    // before it starts).
    Relaxed<int32_t> m_outWakeBatch{kRefillBatch};
    // The analysis tap takes the blocks that pass; off where nothing reads the analysis (set before the
    // streams start).
    Relaxed<int32_t> m_tapOn{1};

    std::atomic<int32_t> m_loopCount{0};  // bytes waiting in m_loopRing (producer adds, consumer subtracts)
    Relaxed<uint16_t> m_loopWrite{0}, m_loopRead{0};  // ring indexes of the producer and of the consumer
    Relaxed<int32_t> m_inRunning{0}, m_waveInIsOpen{0}, m_outThreadRunning{0}, m_outStopRequest{0};

  private:
    friend class CTransport;        // the one writer of the transport's flags
    friend struct CWaveTestAccess;  // tests that drive the engine below the transport
    Relaxed<int32_t> m_playingFlag{0}, m_streamingFlag{0}, m_pausedFlag{0}, m_recordingFlag{0};

  public:
    // The transport's flags, which the output thread and the capture callback read at every block:
    // a file or the input's loop-back plays; the output streams a source; a file's playback is held;
    // a recording takes the blocks that pass. Read-only here: only the transport (and the engine
    // itself) writes them.
    const Relaxed<int32_t>& m_playing = m_playingFlag;
    const Relaxed<int32_t>& m_streaming = m_streamingFlag;
    const Relaxed<int32_t>& m_paused = m_pausedFlag;
    const Relaxed<int32_t>& m_recording = m_recordingFlag;
    // A recorder with no stream (a file written from generated blocks): appends are taken while
    // armed. Streams' recordings are armed by the transport.
    void ArmRecording(bool armed) { m_recordingFlag = armed ? 1 : 0; }

    // What the streams count for the user and the tests.
    Relaxed<uint32_t> m_watchdogReopens{0};  // output devices reopened by the watchdog
    Relaxed<uint32_t> m_inReopens{0};        // input devices reopened by the input's watchdog
    // Time the input delivered nothing: gaps that ended (ms), and the start of the one in progress
    // (steady clock, ns; 0 while the input delivers).
    Relaxed<int64_t> m_inGapMs{0};
    Relaxed<int64_t> m_inGapStartNs{0};
    Relaxed<int64_t> m_lastInNs{0};           // steady clock of the last captured buffer
    Relaxed<int32_t> m_inGone{0};             // the device is closed while the watchdog brings it back
    Relaxed<uint32_t> m_inOverrunsClosed{0};  // overruns of the input devices closed so far
    int32_t m_openInDevice = 0;               // the device the input was opened on (reopens use it)
    Relaxed<uint32_t> m_loopDropped{0};       // loop-back bytes dropped because the output fell behind
    Relaxed<int32_t> m_inStartResult{0};      // the device's answer to the last capture start

    // The most data bytes a recording takes; lowered by tests to reach the limit quickly.
    uint32_t m_recMaxBytes = kMaxRecordingBytes;

    // GUI thread. Stops the input and output streams and closes the output device; clears m_streaming.
    void StopStreaming();

  private:
    void PatchRecordingSizes();
    void WriteWaitingRecording();
    void StopRecorderThread();
    bool PrimeOutput();
    void RunWatchdog();
    bool OutputBlockFree(int i) const;
    int FillNextBlock(int i);
    void DrainLoopRing();
    void CloseOutputDevice(AudioOut* device);
    int QueueOutput(int i);
    void RunOutputPasses();
    void ReportInputStart(int32_t state);
    void CloseInputDevice(AudioIn* device);
    bool QueueInputBuffers(AudioIn* device);
    int64_t m_nextInReopenNs = 0;  // input thread: when the watchdog tries the next reopen

    // The file as the output thread plays it: published by OpenWavFile through m_fileGate, retired by
    // CloseWavFile and OpenInput. Written by the GUI thread only while the gate is shut.
    struct PlayFile {
        size_t dataOffset = 0;  // where the payload starts in the mapping
        uint32_t length = 0;    // payload bytes; the reader lowers it when the file is cut short
        int32_t channels = 2, bits = 16;
        uint32_t serial = 0;  // changes with every file opened
    };
    // One block's bytes, copied out of the mapping by the thread that plays the file.
    struct FileBlock {
        uint8_t bytes[kMaxBlockBytes];
        uint32_t count = 0;  // bytes present from the read position, at most one block
        int32_t channels = 0, bits = 0;
    };
    bool ReadFileBlock(FileBlock* block);
    int QueueFileBlock(int i, const FileBlock& block);
    // Copies bytes of the payload from offset out of the read-ahead, refilled from the mapping when it
    // does not hold them; fewer bytes where the file now ends. Within m_fileGate.
    uint32_t CopyPayload(uint32_t offset, uint8_t* dest, uint32_t bytes);

    EntryGate m_fileGate;
    PlayFile m_playFile;
    uint32_t m_playSerial = 0;  // the file the read position belongs to (the reading thread's)
    // The reading thread's copy of the payload ahead of the read position: one copy out of the
    // mapping (a system call that costs more than the bytes it copies) serves 85 blocks or more. Only
    // the bytes copied in are ever read, so it needs no clearing.
    static constexpr uint32_t kReadAheadBytes = 32768;
    uint8_t m_readAhead[kReadAheadBytes];
    uint32_t m_aheadOffset = 0;  // payload offset of m_readAhead[0]
    uint32_t m_aheadBytes = 0;   // bytes it holds
    uint32_t m_aheadSerial = 0;  // the file they came from (0: none)

    // Output thread: a write the device refused (it vanished) keeps the queue from moving, so the
    // watchdog closes and reopens the device; a reopen that failed is tried again at the same pace.
    bool m_writeFailed = false;
    bool m_reopenPending = false;

    CWavGen* m_gen = nullptr;
    const Relaxed<int32_t>* m_genRunning = nullptr;
    const Relaxed<int32_t>* m_genActive = nullptr;
    std::atomic<bool> m_inThreadClosed{false};  // the input thread has closed the device
    std::atomic<int32_t> m_inStartState{0};     // 0 waiting, 1 capturing, -1 the start failed

    const AnalysisSettings& m_settings;
    Cfft& m_fft;

    // The recording. Producers enter m_recGate to push (FinishWavFile shuts it); the writer thread
    // alone touches m_recFile between CreateWavFile and FinishWavFile.
    ByteRing m_recRing{kRecRingBytes};
    EntryGate m_recGate;
    std::thread m_recThread;
    AudioWake m_recWake;
    Relaxed<int32_t> m_recStop{0};
    uint32_t m_recBlockAlign = 1;
    uint32_t m_recBytesPerSecond = 0;
    uint64_t m_recNextPatch = 0;  // m_recWritten at which the sizes are patched next
    // The recorded total (m_recBytes) at which the appends wake the writer for its next patch; the
    // writer moves it on after each patch.
    std::atomic<uint64_t> m_recWakeAt{0};
};
