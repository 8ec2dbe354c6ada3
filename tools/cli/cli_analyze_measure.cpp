/*
 * Turns one channel of an open WAV file into an array of doubles and hands that array to
 * MeasureReadings. MeasureOpenFile decodes and measures without printing, so the loop measurement
 * can use it on its own recording. PrintMeasurement adds the choice of text or JSON and the exit
 * status.
 */
#include "tools/cli/cli_analyze_measure.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "audio/wave.h"
#include "dsp/highpass.h"
#include "dsp/pcm_decode.h"
#include "dsp/readings.h"
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_readings_out.h"

namespace {

constexpr double kSixteenBitFullScale = 32768.0;  // the analysis samples' full scale

// The analysed channel of the file's frames, in 16-bit units, through the high-pass when one is set.
std::vector<double> DecodeChannel(const CWave& wave, const MeasureRequest& request) {
    const int bytes = wave.m_fileBits / 8;
    const uint32_t frameBytes = static_cast<uint32_t>(wave.m_fileChannels * bytes);
    // The integer division drops a partial frame at the end: 1000 data bytes of 6-byte frames give
    // 166 frames.
    long frames = static_cast<long>(wave.m_dataLength / frameBytes);
    // 0.5 s at 48000 Hz keeps the first 24000 frames; a negative time, the default, keeps the
    // whole file.
    if (request.atSeconds >= 0.0) frames = std::min(frames, static_cast<long>(request.atSeconds * wave.m_fileRate));
    std::vector<double> x(static_cast<size_t>(std::max(0L, frames)));
    const auto decode = [&](const uint8_t* p) { return bytes == 2 ? DecodePcm16(p) : DecodePcm24(p); };
    for (long f = 0; f < frames; ++f) {
        const uint8_t* p = wave.m_pData + f * frameBytes;
        const double left = decode(p);
        // A mono file gives the same sample as left and right, so ReduceChannels needs no case for
        // it.
        const double right = wave.m_fileChannels == 2 ? decode(p + bytes) : left;
        double v = ReduceChannels(left, right, request.channel);
        // The filter is handed one sample at a time and keeps its memory between calls, so frames
        // must pass in file order.
        if (request.highPassIndex > 0) v = FilterHighPassSample(v);
        x[static_cast<size_t>(f)] = v;
    }
    return x;
}

void PrintJson(const Readings& r, const CWave& wave, const QString& file, const MeasureRequest& request) {
    nlohmann::json doc;
    doc["file"] = {{"path", file.toStdString()},
                   {"channels", wave.m_fileChannels},
                   {"bits", wave.m_fileBits},
                   {"rate", wave.m_fileRate}};
    doc.update(ReadingsJson(r, request.fundamentalHz));
    std::printf("%s\n", doc.dump(2).c_str());
}

}  // namespace

bool MeasureOpenFile(const CWave& wave, const MeasureRequest& request, Readings* readings) {
    const std::vector<double> x = DecodeChannel(wave, request);
    if (x.size() < 1024) return false;
    ReadingsOptions options;
    options.fullScale = kSixteenBitFullScale;
    options.nominalHz = request.fundamentalHz;
    options.maxBlocks = 64;
    *readings = MeasureReadings(x.data(), static_cast<long>(x.size()), wave.m_fileRate, options);
    return true;
}

int PrintMeasurement(const CWave& wave, const QString& file, const MeasureRequest& request) {
    Readings r;
    if (!MeasureOpenFile(wave, request, &r))
        return Fail(kExitRefused, QString("%1 holds too few frames to measure (1024 at least)").arg(file));
    if (request.json)
        PrintJson(r, wave, file, request);
    else
        PrintReadingsText(r);
    return kExitOk;
}
