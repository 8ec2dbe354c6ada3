// varnel-cli through a real sound server: scripts/private-pipewire.sh runs this program inside a
// private PipeWire whose null sink drives the graph. A tone played on the system default output comes
// back from the sink's monitor on the default capture device.
#include <fcntl.h>
#include <gtest/gtest.h>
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
// the same PCM at about 0.02 s of CPU per second (0.09 s for 5 s, start-up included); the tool's
// start-up (Qt Core, the application's tables, the connection to the server) costs about 0.05 s. The
// bound leaves that start-up 6 times its cost and the stream 5 times aplay's, for a loaded machine:
// 0.3 + 2 x 0.1. A device thread spinning on the PCM's descriptor burns half a core, 1 s over the same
// 2 s. A sanitizer's instrumentation multiplies the tool's own work about four times.
#ifdef VARNEL_SANITIZED
constexpr double kSlowdown = 4.0;
#else
constexpr double kSlowdown = 1.0;
#endif
constexpr double kStartupCpuBound = 0.3 * kSlowdown;
constexpr double kStreamCpuPerSecondBound = 0.1 * kSlowdown;
// First audio, from the moment play is launched to the tone's first frame at the sink: the tool's
// start-up (about 0.03 s), the server's connection (0.02 s), then the PCM's buffer of 85 ms fills at once
// and starts. aplay takes about 0.04 s from launch to first audio on the same server.
constexpr double kFirstAudioBound = 0.2 * kSlowdown;

struct Outcome {
    int status = -1;
    std::string out;
    double cpuSeconds = 0.0;
};

// The tool run with args and extra environment entries, waited for with its resource usage.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& outPath)
        : m_outPath(outPath) {
        std::vector<std::string> all = {VARNEL_CLI};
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
        if (posix_spawn(&m_pid, VARNEL_CLI, &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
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

constexpr int kLoud = 8000;  // the tone's peak is 16384

// The tone played while the default capture records the monitor; launched is when play was started.
struct ToneRun {
    Outcome play, captured;
    double launched = 0.0;
    std::vector<int16_t> samples;  // the capture, interleaved stereo
    size_t first = 0, last = 0;    // the tone's first and last loud frames in it (first > last: none)

    double Pace() const { return Figure(captured.out, "pace: "); }
    // When the tone's first frame reached the sink, from frame 0's time in the capture.
    double ToneAt() const {
        return Figure(captured.out, "frame 0 at: ") + static_cast<double>(first) / kRate;
    }
    double FirstAudio() const { return ToneAt() - launched; }
};

TEST_F(PipeWireTest, AToneOnTheDefaultOutputComesBackWholeFromTheSinkMonitor) {
    const auto playAndRecord = [this] {
        ToneRun run;
        Child record(
            {"record", Path("captured.wav"), "--device", "Default capture device", "--seconds", "3.5"}, {},
            Path("record.txt"));
        usleep(600'000);  // the capture runs before the tone starts
        timespec launched{};
        clock_gettime(CLOCK_REALTIME, &launched);
        run.launched = static_cast<double>(launched.tv_sec) + static_cast<double>(launched.tv_nsec) * 1e-9;
        run.play =
            Child({"play", Path("tone.wav"), "--device", "System default output"}, {}, Path("play.txt"))
                .Wait();
        run.captured = record.Wait();
        run.samples = ReadSamples(Path("captured.wav"));
        const size_t frames = run.samples.size() / 2;
        run.first = frames;
        for (size_t f = 0; f < frames; ++f)
            if (std::abs(run.samples[2 * f]) > kLoud) {
                run.first = std::min(run.first, f);
                run.last = f;
            }
        return run;
    };
    // The sink's clock is a timer of the daemon, which runs without real-time priority here: when other
    // programs load the machine it can lose whole cycles, and the monitor's pace with them; and a
    // loaded machine can hold up any program's start. One more try tells that apart from a capture
    // that does not keep pace or a start-up that is too slow.
    ToneRun run = playAndRecord();
    if (std::abs(run.Pace() - kRate) > kRate * 0.01 || !(run.FirstAudio() < kFirstAudioBound)) {
        std::printf(
            "the sink lost pace or the start was held up on a busy machine (first audio %.3f s), "
            "once more:\n%s",
            run.FirstAudio(), run.captured.out.c_str());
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

    // The tone: where it starts and ends in the capture, and no step anywhere between. A sine obeys
    // x[n] = 2 cos(w) x[n-1] - x[n-2]; a dropped or repeated stretch breaks it by far more than rounding.
    const std::vector<int16_t>& samples = run.samples;
    ASSERT_GT(samples.size() / 2, static_cast<size_t>(kRate * 3));
    ASSERT_LT(run.first, run.last) << "no tone in the capture";
    const double toneSeconds = static_cast<double>(run.last - run.first) / kRate;
    EXPECT_NEAR(toneSeconds, kPlaySeconds, 0.15);
    const double c = 2.0 * std::cos(2.0 * M_PI * kToneHz / kRate);
    int steps = 0;
    double worst = 0.0;
    for (size_t f = run.first + kRate / 100; f + kRate / 100 < run.last; ++f) {
        for (int ch = 0; ch < 2; ++ch) {
            const double predicted = c * samples[2 * (f - 1) + ch] - samples[2 * (f - 2) + ch];
            const double error = std::abs(samples[2 * f + ch] - predicted);
            worst = std::max(worst, error);
            steps += error > 300.0;
        }
    }
    EXPECT_EQ(steps, 0) << "largest step " << worst;

    // First audio: the tone's first frame against the moment play was launched and the moment it
    // started its output.
    const double started = Figure(play.out, "started at: ");
    std::printf(
        "first audio %.3f s after launch, %.3f s after the output started; play CPU %.3f s, record CPU %.3f "
        "s\n",
        run.FirstAudio(), run.ToneAt() - started, play.cpuSeconds, captured.cpuSeconds);
    EXPECT_LT(run.FirstAudio(), kFirstAudioBound);
    EXPECT_LT(run.ToneAt() - started, 0.3);
    EXPECT_LT(play.cpuSeconds, kStartupCpuBound + kPlaySeconds * kStreamCpuPerSecondBound);
}

}  // namespace
