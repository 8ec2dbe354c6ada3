// varnel-cli-analyze: varnel-cli's analyze command, in a program of its own because it renders the
// spectrum pane with Qt Gui, which the other commands do not load. varnel-cli runs it with its own
// arguments ("analyze FILE.wav ...").
#include <QGuiApplication>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tools/cli/cli_common.h"

int main(int argc, char** argv) {
    // The pane renders text into images: a GUI application on the offscreen platform, so no display
    // is needed.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {  // a session without one (a script, a service)
        const std::string runtime = "/tmp/varnel-runtime-" + std::to_string(getuid());
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("varnel-cli");
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments[0] != "analyze")
        return Fail(kExitUsage, "this is varnel-cli's analyze command: run varnel-cli analyze FILE.wav");
    return RunAnalyze(arguments);
}
