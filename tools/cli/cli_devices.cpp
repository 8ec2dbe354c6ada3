// varnel-cli devices: the output and input lists as the program's device lists show them.
#include <QCommandLineParser>

#include <cstdio>
#include <string>

#include "audio/format_codes.h"
#include "core/app.h"
#include "tools/cli/cli_common.h"

namespace {

// Joins the text of each kFormatCodes entry whose bit is set in formats, in table order; a mask
// that matches none gives "no format".
std::string FormatTexts(uint32_t formats, bool inputList) {
    std::string texts;
    for (const FormatCode& f : kFormatCodes) {
        if (!(formats & f.m_code)) continue;
        if (!texts.empty()) texts += "; ";
        texts += FormatListText(f.m_code, inputList);
    }
    return texts.empty() ? "no format" : texts;
}

// The index printed is the entry's place in caps, the number that measure takes for --output and
// --input.
void PrintList(const char* title, const AudioDeviceCaps* caps, int count, bool inputList) {
    std::printf("%s:\n", title);
    for (int i = 0; i < count; ++i)
        std::printf("  %2d  %-31s  %s\n", i, caps[i].m_name,
                    FormatTexts(caps[i].m_formats, inputList).c_str());
}

}  // namespace

int RunDevices(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Lists the output and input devices with the formats the program offers.");
    int status = kExitOk;
    if (!ParseCommand(parser, arguments, &status)) return status;
    if (!parser.positionalArguments().isEmpty()) return Fail(kExitUsage, "devices takes no argument");
    CWave& wave = theApp.m_wave;
    // The enumeration runs while the arguments are evaluated, so PrintList reads the array only
    // after it has returned, and only up to the count it gave.
    PrintList("Output devices", wave.m_outCaps, wave.EnumOutputDevices(), false);
    PrintList("Input devices", wave.m_inCaps, wave.EnumInputDevices(), true);
    return kExitOk;
}
