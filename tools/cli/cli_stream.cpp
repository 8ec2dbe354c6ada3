// varnel-cli play / record: a WAV file to an output device and an input device to a WAV file, through
// the program's own streaming (the output thread with its queue of 64-frame blocks, the input capture
// with its recorder), so scripts measure a real device the way the program uses it.
#include <signal.h>
#include <QCommandLineParser>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "core/app.h"
#include "platform/stop_signals.h"
#include "tools/cli/cli_common.h"

namespace {

using Clock = std::chrono::steady_clock;
// How often the main thread looks at the recording's length. Each look is a point of the pace's
// fit and a bound on frame 0's time, and a wake-up of its own: 10 a second give dozens of points in
// a few seconds, and against a device period of 1024 frames at 48 kHz their phases fall 1.3 ms apart,
// which bounds frame 0's time as closely.
constexpr auto kLookInterval = std::chrono::milliseconds(100);

// How much longer than its length a play may take for the device to report the whole of it played (a
// slow start, a reopened device) before it stops anyway.
constexpr auto kPlayGrace = std::chrono::seconds(5);

// Waits until the output device has played frames (counted across a reopen), a stop signal comes or
// the deadline passes; false when a stop signal came.
bool WaitUntilPlayed(const CWave& wave, uint64_t frames, Clock::time_point deadline) {
    uint64_t earlier = 0, current = 0;  // played by the devices before the current one, and by it
    const AudioOut* device = nullptr;
    while (Clock::now() < deadline) {
        const AudioOut* out = wave.m_hWaveOut.load();
        if (out != device) {
            earlier += current;
            current = 0;
            device = out;
        }
        if (out != nullptr) current = out->FramesPlayed();
        if (earlier + current >= frames) return true;
        if (WaitUnlessStopped(std::chrono::milliseconds(10))) return false;
    }
    return true;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double UnixNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A least-squares line through (seconds, frames) points.
class PaceFit {
  public:
    void Add(double t, double frames) {
        if (m_n == 0) m_first = t;
        m_last = t;
        t -= m_first;  // small numbers keep the sums exact enough
        ++m_n;
        m_t += t;
        m_f += frames;
        m_tt += t * t;
        m_tf += t * frames;
    }
    double Slope() const {
        const double d = m_n * m_tt - m_t * m_t;
        return m_n >= 2 && d > 0.0 ? (m_n * m_tf - m_t * m_f) / d : 0.0;
    }
    double Span() const { return m_last - m_first; }

  private:
    double m_n = 0, m_t = 0, m_f = 0, m_tt = 0, m_tf = 0;
    double m_first = 0, m_last = 0;
};

QString DeviceMessage(const TransportResult& result) {
    return QString("%1 (code %2)").arg(QString::fromStdString(result.message)).arg(result.code);
}

bool ParseRecordFormat(const QCommandLineParser& parser, int* rate, int* bits, double* seconds,
                       QString* error) {
    if (!ToInt(parser.value("rate"), rate) ||
        (*rate != 44100 && *rate != 48000 && *rate != 96000 && *rate != 192000))
        *error = "--rate must be 44100, 48000, 96000 or 192000";
    else if (!ToInt(parser.value("bits"), bits) || (*bits != 16 && *bits != 24))
        *error = "--bits must be 16 or 24";
    else if (!ToDouble(parser.value("seconds"), seconds) || *seconds <= 0.0 || *seconds > 86400.0)
        *error = "--seconds must be above 0 and at most 86400";
    return error->isEmpty();
}

}  // namespace

int RunPlay(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays a WAV file on an output device through the program's output thread, then reports the "
        "device's underruns. The program's playback loops a file; this plays it for its length or for "
        "--seconds.");
    parser.addPositionalArgument("FILE.wav", "The WAV file to play.");
    parser.addOptions({
        {"device", "The output device: its index or name in 'varnel-cli devices', or its ALSA PCM name.",
         "NAME|INDEX", "System default output"},
        {"seconds", "How long to play; the file's length when not given.", "S"},
    });
    int status = kExitOk;
    if (!ParseCommand(parser, arguments, &status)) return status;
    if (parser.positionalArguments().size() != 1) return Fail(kExitUsage, "play takes one WAV file");
    InstallStopSignals();

    // Only the device asked for is opened: the list is looked at as far as that entry, not probed whole.
    CWave& wave = theApp.m_wave;
    CTransport& transport = theApp.m_transport;
    transport.StreamWithoutDisplay();
    const int device = wave.FindOutputDevice(parser.value("device").toStdString());
    if (device < 0) return Fail(kExitUsage, QString("no output device '%1'").arg(parser.value("device")));
    double seconds = 0.0;
    if (parser.isSet("seconds") && (!ToDouble(parser.value("seconds"), &seconds) || seconds <= 0.0))
        return Fail(kExitUsage, "--seconds must be above 0");
    const QString path = parser.positionalArguments()[0];
    transport.ChooseOutput(device, 16, 48000);  // the file's own width and rate replace these
    const Clock::time_point start = Clock::now();
    const double startUnix = UnixNow();
    const TransportResult opened = transport.OpenFile(path.toLocal8Bit().constData());
    if (!wave.WavFileOpen()) {
        if (!opened.message.empty()) std::fprintf(stderr, "%s\n", opened.message.c_str());
        return Fail(kExitRefused, QString("%1 cannot be played").arg(path));
    }
    if (!opened.Ok()) {
        transport.CloseSource();
        return Fail(kExitRefused, DeviceMessage(opened));
    }
    if (!parser.isSet("seconds"))
        seconds = static_cast<double>(wave.m_dataLength) /
                  (static_cast<double>(wave.m_fileChannels * wave.m_fileBits / 8) * wave.m_fileRate);
    // Played whole: until the device has played the file's length, however long the open and the
    // device's own start took; the file loops meanwhile, so the device never runs dry.
    const auto frames = static_cast<uint64_t>(std::llround(seconds * wave.m_fileRate));
    const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    WaitUntilPlayed(wave, frames, Clock::now() + length + kPlayGrace);
    const AudioOut* out = wave.m_hWaveOut.load();
    const uint32_t underruns = out != nullptr ? out->UnderrunCount() : 0;
    const double played = SecondsSince(start);
    transport.StopAll(true);
    transport.CloseSource();
    std::printf("played %s on '%s': %d Hz, %d bits, %.3f s\n", path.toLocal8Bit().constData(),
                wave.m_outCaps[device].m_name, wave.m_fileRate, wave.m_fileBits, played);
    std::printf("started at: %.6f\n", startUnix);
    std::printf("underruns: %u, device reopened: %u\n", underruns,
                static_cast<uint32_t>(wave.m_watchdogReopens));
    if (const int signal = TakenStopSignal(); signal != 0) return 128 + signal;
    return kExitOk;
}

int RunRecord(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Records an input device in stereo to a WAV file through the program's input capture, then "
        "reports the pace of the capture and the blocks the device dropped.");
    parser.addPositionalArgument("FILE.wav", "The WAV file to write.");
    parser.addOptions({
        {"device", "The input device: its index or name in 'varnel-cli devices', or its ALSA PCM name.",
         "NAME|INDEX", "0"},
        {"seconds", "Length of the recording.", "S", "1"},
        {"rate", "Sampling rate: 44100, 48000, 96000 or 192000.", "R", "48000"},
        {"bits", "Bits per sample: 16 or 24.", "B", "16"},
    });
    int status = kExitOk;
    if (!ParseCommand(parser, arguments, &status)) return status;
    if (parser.positionalArguments().size() != 1) return Fail(kExitUsage, "record takes one WAV file");
    InstallStopSignals();
    int rate = 0, bits = 0;
    double seconds = 0.0;
    QString error;
    if (!ParseRecordFormat(parser, &rate, &bits, &seconds, &error)) return Fail(kExitUsage, error);
    const uint32_t frameBytes = static_cast<uint32_t>(2 * bits / 8);
    const auto frames = static_cast<uint64_t>(seconds * rate + 0.5);
    if (frames * frameBytes > kMaxRecordingBytes)
        return Fail(kExitUsage, "--seconds: a WAV file cannot hold that much at this rate and width");

    CWave& wave = theApp.m_wave;
    CTransport& transport = theApp.m_transport;
    transport.StreamWithoutDisplay();
    const int device = wave.FindInputDevice(parser.value("device").toStdString());
    if (device < 0) return Fail(kExitUsage, QString("no input device '%1'").arg(parser.value("device")));
    transport.ChooseInput(device, bits, rate, 2);
    transport.LimitRecording(static_cast<uint32_t>(frames * frameBytes));  // exactly the frames asked for
    if (const TransportResult opened = transport.OpenInput(); !opened.Ok())
        return Fail(kExitRefused, DeviceMessage(opened));
    const QString path = parser.positionalArguments()[0];
    if (const TransportResult created = transport.StartRecording(path.toLocal8Bit().constData());
        !created.Ok()) {
        transport.CloseSource();
        return Fail(kExitRefused, QString("%1 %2").arg(QString::fromStdString(created.message), path));
    }

    // The pace is the slope of a straight line fitted through every moment the recording grew (frames
    // against seconds): a look that comes late by a few milliseconds, on a busy machine, moves one
    // point of many, not an end of the span. The last growth, cut short by the recording's length,
    // is left out.
    //
    // Frame 0's time: frames are never seen before they were captured, so every look gives a moment
    // at or after it (the look's time less the frames' duration); the earliest of them is the closest.
    const Clock::time_point start = Clock::now();
    const double limit = seconds + 5.0;
    uint32_t lastBytes = 0;
    PaceFit fit;
    double frame0Unix = HUGE_VAL;
    // A device that goes and comes back extends the wait by the time it was gone.
    auto goneSeconds = [&] { return static_cast<double>(transport.State().recordingGoneMs) / 1000.0; };
    while (lastBytes < wave.m_recMaxBytes && SecondsSince(start) < limit + goneSeconds()) {
        if (WaitUnlessStopped(kLookInterval)) break;
        const uint32_t bytes = wave.m_recBytes;
        if (bytes == lastBytes) continue;
        frame0Unix = std::min(frame0Unix, UnixNow() - static_cast<double>(bytes / frameBytes) / rate);
        lastBytes = bytes;
        if (bytes < wave.m_recMaxBytes) fit.Add(SecondsSince(start), static_cast<double>(bytes / frameBytes));
    }
    const RecordingReport report = transport.StopRecording();
    transport.CloseSource();
    const uint32_t overruns = wave.m_inOverrunsClosed;  // every device of the capture is closed now
    const uint32_t recorded = lastBytes / frameBytes;
    std::printf("recorded %s from '%s': %d Hz, %d bits, %u frames (%.3f s)\n", path.toLocal8Bit().constData(),
                wave.m_inCaps[device].m_name, rate, bits, recorded, static_cast<double>(recorded) / rate);
    std::printf("pace: %.1f frames/s over %.3f s\n", fit.Slope(), fit.Span());
    std::printf("frame 0 at: %.6f\n", lastBytes > 0 ? frame0Unix : 0.0);
    std::printf("overruns (blocks dropped by the device): %u\n", overruns);
    std::printf("input gone: %.3f s (device reopened %u times)\n",
                static_cast<double>(report.inputGoneMs) / 1000.0, static_cast<uint32_t>(wave.m_inReopens));
    // Ctrl+C is the ordinary way to end a recording early: what was captured is in the file.
    if (const int signal = TakenStopSignal(); signal != 0) return signal == SIGINT ? kExitOk : 128 + signal;
    if (recorded < frames) return Fail(kExitRefused, "the device delivered fewer frames than asked for");
    return kExitOk;
}
