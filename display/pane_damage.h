#pragma once
// What changed on the pane surface, pixel column by pixel column: for each column the rows from the
// highest to the lowest pixel touched, and rectangles beside them (the labels, the marker letters).
// Columns keep two layers of rows, the bars' and what is drawn over them, so that a bar's moving top
// and a line far above it (the noise floor's, a held peak's) are not joined by a span of rows reaching
// from one to the other. A
// spectrum's drawing keeps one such record of what it drew over the sheet and bars, so that the next
// spectrum puts back only that; the pane keeps a second one of what changed on the surface, which the
// window repaints as a few rectangles round it.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <array>
#include <climits>
#include <utility>
#include <vector>

class PaneDamage {
  public:
    static constexpr int kRun = 32;     // the repaint region's rectangles are whole runs of columns...
    static constexpr int kRowStep = 8;  // ...and whole steps of rows

    // Rows top..bottom of one column (inclusive); empty when top > bottom.
    struct Rows {
        int top, bottom;
        bool Empty() const { return top > bottom; }
        // Both empty, or the same rows.
        bool Same(Rows other) const {
            return Empty() ? other.Empty() : top == other.top && bottom == other.bottom;
        }
        // Whether the two share a row.
        bool Meets(Rows other) const {
            return !Empty() && !other.Empty() && top <= other.bottom && other.top <= bottom;
        }
    };
    // The smallest run of rows holding both.
    static Rows Hull(Rows a, Rows b) { return {std::min(a.top, b.top), std::max(a.bottom, b.bottom)}; }
    // No rows, whatever the surface's height.
    static constexpr Rows kNoRows{INT_MAX, INT_MIN};

    enum Layer { kBars, kOver, kLayers };

    // A record for a surface of this size, holding nothing.
    void Reset(int width, int height);
    void Clear();
    bool Empty() const;
    bool Whole() const { return m_whole; }

    // Pixels of columns xFirst..xLast, rows top..bottom (inclusive), clipped to the surface.
    void AddSpan(int xFirst, int xLast, int top, int bottom, Layer layer = kOver) {
        if (!Clip(xFirst, xLast, top, bottom)) return;
        for (int x = xFirst; x <= xLast; ++x) {
            Rows& rows = m_columns[layer][x];
            rows = {std::min(rows.top, top), std::max(rows.bottom, bottom)};
        }
        m_firstUsed = std::min(m_firstUsed, xFirst);
        m_lastUsed = std::max(m_lastUsed, xLast);
    }
    void AddRect(const QRect& rect);
    // The whole surface.
    void AddAll();
    // What other holds as well (a record of the same size).
    void Merge(const PaneDamage& other);

    // The rows recorded in column x of a layer (not the rectangles); empty outside the surface.
    Rows Column(int x, Layer layer = kOver) const {
        return x >= 0 && x < m_width ? m_columns[layer][x] : None();
    }
    const QRect* RectsBegin() const { return m_rects.data(); }
    const QRect* RectsEnd() const { return m_rects.data() + m_rectCount; }

    // Copies every recorded pixel of source onto target, source's pixel (0, 0) landing on target's
    // at; clipped to both. Both images are 32 bits a pixel.
    void CopyPixels(QImage& target, QPoint at, const QImage& source) const;
    // The recorded area as a region of few rectangles, a little larger than the record: one band
    // across the columns used and a rectangle per stretch of runs reaching past it. A region of a
    // rectangle per column would be exact, but every rectangle is repainted and sent to the display
    // on its own.
    QRegion Region() const;
    // The same rectangles into rects (emptied first), as they are: they may overlap where the region
    // would have split them. For a display that takes rectangles one by one.
    void Rects(std::vector<QRect>& rects) const;

  private:
    Rows None() const { return {m_height, -1}; }
    int Left(int run) const;
    // Each rectangle of the layer's part of the region, to add(const QRect&).
    template <typename Add>
    void ForEachRect(Layer layer, Add&& add) const;
    bool Clip(int& xFirst, int& xLast, int& top, int& bottom) const {
        xFirst = std::max(xFirst, 0);
        xLast = std::min(xLast, m_width - 1);
        top = std::max(top, 0);
        bottom = std::min(bottom, m_height - 1);
        return xFirst <= xLast && top <= bottom;
    }

    int m_width = 0, m_height = 0;
    std::vector<Rows> m_columns[kLayers];
    int m_firstUsed = 0, m_lastUsed = -1;  // the columns that may hold rows, in either layer
    std::array<QRect, 64> m_rects;
    int m_rectCount = 0;
    bool m_whole = false;  // the whole surface (also when the rectangles overflow the array)
    mutable std::vector<std::pair<int, int>> m_spans;  // ForEachRect's rows per run, kept for its next call
    mutable std::vector<QRect> m_regionRects;          // Region's rectangles, kept for its next call
};
