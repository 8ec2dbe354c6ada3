#pragma once
// What the drawing of one spectrum wrote over the sheet on the pane surface. The next spectrum puts
// back only that from the sheet instead of copying the whole 2.4 MB sheet, and the window repaints only
// what changed between the two, so the per-frame copies shrink from the whole pane to the curve's
// neighbourhood.
//
// Column work is kept as row spans per run of kRun pixel columns, a little wider than what was drawn
// but cheap to record and restore a scan line at a time; the labels and their leader lines as
// rectangles. Bars also record their solid part: the rows every column of a run fills from the
// baseline up to its shortest bar. The next spectrum's solid part need not be put back (its bars cover
// it), and rows solid in both spectra and untouched by anything else have not changed on screen.
#include <QImage>
#include <QRect>
#include <QRegion>
#include <array>
#include <vector>

class PaneDamage {
  public:
    static constexpr int kRun = 32;
    static constexpr int kRowStep = 8;  // the repaint region's rows are whole steps

    // A record for a surface of this size, holding nothing.
    void Reset(int width, int height);
    void Clear();
    bool Empty() const;

    // Pixels of columns xFirst..xLast, rows top..bottom (inclusive), clipped to the surface.
    void AddSpan(int xFirst, int xLast, int top, int bottom);
    // Bars of columns xFirst..xLast drawn over rows top..bottom, every column covering rows
    // solidTop..bottom (none when solidTop > bottom).
    void AddBars(int xFirst, int xLast, int top, int solidTop, int bottom);
    void AddRect(const QRect& rect);
    // The whole surface.
    void AddAll();
    // What other holds as well (a record of the same size); rows count as solid only where they were
    // solid in every record merged since the last Clear.
    void Merge(const PaneDamage& other);

    // Copies every recorded pixel back from sheet into pane, except the solid part of next, whose bars
    // will cover it; both surfaces have the record's size and are RGB32.
    void Restore(QImage& pane, const QImage& sheet, const PaneDamage& next) const;
    // The recorded area as a region of few rectangles, a little larger than the record, less the rows
    // that stayed solid: a region of one rectangle per run would split into a band for every height,
    // and each band is repainted and sent to the display on its own.
    QRegion Region() const;

  private:
    struct Rows {
        int top, bottom;  // empty when top > bottom
        bool Empty() const { return top > bottom; }
    };
    struct Run {
        Rows drawn;  // everything drawn
        Rows solid;  // filled by bars in every column
        Rows other;  // drawn by something other than bars
    };
    Rows None() const { return {m_height, -1}; }
    Run Unused() const { return {None(), None(), None()}; }
    int Left(int run) const;
    bool Clip(int& xFirst, int& xLast, int& top, int& bottom) const;

    int m_width = 0, m_height = 0;
    std::vector<Run> m_runs;  // one per kRun columns
    std::array<QRect, 64> m_rects;
    int m_rectCount = 0;
    bool m_whole = false;   // the whole surface (also when the rectangles overflow the array)
    bool m_merged = false;  // Merge has run since the last Clear
};
