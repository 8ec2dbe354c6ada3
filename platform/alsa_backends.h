#pragma once
// Opening ALSA PCMs as devices of the service; used by the device service only.
#include <memory>
#include <string>

#include "platform/audio_stream.h"

// Opens pcmName (non-blocking) and sets it up for format. Any thread that opens a device.
AudioResult OpenAlsaOutput(const std::string& pcmName, bool allowResampling, const WaveFormat& format,
                           std::unique_ptr<AudioBackend>* backend);
AudioResult OpenAlsaInput(const std::string& pcmName, bool allowResampling, const WaveFormat& format,
                          std::unique_ptr<AudioBackend>* backend);
