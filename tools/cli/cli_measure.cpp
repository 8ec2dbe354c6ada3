// varnel-cli measure: a tone from the generator to an output device, back from an input device (the
// loop mode of the transport), and the readings of what came back with the loop's latency. What a
// production line runs against a device under test wired from the output to the input.
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/app.h"
#include "gen/freq_scale.h"
#include "platform/stop_signals.h"
#include "tools/cli/cli_analyze_measure.h"
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_readings_out.h"

namespace {

using Clock = std::chrono::steady_clock;
// The longest wait for a latency figure. Running out of it does not end the command: the readings
// are still taken and the latency is reported as not measured.
constexpr auto kLatencyTimeout = std::chrono::seconds(3);
// What the path does just after the tone starts (a device under test settling, a coupling capacitor
// charging) is left out of the readings.
constexpr auto kSettle = std::chrono::milliseconds(200);

struct ToneRequest {
    double frequencyHz = 0.0;
    int levelDb = 0;
};

// F:LEVEL, F below half the rate, LEVEL whole dB from -100 to 0.
bool ParseTone(const QString& text, int rate, ToneRequest* tone) {
    // "1000:-6" gives 1000.0 Hz and -6 dB. The values are written as they are parsed, so after a
    // false result the tone may be partly set and must not be used.
    const QStringList parts = text.split(':');
    return parts.size() == 2 && ToDouble(parts[0], &tone->frequencyHz) && tone->frequencyHz > 0.0 &&
           tone->frequencyHz < rate / 2.0 && ToInt(parts[1], &tone->levelDb) && tone->levelDb <= 0 &&
           tone->levelDb >= kGenMinAttDb;
}

// The generator plays the one tone on both channels, nothing else, at the frequency given.
void SetUpGenerator(const ToneRequest& tone, bool dither) {
    CVarnelApp& s = theApp;
    BuildRoundedTable(s.m_roundedTable);
    BuildTemperedTable(s.m_temperedTable);
    // Every tone and the noise are routed to nothing first; tone 0 alone is then routed to both
    // channels. The levels are updated only after its attenuation and the global one are in place.
    for (int t = 0; t < kGenTones; ++t) {
        s.m_genScale[t] = kScaleLinear;
        s.m_genOutMode[t] = kOutNone;
        s.m_genWaveform[t] = kWaveSine;
    }
    s.m_genOutMode[kGenNoise] = kOutNone;
    s.m_genFreq[0] = tone.frequencyHz;
    s.m_genOutMode[0] = kOutBoth;
    s.m_genAtt[0] = tone.levelDb;
    s.m_genAtt[kGenGlobal] = 0;
    UpdateGenLevels(s);
    s.m_wavGen.BuildHarmonicTables();
    s.m_wavGen.SetDither(dither);
}

// The loop's latency once the transport has measured it; NaN when it has not within the timeout.
double WaitForLatency(const CTransport& transport) {
    // A steady clock keeps the timeout right when the system's time is changed during the wait.
    const Clock::time_point end = Clock::now() + kLatencyTimeout;
    while (Clock::now() < end) {
        const double ms = transport.State().latencyMs;
        if (std::isfinite(ms)) return ms;
        // Reads the transport's state about every 10 ms. A stop signal ends the loop early with
        // the same NaN as a timeout, and the caller tells the two apart by asking for the signal
        // itself.
        if (WaitUnlessStopped(std::chrono::milliseconds(10))) break;
    }
    return std::nan("");
}

QString DeviceMessage(const TransportResult& result) {
    return QString("%1 (code %2)").arg(QString::fromStdString(result.message)).arg(result.code);
}

}  // namespace

// Checks the options, finds both devices, then starts the generator and opens the input. Once the
// latency wait and the settling are over, it records to a temporary file, stops the transport and
// only then opens that file and measures it with the code analyze --measure uses.
int RunMeasure(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays a tone from the generator on an output device while an input device is captured and "
        "analysed (wire the output through the device under test to the input), then prints the "
        "readings of what came back and the loop's latency.");
    parser.addOptions({
        {"output", "The output device: its index or name in 'varnel-cli devices', or its ALSA PCM name.",
         "NAME|INDEX", "System default output"},
        {"input", "The input device: its index or name in 'varnel-cli devices', or its ALSA PCM name.",
         "NAME|INDEX", "0"},
        {"tone", "The tone F:LEVEL (F in Hz below half the rate, LEVEL in dB, -100..0).", "F:LEVEL", "1000:-6"},
        {"seconds", "How long the readings take in (after the latency and a 0.2 s settling).", "S", "2"},
        {"rate", "Sampling rate of both devices: 44100, 48000, 96000 or 192000.", "R", "48000"},
        {"bits", "Bits per sample of both devices: 16 or 24.", "B", "24"},
        {"dither", "Dither the generator at the output's width: on or off.", "on|off", "on"},
        {"json", "Print one JSON document."},
    });
    int status = kExitOk;
    if (!ParseCommand(parser, arguments, &status)) return status;
    if (!parser.positionalArguments().isEmpty()) return Fail(kExitUsage, "measure takes no file");
    // Comes before any device is started, so a signal during the waits below ends them and the
    // transport is still stopped in order.
    InstallStopSignals();
    int rate = 0, bits = 0;
    double seconds = 0.0;
    ToneRequest tone;
    if (!ToInt(parser.value("rate"), &rate) || (rate != 44100 && rate != 48000 && rate != 96000 && rate != 192000))
        return Fail(kExitUsage, "--rate must be 44100, 48000, 96000 or 192000");
    if (!ToInt(parser.value("bits"), &bits) || (bits != 16 && bits != 24))
        return Fail(kExitUsage, "--bits must be 16 or 24");
    if (!ToDouble(parser.value("seconds"), &seconds) || seconds < 0.1 || seconds > 3600.0)
        return Fail(kExitUsage, "--seconds must be from 0.1 to 3600");
    if (!ParseTone(parser.value("tone"), rate, &tone))
        return Fail(kExitUsage, QString("bad --tone '%1' (F:LEVEL, F below half the rate, LEVEL -100..0)")
                                    .arg(parser.value("tone")));
    const QString dither = parser.value("dither");
    if (dither != "on" && dither != "off") return Fail(kExitUsage, "--dither must be on or off");

    CWave& wave = theApp.m_wave;
    CTransport& transport = theApp.m_transport;
    transport.StreamWithoutDisplay();
    const int output = wave.FindOutputDevice(parser.value("output").toStdString());
    if (output < 0) return Fail(kExitUsage, QString("no output device '%1'").arg(parser.value("output")));
    const int input = wave.FindInputDevice(parser.value("input").toStdString());
    if (input < 0) return Fail(kExitUsage, QString("no input device '%1'").arg(parser.value("input")));
    // The folder and the recording in it are deleted when dir goes out of scope, so dir has to
    // live until the file has been measured.
    QTemporaryDir dir;
    if (!dir.isValid()) return Fail(kExitRefused, "no folder for the loop's recording");
    const QByteArray take = dir.filePath("loop.wav").toLocal8Bit();

    SetUpGenerator(tone, dither == "on");
    transport.ChooseOutput(output, bits, rate);
    transport.ChooseInput(input, bits, rate, 2);
    // The loop mode and both devices are chosen before the generator starts and the input opens.
    transport.SetLoopMode(true);
    if (const TransportResult started = transport.StartGenerator(); !started.Ok())
        return Fail(kExitRefused, DeviceMessage(started));
    if (const TransportResult opened = transport.OpenInput(); !opened.Ok()) {
        // The generator is already playing when the input fails to open, so it has to be stopped
        // before returning.
        transport.StopAll(true);
        return Fail(kExitRefused, DeviceMessage(opened));
    }
    const double latencyMs = WaitForLatency(transport);
    bool stopped = WaitUnlessStopped(kSettle);
    TransportResult recording;
    if (!stopped) recording = transport.StartRecording(take.constData());
    // This thread only waits while the transport records; the length of the wait sets the length
    // of the recording.
    if (!stopped && recording.Ok())
        stopped = WaitUnlessStopped(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    // Every path that opened the input comes through this shutdown, whether the time ran out, a
    // signal came or the recording failed to start. The outcome is judged only after the devices
    // are stopped.
    const RecordingReport report = transport.StopRecording();
    transport.CloseSource();
    transport.ReleaseGenerator();
    transport.StopAll(true);
    if (!recording.Ok()) return Fail(kExitRefused, QString::fromStdString(recording.message));
    // The shell's convention for a program ended by a signal: SIGINT (2) gives 130 and SIGTERM
    // (15) gives 143. Returning here means that a recording cut short gives no readings.
    if (const int signal = TakenStopSignal(); signal != 0) return 128 + signal;

    Readings r;
    MeasureRequest request;
    // Names the tone that was sent, so the readings are not left to take the strongest tone as the
    // fundamental. The other fields keep their defaults: channel 0, no high-pass, the whole file.
    request.fundamentalHz = tone.frequencyHz;
    // The file must open before it can be measured, and it must hold 1024 frames, about 21 ms at
    // 48000 Hz. The shortest time allowed, 0.1 s, is 4410 frames at 44100 Hz, so a recording of
    // full length is enough.
    if (wave.OpenWavFile(take.constData()) != 1 || !MeasureOpenFile(wave, request, &r))
        return Fail(kExitRefused, "the input delivered too little to measure");
    // Closed only after measuring, because the decoder reads the samples through the open file's
    // data pointer.
    wave.CloseWavFile();
    if (parser.isSet("json")) {
        nlohmann::json doc = ReadingsJson(r, tone.frequencyHz);
        doc["output"] = wave.m_outCaps[output].m_name;
        doc["input"] = wave.m_inCaps[input].m_name;
        doc["rate"] = rate;
        doc["bits"] = bits;
        doc["tone_hz"] = tone.frequencyHz;
        doc["tone_db"] = tone.levelDb;
        doc["dither"] = dither == "on";
        // JSON has no NaN, so a latency that was not measured is written as null and the key is
        // present either way.
        doc["latency_ms"] = std::isfinite(latencyMs) ? nlohmann::json(latencyMs) : nlohmann::json(nullptr);
        // The two figures from the recording's report go into the JSON document only; the text
        // output does not print them.
        doc["dropped_bytes"] = report.droppedBytes;
        doc["input_gone_ms"] = report.inputGoneMs;
        std::printf("%s\n", doc.dump(2).c_str());
    } else {
        std::printf("loop         '%s' -> '%s', %d Hz, %d bits\n", wave.m_outCaps[output].m_name,
                    wave.m_inCaps[input].m_name, rate, bits);
        if (std::isfinite(latencyMs))
            std::printf("latency      %.3f ms\n", latencyMs);
        else
            std::printf(
                "latency      not measured (nothing came back above -50 dBFS, or the input was reopened "
                "while the mark was on its way)\n");
        PrintReadingsText(r);
    }
    return kExitOk;
}
