/*
 * Holds what the commands share: option parsing, number parsing, error messages and waits that a
 * stop signal can end. ParseCommand and Fail supply the exit status a command returns, and
 * WaitUnlessStopped sleeps in poll on the stop signals' descriptor.
 */
#include "tools/cli/cli_common.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/stop_signals.h"

bool WaitUnlessStopped(std::chrono::duration<double> span) {
    // A signal that came before the call ends the wait at once.
    if (TakenStopSignal() != 0) return true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    if (ms > 0) {
        pollfd stop{StopSignalFd(), POLLIN, 0};
        ::poll(&stop, 1, static_cast<int>(std::min<long long>(ms, INT32_MAX)));
    }
    return TakenStopSignal() != 0;
}

int Fail(int status, const QString& text) {
    std::fprintf(stderr, "varnel-cli: %s\n", text.toLocal8Bit().constData());
    return status;
}

bool ParseCommand(QCommandLineParser& parser, const QStringList& arguments, int* exitStatus) {
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    parser.addOption(help);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        *exitStatus = Fail(kExitUsage, parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        *exitStatus = kExitOk;
        return false;
    }
    return true;
}

bool ToInt(const QString& text, int* value) {
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

bool ToDouble(const QString& text, double* value) {
    bool ok = false;
    *value = text.toDouble(&ok);
    // Qt reads "nan" as a number, and a NaN would pass a check such as seconds <= 0.0 || seconds >
    // 3600.0, both parts being false.
    return ok && std::isfinite(*value);
}
