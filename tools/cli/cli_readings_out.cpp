/*
 * Turns one set of readings into a JSON object for scripts or aligned text on standard output.
 * Both forms take the IMD method's name from MethodName and treat its null as no IMD result. The
 * JSON form keeps every key except the per-harmonic ones whatever was measured, while the text
 * form leaves out lines that do not apply.
 */
#include "tools/cli/cli_readings_out.h"

#include <cmath>
#include <cstdio>

namespace {

const char* MethodName(ImdMethod method) {
    return method == ImdMethod::kSmpte ? "smpte" : method == ImdMethod::kCcif ? "ccif" : nullptr;
}

// A reading that does not exist (NaN, infinite) is null.
nlohmann::json Number(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json ReadingsJson(const Readings& r, double nominalHz) {
    nlohmann::json doc;
    doc["blocks"] = r.blocks;
    doc["block_length"] = r.blockLength;
    doc["band_low_hz"] = r.bandLowHz;
    doc["band_high_hz"] = r.bandHighHz;
    doc["nominal_hz"] = nominalHz > 0.0 ? nlohmann::json(nominalHz) : nlohmann::json(nullptr);
    doc["fundamental_hz"] = Number(r.fundamentalHz);
    doc["fundamental_dbfs"] = Number(r.fundamentalDbfs);
    // Made an array from the start, so that a reading without harmonics gives [] and not null.
    nlohmann::json harmonics = nlohmann::json::array();
    for (int h = 0; h < r.harmonicCount; ++h) {
        const HarmonicReading& hr = r.harmonics[h];
        harmonics.push_back({{"order", hr.order}, {"frequency_hz", hr.frequencyHz}, {"level_db", Number(hr.levelDb)}});
        // Sixteen bytes just hold the longest key a 32-bit order can give: h, the eleven
        // characters of -2147483648, _db and the closing zero.
        char key[16];
        std::snprintf(key, sizeof key, "h%d_db", hr.order);
        // The level again under a flat key, so a script reads order 3 as h3_db without searching
        // the array.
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
    // Without a method the IMD numbers are not read at all; the keys stay, as null.
    doc["imd_db"] = imd ? Number(r.imd.db) : nullptr;
    doc["imd_percent"] = imd ? Number(r.imd.percent) : nullptr;
    doc["imd_low_hz"] = imd ? Number(r.imd.lowHz) : nullptr;
    doc["imd_high_hz"] = imd ? Number(r.imd.highHz) : nullptr;
    doc["imd_ratio_db"] = imd ? Number(r.imd.ratioDb) : nullptr;
    return doc;
}

void PrintReadingsText(const Readings& r) {
    std::printf("blocks       %d x %d points, band %.0f Hz to %.0f Hz\n", r.blocks, r.blockLength, r.bandLowHz,
                r.bandHighHz);
    // Only the readings that depend on a fundamental are skipped here; noise, DC and IMD are
    // printed either way.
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
    // "IMD ", the name padded to eight and a space fill 13 columns, where the values of the other
    // lines start.
    if (const char* method = MethodName(r.imd.method))
        std::printf("IMD %-8s %.2f dB  %.6f %%  (%.3f Hz + %.3f Hz, %.2f dB apart)\n", method, r.imd.db,
                    r.imd.percent, r.imd.lowHz, r.imd.highHz, r.imd.ratioDb);
}

