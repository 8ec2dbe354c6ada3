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

namespace {

constexpr double kSixteenBitFullScale = 32768.0;  // the analysis samples' full scale

// The analysed channel of the file's frames, in 16-bit units, through the high-pass when one is set.
std::vector<double> DecodeChannel(const CWave& wave, const MeasureRequest& request) {
    const int bytes = wave.m_fileBits / 8;
    const uint32_t frameBytes = static_cast<uint32_t>(wave.m_fileChannels * bytes);
    long frames = static_cast<long>(wave.m_dataLength / frameBytes);
    if (request.atSeconds >= 0.0) frames = std::min(frames, static_cast<long>(request.atSeconds * wave.m_fileRate));
    std::vector<double> x(static_cast<size_t>(std::max(0L, frames)));
    const auto decode = [&](const uint8_t* p) { return bytes == 2 ? DecodePcm16(p) : DecodePcm24(p); };
    for (long f = 0; f < frames; ++f) {
        const uint8_t* p = wave.m_pData + f * frameBytes;
        const double left = decode(p);
        const double right = wave.m_fileChannels == 2 ? decode(p + bytes) : left;
        double v = ReduceChannels(left, right, request.channel);
        if (request.highPassIndex > 0) v = FilterHighPassSample(v);
        x[static_cast<size_t>(f)] = v;
    }
    return x;
}

const char* MethodName(ImdMethod method) {
    return method == ImdMethod::kSmpte ? "smpte" : method == ImdMethod::kCcif ? "ccif" : nullptr;
}

// A reading that does not exist (NaN, infinite) is null.
nlohmann::json Number(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

void PrintJson(const Readings& r, const CWave& wave, const QString& file, const MeasureRequest& request) {
    nlohmann::json doc;
    doc["file"] = {{"path", file.toStdString()},
                   {"channels", wave.m_fileChannels},
                   {"bits", wave.m_fileBits},
                   {"rate", wave.m_fileRate}};
    doc["blocks"] = r.blocks;
    doc["block_length"] = r.blockLength;
    doc["band_low_hz"] = r.bandLowHz;
    doc["band_high_hz"] = r.bandHighHz;
    doc["nominal_hz"] = request.fundamentalHz > 0.0 ? nlohmann::json(request.fundamentalHz) : nlohmann::json(nullptr);
    doc["fundamental_hz"] = Number(r.fundamentalHz);
    doc["fundamental_dbfs"] = Number(r.fundamentalDbfs);
    nlohmann::json harmonics = nlohmann::json::array();
    for (int h = 0; h < r.harmonicCount; ++h) {
        const HarmonicReading& hr = r.harmonics[h];
        harmonics.push_back({{"order", hr.order}, {"frequency_hz", hr.frequencyHz}, {"level_db", Number(hr.levelDb)}});
        char key[16];
        std::snprintf(key, sizeof key, "h%d_db", hr.order);
        doc[key] = Number(hr.levelDb);
    }
    doc["harmonics"] = harmonics;
    doc["thd_db"] = Number(r.thdDb);
    doc["thd_percent"] = Number(r.thdPercent);
    doc["thdn_db"] = Number(r.thdnDb);
    doc["thdn_percent"] = Number(r.thdnPercent);
    doc["sinad_db"] = Number(r.sinadDb);
    doc["snr_db"] = Number(r.snrDb);
    doc["enob_bits"] = Number(r.enob);
    doc["noise_dbfs"] = Number(r.noiseDbfs);
    doc["noise_a_dbfs"] = Number(r.noiseAWeightedDbfs);
    doc["dc_dbfs"] = Number(r.dcDbfs);
    doc["offset_ppm"] = Number(r.offsetPpm);
    const char* method = MethodName(r.imd.method);
    doc["imd_method"] = method != nullptr ? nlohmann::json(method) : nlohmann::json(nullptr);
    const bool imd = method != nullptr;
    doc["imd_db"] = imd ? Number(r.imd.db) : nullptr;
    doc["imd_percent"] = imd ? Number(r.imd.percent) : nullptr;
    doc["imd_low_hz"] = imd ? Number(r.imd.lowHz) : nullptr;
    doc["imd_high_hz"] = imd ? Number(r.imd.highHz) : nullptr;
    doc["imd_ratio_db"] = imd ? Number(r.imd.ratioDb) : nullptr;
    std::printf("%s\n", doc.dump(2).c_str());
}

void PrintText(const Readings& r) {
    std::printf("blocks       %d x %d points, band %.0f Hz to %.0f Hz\n", r.blocks, r.blockLength, r.bandLowHz,
                r.bandHighHz);
    if (!r.hasFundamental) {
        std::printf("fundamental  none\n");
    } else {
        std::printf("fundamental  %.6f Hz  %.4f dBFS\n", r.fundamentalHz, r.fundamentalDbfs);
        for (int h = 0; h < r.harmonicCount; ++h)
            std::printf("H%-2d          %.3f Hz  %.2f dB\n", r.harmonics[h].order, r.harmonics[h].frequencyHz,
                        r.harmonics[h].levelDb);
        std::printf("THD          %.2f dB  %.6f %%\n", r.thdDb, r.thdPercent);
        std::printf("THD+N        %.2f dB  %.6f %%\n", r.thdnDb, r.thdnPercent);
        std::printf("SINAD        %.2f dB\n", r.sinadDb);
        std::printf("SNR          %.2f dB\n", r.snrDb);
        std::printf("ENOB         %.2f bits\n", r.enob);
        if (std::isfinite(r.offsetPpm)) std::printf("offset       %.3f ppm\n", r.offsetPpm);
    }
    std::printf("noise        %.2f dBFS  %.2f dBFS(A)\n", r.noiseDbfs, r.noiseAWeightedDbfs);
    std::printf("DC           %.2f dBFS\n", r.dcDbfs);
    if (const char* method = MethodName(r.imd.method))
        std::printf("IMD %-8s %.2f dB  %.6f %%  (%.3f Hz + %.3f Hz, %.2f dB apart)\n", method, r.imd.db,
                    r.imd.percent, r.imd.lowHz, r.imd.highHz, r.imd.ratioDb);
}

}  // namespace

int PrintMeasurement(const CWave& wave, const QString& file, const MeasureRequest& request) {
    const std::vector<double> x = DecodeChannel(wave, request);
    if (x.size() < 1024)
        return Fail(kExitRefused, QString("%1 holds too few frames to measure (1024 at least)").arg(file));
    ReadingsOptions options;
    options.fullScale = kSixteenBitFullScale;
    options.nominalHz = request.fundamentalHz;
    options.maxBlocks = 64;
    const Readings r = MeasureReadings(x.data(), static_cast<long>(x.size()), wave.m_fileRate, options);
    if (request.json)
        PrintJson(r, wave, file, request);
    else
        PrintText(r);
    return kExitOk;
}
