// varnel-cli: the program's measurement path for scripts and batches. Every figure comes from the
// same code the program runs: the analysis tap, the FFT engine, the spectrum pane, the generator, the
// WAV reader and writer, the audio service.
//
// It needs Qt Core only. analyze renders the spectrum pane, which needs Qt Gui; loading Qt Gui and its
// libraries costs a start-up of its own that play and record would pay before their first period, so
// analyze runs in a helper program (cli_analyze_main.cpp) that this one hands the command over to.
#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/version_info.h"
#include "tools/cli/cli_common.h"

namespace {

constexpr char kUsage[] =
    "Usage: varnel-cli COMMAND [options]\n"
    "Commands:\n"
    "  analyze FILE.wav   the peaks of a WAV file's spectrum, as the program labels them\n"
    "  generate OUT.wav   a test signal from the generator\n"
    "  devices            the audio device lists\n"
    "  play FILE.wav      a WAV file to an output device, through the program's output\n"
    "  record FILE.wav    an input device to a WAV file, through the program's capture\n"
    "  measure            a tone through a device under test (output to input): readings, latency\n"
    "Run varnel-cli COMMAND --help for a command's options; varnel-cli --version prints the version.\n";

constexpr char kAnalyzeHelper[] = "varnel-cli-analyze";

// The folder of this program's file.
std::string ProgramDir() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? "." : std::string(path, static_cast<size_t>(slash - path));
}

// Replaces this process with the analyze helper, given the same arguments: beside this program in a
// build folder, in the library-executables folder once installed. Returns only when neither runs.
int RunAnalyzeHelper(char** argv) {
    const std::string dir = ProgramDir();
    const std::string built = dir + "/" + kAnalyzeHelper;
    const std::string installed = dir + "/" VARNEL_ANALYZE_FROM_BIN "/" + kAnalyzeHelper;
    execv(built.c_str(), argv);
    execv(installed.c_str(), argv);
    return Fail(kExitRefused,
                QString("analyze needs %1, which cannot be run: %2")
                    .arg(QString::fromStdString(installed), QString::fromLocal8Bit(strerror(errno))));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "analyze") == 0) return RunAnalyzeHelper(argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("varnel-cli");
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments[0] == "--help" || arguments[0] == "-h") {
        std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? kExitUsage : kExitOk;
    }
    if (arguments[0] == "--version") {
        std::printf("%s\n", ProgramVersionLine().c_str());
        return kExitOk;
    }
    const QString command = arguments[0];
    if (command == "generate") return RunGenerate(arguments);
    if (command == "devices") return RunDevices(arguments);
    if (command == "play") return RunPlay(arguments);
    if (command == "record") return RunRecord(arguments);
    if (command == "measure") return RunMeasure(arguments);
    return Fail(kExitUsage,
                QString("unknown command '%1' (analyze, generate, devices, play, record or measure)").arg(command));
}
