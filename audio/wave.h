#pragma once
// The audio engine: everything that touches audio data on its way in or out. The WAV file being played
// (mapped read-only, read straight from memory), the recording being written, the output and input
// streams, and the analysis tap, which decodes each PCM block, reduces it to the analysed channel, runs
// the optional high-pass step, decimates and appends the result to the sample-history rings.
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "audio/path_text.h"
#include "dsp/analysis_settings.h"
#include "dsp/decimator.h"
#include "dsp/fft.h"
#include "platform/file_map.h"
#include "platform/relaxed.h"

inline constexpr int kBlockFrames = 64;        // every audio buffer of the engine holds 64 frames
inline constexpr int kQueueBlocks = 256;       // buffers queued each way
inline constexpr int kMaxBlockBytes = 64 * 6;  // 64 stereo 24-bit frames
inline constexpr int kLoopRingBytes = 65536;
inline constexpr int kWavHeaderBytes = 44;
inline constexpr int32_t kInvalidFile = -1;
// The largest data size the 32-bit size fields of a recording can state (the RIFF size adds 36).
inline constexpr uint32_t kMaxRecordingBytes = 0xFFFFFFFFu - 36u;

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
    // Releases the view and the file. The output thread must no longer read the file.
    void CloseWavFile();
    bool WavFileOpen() const { return m_hWavFile != kInvalidFile; }

    // ---- WAV writer ----
    // GUI thread. Creates path with a 44-byte header whose sizes are patched as the recording grows;
    // 1 when the header is written.
    int CreateWavFile(int channels, int bits, const char* path, int rate);
    // GUI thread. Writes the final sizes and closes the recording; nothing when none is open.
    void FinishWavFile();
    // Called on the capture callback thread or the output thread: appends one block to the recording
    // while m_recording is set, with one write; about once a second of audio it also patches the two
    // size fields and flushes, so a crash loses at most the last second. A block that would take the
    // data past what the size fields can state is cut at the last whole frame that fits.
    void AppendRecording(const uint8_t* data, uint32_t bytes);

    // ---- Analysis tap ----
    // Called on the capture callback thread with each filled input buffer, or on the output thread with
    // the WAV data at the read position; consumes at most 64 whole frames.
    void FeedAnalysis(const uint8_t* data, int32_t length);
    // A writer's block: Begin takes the analysis lock without waiting (false: a reset is in progress,
    // leave this block out of the analysis) and loads the positions and the layout; Append adds one
    // sample; Publish stores the positions (release) and ends the block. Writer thread only.
    bool BeginHistoryBlock();
    void AppendHistorySample(double s);
    void PublishHistoryBlock();
    // One input to the decimator that the layout assigns to factor: in the log layout 4 and 16 have a
    // bank each, in the linear layout bank 0 serves D; other factors pass the input through.
    int Decimate(double x, double* out, int factor);
    // GUI thread. Zeroes every decimator bank.
    void ResetDecimators();

    // Decimator banks: 0 the linear layout's factor D, 1 the divide-by-4 ring, 2 the divide-by-16 ring.
    DecimatorBank m_decimBank[3];
    // The tap's work values for the block in progress.
    uint16_t m_tapPosFull = 0, m_tapPosDiv4 = 0, m_tapPosDiv16 = 0;
    bool m_tapLogLayout = false;
    int32_t m_tapFactor = 1;
    std::unique_lock<std::mutex> m_tapBlock;

    const uint8_t* m_pFileView = nullptr;  // base of the mapped file, null when none
    const uint8_t* m_pData = nullptr;      // first byte of the data payload, null when no file is open
    char m_wavFileName[260] = {};          // path of the open file, empty when none
    uint8_t m_outBuffers[kQueueBlocks][kMaxBlockBytes] = {};  // sample memory of the output queue
    uint8_t m_loopRing[kLoopRingBytes] = {};                  // loop-back ring, input to output

    Relaxed<int32_t> m_hWavFile{kInvalidFile};  // descriptor of the open WAV file, kInvalidFile when none
    FileMapping m_hFileMapping;                 // the file and its read-only mapping
    uint32_t m_dataLength = 0;                  // bytes of the data payload
    long m_riffSizePos = 0, m_dataSizePos = 0;  // where the recording's two size fields lie
    uint32_t m_readOffset = 0;                  // playback position in the payload
    // Sample bytes written to the recording. Unsigned: the size fields hold up to 4 GiB.
    Relaxed<uint32_t> m_recBytes{0};
    int32_t m_numOutDevices = 0, m_numInDevices = 0;
    int32_t m_fileChannels = 2, m_fileBits = 16, m_fileRate = 44100;  // format of the last file opened
    int32_t m_outDevice = 0, m_inDevice = 0;
    int32_t m_inChannels = 2, m_inRate = 48000, m_inBits = 16;
    int32_t m_outRate = 48000, m_outChannels = 2, m_outBits = 16;

    FILE* m_recFile = nullptr;  // the recording, null when none

    Relaxed<int32_t> m_loopCount{0};  // bytes waiting in m_loopRing
    Relaxed<int32_t> m_inRunning{0}, m_waveInIsOpen{0}, m_waveOutIsOpen{0}, m_playing{0},
        m_outThreadRunning{0}, m_streaming{0}, m_paused{0}, m_outStopRequest{0}, m_recording{0};

    CUtil m_util;

    // Time given to a reader that has just been told to stop before the file is unmapped.
    int m_closeSettleMs = 100;
    // The most data bytes a recording takes; lowered by tests to reach the limit quickly.
    uint32_t m_recMaxBytes = kMaxRecordingBytes;

    // GUI thread. Stops the input and output streams and closes the output device; clears m_streaming.
    void StopStreaming();

  private:
    void PatchRecordingSizes();

    const AnalysisSettings& m_settings;
    Cfft& m_fft;

    // The recording: the append (audio thread) and create/finish (GUI thread) never overlap.
    std::mutex m_recLock;
    uint32_t m_recBlockAlign = 1;
    uint32_t m_recBytesPerSecond = 0;
    uint64_t m_recNextPatch = 0;  // m_recBytes at which the sizes are patched next
};
