/*
 * Draws the characters once with QPainter into a one-row strip, then writes texts by copying
 * memory. Since Write bypasses QPainter, it does its own clipping and counts on four bytes per
 * pixel in both images.
 */
#include "display/glyph_cells.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>

GlyphCells::GlyphCells(const QFont& font, int cellWidth, int cellHeight, const QColor& text,
                       const QColor& background)
    : m_cells((kLast - kFirst + 1) * cellWidth, cellHeight, QImage::Format_RGB32),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight) {
    m_cells.fill(background);
    QPainter painter(&m_cells);
    painter.setFont(font);
    painter.setPen(text);
    const int ascent = QFontMetrics(font).ascent();
    for (char c = kFirst; c <= kLast; ++c) {
        // With cells 7 pixels wide, '!' starts at 7 and the 95 characters make a strip of 665
        // pixels.
        const int left = (c - kFirst) * cellWidth;
        // Each character drawn alone and clipped to its cell, as it would be drawn within a text.
        painter.setClipRect(left, 0, cellWidth, cellHeight);
        painter.drawText(left, ascent, QString(QLatin1Char(c)));
    }
}

int GlyphCells::Write(QImage& image, int x, int y, const char* text) const {
    const int length = static_cast<int>(std::strlen(text));
    const int top = std::max(y, 0), bottom = std::min(y + m_cellHeight, image.height());
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        // Bytes above 127 fail this test whether char is signed or not, so a multi-byte UTF-8
        // character shows as one '?' per byte.
        if (c < kFirst || c > kLast) c = '?';
        const int cellLeft = x + i * m_cellWidth;
        const int left = std::max(cellLeft, 0), right = std::min(cellLeft + m_cellWidth, image.width());
        if (left >= right) continue;
        // Skips the columns cut off at the left: a 7-pixel cell at -3 is copied from its column 3,
        // 4 pixels wide.
        const int sourceX = (c - kFirst) * m_cellWidth + (left - cellLeft);
        for (int row = top; row < bottom; ++row)
            std::memcpy(image.scanLine(row) + left * 4, m_cells.constScanLine(row - y) + sourceX * 4,
                        static_cast<size_t>(right - left) * 4);
    }
    // Counts clipped characters as well, so it is the text's full advance.
    return length * m_cellWidth;
}
