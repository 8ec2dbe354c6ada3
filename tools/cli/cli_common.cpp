#include "tools/cli/cli_common.h"

#include <cmath>
#include <cstdio>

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
    return ok && std::isfinite(*value);
}
