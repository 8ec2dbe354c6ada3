// varnel: the analyser window and its panels.
#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/version_info.h"
#include "platform/stop_signals.h"
#include "ui/app_startup.h"
#include "ui/fixed_size_windows.h"
#include "ui/message_box.h"
#include "ui/program_locale.h"

namespace {

// A desktop session names its display; a chosen Qt platform (offscreen, for one) needs none.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", ProgramVersionLine().c_str());
        return 0;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "varnel: no display to open a window on; varnel-cli analyses, generates and lists "
                     "devices without one (varnel-cli --help)\n");
        return 1;
    }
    QApplication application(argc, argv);
    UseProgramNumberFormat();
    application.setQuitOnLastWindowClosed(false);
    KeepFixedSizeWindowsUnmaximised(application);
    InstallGuiMessageSink();
    // A stop signal ends the event loop; the start-up then shuts the window down in its ordinary
    // order (a recording finished, the devices closed) before the program exits.
    if (InstallStopSignals()) {
        auto* notifier = new QSocketNotifier(StopSignalFd(), QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application,
                         [] { QCoreApplication::quit(); });
    }
    const int result = RunProgram(theApp);
    const int signal = TakenStopSignal();
    return signal != 0 ? 128 + signal : result;
}
