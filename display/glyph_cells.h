#pragma once
// Text of a fixed-pitch font as a row of pre-rendered character cells: each printable ASCII character
// is drawn once, on an opaque background, into a cell of the font's advance by its height; writing a
// text then copies cells. This keeps per-frame text (the peak labels) to a few hundred pixel copies.
#include <QColor>
#include <QFont>
#include <QImage>

class GlyphCells {
  public:
    // Needs a QGuiApplication. cellWidth must be the font's advance (a fixed-pitch font).
    GlyphCells(const QFont& font, int cellWidth, int cellHeight, const QColor& text,
               const QColor& background);

    // Writes text with its top-left corner at (x, y) into an RGB32 image, clipped to it; characters
    // outside printable ASCII show as '?'. Returns the width written.
    int Write(QImage& image, int x, int y, const char* text) const;

    int CellWidth() const { return m_cellWidth; }

  private:
    static constexpr char kFirst = ' ', kLast = '~';
    QImage m_cells;
    int m_cellWidth, m_cellHeight;
};
