// varnel-cli end to end: generated test signals analysed back, the JSON document, refused files and
// the rendered pane.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Runs the tool with arguments (a shell word list) after the environment assignments env; standard
// error goes to standard output.
Result RunCliWith(const std::string& env, const std::string& arguments) {
    Result result;
    FILE* pipe = ::popen((env + std::string(VARNEL_CLI) + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Result RunCli(const std::string& arguments) {
    return RunCliWith("", arguments);
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/varnel-cli-XXXXXX";
        m_dir = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

// A -6 dB sine between two bins comes back at its frequency and level for every width and rate.
TEST_F(CliTest, GeneratedToneAnalysesBackToItsFrequencyAndLevel) {
    for (int bits : {16, 24}) {
        for (int rate : {44100, 48000, 96000, 192000}) {
            SCOPED_TRACE(std::to_string(bits) + " bits at " + std::to_string(rate));
            const std::string file = Path("tone.wav");
            const Result made = RunCli("generate " + file + " --rate " + std::to_string(rate) + " --bits " +
                                       std::to_string(bits) + " --seconds 1 --tone 1001:sine:-6:both");
            ASSERT_EQ(made.status, 0) << made.out;
            EXPECT_NE(made.out.find("clipped: no"), std::string::npos);
            const Result analysed = RunCli("analyze " + file + " --json");
            ASSERT_EQ(analysed.status, 0) << analysed.out;
            const nlohmann::json doc = nlohmann::json::parse(analysed.out);
            EXPECT_EQ(doc["file"]["rate"], rate);
            EXPECT_EQ(doc["file"]["bits"], bits);
            ASSERT_FALSE(doc["peaks"].empty());
            const nlohmann::json& peak = doc["peaks"][0];
            EXPECT_NEAR(peak["frequency_hz"].get<double>(), 1001.0, 1001.0 * 0.0005);
            // 0.5 of the 24-bit full scale, truncated to the output width.
            EXPECT_NEAR(peak["level_db"].get<double>(), -6.02, 0.1);
            EXPECT_TRUE(peak["labelled"].get<bool>());
        }
    }
}

// The readings of generated tones: a 16-bit tone, dithered and rounded by the generator, reads the
// dither's own THD+N and no DC; the JSON carries every reading with its unit in the key.
TEST_F(CliTest, MeasureReadsGeneratedTones) {
    const std::string file = Path("tone.wav");
    ASSERT_EQ(
        RunCli("generate " + file + " --rate 48000 --bits 16 --seconds 3 --tone 1000:sine:-6:left").status,
        0);
    const Result measured = RunCli("analyze " + file + " --measure --fundamental 1000 --json");
    ASSERT_EQ(measured.status, 0) << measured.out;
    const nlohmann::json doc = nlohmann::json::parse(measured.out);
    for (const char* key : {"fundamental_hz", "fundamental_dbfs", "thd_db", "thd_percent", "thdn_db",
                            "thdn_percent", "sinad_db", "snr_db", "enob_bits", "noise_dbfs", "noise_a_dbfs",
                            "dc_dbfs", "offset_ppm", "h2_db", "h10_db", "imd_method", "harmonics", "blocks"})
        EXPECT_TRUE(doc.contains(key)) << key;
    EXPECT_NEAR(doc["fundamental_hz"].get<double>(), 1000.0, 1e-3);
    EXPECT_NEAR(doc["offset_ppm"].get<double>(), 0.0, 1.0);
    const double amplitude = 0.5 * 32767.0 / 32768.0;  // -6 dB of the generator's full scale
    EXPECT_NEAR(doc["fundamental_dbfs"].get<double>(), 20.0 * std::log10(amplitude), 0.01);
    const double lsb = 1.0 / 32768.0;
    const double theory =
        10.0 * std::log10(lsb * lsb / 4.0 * (19980.0 / 24000.0) / (amplitude * amplitude / 2.0));
    EXPECT_NEAR(doc["thdn_db"].get<double>(), theory, 0.5);
    EXPECT_LT(doc["dc_dbfs"].get<double>(), -120.0);
    EXPECT_EQ(doc["harmonics"].size(), 9u);
    EXPECT_TRUE(doc["imd_method"].is_null());

    const Result text = RunCli("analyze " + file + " --measure");
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("THD+N"), std::string::npos);

    // Two equal tones: the CCIF pair, the lower one the fundamental.
    ASSERT_EQ(
        RunCli("generate " + file +
               " --rate 48000 --bits 24 --seconds 3 --tone 19000:sine:-7:left --tone 20000:sine:-7:left")
            .status,
        0);
    const nlohmann::json pair = nlohmann::json::parse(RunCli("analyze " + file + " --measure --json").out);
    EXPECT_EQ(pair["imd_method"], "ccif");
    EXPECT_NEAR(pair["fundamental_hz"].get<double>(), 19000.0, 1e-3);
    EXPECT_LT(pair["imd_db"].get<double>(), -100.0);
    EXPECT_TRUE(pair["offset_ppm"].is_null());

    EXPECT_EQ(RunCli("analyze " + file + " --fundamental 1000").status, 2);  // only with --measure
    EXPECT_EQ(RunCli("analyze " + file + " --measure --fundamental -5").status, 2);
}

TEST_F(CliTest, TwoTonesGiveTwoPeaksAndTheJsonHoldsWhatTheTextShows) {
    const std::string file = Path("two.wav");
    ASSERT_EQ(RunCli("generate " + file +
                     " --rate 48000 --bits 24 --seconds 1 --tone 1001:sine:-10:left "
                     "--tone 5003:sine:-20:left")
                  .status,
              0);
    const Result text = RunCli("analyze " + file);
    ASSERT_EQ(text.status, 0) << text.out;
    EXPECT_EQ(text.out, "1001Hz -10.0dB\n5003Hz -20.1dB\n");  // the level law: 2^(-20/6) is -20.07 dB
    const Result json = RunCli("analyze " + file + " --json");
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    std::ostringstream shown;
    for (const auto& peak : doc["peaks"]) {
        if (!peak["labelled"].get<bool>()) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%dHz %.1fdB\n", peak["label_hz"].get<int>(),
                      peak["level_db"].get<double>());
        shown << line;
    }
    EXPECT_EQ(shown.str(), text.out);
    EXPECT_EQ(doc["settings"]["fft"], 8192);
    EXPECT_EQ(doc["settings"]["channel"], "left");
    // The right channel is silent: nothing stands above its floor.
    EXPECT_EQ(RunCli("analyze " + file + " --channel right").out, "");
}

// --average N takes the last N spectra a tick apart in linear power: on white noise the levels of the
// bins spread less. --csv writes the drawn bins and the same peaks as the JSON document.
TEST_F(CliTest, AveragedAnalysisAndItsCsv) {
    const std::string file = Path("noise.wav");
    ASSERT_EQ(RunCli("generate " + file + " --rate 48000 --seconds 4 --tone 1000:sine:-10:left "
                     "--noise white:-40:left --filter20k off")
                  .status,
              0);
    auto levels = [&](const std::string& average, nlohmann::json* doc) {
        const std::string csv = Path("out" + average + ".csv");
        const Result r = RunCli("analyze " + file + " --json --fft 4096 --average " + average + " --csv " + csv);
        EXPECT_EQ(r.status, 0) << r.out;
        *doc = nlohmann::json::parse(r.out);
        std::ifstream in(csv);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "frequency_hz,level_dbfs");
        std::vector<double> bins;
        while (std::getline(in, line) && !line.empty()) {
            const double f = std::stod(line.substr(0, line.find(',')));
            if (f > 2000.0 && f < 18000.0) bins.push_back(std::stod(line.substr(line.find(',') + 1)));
        }
        std::getline(in, line);
        EXPECT_EQ(line, "peak_frequency_hz,peak_level_dbfs,label_hz,labelled");
        for (const auto& peak : (*doc)["peaks"]) {
            EXPECT_TRUE(std::getline(in, line));
            EXPECT_NEAR(std::stod(line.substr(0, line.find(','))), peak["frequency_hz"].get<double>(), 1e-4);
        }
        double sum = 0.0, squares = 0.0;
        for (double v : bins) {
            sum += v;
            squares += v * v;
        }
        const double mean = sum / bins.size();
        return std::sqrt(squares / bins.size() - mean * mean);
    };
    nlohmann::json single, averaged;
    const double singleSpread = levels("1", &single), averagedSpread = levels("16", &averaged);
    EXPECT_EQ(single["settings"]["average"], "off");
    EXPECT_EQ(averaged["settings"]["average"], "16");
    // A single spectrum's bins spread by 5.6 dB; sixteen spectra a tick apart overlap, so the spread
    // falls by less than the four of independent ones.
    EXPECT_LT(averagedSpread, singleSpread / 2.0);
    ASSERT_FALSE(averaged["peaks"].empty());
    EXPECT_NEAR(averaged["peaks"][0]["frequency_hz"].get<double>(), 1000.0, 0.5);
    EXPECT_NEAR(averaged["peaks"][0]["level_db"].get<double>(), -10.0, 0.2);
    EXPECT_EQ(RunCli("analyze " + file + " --average 3").status, 2);
}

TEST_F(CliTest, RefusedFilesAndBadCommandLines) {
    const Result missing = RunCli("analyze " + Path("missing.wav"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Could not open File"), std::string::npos);

    const std::string junk = Path("junk.wav");
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("this is not a WAV file at all", f);
    std::fclose(f);
    const Result corrupted = RunCli("analyze " + junk);
    EXPECT_EQ(corrupted.status, 1);
    EXPECT_NE(corrupted.out.find("Corrupted file"), std::string::npos);

    for (const char* bad :
         {"analyze x.wav --fft 1000", "analyze x.wav --bogus", "analyze x.wav --time-base 3",
          "analyze x.wav --gain 4", "analyze x.wav --interpolation maybe",
          "generate "
          "x.wav --bits 8",
          "generate x.wav --tone 1000:sine:-6", "frobnicate"}) {
        const Result r = RunCli(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << bad << ": " << r.out;
    }
    EXPECT_EQ(RunCli("analyze --help").status, 0);
}

TEST_F(CliTest, WritesThePaneAsAPng) {
    const std::string file = Path("png.wav"), png = Path("pane.png");
    ASSERT_EQ(RunCli("generate " + file + " --seconds 1 --tone 440:square:-12:both").status, 0);
    ASSERT_EQ(RunCli("analyze " + file + " --range log --png " + png).status, 0);
    const QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.width(), 1028);
    EXPECT_EQ(image.height(), 582);
}

// The scope's view of the same moment: a 1 kHz tone at 48 kHz, 0.25 ms per 48 pixels, so a period
// is 192 pixels; at gain 2 the -6 dB tone spans about 64 pixels each side of the zero line (y = 74).
TEST_F(CliTest, WritesTheScopeViewAsAPng) {
    const std::string file = Path("scope.wav"), png = Path("scope.png");
    ASSERT_EQ(RunCli("generate " + file + " --seconds 1 --tone 1000:sine:-6:both").status, 0);
    ASSERT_EQ(RunCli("analyze " + file + " --scope-png " + png + " --time-base 0.25 --gain 2").status, 0);
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(1008, 160));
    auto redRows = [&](int x) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == QColor(255, 0, 0)) rows.push_back(y);
        return rows;
    };
    // At x = 48 the trace rises from the zero line (about 2 pixels per pixel there).
    ASSERT_FALSE(redRows(48).empty());
    EXPECT_NEAR(redRows(48).front(), 73, 2);
    EXPECT_LE(redRows(48).back(), 75);
    ASSERT_FALSE(redRows(48 + 48).empty());
    EXPECT_NEAR(redRows(48 + 48).front(), 74 - 64, 2);
    ASSERT_FALSE(redRows(48 + 144).empty());
    EXPECT_NEAR(redRows(48 + 144).back(), 74 + 64, 2);
}

TEST_F(CliTest, DevicesListsTheVirtualDevicesAndTheMapper) {
    const Result r = RunCli("devices");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Virtual loop-back output"), std::string::npos);
    EXPECT_NE(r.out.find("System default output"), std::string::npos);
    EXPECT_NE(r.out.find("Virtual loop-back input"), std::string::npos);
    EXPECT_NE(r.out.find("48 kHz, 16-bit"), std::string::npos);
    EXPECT_NE(r.out.find("48 kHz, 16 bits"), std::string::npos);
}

// Play and record through the program's streaming on the virtual devices: the recording holds
// exactly the frames asked for, and both report what the device counted.
TEST_F(CliTest, PlayAndRecordStreamThroughTheVirtualDevices) {
    const std::string tone = Path("tone.wav");
    ASSERT_EQ(RunCli("generate " + tone + " --seconds 0.3 --tone 1000:sine:-6:both").status, 0);
    const Result played = RunCli("play " + tone + " --device 'Virtual loop-back output'");
    ASSERT_EQ(played.status, 0) << played.out;
    EXPECT_NE(played.out.find("underruns: 0,"), std::string::npos) << played.out;

    const std::string take = Path("take.wav");
    const Result recorded =
        RunCli("record " + take + " --device 'Virtual loop-back input' --seconds 0.5 --rate 44100 --bits 24");
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    EXPECT_NE(recorded.out.find("22050 frames"), std::string::npos) << recorded.out;
    EXPECT_NE(recorded.out.find("overruns (blocks dropped by the device): 0"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(take), 44u + 22050u * 6u);
}

// measure on the virtual devices: a 1 kHz -6 dB tone, 24-bit and dithered, through the virtual cable
// reads back at its frequency and level with the dither's own THD+N, no clock offset, and the loop's
// latency is what the cable adds: nothing beyond the input's block of 64 frames. Bad requests are
// refused on one line.
TEST_F(CliTest, MeasureSendsAToneThroughTheLoopAndReadsItBack) {
    const Result r = RunCli(
        "measure --output 'Virtual loop-back output' --input 'Virtual loop-back input' "
        "--tone 1000:-6 --seconds 2 --rate 48000 --bits 24 --json");
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_NEAR(doc["fundamental_hz"].get<double>(), 1000.0, 0.0005);
    const double amplitude = 0.5 * 8388607.0 / 8388608.0;  // -6 dB of the generator's 24-bit full scale
    EXPECT_NEAR(doc["fundamental_dbfs"].get<double>(), 20.0 * std::log10(amplitude), 0.005);
    // Rounding with triangular dither leaves a quarter of an LSB squared per sample, spread flat.
    const double lsb = 1.0 / 8388608.0;
    const double theory =
        10.0 * std::log10(lsb * lsb / 4.0 * (19980.0 / 24000.0) / (amplitude * amplitude / 2.0));
    EXPECT_NEAR(doc["thdn_db"].get<double>(), theory, 1.0);
    EXPECT_NEAR(doc["offset_ppm"].get<double>(), 0.0, 0.01);
    ASSERT_TRUE(doc["latency_ms"].is_number()) << r.out;
    EXPECT_NEAR(doc["latency_ms"].get<double>(), 0.0, 1000.0 * 64 / 48000);
    EXPECT_EQ(doc["dropped_bytes"], 0);

    for (const char* bad : {"measure --tone 1000", "measure --tone 30000:-6", "measure --tone 1000:3",
                            "measure --bits 8", "measure --seconds 0", "measure --output nowhere"}) {
        const Result refused = RunCli(bad);
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 1) << bad << ": " << refused.out;
    }
}

// A recording stopped by a signal ends as an ordinary stop: every captured frame is in the file and
// the header states it; Ctrl+C (SIGINT) exits 0, SIGTERM 128 + 15.
TEST_F(CliTest, ASignalEndsARecordingWithItsFileWhole) {
    const struct {
        const char* signal;
        int status;
    } cases[] = {{"INT", 0}, {"TERM", 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string take = Path(std::string("take-") + c.signal + ".wav");
        const std::string script =
            std::string(VARNEL_CLI) + " record " + take +
            " --device 'Virtual loop-back input' --seconds 30 & pid=$!; " +
            // The signal comes once the writer has put its first second in the file (a slow start, as
            // under a sanitizer, is waited for), so the take must hold at least that second.
            "for i in $(seq 400); do [ $(stat -c %s " + take + " 2>/dev/null || echo 0) -gt 44 ] && break; " +
            "sleep 0.05; done; kill -" + c.signal + " $pid; wait $pid; echo status=$?";
        const Result run = RunCliWith("", "--version >/dev/null; " + script);
        EXPECT_NE(run.out.find("status=" + std::to_string(c.status)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("recorded "), std::string::npos) << run.out;  // it reported, not died
        std::FILE* file = std::fopen(take.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        unsigned char header[44] = {};
        ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
        std::fclose(file);
        const uint32_t data = header[40] | header[41] << 8 | header[42] << 16 | uint32_t{header[43]} << 24;
        EXPECT_EQ(data + 44u, std::filesystem::file_size(take));
        EXPECT_GE(data, 48000u * 4u);  // the second written before the signal, and what followed
    }
}

// A device that cannot be opened ends the command with its message and code; nothing plays elsewhere.
TEST_F(CliTest, PlayAndRecordReportADeviceThatCannotOpen) {
    const std::string tone = Path("tone.wav");
    ASSERT_EQ(RunCli("generate " + tone + " --seconds 0.1").status, 0);
    // The tests' ALSA configuration defines no system default.
    const std::string noDefault = "ALSA_CONFIG_PATH=" VARNEL_SOURCE_DIR "/tests/platform/alsa_test.conf ";
    const Result mapper = RunCliWith(noDefault, "play " + tone + " --device 'System default output'");
    EXPECT_EQ(mapper.status, 1) << mapper.out;
    EXPECT_NE(mapper.out.find("Could Not Open the Audio Output Device: No driver available (code 6)"),
              std::string::npos)
        << mapper.out;
    const Result format =
        RunCli("record " + Path("x.wav") + " --device 'Virtual loop-back input' --rate 22050");
    EXPECT_EQ(format.status, 2) << format.out;
    const Result unknown = RunCli("play " + tone + " --device 'No such device'");
    EXPECT_EQ(unknown.status, 2) << unknown.out;
    EXPECT_NE(unknown.out.find("no output device"), std::string::npos) << unknown.out;
}

}  // namespace
