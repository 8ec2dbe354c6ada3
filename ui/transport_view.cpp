#include "ui/transport_view.h"

TransportLook LookOf(const TransportState& s, bool spectrumRunning) {
    TransportLook look;
    look.openInput = {s.inputOpen ? "Close Audio Input" : "Open Audio Input", s.inputOpen, true};
    // A file and the input exclude each other: the file's button waits while the input is open.
    look.openFile = {"Open Input WAV File", s.fileOpen, !s.inputOpen};
    const bool sounding = s.playing && !s.paused;
    // The loop-back needs the output, which the generator holds while it is Ready or Running.
    const bool canPlay = s.fileOpen || (s.inputOpen && !s.genReady);
    look.play = {sounding ? "Stop Playing" : "Play", sounding, canPlay};
    const bool hasSource = s.source != SourceKind::kNone;
    look.spectrum = {spectrumRunning ? "Stop Spectrum" : "Start Spectrum", spectrumRunning,
                     hasSource || spectrumRunning};
    look.record = {s.recording ? "Stop Recording" : "Record", s.recording, s.recording || hasSource};
    // A file plays only in its own format, and the loop-back in the input's.
    look.outputFormatEnabled = !s.fileOpen && !(s.inputOpen && s.playing);
    look.inputFormatEnabled = true;
    look.genStart = {s.genRunning ? "Stop" : "Start", s.genRunning, true};
    look.lampEnabled = s.genRunning;
    return look;
}
