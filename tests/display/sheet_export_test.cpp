// The exports read back: CSV and JSON against the pane's own spectrum and peaks, the PNG against its
// surface, the numbers with a '.' whatever the locale.
#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "display/sheet_export.h"
#include "pane_fixture.h"

namespace {

// Reads the exports back and compares them with what the pane holds. Each test configures the
// pane, analyses tones and draws before it exports, and the peaks, columns and spectra it holds
// then are the reference. The CSV is split into its bin and peak sections, and for each bin row
// the checks work out afresh which spectrum and bin it must be. The CSV and the peak table are
// written under a comma locale where there is one; LC_NUMERIC goes back to C before parsing,
// because std::stod obeys it.
struct CsvRow {
    std::vector<std::string> fields;
};

// The two sections of the CSV: header and rows each.
struct CsvSections {
    std::string binHeader, peakHeader;
    std::vector<CsvRow> bins, peaks;
};

// A blank line ends the bin section and the line after it becomes the peak header. Without a blank
// line every row counts as a bin and peakHeader stays empty.
CsvSections ParseCsv(const std::string& text) {
    CsvSections csv;
    std::istringstream in(text);
    std::string line;
    bool peaks = false;
    std::getline(in, csv.binHeader);
    while (std::getline(in, line)) {
        if (line.empty()) {
            peaks = true;
            std::getline(in, csv.peakHeader);
            continue;
        }
        CsvRow row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, ',');)
            row.fields.push_back(f);
        (peaks ? csv.peaks : csv.bins).push_back(row);
    }
    return csv;
}

class Export : public PaneTest {
  protected:
    // setlocale acts on the whole process, so C is put back here too in case a test ends before
    // its own reset.
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }

    // A comma for the decimal point where the machine has such a locale.
    static void CommaLocale() {
        // setlocale returns null and changes nothing for a locale the machine lacks, so the first
        // name it knows wins; C.UTF-8, the last resort, still writes a point.
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name) != nullptr) return;
    }

    // Every CSV bin row is a bin of the spectrum that draws its frequency, at the level the pane holds.
    void ExpectBinsRoundTrip(const CsvSections& csv, double firstHz, double lastHz) {
        ASSERT_FALSE(csv.bins.empty());
        const int half = pane->m_shown.Half();
        double previous = 0.0;
        for (const CsvRow& row : csv.bins) {
            ASSERT_EQ(row.fields.size(), 2u);
            const double f = std::stod(row.fields[0]), level = std::stod(row.fields[1]);
            // previous starts at 0, so the first row must lie above 0 Hz, and the strict order
            // rules out a bin listed twice where two bands meet.
            EXPECT_GT(f, previous);
            previous = f;
            int spectrum = 0;
            double decimation = app->m_downSampling;
            if (app->m_logFreqScale) {
                const double r16 = pane->m_rangeHz / 16;
                // With a range of 20000 Hz, r16 is 1250: 1000 Hz is looked up in spectrum 2, 1250
                // Hz in spectrum 1 and 5000 Hz in spectrum 0.
                spectrum = f < r16 ? 2 : f < 4 * r16 ? 1 : 0;
                decimation = spectrum == 2 ? 16 : spectrum == 1 ? 4 : 1;
            }
            // At 48000 Hz with a half of 1024, a bin is 23.4375 Hz undecimated and 1.46484375 Hz
            // when decimated by 16.
            const double binHz = app->m_sampleRate / (2.0 * half * decimation);
            const int k = static_cast<int>(std::lround(f / binHz));
            ASSERT_NEAR(f, k * binHz, 1e-4);
            // Levels are held in quarter decibels above -130 dB: a stored 440 reads 440 / 4 - 130
            // = -20 dB.
            ASSERT_NEAR(level, pane->m_shown.Spectrum(spectrum)[k] / 4.0 - 130.0, 1e-4) << f;
        }
        EXPECT_GE(std::stod(csv.bins.front().fields[0]), firstHz);
        EXPECT_LE(std::stod(csv.bins.back().fields[0]), lastHz);
    }

    void ExpectPeaksRoundTrip(const CsvSections& csv) {
        EXPECT_EQ(csv.peakHeader, "peak_frequency_hz,peak_level_dbfs,label_hz,labelled");
        ASSERT_EQ(csv.peaks.size(), static_cast<size_t>(pane->m_peakCount));
        for (int i = 0; i < pane->m_peakCount; ++i) {
            const std::vector<std::string>& f = csv.peaks[i].fields;
            ASSERT_EQ(f.size(), 4u);
            EXPECT_NEAR(std::stod(f[0]), pane->m_peak[i].frequencyHz, 1e-4);
            EXPECT_NEAR(std::stod(f[1]), pane->m_peak[i].level, 1e-4);
            EXPECT_EQ(std::stoi(f[2]), pane->m_peak[i].frequency);
            EXPECT_EQ(f[3], i < pane->m_labelsShown ? "1" : "0");
        }
    }
};

TEST_F(Export, CsvHoldsEveryDrawnBinAndThePeakTable) {
    struct Case {
        int n, downSampling;
        bool log;
    };
    for (const Case c : {Case{2048, 1, false}, Case{8192, 2, false}, Case{4096, 1, true}}) {
        SCOPED_TRACE(c.n);
        Configure(48000, c.n, c.downSampling, c.log);
        pane->m_nbPeakLabels = 1;
        Analyse({{1000.0, 3276.7}, {5000.0, 327.67}});
        // Spectra 1 and 2 are decimated by 4 and 16 in the log layout, so 4000 and 16000 Hz here
        // both stand for 1000 Hz of the signal.
        Analyse({{4000.0, 3276.7}}, 1);
        Analyse({{16000.0, 3276.7}}, 2);
        Draw();
        CommaLocale();
        const std::string text = SpectrumCsv(*pane);
        std::setlocale(LC_NUMERIC, "C");  // std::stod reads the locale's decimal point
        const CsvSections csv = ParseCsv(text);
        EXPECT_EQ(csv.binHeader, "frequency_hz,level_dbfs");
        const double columnHz = 48000.0 / (2048.0 * c.downSampling);
        if (c.log)
            ExpectBinsRoundTrip(csv, 20.0, pane->m_rangeHz);
        else
            ExpectBinsRoundTrip(csv, pane->m_firstColumn * columnHz, pane->m_plotColumns * columnHz);
        if (!c.log) {
            // Every bin whose column is drawn, and no other.
            const double binHz = 48000.0 / (c.n * c.downSampling);
            int drawn = 0;
            // Bin 0 is left out, the lower edge counts and the upper does not. The rate divided by
            // a power of two is exact in a double, so a bin right on an edge falls on the proper
            // side.
            for (int k = 1; k < c.n / 2; ++k)
                drawn += k * binHz >= pane->m_firstColumn * columnHz && k * binHz < pane->m_plotColumns * columnHz;
            EXPECT_EQ(static_cast<int>(csv.bins.size()), drawn);
        }
        ExpectPeaksRoundTrip(csv);
    }
}

TEST_F(Export, JsonPngAndPeakTableReadBackThePanesValues) {
    Configure(48000, 8192);
    pane->m_nbPeakLabels = 2;
    Analyse({{997.0, 16383.5}, {3001.0, 1036.2}, {7000.0, 100.0}});
    Draw();
    ASSERT_EQ(pane->m_peakCount, 3);

    AnalysisContext context;
    context.path = "two.wav";
    context.rate = 48000;
    context.fft = 8192;
    context.averaging = kAverage16;
    const nlohmann::json doc = nlohmann::json::parse(AnalysisJson(*pane, context).dump(2));
    EXPECT_EQ(doc["file"]["path"], "two.wav");
    EXPECT_EQ(doc["settings"]["fft"], 8192);
    EXPECT_EQ(doc["settings"]["average"], "16");
    ASSERT_EQ(doc["peaks"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const nlohmann::json& p = doc["peaks"][i];
        // Exact equality holds because the JSON library writes a double with enough digits to read
        // back the same value.
        EXPECT_EQ(p["frequency_hz"].get<double>(), pane->m_peak[i].frequencyHz);
        EXPECT_EQ(p["level_db"].get<double>(), pane->m_peak[i].level);
        EXPECT_EQ(p["label_hz"], pane->m_peak[i].frequency);
        EXPECT_EQ(p["column"], pane->m_peak[i].column);
        EXPECT_EQ(p["labelled"], i < 2);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pane.png"));
    ASSERT_TRUE(SavePaneSurface(*pane, path));
    // QImage equality also compares the pixel format, and the PNG may load in another one than
    // RGB32.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), pane->m_paneSurface);
    EXPECT_FALSE(SavePaneSurface(*pane, dir.filePath(QStringLiteral("missing/pane.png"))));

    CommaLocale();
    const std::string table = PeakTableText(*pane);
    std::setlocale(LC_NUMERIC, "C");
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Frequency (Hz)\tLevel (dBFS)");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        // The tolerances are half a unit of the last digit for one decimal of frequency and two of
        // level.
        EXPECT_NEAR(std::stod(line.substr(0, tab)), pane->m_peak[i].frequencyHz, 0.05);
        EXPECT_NEAR(std::stod(line.substr(tab + 1)), pane->m_peak[i].level, 0.005);
        EXPECT_EQ(line.find(','), std::string::npos);
    }
}

}  // namespace
