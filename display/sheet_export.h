#pragma once
// The spectrum taken away: the pane's picture as PNG, the drawn spectrum and its peaks as CSV, the
// peaks as the JSON document the command-line analysis prints, and the peak table as plain text.
// Every number is written with a '.' for the decimal point, whatever the locale.
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

class CSpectrumPane;

// What the JSON document says of the analysed source and the settings it was analysed with.
struct AnalysisContext {
    std::string path;  // the WAV file, empty for a live input
    int channels = 0, bits = 0, rate = 0;
    uint32_t frames = 0;
    double atSeconds = 0.0;
    std::string channel = "left";  // left, right, sum, diff
    std::string range = "0";       // 0..3 or log
    int highpassHz = 0;
    std::string family = "butterworth";
    int fft = 0;
    std::string window = "gauss";
    int labels = 0;
    bool dynamicFloor = true;
    bool linearAmp = false;
    int zoom = 1;
    int averaging = 0;  // SpectrumAveraging
};

// {"file", "settings", "peaks"}: every peak of the spectrum last drawn, strongest first.
nlohmann::json AnalysisJson(const CSpectrumPane& pane, const AnalysisContext& context);

// A header line naming the columns and their units, one line per bin of the drawn spectrum in the
// drawn frequency range (frequency_hz,level_dbfs), then after an empty line the peak table with a
// header of its own.
std::string SpectrumCsv(const CSpectrumPane& pane);

// The peak table as text for the clipboard: one peak a line, frequency and level, tab-separated.
std::string PeakTableText(const CSpectrumPane& pane);

// The pane surface as it stands, as PNG; false when there is none or it cannot be written.
bool SavePaneSurface(const CSpectrumPane& pane, const QString& path);
// text into a file, replacing it; false when it cannot be written.
bool WriteTextFile(const QString& path, const std::string& text);

// The names of the averaging choices in the JSON settings: "off", "4", "16", "64", "exponential".
const char* AveragingName(int averaging);
