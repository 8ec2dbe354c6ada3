/*
 * Draws in two ways: lines, rectangles and text go through a QPainter, while columns and image
 * copies write 32-bit pixels straight into memory. The direct writers clip first and compute
 * addresses afterwards, so their loops need no bounds tests. CopyImage and CopyArea both end in
 * CopyShifted, which holds the clipping for all copies; SameArea does none and relies on its
 * caller.
 */
#include "display/raster.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstdlib>
#include <cstring>

void DrawLine(QPainter& surface, const QColor& colour, int x1, int y1, int x2, int y2) {
    if (y1 == y2 && x1 != x2) {
        // Drawn backwards, the line still includes x1 and omits x2: from 10 to 6 it covers 7 to
        // 10, so left is 7 and the width 4.
        const int left = x1 < x2 ? x1 : x2 + 1;
        surface.fillRect(QRect(left, y1, std::abs(x2 - x1), 1), colour);
    } else if (x1 == x2 && y1 != y2) {
        const int top = y1 < y2 ? y1 : y2 + 1;
        surface.fillRect(QRect(x1, top, 1, std::abs(y2 - y1)), colour);
    }
}

void DrawRectangle(QPainter& surface, const QColor& frame, const QColor& fill, int left, int top, int right,
                   int bottom) {
    if (right <= left || bottom <= top) return;
    surface.fillRect(QRect(left, top, right - left, bottom - top), frame);
    // The frame colour already fills the whole rectangle, so one at most two pixels wide or high
    // has no interior and stays all frame.
    if (right - left > 2 && bottom - top > 2)
        surface.fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), fill);
}

void DrawText(QPainter& surface, int x, int y, const char* text, TextAlign align) {
    const QString string = QString::fromLatin1(text);
    const QFontMetrics metrics(surface.font());
    const int width = metrics.horizontalAdvance(string);
    switch (align) {
        case TextAlign::kRightBaseline:
            surface.drawText(x - width, y, string);
            break;
        case TextAlign::kCentreTop:
            // QPainter places text by its baseline, so the ascent turns a top coordinate into one.
            surface.drawText(x - width / 2, y + metrics.ascent(), string);
            break;
        case TextAlign::kLeftTop:
            surface.drawText(x, y + metrics.ascent(), string);
            break;
        case TextAlign::kLeftBaseline:
            surface.drawText(x, y, string);
            break;
    }
}

void FillColumn(const PixelRows& image, int x, int top, int bottom, QRgb pixel) {
    if (x < 0 || x >= image.width) return;
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height - 1);
    if (top > bottom) return;
    // Formed only after clipping, so the address lies inside the image; each pixel takes 4 bytes.
    uchar* row = image.bits + top * image.stride + static_cast<qsizetype>(x) * 4;
    for (int y = top; y <= bottom; ++y, row += image.stride)
        *reinterpret_cast<QRgb*>(row) = pixel;
}

void DrawColumnStep(const PixelRows& image, int x, int from, int to, QRgb pixel) {
    ColumnStep(x, from, to, [&](int column, int top, int bottom) { FillColumn(image, column, top, bottom, pixel); });
}

void CopyShifted(QImage& image, QPoint offset, const QImage& source, const QRect& area) {
    // Clipped in image coordinates: a source at x offset -3 starts at image column 0, read from
    // source column 3.
    const QRect clipped = area & image.rect() & source.rect().translated(offset);
    if (clipped.isEmpty()) return;
    const qsizetype to = image.bytesPerLine(), from = source.bytesPerLine();
    uchar* const target = image.bits() + clipped.left() * 4;
    const uchar* const origin = source.constBits() + (clipped.left() - offset.x()) * 4;
    const size_t bytes = static_cast<size_t>(clipped.width()) * 4;
    // Copied row by row because the two images' strides may differ.
    for (int row = clipped.top(); row <= clipped.bottom(); ++row)
        std::memcpy(target + row * to, origin + (row - offset.y()) * from, bytes);
}

bool SameArea(const QImage& image, const QRect& area, const QImage& source) {
    const size_t bytes = static_cast<size_t>(area.width()) * 4;
    // Compares all four bytes of each pixel, the unused one of RGB32 included, and stops at the
    // first differing row.
    for (int row = 0; row < area.height(); ++row)
        if (std::memcmp(image.constScanLine(area.top() + row) + area.left() * 4, source.constScanLine(row), bytes) != 0)
            return false;
    return true;
}

void CopyImage(QImage& image, int x, int y, const QImage& source) {
    CopyShifted(image, QPoint(x, y), source, source.rect().translated(x, y));
}

void CopyArea(QImage& image, const QImage& source, const QRect& area) {
    CopyShifted(image, QPoint(0, 0), source, area);
}
