/*
 * Builds the messages for a device that fails to open or start: one shared switch turns the result
 * code into a reason, appended to each function's own prefix.
 */
#include "audio/device_errors.h"

namespace {

// Codes without a text give an empty string, never null, so appending stays valid; kAudioSync has
// one only for output.
const char* Reason(AudioResult code, bool output) {
    switch (code) {
        case kAudioBadDeviceId:
            return "Bad device Id";
        case kAudioAllocated:
            return "Ressource still allocated";
        case kAudioNoDriver:
            return "No driver available";
        case kAudioNoMemory:
            return "Not enough memory";
        case kAudioBadFormat:
            return "Bad format";
        case kAudioSync:
            return output ? "Synchronization error" : "";
        default:
            return "";
    }
}

}  // namespace

std::string OutputOpenErrorText(AudioResult code) {
    return std::string("Could Not Open the Audio Output Device: ") + Reason(code, true);
}

std::string InputOpenErrorText(AudioResult code) {
    return std::string("Could Not Open the Audio Input Device: ") + Reason(code, false);
}

std::string InputStartErrorText(AudioResult code) {
    return std::string("Could Not Start the Audio Input Device: ") + Reason(code, false);
}
