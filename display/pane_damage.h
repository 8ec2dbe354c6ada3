#pragma once
// What the drawing of one spectrum wrote over the sheet on the pane surface. The next spectrum puts
// back only that from the sheet instead of copying the whole 2.4 MB sheet, and the window repaints only
// what changed between the two, so the per-frame copies shrink from the whole pane to the curve's
// neighbourhood.
//
// Column work (bars, peak marks, the floor line) is kept as one row span per run of kRun pixel columns,
// a little wider than what was drawn but cheap to record and restore a scan line at a time; the labels
// and their leader lines as rectangles.
#include <QImage>
#include <QRect>
#include <QRegion>
#include <array>
#include <vector>

class PaneDamage {
  public:
    static constexpr int kRun = 32;

    // A record for a surface of this size, holding nothing.
    void Reset(int width, int height);
    void Clear();
    bool Empty() const;

    // Pixels of columns xFirst..xLast, rows top..bottom (inclusive), clipped to the surface.
    void AddSpan(int xFirst, int xLast, int top, int bottom);
    void AddRect(const QRect& rect);

    // Copies every recorded pixel back from sheet into pane; both have the record's size and are RGB32.
    void Restore(QImage& pane, const QImage& sheet) const;
    // Adds the recorded area to region (runs of equal span merged into one rectangle).
    void AddTo(QRegion& region) const;

  private:
    struct Span {
        int top, bottom;  // empty when top > bottom
    };
    int m_width = 0, m_height = 0;
    std::vector<Span> m_runs;  // one per kRun columns
    std::array<QRect, 64> m_rects;
    int m_rectCount = 0;
    bool m_overflow = false;  // more rectangles than the array holds: the whole surface counts
};
