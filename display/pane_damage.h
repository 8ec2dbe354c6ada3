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
    // The whole surface.
    void AddAll();
    // What other holds as well (a record of the same size).
    void Merge(const PaneDamage& other);

    // Copies every recorded pixel back from sheet into pane; both have the record's size and are RGB32.
    void Restore(QImage& pane, const QImage& sheet) const;
    // The recorded area as a region of few rectangles, a little larger than the record: a region of
    // one rectangle per run would split into a band for every height, and each band is repainted and
    // sent to the display on its own.
    QRegion Region() const;

  private:
    struct Span {
        int top, bottom;  // empty when top > bottom
    };
    bool Used(int run) const;
    int Left(int run) const;
    int BandEdge(int first, int last, bool upper) const;

    int m_width = 0, m_height = 0;
    std::vector<Span> m_runs;  // one per kRun columns
    std::array<QRect, 64> m_rects;
    int m_rectCount = 0;
    bool m_whole = false;  // the whole surface (also when the rectangles overflow the array)
};
