#pragma once
// Reading the drawn spectrum at a frequency: the level between bins by the same log-parabolic
// interpolation the peaks get, the two markers a click places, and the readout line that shows the
// pointer's reading, the markers' and their difference, to 0.1 Hz and 0.01 dB.
#include <QColor>
#include <QImage>
#include <memory>
#include <optional>
#include <string>

class GlyphCells;

struct SpectrumReading {
    double frequencyHz = 0.0;
    double levelDb = 0.0;  // relative to full scale
};

// The level (display units) of spectrum[0..half-1] at fractional bin position `bin`: the parabola
// through the nearest bin and its two neighbours, evaluated there. At a peak's own offset it gives
// the peak's interpolated level; at a whole bin, the bin's own level.
double LevelAtBin(const double* spectrum, int half, double bin);

// Marker A and marker B, as frequencies: the first placing sets A, the second B, a third starts
// again with A.
class SpectrumMarkers {
  public:
    void Place(double frequencyHz);
    void Clear();
    int Count() const { return m_count; }
    double FrequencyHz(int marker) const { return m_hz[marker]; }

  private:
    double m_hz[2] = {};
    int m_count = 0;
};

// "1000.0Hz" and "-20.00dB" (in the linear amplitude scale the amplitude, "0.1000").
std::string ReadoutHz(double frequencyHz);
std::string ReadoutLevel(double levelDb, bool linearAmp);

// The readout line: the markers (A, then B and B-A) and last the pointer's reading, each part left
// out when it is not there; empty when none is.
std::string ReadoutLine(const std::optional<SpectrumReading>& pointer, const std::optional<SpectrumReading>& a,
                        const std::optional<SpectrumReading>& b, bool linearAmp);

// The readout strip: one line of the pane's font, black on the background given, right-aligned in an
// RGB32 image of the width asked for (the text's start cut off when it is wider).
class ReadoutStrip {
  public:
    explicit ReadoutStrip(const QColor& background);
    ~ReadoutStrip();
    const QImage& Render(const std::string& text, int width);
    const QImage& Image() const { return m_image; }

  private:
    QColor m_background;
    std::unique_ptr<GlyphCells> m_glyphs;
    QImage m_image;
};
