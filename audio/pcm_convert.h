#pragma once
// Frame conversions of the output streams: every source becomes stereo frames of 16 or 24 bits.
#include <cstdint>

#include "gen/wavgen.h"

// Converts frames from a source of srcChannels (1 or 2) and srcBits (16 or 24) into stereo frames of
// outBits (16 or 24): mono goes to both channels, 24 to 16 bits drops the low byte, 16 to 24 bits adds a
// zero low byte. Returns the bytes written, 0 for a layout it does not know.
int ConvertFrames(const uint8_t* src, int srcChannels, int srcBits, uint8_t* out, int outBits, int frames);

// One generator frame as stereo PCM of outBits (16 or 24) at out; returns the analysis value of the
// frame: left (fftChannel 0 or less), right (1) or their sum (2 and above), in 16-bit units.
double EncodeGeneratorFrame(GenFrame frame, int outBits, int32_t fftChannel, uint8_t* out);
