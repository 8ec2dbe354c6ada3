#pragma once
// The messages that tell the user why an audio device did not open or start.
#include <string>

#include "platform/audio_types.h"

// "Could Not Open the Audio Output Device: " and the reason for code.
std::string OutputOpenErrorText(AudioResult code);
// "Could Not Open the Audio Input Device: " and the reason for code.
std::string InputOpenErrorText(AudioResult code);
// "Could Not Start the Audio Input Device: " and the reason for code.
std::string InputStartErrorText(AudioResult code);
