#pragma once
// varnel-cli analyze --measure: the distortion and noise readings of a WAV file's analysed channel.
#include <QString>

class CWave;
struct Readings;

struct MeasureRequest {
    int channel = 0;        // FftChannel
    int highPassIndex = 0;  // 0: none; else the entry of the high-pass list, already designed
    double atSeconds = -1.0;
    double fundamentalHz = 0.0;  // 0: the strongest tone
    bool json = false;
};

// Decodes the channel of the open file (whole blocks up to the time asked for), reads it and prints the
// readings as text or one JSON document. Returns the exit status.
int PrintMeasurement(const CWave& wave, const QString& file, const MeasureRequest& request);

// The readings of the open file's channel (whole blocks up to the time asked for); false when it holds
// fewer than 1024 frames.
bool MeasureOpenFile(const CWave& wave, const MeasureRequest& request, Readings* readings);
