#pragma once
// The format codes of the device and format lists and their texts.
#include <cstdint>

#include "platform/audio_types.h"

// The last entry of the output list, which opens the system's default output.
inline constexpr char kMapperName[] = "System default output";

// The refusal of a WAV file the program cannot play (its header or its rate): what went wrong, then
// what it plays.
inline constexpr char kFileFormatRefused[] =
    "Could not cope with this File format\n"
    "Varnel plays 16 or 24-bit PCM, mono or stereo, at 44.1, 48, 96 or 192 kHz";

// The list text of a format code: "48 kHz, 16 bits" in the input list, "48 kHz, 16-bit" in the output
// list; nullptr for a value that is not one of the eight codes.
const char* FormatListText(uint32_t code, bool inputList);
