/*
 * Turns the pane's current spectra and peaks into JSON, CSV or tab-separated text, and writes text
 * or the pane's image to a file. The peak loops clamp the pane's count to kMaxPeaks and keep the
 * pane's order. Bin levels are converted from display units through DbOf, while peak levels are
 * written as the pane holds them.
 */
#include "display/sheet_export.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "display/decimal_text.h"
#include "display/pane.h"

namespace {

// Four units make a decibel and 0 units is -130 dB, so 520 units give 130 - 130 = 0 dB.
double DbOf(double units) {
    return units / 4.0 - 130.0;
}

// One spectrum's bins whose frequencies lie in [low, high), as CSV lines.
void AppendBins(std::string& csv, const double* spectrum, int half, double binHz, double low, double high) {
    // Rounding up keeps bins below low out: with binHz = 3 and low = 20 the first is k = 7, at 21
    // Hz. Bin 0 is left out even when low is 0.
    for (int k = std::max(1, static_cast<int>(std::ceil(low / binHz))); k < half; ++k) {
        const double f = k * binHz;
        // The upper edge is excluded, so a bin on the border of two adjoining bands is written
        // once, by the higher band.
        if (f >= high) break;
        csv += DecimalText(f, 4) + "," + DecimalText(DbOf(spectrum[k]), 4) + "\n";
    }
}

}  // namespace

const char* AveragingName(int averaging) {
    static const char* const names[kSpectrumAveragingChoices] = {"off", "4", "16", "64", "exponential"};
    // A choice outside the table gives the nearest end's name instead of reading past the array.
    return names[std::clamp(averaging, 0, kSpectrumAveragingChoices - 1)];
}

nlohmann::json AnalysisJson(const CSpectrumPane& pane, const AnalysisContext& c) {
    nlohmann::json doc;
    doc["file"] = {{"path", c.path}, {"channels", c.channels}, {"bits", c.bits}, {"rate", c.rate}, {"frames", c.frames}};
    doc["settings"] = {{"at_seconds", c.atSeconds},
                       {"channel", c.channel},
                       {"range", c.range},
                       {"highpass_hz", c.highpassHz},
                       {"family", c.family},
                       {"fft", c.fft},
                       {"window", c.window},
                       {"labels", c.labels},
                       {"noise_floor", c.dynamicFloor ? "dynamic" : "flat"},
                       {"linear_amp", c.linearAmp},
                       {"zoom", c.zoom},
                       {"average", AveragingName(c.averaging)}};
    // Starting from an explicit array makes a pane without peaks give [] rather than null.
    nlohmann::json peaks = nlohmann::json::array();
    for (int i = 0; i < std::clamp(pane.m_peakCount, 0, kMaxPeaks); ++i) {
        const SpectrumPeak& p = pane.m_peak[i];
        peaks.push_back({{"frequency_hz", p.frequencyHz},
                         {"label_hz", p.frequency},
                         {"level_db", p.level},
                         {"column", p.column},
                         {"labelled", i < pane.m_labelsShown}});
    }
    doc["peaks"] = peaks;
    return doc;
}

// The linear layout draws the full-rate spectrum from the lowest analysed frequency to the plot's last
// column; the log layout each band from its own spectrum, as the stitch does.
std::string SpectrumCsv(const CSpectrumPane& pane) {
    const CVarnelApp& app = pane.m_app;
    const ShownSpectra& shown = pane.m_shown;
    const int half = shown.Half();
    std::string csv = "frequency_hz,level_dbfs\n";
    // Without a spectrum or a sample rate the bin section is just its header; the peak table still
    // follows.
    if (half > 1 && app.m_sampleRate > 0) {
        const double rate = app.m_sampleRate;
        if (app.m_logFreqScale) {
            // A range of 24000 Hz gives r16 = 1500, hence the bands 20 to 1500, 1500 to 6000 and
            // 6000 to 24000 Hz.
            const double r16 = pane.m_rangeHz / 16;
            // The spectrum decimated by 16 has bins 16 times narrower: at 48000 Hz with half =
            // 4096, about 0.37 Hz.
            AppendBins(csv, shown.Spectrum(2), half, rate / (2.0 * half * 16), 20.0, r16);
            AppendBins(csv, shown.Spectrum(1), half, rate / (2.0 * half * 4), r16, 4.0 * r16);
            // The small addition lets a bin exactly on the range's upper edge pass the half-open
            // test.
            AppendBins(csv, shown.Spectrum(0), half, rate / (2.0 * half), 4.0 * r16, 16.0 * r16 + 1e-9);
        } else {
            // A factor below 1 counts as 1, which also keeps the divisions below from dividing by
            // zero.
            const double decimation = std::max<int>(app.m_downSampling, 1);
            const double binHz = rate / (2.0 * half * decimation);
            // A column's width does not depend on the FFT length: at 48000 Hz undecimated it is
            // 23.4375 Hz, or four bins when half = 4096.
            const double columnHz = rate / (2048.0 * decimation);
            AppendBins(csv, shown.Spectrum(0), half, binHz, pane.m_firstColumn * columnHz,
                       std::min(pane.m_plotColumns, kPaneColumns) * columnHz);
        }
    }
    csv += "\npeak_frequency_hz,peak_level_dbfs,label_hz,labelled\n";
    // The labelled column is 1 for indices below m_labelsShown, so labels belong to the first
    // peaks in the list.
    for (int i = 0; i < std::clamp(pane.m_peakCount, 0, kMaxPeaks); ++i) {
        const SpectrumPeak& p = pane.m_peak[i];
        csv += DecimalText(p.frequencyHz, 4) + "," + DecimalText(p.level, 4) + "," + std::to_string(p.frequency) +
               "," + (i < pane.m_labelsShown ? "1" : "0") + "\n";
    }
    return csv;
}

std::string PeakTableText(const CSpectrumPane& pane) {
    std::string text = "Frequency (Hz)\tLevel (dBFS)\n";
    for (int i = 0; i < std::clamp(pane.m_peakCount, 0, kMaxPeaks); ++i)
        text += DecimalText(pane.m_peak[i].frequencyHz, 1) + "\t" + DecimalText(pane.m_peak[i].level, 2) + "\n";
    return text;
}

bool SavePaneSurface(const CSpectrumPane& pane, const QString& path) {
    return !pane.m_paneSurface.isNull() && pane.m_paneSurface.save(path, "PNG");
}

bool WriteTextFile(const QString& path, const std::string& text) {
    QFile file(path);
    // Opening already empties an existing file, so a write that fails afterwards does not leave
    // the old contents. Without the Text flag line ends stay a bare newline on every platform.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const qint64 size = static_cast<qint64>(text.size());
    // A partial write counts as failure.
    return file.write(text.data(), size) == size;
}
