#pragma once
// Opening the virtual devices (see virtual_devices.h); used by the device service only.
#include <memory>

#include "platform/audio_stream.h"

// The caller has checked the format against the service's formats. GUI thread, or any thread that
// opens a device.
AudioResult OpenVirtualOutput(const WaveFormat& format, std::unique_ptr<AudioBackend>* backend);
AudioResult OpenVirtualInput(const WaveFormat& format, std::unique_ptr<AudioBackend>* backend);
