// varnel-cli analyze: a WAV file through the program's own measurement path. The file is fed to the
// analysis tap in 64-frame blocks as playback feeds it, one acquisition tick takes the spectra, and
// the spectrum pane finds, interpolates and labels the peaks exactly as the window would show them.
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/acquisition_tick.h"
#include "core/app.h"
#include "display/pane.h"
#include "display/scope_view.h"
#include "display/sheet_export.h"
#include "dsp/highpass.h"
#include "platform/message.h"
#include "tools/cli/cli_analyze_measure.h"
#include "tools/cli/cli_common.h"

namespace {

// The windows' part in a tick, played by the tool: the scope view (when one is asked for) lends its
// samples, and a paint request paints at once on this thread.
class PaneHost final : public TickHost {
  public:
    PaneHost(CSpectrumPane& pane, CScopeView* scope) : m_pane(pane), m_scope(scope) {}
    float* LockScopeSamples(int32_t* count) override {
        if (m_scope == nullptr) return nullptr;
        *count = m_scope->m_sampleCount;
        return m_scope->m_samples.data();
    }
    void UnlockScopeSamples() override {}
    void RequestScopePaint(TimerHandshake& done) override {
        if (m_scope != nullptr) m_scope->Compose();
        done.Complete();
    }
    void RequestMainPaint(TimerHandshake& done) override {
        m_pane.OnPaint();
        done.Complete();
    }
    bool HighPassListEnabled() const override { return true; }
    void EnableHighPassList(bool) override {}

  private:
    CSpectrumPane& m_pane;
    CScopeView* m_scope;
};

struct AnalyzeOptions {
    double atSeconds = -1.0;  // -1: the end of the file
    int channel = 0;          // FftChannel
    int range = 0;            // 0..3 (D = 1, 2, 4, 8) or 4, the logarithmic layout
    int highPassIndex = 0;    // 0 "No Filtering", 1..15
    int family = kHighPassButterworth;
    int fftLength = 8192;
    int windowType = kWindowGauss;
    int labels = 4;
    bool dynamicFloor = true;
    bool linearAmp = false;
    int zoomIndex = 0;
    bool json = false;
    int average = 1;  // spectra averaged: 1, 4, 16 or 64
    QString csv;
    QString png;
    QString scopePng;
    int timeBaseIndex = kScopeDefaultTimeBase;
    int gainIndex = kScopeDefaultGain;
    bool interpolation = true;
    bool measure = false;
    double fundamentalHz = 0.0;
};

template <typename T>
int IndexOf(const QStringList& names, const QString& text, T* out) {
    const int i = static_cast<int>(names.indexOf(text));
    if (i >= 0) *out = static_cast<T>(i);
    return i;
}

// Reads the options; returns an error text, empty when they are all good.
QString ReadOptions(const QCommandLineParser& p, AnalyzeOptions* o) {
    if (p.isSet("at") && (!ToDouble(p.value("at"), &o->atSeconds) || o->atSeconds < 0.0))
        return "--at must be a time in seconds, 0 or more";
    if (IndexOf(QStringList{"left", "right", "sum", "diff"}, p.value("channel"), &o->channel) < 0)
        return "--channel must be left, right, sum or diff";
    if (IndexOf(QStringList{"0", "1", "2", "3", "log"}, p.value("range"), &o->range) < 0)
        return "--range must be 0, 1, 2, 3 or log";
    if (p.isSet("highpass")) {
        int hz = 0;
        o->highPassIndex = -1;
        if (ToInt(p.value("highpass"), &hz))
            for (int i = 1; i < kHighPassChoices; ++i)
                if (HighPassCutoffHz(i) == hz) o->highPassIndex = i;
        if (o->highPassIndex < 0)
            return "--highpass must be one of 50 100 150 200 300 400 500 750 1000 1250 1500 2000 3000 4000 "
                   "5000";
    }
    if (IndexOf(QStringList{"", "bessel", "butterworth"}, p.value("family"), &o->family) < 1)
        return "--family must be bessel or butterworth";
    if (!ToInt(p.value("fft"), &o->fftLength) || o->fftLength < 1024 || o->fftLength > 16384 ||
        (o->fftLength & (o->fftLength - 1)) != 0)
        return "--fft must be 1024, 2048, 4096, 8192 or 16384";
    if (IndexOf(QStringList{"gauss", "blackman"}, p.value("window"), &o->windowType) < 0)
        return "--window must be gauss or blackman";
    if (!ToInt(p.value("labels"), &o->labels) || o->labels < 0 || o->labels > kMaxPeakLabels)
        return "--labels must be 0 to 16";
    int floor = 0;
    if (IndexOf(QStringList{"flat", "dynamic"}, p.value("noise-floor"), &floor) < 0)
        return "--noise-floor must be dynamic or flat";
    o->dynamicFloor = floor == 1;
    o->linearAmp = p.isSet("linear-amp");
    if (IndexOf(QStringList{"1", "2", "5", "10", "20", "50"}, p.value("zoom"), &o->zoomIndex) < 0)
        return "--zoom must be 1, 2, 5, 10, 20 or 50";
    o->json = p.isSet("json");
    if (!ToInt(p.value("average"), &o->average) ||
        (o->average != 1 && o->average != 4 && o->average != 16 && o->average != 64))
        return "--average must be 1, 4, 16 or 64";
    o->csv = p.value("csv");
    o->png = p.value("png");
    o->scopePng = p.value("scope-png");
    if (IndexOf(QStringList{"5", "2", "1", "0.5", "0.25", "0.125"}, p.value("time-base"), &o->timeBaseIndex) <
        0)
        return "--time-base must be 5, 2, 1, 0.5, 0.25 or 0.125";
    if (IndexOf(QStringList{"20", "10", "5", "2", "1"}, p.value("gain"), &o->gainIndex) < 0)
        return "--gain must be 1, 2, 5, 10 or 20";
    int interpolation = 0;
    if (IndexOf(QStringList{"off", "on"}, p.value("interpolation"), &interpolation) < 0)
        return "--interpolation must be on or off";
    o->interpolation = interpolation == 1;
    o->measure = p.isSet("measure");
    if (p.isSet("fundamental") &&
        (!ToDouble(p.value("fundamental"), &o->fundamentalHz) || !(o->fundamentalHz > 0.0)))
        return "--fundamental must be a frequency in Hz, above 0";
    if (p.isSet("fundamental") && !o->measure) return "--fundamental goes with --measure";
    return {};
}

// The analysis settings of the main window for the file's format and the options, then a fresh
// set-up of the FFT engine (which clears the history and resets the decimators).
void ApplySettings(CVarnelApp& app, const AnalyzeOptions& o) {
    const CWave& wave = app.m_wave;
    app.m_sampleRate = wave.m_fileRate;
    app.m_channels = wave.m_fileChannels;
    app.m_bits = wave.m_fileBits;
    app.m_fftChannel = o.channel;
    app.m_logFreqScale = o.range == 4 ? 1 : 0;
    app.m_downSampling = o.range == 4 ? 1 : 1 << o.range;
    app.m_fftLength = o.fftLength;
    app.m_windowType = o.windowType;
    app.m_linearAmp = o.linearAmp ? 1 : 0;
    app.m_highPassSel = o.highPassIndex;
    if (o.highPassIndex > 0) DesignHighPass(o.family, HighPassCutoffHz(o.highPassIndex), wave.m_fileRate);
    app.m_fft.ComputeWindow(o.windowType, o.fftLength);
    app.m_fft.Setup(o.fftLength);
}

// The frames before the analysed moment that reach what the tick reads: the longest input of the
// spectrum's rings (the FFT's length at the ring's decimation: 16 for the log layout's lowest ring)
// or the scope's copy, and a second of the file before them for the filters in front of the rings.
// The half-band stages forget their start after their taps, the high-pass's recursion at its lowest
// cut-off (50 Hz) after a few hundredths of a second, so the rings hold what feeding the whole file
// would leave in them, and a long file costs what a short one does.
long HistoryFrames(const CVarnelApp& app, bool scope) {
    const long decimation = app.m_logFreqScale != 0 ? 16 : std::max(1, static_cast<int>(app.m_downSampling));
    const long read =
        std::max(decimation * app.m_fftLength, scope ? static_cast<long>(kScopeSampleCount) : 0L);
    return read + app.m_wave.m_fileRate;
}

// The whole 64-frame blocks of the file up to the time asked for.
long AnalysedBlocks(const CWave& wave, double atSeconds) {
    const uint32_t frameBytes = static_cast<uint32_t>(wave.m_fileChannels * wave.m_fileBits / 8);
    long frames = static_cast<long>(wave.m_dataLength / frameBytes);
    if (atSeconds >= 0.0) frames = std::min(frames, static_cast<long>(atSeconds * wave.m_fileRate));
    return frames / kBlockFrames;
}

// Feeds blocks from..to-1 of the file as playback feeds the tap. The first block fed is a whole block
// of the file, so every decimator keeps the phase it has in playback.
void FeedBlocks(CWave& wave, long from, long to) {
    const uint32_t frameBytes = static_cast<uint32_t>(wave.m_fileChannels * wave.m_fileBits / 8);
    for (long b = std::max(from, 0L); b < to; ++b) {
        const uint32_t offset = static_cast<uint32_t>(b * kBlockFrames) * frameBytes;
        const uint32_t remaining = wave.m_dataLength - offset;
        wave.FeedAnalysis(wave.m_pData + offset,
                          static_cast<int32_t>(std::min<uint32_t>(remaining, 0x7FFFFFFF)));
    }
}

// The blocks between two of the window's ticks (33 ms): an average of N spectra takes the last N a
// tick apart, as the window's does.
long TickBlocks(const CVarnelApp& app) {
    return std::max(1L, static_cast<long>(app.m_wave.m_fileRate) * app.m_tickPeriod / 1000 / kBlockFrames);
}

int AveragingOf(int spectra) {
    switch (spectra) {
        case 4:
            return kAverage4;
        case 16:
            return kAverage16;
        case 64:
            return kAverage64;
        default:
            return kAverageOff;
    }
}

void PrintText(const CSpectrumPane& pane, bool linearAmp) {
    for (int i = 0; i < pane.m_labelsShown; ++i) {
        char level[32];
        PeakLevelText(pane.m_peak[i].level, linearAmp, level, sizeof level);
        std::printf("%dHz %s\n", pane.m_peak[i].frequency, level);
    }
}

AnalysisContext Context(const CWave& wave, const QString& file, const AnalyzeOptions& o, long fed) {
    const char* channels[] = {"left", "right", "sum", "diff"};
    const char* ranges[] = {"0", "1", "2", "3", "log"};
    const int zooms[] = {1, 2, 5, 10, 20, 50};
    AnalysisContext c;
    c.path = file.toStdString();
    c.channels = wave.m_fileChannels;
    c.bits = wave.m_fileBits;
    c.rate = wave.m_fileRate;
    c.frames = wave.m_dataLength / static_cast<uint32_t>(wave.m_fileChannels * wave.m_fileBits / 8);
    c.atSeconds = wave.m_fileRate > 0 ? static_cast<double>(fed) / wave.m_fileRate : 0.0;
    c.channel = channels[o.channel];
    c.range = ranges[o.range];
    c.highpassHz = o.highPassIndex > 0 ? HighPassCutoffHz(o.highPassIndex) : 0;
    c.family = o.family == kHighPassBessel ? "bessel" : "butterworth";
    c.fft = o.fftLength;
    c.window = o.windowType == kWindowGauss ? "gauss" : "blackman";
    c.labels = o.labels;
    c.dynamicFloor = o.dynamicFloor;
    c.linearAmp = o.linearAmp;
    c.zoom = zooms[o.zoomIndex];
    c.averaging = AveragingOf(o.average);
    return c;
}

}  // namespace

int RunAnalyze(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Analyses a WAV file and prints the peaks the spectrum pane labels, or with --measure the distortion "
        "and "
        "noise readings.");
    parser.addPositionalArgument("FILE.wav", "The WAV file to analyse.");
    parser.addOptions({
        {"at", "Analyse up to this time in seconds (default: the end of the file).", "SECONDS"},
        {"channel", "Analysed channel: left, right, sum or diff.", "CH", "left"},
        {"range", "Frequency-range list entry: 0, 1, 2, 3 (decimation by 1, 2, 4, 8) or log.", "R", "0"},
        {"highpass", "High-pass cut-off in Hz (one of the fifteen of the list).", "HZ"},
        {"family", "High-pass family: bessel or butterworth.", "F", "butterworth"},
        {"fft", "FFT length: 1024 to 16384.", "N", "8192"},
        {"window", "Window: gauss or blackman.", "W", "gauss"},
        {"labels", "Number of peak labels, 0 to 16.", "N", "4"},
        {"noise-floor", "Noise floor: dynamic or flat.", "MODE", "dynamic"},
        {"linear-amp", "Linear amplitude scale."},
        {"zoom", "Linear amplitude zoom: 1, 2, 5, 10, 20 or 50.", "Z", "1"},
        {"json", "Print one JSON document with every peak."},
        {"average",
         "Average the last N spectra, a tick (33 ms) apart, in linear power as the window does: 1, 4, 16 or 64.",
         "N", "1"},
        {"csv", "Write the drawn spectrum (frequency, level per bin) and the peak table to this CSV file.",
         "OUT.csv"},
        {"png", "Write the rendered pane to this PNG file.", "OUT.png"},
        {"scope-png", "Write the scope's view of the same moment to this PNG file.", "OUT.png"},
        {"time-base", "Scope time base, input samples per pixel: 5, 2, 1, 0.5, 0.25 or 0.125.", "F", "1"},
        {"gain", "Scope gain: 1, 2, 5, 10 or 20.", "G", "1"},
        {"interpolation", "Scope interpolation: on or off.", "MODE", "on"},
        {"measure",
         "Print the distortion and noise readings (THD, THD+N, SINAD, SNR, ENOB, noise, IMD) "
         "instead of the peaks."},
        {"fundamental",
         "With --measure: the tone expected, sought within 1 % and the reference of the clock "
         "offset in ppm.",
         "HZ"},
    });
    int status = kExitOk;
    if (!ParseCommand(parser, arguments, &status)) return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) return Fail(kExitUsage, "analyze takes one WAV file");
    AnalyzeOptions options;
    if (const QString error = ReadOptions(parser, &options); !error.isEmpty()) return Fail(kExitUsage, error);

    CVarnelApp& app = theApp;
    SetMessageSink([](const std::string& text, const std::string&) {
        Fail(kExitRefused, QString::fromStdString(text));
    });
    const QByteArray path = positional[0].toLocal8Bit();
    if (app.m_wave.OpenWavFile(path.constData()) != 1) return kExitRefused;

    ApplySettings(app, options);
    if (options.measure) {
        MeasureRequest request;
        request.channel = options.channel;
        request.highPassIndex = options.highPassIndex;
        request.atSeconds = options.atSeconds;
        request.fundamentalHz = options.fundamentalHz;
        request.json = options.json;
        return PrintMeasurement(app.m_wave, positional[0], request);
    }
    // The history before the first averaged spectrum, then a tick's blocks before each further one.
    const long blocks = AnalysedBlocks(app.m_wave, options.atSeconds);
    const long hop = TickBlocks(app);
    const long firstTick = std::max(0L, blocks - (options.average - 1) * hop);
    const long history = HistoryFrames(app, !options.scopePng.isEmpty());
    FeedBlocks(app.m_wave, firstTick - (history + kBlockFrames - 1) / kBlockFrames, firstTick);

    auto pane = std::make_unique<CSpectrumPane>(app);
    pane->m_nbPeakLabels = options.labels;
    pane->m_dynNoiseFloor = options.dynamicFloor ? 1 : 0;
    pane->m_zoomIndex = options.zoomIndex;
    pane->SetAveraging(AveragingOf(options.average));
    pane->BuildNoiseKernel();
    pane->OnPaint();  // the first paint builds the sheet
    std::unique_ptr<CScopeView> scope;
    if (!options.scopePng.isEmpty()) {
        scope = std::make_unique<CScopeView>(app);
        scope->SetTimeBaseIndex(options.timeBaseIndex);
        scope->SetGainIndex(options.gainIndex);
        scope->m_interpolation = options.interpolation ? 1 : 0;
        app.m_scopeActive = 1;
    }
    PaneHost host(*pane, scope.get());
    CAcquisitionTick tick(app, host);
    app.m_mainReady = 1;
    app.m_spectrumRunning = 1;
    tick.Run();  // the snapshot, the scope's trace, the spectra and the paint that draws them
    long fed = firstTick;
    while (fed < blocks) {
        const long next = std::min(fed + hop, blocks);
        FeedBlocks(app.m_wave, fed, next);
        fed = next;
        tick.Run();
    }
    fed *= kBlockFrames;

    if (!options.png.isEmpty() && !pane->SavePanePng(options.png))
        return Fail(kExitRefused, QString("could not write %1").arg(options.png));
    if (scope != nullptr && !scope->SaveScopePng(options.scopePng))
        return Fail(kExitRefused, QString("could not write %1").arg(options.scopePng));
    if (!options.csv.isEmpty() && !WriteTextFile(options.csv, SpectrumCsv(*pane)))
        return Fail(kExitRefused, QString("could not write %1").arg(options.csv));
    if (options.json)
        std::printf("%s\n", AnalysisJson(*pane, Context(app.m_wave, positional[0], options, fed)).dump(2).c_str());
    else
        PrintText(*pane, options.linearAmp);
    return kExitOk;
}
