// varnel-cli: the program's measurement path for scripts and batches. Every figure comes from the
// same code the program runs: the analysis tap, the FFT engine, the spectrum pane, the generator, the
// WAV reader and writer, the audio service.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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
    "Run varnel-cli COMMAND --help for a command's options; varnel-cli --version prints the version.\n";

}  // namespace

int main(int argc, char** argv) {
    // The spectrum pane renders text into images: analyze runs a GUI application on the offscreen
    // platform, so no display is needed. The other commands draw nothing and start without it (its
    // platform plugin and fonts cost more start-up than a playback's first period).
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::string(argv[1]) == "analyze") {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {  // a session without one (a script, a service)
            const std::string runtime = "/tmp/varnel-runtime-" + std::to_string(getuid());
            mkdir(runtime.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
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
    if (command == "analyze") return RunAnalyze(arguments);
    if (command == "generate") return RunGenerate(arguments);
    if (command == "devices") return RunDevices(arguments);
    if (command == "play") return RunPlay(arguments);
    if (command == "record") return RunRecord(arguments);
    return Fail(kExitUsage,
                QString("unknown command '%1' (analyze, generate, devices, play or record)").arg(command));
}
