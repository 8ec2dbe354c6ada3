#include <algorithm>

#include "audio/wave.h"
#include "dsp/analysis_lock.h"
#include "dsp/highpass.h"
#include "dsp/pcm_decode.h"
#include "platform/resident_pages.h"

namespace {

template <int Bits>
double DecodeSample(const uint8_t* b) {
    if constexpr (Bits == 16)
        return DecodePcm16(b);
    else
        return DecodePcm24(b);
}

// Decodes and filters the frames of one block into the analysed channel; the layout and the channel's
// reduction are fixed per instantiation so that the per-frame loop carries no format branches. The
// high-pass step stays in this loop: its chain of dependent operations runs while the next frames
// decode.
template <int Channels, int Bits, int32_t Channel>
void DecodeFrames(const uint8_t* data, int frames, bool highPass, double* out) {
    constexpr int sampleBytes = Bits / 8;
    constexpr int frameBytes = Channels * sampleBytes;
    for (int f = 0; f < frames; ++f, data += frameBytes) {
        double s;
        if constexpr (Channels == 1)
            s = DecodeSample<Bits>(data);
        else
            s = ReduceChannels(DecodeSample<Bits>(data), DecodeSample<Bits>(data + sampleBytes), Channel);
        out[f] = highPass ? FilterHighPassSample(s) : s;
    }
}

template <int Channels, int Bits>
void DecodeFrames(const uint8_t* data, int frames, int32_t fftChannel, bool highPass, double* out) {
    if constexpr (Channels == 1) {
        DecodeFrames<1, Bits, kChannelLeft>(data, frames, highPass, out);
    } else {
        switch (fftChannel) {
            case kChannelRight:
                return DecodeFrames<2, Bits, kChannelRight>(data, frames, highPass, out);
            case kChannelSum:
                return DecodeFrames<2, Bits, kChannelSum>(data, frames, highPass, out);
            case kChannelDifference:
                return DecodeFrames<2, Bits, kChannelDifference>(data, frames, highPass, out);
            default:
                return DecodeFrames<2, Bits, kChannelLeft>(data, frames, highPass, out);
        }
    }
}

// Stores count samples in a ring from the position on and advances the position; the ring and the
// position stay in registers, which the relaxed stores would otherwise make the compiler reload.
void StoreRingSamples(double* ring, uint16_t& pos, const double* samples, int count) {
    uint16_t p = pos;
    for (int i = 0; i < count; ++i)
        StoreRingSample(ring, p++, samples[i]);
    pos = p;
}

}  // namespace

void CWave::FeedAnalysis(const uint8_t* data, int32_t length) {
    FeedAnalysis(data, length, m_settings.m_channels, m_settings.m_bits);
}

void CWave::FeedAnalysis(const uint8_t* data, int32_t length, int32_t channels, int32_t bits) {
    if (data == nullptr || length <= 0 || !(m_inRunning || WavFileOpen())) return;
    if ((channels != 1 && channels != 2) || (bits != 16 && bits != 24)) return;
    const int32_t frameBytes = channels * (bits / 8);
    const int frames = std::min<int32_t>(length / frameBytes, kBlockFrames);
    if (!BeginHistoryBlock()) return;

    const int32_t fftChannel = m_settings.m_fftChannel;
    const bool highPass = m_settings.m_highPassSel > 0;
    double samples[kBlockFrames];
    if (channels == 1 && bits == 16)
        DecodeFrames<1, 16>(data, frames, fftChannel, highPass, samples);
    else if (channels == 1)
        DecodeFrames<1, 24>(data, frames, fftChannel, highPass, samples);
    else if (bits == 16)
        DecodeFrames<2, 16>(data, frames, fftChannel, highPass, samples);
    else
        DecodeFrames<2, 24>(data, frames, fftChannel, highPass, samples);
    AppendHistorySamples(samples, frames);

    PublishHistoryBlock();
}

// The rings and banks start as zeroed pages that are mapped only when first written; the audio
// threads must not be the ones to fault them in, one page at a time.
void CWave::MakeStreamMemoryResident() {
    MakePagesResident(m_loopRing, sizeof m_loopRing);
    if (!m_tapOn) return;
    MakePagesResident(m_decimBank, sizeof m_decimBank);
    for (double* ring : {m_fft.m_ringFull, m_fft.m_ringDiv4, m_fft.m_ringDiv16})
        MakePagesResident(ring, sizeof m_fft.m_ringFull);
}

bool CWave::BeginHistoryBlock() {
    if (!m_tapOn) return false;
    if (m_tapBlock.owns_lock()) return true;  // a block already in progress goes on
    m_tapBlock = std::unique_lock<std::mutex>(AnalysisLock(), std::try_to_lock);
    if (!m_tapBlock.owns_lock()) return false;
    m_tapPosFull = static_cast<uint16_t>(m_fft.m_ringPosFull.load(std::memory_order_relaxed));
    m_tapPosDiv4 = static_cast<uint16_t>(m_fft.m_ringPosDiv4.load(std::memory_order_relaxed));
    m_tapPosDiv16 = static_cast<uint16_t>(m_fft.m_ringPosDiv16.load(std::memory_order_relaxed));
    m_tapLogLayout = m_settings.m_logFreqScale != 0;
    m_tapFactor = m_settings.m_downSampling;
    return true;
}

void CWave::AppendHistorySample(double s) {
    m_tapSamples[m_tapCount++] = s;
    if (m_tapCount == kBlockFrames) FlushHistorySamples();
}

void CWave::AppendHistorySamples(const double* samples, int count) {
    while (count > 0) {
        const int take = std::min(count, kBlockFrames - m_tapCount);
        std::copy(samples, samples + take, m_tapSamples + m_tapCount);
        m_tapCount += take;
        samples += take;
        count -= take;
        if (m_tapCount == kBlockFrames) FlushHistorySamples();
    }
}

void CWave::FlushHistorySamples() {
    const int count = m_tapCount;
    m_tapCount = 0;
    if (m_tapLogLayout) {
        double out4[kBlockFrames / 4 + 1], out16[kBlockFrames / 16 + 1];
        int count4, count16;
        DecimateLogPair(m_decimBank[1], m_decimBank[2], m_tapSamples, count, out4, &count4, out16, &count16);
        StoreRingSamples(m_fft.m_ringFull, m_tapPosFull, m_tapSamples, count);
        StoreRingSamples(m_fft.m_ringDiv4, m_tapPosDiv4, out4, count4);
        StoreRingSamples(m_fft.m_ringDiv16, m_tapPosDiv16, out16, count16);
    } else if (IsDecimationFactor(m_tapFactor)) {
        double out[kBlockFrames / 2 + 1];
        const int outputs = DecimateBlock(m_decimBank[0], m_tapSamples, count, out, m_tapFactor);
        StoreRingSamples(m_fft.m_ringFull, m_tapPosFull, out, outputs);
    } else {  // no decimation
        StoreRingSamples(m_fft.m_ringFull, m_tapPosFull, m_tapSamples, count);
    }
}

void CWave::PublishHistoryBlock() {
    if (!m_tapBlock.owns_lock()) return;
    FlushHistorySamples();
    m_fft.m_ringPosFull.exchange(m_tapPosFull, std::memory_order_release);
    m_fft.m_ringPosDiv4.exchange(m_tapPosDiv4, std::memory_order_release);
    m_fft.m_ringPosDiv16.exchange(m_tapPosDiv16, std::memory_order_release);
    m_tapBlock.unlock();
}

void CWave::ResetDecimators() {
    std::lock_guard<std::mutex> lock(AnalysisLock());
    for (DecimatorBank& bank : m_decimBank)
        ResetBank(bank);
}
