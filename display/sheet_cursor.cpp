/*
 * Turns frequencies and levels into the readout's text and picture. LevelAtBin supplies a level
 * between bins, SpectrumMarkers keeps up to two clicked frequencies, and ReadoutLine joins the
 * readings that are present into one string. ReadoutStrip paints a string into an image that it
 * keeps and reuses between calls.
 */
#include "display/sheet_cursor.h"

#include <algorithm>
#include <cmath>

#include "display/decimal_text.h"
#include "display/drawing_objects.h"
#include "display/glyph_cells.h"

double LevelAtBin(const double* spectrum, int half, double bin) {
    // bin == bin fails only for NaN, which lround could not turn into a meaningful index.
    if (half < 1 || !(bin == bin)) return 0.0;
    const int k = std::clamp(static_cast<int>(std::lround(bin)), 0, half - 1);
    // The first and last bins lack a neighbour on one side, so they give their own level without a
    // parabola.
    if (k < 1 || k >= half - 1) return spectrum[k];
    const double left = spectrum[k - 1], top = spectrum[k], right = spectrum[k + 1];
    const double d = std::clamp(bin - k, -0.5, 0.5);
    // With levels 4, 8, 6 around the bin and d = 0.25 this is 8 + 0.25 - 0.1875 = 8.0625.
    return top + 0.5 * d * (right - left) + 0.5 * d * d * (left - 2.0 * top + right);
}

void SpectrumMarkers::Place(double frequencyHz) {
    // A full pair is dropped before the new value is stored, which keeps the index below within
    // m_hz.
    if (m_count == 2) m_count = 0;
    m_hz[m_count++] = frequencyHz;
}

void SpectrumMarkers::Clear() {
    m_count = 0;
}

std::string ReadoutHz(double frequencyHz) {
    return DecimalText(frequencyHz, 1) + "Hz";
}

std::string ReadoutLevel(double levelDb, bool linearAmp) {
    if (linearAmp) return DecimalText(std::pow(10.0, levelDb / 20.0), 4);
    return DecimalText(levelDb, 2) + "dB";
}

std::string ReadoutLine(const std::optional<SpectrumReading>& pointer, const std::optional<SpectrumReading>& a,
                        const std::optional<SpectrumReading>& b, bool linearAmp) {
    std::string line;
    auto add = [&line](const std::string& part) { line += line.empty() ? part : "   " + part; };
    auto reading = [linearAmp](const SpectrumReading& r) {
        return ReadoutHz(r.frequencyHz) + " " + ReadoutLevel(r.levelDb, linearAmp);
    };
    if (a) add("A " + reading(*a));
    if (b) add("B " + reading(*b));
    // The difference stays in decibels in either scale: a ratio of amplitudes reads best that way.
    if (a && b)
        add("B-A " + ReadoutHz(b->frequencyHz - a->frequencyHz) + " " +
            DecimalText(b->levelDb - a->levelDb, 2) + "dB");
    if (pointer) add(reading(*pointer));
    return line;
}

ReadoutStrip::ReadoutStrip(const QColor& background) : m_background(background) {}

ReadoutStrip::~ReadoutStrip() = default;

const QImage& ReadoutStrip::Render(const std::string& text, int width) {
    // The glyphs are made at the first Render and kept, so later calls only write characters.
    if (!m_glyphs)
        m_glyphs = std::make_unique<GlyphCells>(SharedDrawingObjects().m_hFont, kFontCellWidth, kFontCellHeight,
                                                Qt::black, m_background);
    // The image is reallocated only when the width changes; a width below 1 still gives one pixel
    // column.
    if (m_image.width() != width) m_image = QImage(std::max(width, 1), kFontCellHeight, QImage::Format_RGB32);
    m_image.fill(m_background);
    const int textWidth = static_cast<int>(text.size()) * kFontCellWidth;
    m_glyphs->Write(m_image, m_image.width() - textWidth, 0, text.c_str());
    return m_image;
}
