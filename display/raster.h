#pragma once
// Pixel-exact drawing on the pane's RGB32 surfaces, in the conventions its geometry is written in:
// a line from (x1, y1) to (x2, y2) covers its first point and stops one pixel short of the second;
// a rectangle (left, top)-(right, bottom) covers (right - left) x (bottom - top) pixels, its frame
// inside. Antialiasing stays off, so every coordinate lands on the pixel it names.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>

// An axis-parallel line; nothing when both points are the same. Other lines are not drawn this way.
void DrawLine(QPainter& surface, const QColor& colour, int x1, int y1, int x2, int y2);

// A framed, filled rectangle.
void DrawRectangle(QPainter& surface, const QColor& frame, const QColor& fill, int left, int top, int right,
                   int bottom);

// Where a text's reference point lies.
enum class TextAlign { kRightBaseline, kCentreTop, kLeftTop, kLeftBaseline };

// Text in the painter's font and pen colour, with a transparent background.
void DrawText(QPainter& surface, int x, int y, const char* text, TextAlign align);

// An RGB32 image's pixels, taken once for many small writes: the image's own accessors are calls, and
// bits() checks for sharing each time.
struct PixelRows {
    explicit PixelRows(QImage& image)
        : bits(image.bits()), stride(image.bytesPerLine()), width(image.width()), height(image.height()) {}
    uchar* bits;
    qsizetype stride;
    int width, height;
};

// Pixels (x, top) to (x, bottom) inclusive, written straight into an RGB32 image; clipped to it.
void FillColumn(const PixelRows& image, int x, int top, int bottom, QRgb pixel);
inline void FillColumn(QImage& image, int x, int top, int bottom, QRgb pixel) {
    FillColumn(PixelRows(image), x, top, bottom, pixel);
}


// One segment of a curve drawn a column at a time, from (x, from) to (x + 1, to), covering its first
// point and stopping short of its second, so consecutive segments draw each join once: a step of at
// most one pixel is the single pixel (x, from), a steeper one a vertical run that moves to column
// x + 1 halfway. Clipped to the image, which is RGB32.
// Where DrawColumnStep's pixels lie: steps i = 0 .. steps - 1 at from + direction * i, those with
// 2i < steps in column x, the others in column x + 1; fill(column, top, bottom) gets each column's part,
// unclipped. With the next segment starting at (x + 1, to), a curve's rows in each column are one run.
template <typename Fill>
void ColumnStep(int x, int from, int to, Fill&& fill) {
    const int steps = to > from ? to - from : from - to;
    if (steps <= 1) {
        fill(x, from, from);
        return;
    }
    const int firstHalf = (steps + 1) / 2;
    if (to > from) {
        fill(x, from, from + firstHalf - 1);
        fill(x + 1, from + firstHalf, from + steps - 1);
    } else {
        fill(x, from - firstHalf + 1, from);
        fill(x + 1, from - steps + 1, from - firstHalf);
    }
}
void DrawColumnStep(const PixelRows& image, int x, int from, int to, QRgb pixel);

// Whether area of image (inside it) holds the pixels of source, which has area's size. Both images
// have 32 bits a pixel.
bool SameArea(const QImage& image, const QRect& area, const QImage& source);

// Copies source onto image with its top-left corner at (x, y); clipped. Both images are RGB32.
void CopyImage(QImage& image, int x, int y, const QImage& source);

// Copies the area of source onto the same area of image; clipped to both. Both images are RGB32.
void CopyArea(QImage& image, const QImage& source, const QRect& area);

// Copies area (image coordinates) from source, whose pixel (0, 0) lies at offset on image; clipped to
// both. Both images have 32 bits a pixel.
void CopyShifted(QImage& image, QPoint offset, const QImage& source, const QRect& area);
