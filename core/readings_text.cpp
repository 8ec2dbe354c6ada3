/*
 * Turns one readings frame and the loop's state into display strings. FormatReadings decides once
 * whether there is a tone, and that flag chooses between values and dashes for the frequency, the
 * level, the ratios and the harmonics; the small helpers turn non-finite numbers into dashes.
 * ReadingsClipboardText joins the finished strings, so a copy carries the same digits as the
 * panel. Nothing is kept between calls.
 */
#include "core/readings_text.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr char kDash[] = "\u2014";

// Both doubles are passed on every call; a format with a single conversion ignores b, which printf
// permits. Formats may convert doubles only, and text beyond 95 characters is cut.
std::string Format(const char* format, double a, double b = 0.0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A signed offset to a thousandth of a ppm; one that rounds to zero reads "+0.000", not "-0.000".
std::string SignedPpm(double ppm) {
    // Rounding comes first: -0.0004 gives -0.0, which compares equal to 0.0 and is swapped for a
    // positive zero before the sign is printed.
    const double shown = std::round(ppm * 1000.0) / 1000.0;
    return Format("%+.3f ppm", shown == 0.0 ? 0.0 : shown);
}

// A level that does not exist (silence, no harmonic) reads as a dash.
std::string Db(double v, const char* unit = "dB") {
    if (!std::isfinite(v)) return kDash;
    return Format("%.2f ", v) + unit;
}

// Only db decides on the dash; percent is printed as it comes.
std::string DbAndPercent(double db, double percent) {
    if (!std::isfinite(db)) return kDash;
    return Format("%.2f dB   %.6f %%", db, percent);
}

const char* MethodName(ImdMethod method) {
    return method == ImdMethod::kSmpte ? "IMD (SMPTE)" : "IMD (CCIF)";
}

}  // namespace

ReadingsTexts FormatReadings(const ReadingsFrame& frame, const LoopInfo& loop) {
    const Readings& r = frame.readings;
    ReadingsTexts t;
    const bool tone = frame.serial != 0 && r.blocks > 0 && r.hasFundamental;
    t.frequency = tone ? Format("%.3f Hz", r.fundamentalHz) : kDash;
    t.level = tone ? Db(r.fundamentalDbfs, "dBFS") : kDash;
    if (tone) {
        t.rows.push_back({"THD", DbAndPercent(r.thdDb, r.thdPercent)});
        t.rows.push_back({"THD+N", DbAndPercent(r.thdnDb, r.thdnPercent)});
        t.rows.push_back({"SINAD", Db(r.sinadDb)});
        t.rows.push_back({"SNR", Db(r.snrDb)});
    } else {
        // The same four names in the same order as above, so rows keep their places when a tone
        // comes or goes.
        for (const char* name : {"THD", "THD+N", "SINAD", "SNR"})
            t.rows.push_back({name, kDash});
    }
    const std::string noise = Db(r.noiseDbfs, "dBFS");
    const std::string aWeighted = Db(r.noiseAWeightedDbfs, "dBFS(A)");
    // Noise needs a first reading but no tone, so it is tested on serial alone.
    t.rows.push_back({"Noise", frame.serial != 0 ? noise + "   " + aWeighted : kDash});
    if (tone && r.imd.method != ImdMethod::kNone)
        t.rows.push_back({MethodName(r.imd.method), DbAndPercent(r.imd.db, r.imd.percent)});
    if (loop.running) {
        t.rows.push_back({"Clock offset", tone && std::isfinite(r.offsetPpm) ? SignedPpm(r.offsetPpm) : kDash});
        t.rows.push_back({"Latency", std::isfinite(loop.latencyMs) ? Format("%.2f ms", loop.latencyMs) : kDash});
    }
    if (tone) {
        for (int h = 0; h < r.harmonicCount; ++h)
            t.harmonics.push_back({"H" + std::to_string(r.harmonics[h].order), Db(r.harmonics[h].levelDb)});
    }
    t.clipping = frame.clipping;
    // The order sets the priority: clipping is reported even when no tone was found.
    if (frame.serial == 0)
        t.status = "Waiting for the first reading";
    else if (frame.clipping)
        t.status = Format("CLIPPING: the signal reaches full scale (peak %+.2f dBFS)", frame.peakDbfs);
    else if (!tone)
        t.status = "No tone in the analysed channel";
    else
        t.status = std::to_string(r.blocks) + (r.blocks == 1 ? " block of " : " blocks of ") +
                   std::to_string(r.blockLength) + Format(" points, %.0f Hz to %.0f Hz", r.bandLowHz, r.bandHighHz);
    return t;
}

std::string ReadingsClipboardText(const ReadingsTexts& t) {
    std::string text = "Frequency\t" + t.frequency + "\nLevel\t" + t.level + "\n";
    for (const ReadingsRow& row : t.rows)
        text += row.name + "\t" + row.value + "\n";
    for (const ReadingsRow& row : t.harmonics)
        text += row.name + "\t" + row.value + "\n";
    if (!t.status.empty()) text += t.status + "\n";
    return text;
}
