// varnel-cli through a real sound server: scripts/private-pipewire.sh runs this program inside a
// private PipeWire whose null sink drives the graph. A tone played on the system default output comes
// back from the sink's monitor on the default capture device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 48000;
constexpr double kToneHz = 1000.0;
constexpr double kPlaySeconds = 2.0;

// Whole-process CPU bounds for varnel-cli play over kPlaySeconds. aplay streams the same tone through
// the same PCM at about 7.5 ms of CPU per second (0.07 s for 5 s, start-up included), varnel-cli at
// about the same (0.09 s for 5 s); the tool's start-up (Qt Core, the connection to the server) costs
// about 0.03 s. The bound leaves that start-up 10 times its cost and the stream more than 10 times its
// own, for a loaded machine: 0.3 + 2 x 0.1. A device thread spinning on the PCM's
// descriptor burns half a core, 1 s over the same 2 s.
constexpr double kStartupCpuBound = 0.3;
constexpr double kStreamCpuPerSecondBound = 0.1;
// First audio, from the moment the output started to the tone's first frame at the sink, is about
// 0.05 s (the PCM's buffer of 85 ms fills at once and starts); bench-sound-server.sh measures it against
// aplay. Here it only has to show that the stream starts on its first buffer, not after seconds of
// waiting: a wall-clock figure taken on a loaded machine is no measurement, and a scheduler that holds
// the program up for half a second is not a fault of the program.
constexpr double kStartBound = 1.0;
// A sanitizer multiplies the program's own work four to ten times, unevenly: its runs check that the
// tone arrives whole and keeps pace, and leave the time and CPU bounds to the plain build.
#ifdef VARNEL_SANITIZED
constexpr bool kTimed = false;
#else
constexpr bool kTimed = true;
#endif

struct Outcome {
    int status = -1;
    std::string out;
    double cpuSeconds = 0.0;
};

// A program run with args and extra environment entries (the tool unless another one is named),
// waited for with its resource usage.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& outPath, const std::string& program = VARNEL_CLI)
        : m_outPath(outPath) {
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings = env;
        for (char** e = environ; *e != nullptr; ++e)
            envStrings.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        // A program without a path is looked for on the PATH.
        if (posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    bool Started() const { return m_pid > 0; }
    // Asks the program to finish (SIGINT), as Ctrl+C would.
    void Interrupt() const {
        if (m_pid > 0) kill(m_pid, SIGINT);
    }

    Outcome Wait() {
        Outcome run;
        int status = 0;
        rusage usage{};
        if (m_pid > 0 && wait4(m_pid, &status, 0, &usage) == m_pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        }
        std::ifstream file(m_outPath);
        run.out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return run;
    }

  private:
    pid_t m_pid = -1;
    std::string m_outPath;
};

// The number after label in the tool's report, NAN when it is missing.
double Figure(const std::string& out, const std::string& label) {
    const size_t at = out.find(label);
    return at == std::string::npos ? NAN : std::strtod(out.c_str() + at + label.size(), nullptr);
}

// The interleaved 16-bit stereo samples of a WAV file the tool wrote (44-byte header).
std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return samples;
}

// Waits until the WAV file a capture writes as it goes holds that many stereo 16-bit frames, or 10 s have
// passed: a program started on a loaded machine may take far longer to open its stream than on an
// idle one.
void WaitForFrames(const std::string& path, size_t frames) {
    for (int wait = 0; wait < 1000 && ReadSamples(path).size() / 2 < frames; ++wait)
        usleep(10'000);
}

constexpr int kLoud = 8000;  // the tone's peak is 16384

// Where the tone is in a capture: its first and last loud frames (first > last when there is none).
struct TonePlace {
    size_t first = 1, last = 0;
};
TonePlace FindTone(const std::vector<int16_t>& samples) {
    TonePlace tone;
    const size_t frames = samples.size() / 2;
    tone.first = frames;
    for (size_t f = 0; f < frames; ++f)
        if (std::abs(samples[2 * f]) > kLoud) {
            tone.first = std::min(tone.first, f);
            tone.last = f;
        }
    return tone;
}

// The places where a captured tone breaks, between 10 ms after its start and 10 ms before its end. A
// sine obeys x[n] = 2 cos(w) x[n-1] - x[n-2]; a dropped or repeated stretch breaks that by far more than
// rounding. Broken frames closer than 10 frames to each other are one break.
struct ToneBreaks {
    int count = 0;
    double worst = 0.0;  // the largest departure from the recurrence
};
ToneBreaks FindBreaks(const std::vector<int16_t>& samples, const TonePlace& tone) {
    ToneBreaks breaks;
    const double c = 2.0 * std::cos(2.0 * M_PI * kToneHz / kRate);
    size_t lastBroken = 0;
    for (size_t f = tone.first + kRate / 100; f + kRate / 100 < tone.last; ++f) {
        bool broken = false;
        for (int ch = 0; ch < 2; ++ch) {
            const double predicted = c * samples[2 * (f - 1) + ch] - samples[2 * (f - 2) + ch];
            const double error = std::abs(samples[2 * f + ch] - predicted);
            breaks.worst = std::max(breaks.worst, error);
            broken = broken || error > 300.0;
        }
        if (broken && (breaks.count == 0 || f - lastBroken > 10)) ++breaks.count;
        if (broken) lastBroken = f;
    }
    return breaks;
}

class PipeWireTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/varnel-pw-test-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        Outcome made = Child({"generate", Path("tone.wav"), "--seconds", "2", "--tone", "1000:sine:-6:both"},
                             {}, Path("generate.txt"))
                           .Wait();
        ASSERT_EQ(made.status, 0) << made.out;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

TEST_F(PipeWireTest, TheListsOfferTheServerAndTheSystemDefault) {
    const Outcome devices = Child({"devices"}, {}, Path("devices.txt")).Wait();
    ASSERT_EQ(devices.status, 0) << devices.out;
    for (const char* name : {"Default output device", "PipeWire Sound Server", "Default capture device",
                             "System default output"})
        EXPECT_NE(devices.out.find(name), std::string::npos) << name << "\n" << devices.out;
    EXPECT_EQ(devices.out.find("no format"), std::string::npos) << devices.out;
}

// A default whose server cannot be reached fails with its code instead of playing somewhere else.
TEST_F(PipeWireTest, AnUnreachableServerIsReportedNotReplaced) {
    const Outcome play = Child({"play", Path("tone.wav"), "--device", "System default output"},
                               {"PIPEWIRE_REMOTE=varnel-no-such-server"}, Path("play.txt"))
                             .Wait();
    EXPECT_EQ(play.status, 1) << play.out;
    EXPECT_NE(play.out.find("Could Not Open the Audio Output Device: No driver available (code 6)"),
              std::string::npos)
        << play.out;
}

// The tone played while the default capture records the monitor; launched is when play was started.
struct ToneRun {
    Outcome play, captured;
    double launched = 0.0;
    std::vector<int16_t> samples;  // the capture, interleaved stereo
    TonePlace tone;

    double Pace() const { return Figure(captured.out, "pace: "); }
    // When the tone's first frame reached the sink, from frame 0's time in the capture.
    double ToneAt() const {
        return Figure(captured.out, "frame 0 at: ") + static_cast<double>(tone.first) / kRate;
    }
    double FirstAudio() const { return ToneAt() - launched; }
};

TEST_F(PipeWireTest, AToneOnTheDefaultOutputComesBackWholeFromTheSinkMonitor) {
    const auto playAndRecord = [this] {
        ToneRun run;
        Child record(
            {"record", Path("captured.wav"), "--device", "Default capture device", "--seconds", "60"}, {},
            Path("record.txt"));
        // The tone starts once the capture runs: the recorder writes its first second when it has it.
        WaitForFrames(Path("captured.wav"), kRate);
        timespec launched{};
        clock_gettime(CLOCK_REALTIME, &launched);
        run.launched = static_cast<double>(launched.tv_sec) + static_cast<double>(launched.tv_nsec) * 1e-9;
        run.play =
            Child({"play", Path("tone.wav"), "--device", "System default output"}, {}, Path("play.txt"))
                .Wait();
        // The capture is stopped once it holds the tone's end and a second and a half of silence after
        // it, however long a slow start of play took: the file grows a second at a time.
        WaitForFrames(Path("captured.wav"), ReadSamples(Path("captured.wav")).size() / 2 + kRate * 3 / 2);
        record.Interrupt();
        run.captured = record.Wait();
        run.samples = ReadSamples(Path("captured.wav"));
        run.tone = FindTone(run.samples);
        return run;
    };
    // The sink's clock is a timer of the daemon, which runs without real-time priority here: when other
    // programs load the machine it can lose whole cycles, and the monitor's pace with them. One more try
    // tells that apart from a capture that does not keep pace.
    ToneRun run = playAndRecord();
    if (std::abs(run.Pace() - kRate) > kRate * 0.01) {
        std::printf("the sink lost pace on a busy machine, once more:\n%s", run.captured.out.c_str());
        run = playAndRecord();
    }
    const Outcome& play = run.play;
    const Outcome& captured = run.captured;
    ASSERT_EQ(play.status, 0) << play.out;
    ASSERT_EQ(captured.status, 0) << captured.out;
    EXPECT_NE(play.out.find("underruns: 0,"), std::string::npos) << play.out;
    EXPECT_NE(captured.out.find("overruns (blocks dropped by the device): 0"), std::string::npos)
        << captured.out;

    // The capture keeps the sink's pace.
    EXPECT_NEAR(run.Pace(), kRate, kRate * 0.01) << captured.out;

    // The tone: where it starts and ends in the capture, and no break anywhere between.
    ASSERT_GT(run.samples.size() / 2, static_cast<size_t>(kRate * 3));
    ASSERT_LT(run.tone.first, run.tone.last) << "no tone in the capture";
    EXPECT_NEAR(static_cast<double>(run.tone.last - run.tone.first) / kRate, kPlaySeconds, 0.15);
    const ToneBreaks breaks = FindBreaks(run.samples, run.tone);
    EXPECT_EQ(breaks.count, 0) << "largest departure " << breaks.worst;

    // First audio: the tone's first frame against the moment play was launched and the moment it
    // started its output.
    const double started = Figure(play.out, "started at: ");
    std::printf(
        "first audio %.3f s after launch, %.3f s after the output started; play CPU %.3f s, record CPU %.3f "
        "s\n",
        run.FirstAudio(), run.ToneAt() - started, play.cpuSeconds, captured.cpuSeconds);
    if (kTimed) {
        EXPECT_LT(run.ToneAt() - started, kStartBound);
        EXPECT_LT(play.cpuSeconds, kStartupCpuBound + kPlaySeconds * kStreamCpuPerSecondBound);
    }
}

// Another client of the server records the sink's monitor while the tool plays: it hears the tone
// whole, as it does while aplay plays. A device thread that spins, or periods that force a tiny quantum
// on the graph, cost the other clients of the graph their cycles: the first version of the ALSA output
// broke such a capture about 300 times in 5 s, against 4 to 17 while aplay played.
// The loop through the server: the generator's tone on the system's default output comes back from
// the null sink's monitor with the readings it has through the virtual cable (to 0.1 dB), nothing
// dropped, no gap, and a latency that the server's buffers make larger than the cable's.
TEST_F(PipeWireTest, TheLoopReadsThroughTheSinkMonitorAsThroughTheVirtualCable) {
    const auto measure = [&](const std::string& output, const std::string& input, const std::string& name) {
        return Child({"measure", "--output", output, "--input", input, "--tone", "1000:-6", "--seconds", "3",
                      "--rate", "48000", "--bits", "24", "--json"},
                     {}, Path(name))
            .Wait();
    };
    const Outcome cable = measure("Virtual loop-back output", "Virtual loop-back input", "cable.txt");
    Outcome server = measure("Default output device", "Default capture device", "server.txt");
    ASSERT_EQ(cable.status, 0) << cable.out;
    ASSERT_EQ(server.status, 0) << server.out;
    // On a machine loaded by other work the server's graph can miss a cycle and insert a gap of its
    // own (nothing is dropped on Varnel's side); such a run is measured once more.
    if (Figure(server.out, "\"thdn_db\": ") > Figure(cable.out, "\"thdn_db\": ") + 1.0)
        server = measure("Default output device", "Default capture device", "server-again.txt");
    for (const char* key : {"\"fundamental_dbfs\": ", "\"thdn_db\": ", "\"snr_db\": "})
        EXPECT_NEAR(Figure(server.out, key), Figure(cable.out, key), 0.1) << key << "\n" << server.out;
    EXPECT_NEAR(Figure(server.out, "\"fundamental_hz\": "), 1000.0, 0.001);
    EXPECT_EQ(Figure(server.out, "\"dropped_bytes\": "), 0.0);
    EXPECT_EQ(Figure(server.out, "\"input_gone_ms\": "), 0.0);
    EXPECT_GT(Figure(server.out, "\"latency_ms\": "), Figure(cable.out, "\"latency_ms\": ")) << server.out;
}

TEST_F(PipeWireTest, AnotherClientRecordingMeanwhileHearsTheToneWhole) {
    const auto recordWhilePlaying = [this](ToneBreaks* breaks, TonePlace* tone) {
        Child other({"--rate", "48000", "--channels", "2", "--format", "s16", Path("other.wav")}, {},
                    Path("other.txt"), "pw-record");
        if (!other.Started()) return false;
        WaitForFrames(Path("other.wav"), kRate / 10);  // the other client runs before the tone starts
        const Outcome play =
            Child({"play", Path("tone.wav"), "--device", "System default output"}, {}, Path("play.txt"))
                .Wait();
        // The other client writes what it hears as it goes, late on a loaded machine: it is stopped
        // once its file holds the tone's end and a fifth of a second of what followed.
        for (int wait = 0; wait < 250; ++wait) {
            const std::vector<int16_t> heard = ReadSamples(Path("other.wav"));
            const TonePlace place = FindTone(heard);
            if (place.first < place.last && heard.size() / 2 > place.last + kRate / 5) break;
            usleep(20'000);
        }
        other.Interrupt();
        other.Wait();  // an interrupted pw-record ends with status 1; what it wrote is complete
        EXPECT_EQ(play.status, 0) << play.out;
        const std::vector<int16_t> samples = ReadSamples(Path("other.wav"));
        *tone = FindTone(samples);
        *breaks = FindBreaks(samples, *tone);
        return true;
    };
    ToneBreaks breaks;
    TonePlace tone;
    if (!recordWhilePlaying(&breaks, &tone)) GTEST_SKIP() << "pw-record is not installed";
    // The sink's clock can lose a cycle on a loaded machine (see above); once more tells that apart.
    if (breaks.count > 0) {
        std::printf("the other client's capture broke %d times, once more\n", breaks.count);
        recordWhilePlaying(&breaks, &tone);
    }
    ASSERT_LT(tone.first, tone.last) << "the other client heard no tone";
    EXPECT_NEAR(static_cast<double>(tone.last - tone.first) / kRate, kPlaySeconds, 0.15);
    // A daemon without real-time priority on a loaded machine can still drop a cycle now and then, as it
    // does for aplay; a spinning device thread broke the tone hundreds of times.
    EXPECT_LE(breaks.count, 3) << "largest departure " << breaks.worst;
}

}  // namespace
