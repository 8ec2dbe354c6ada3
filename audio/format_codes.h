#pragma once
// The format codes of the device and format lists and their texts.
#include <cstdint>

#include "platform/audio_types.h"

// The last entry of the output list, which opens the system's default output.
inline constexpr char kMapperName[] = "System default output";

// The list text of a format code: "48 kHz, 16 bits" in the input list, "48 kHz, 16-bit" in the output
// list; nullptr for a value that is not one of the eight codes.
const char* FormatListText(uint32_t code, bool inputList);
