#pragma once
// The sheet's pixel columns down to a given row, each distinct column stored once, top to bottom. The
// plot's columns are nearly all alike (background, grid lines), so the pixels a spectrum puts back
// over its bars come from a few kilobytes that stay in the cache rather than from the 2.4 MB sheet,
// a cache line per row.
#include <QImage>
#include <QRgb>
#include <cstddef>
#include <vector>

class SheetColumns {
  public:
    // The columns of sheet (RGB32) from row 0 to rows - 1 (clipped to the sheet).
    void Build(const QImage& sheet, int rows);
    // Whether the columns are those of this sheet, unchanged since they were built, to this many rows.
    bool Holds(const QImage& sheet, int rows) const;
    int Rows() const { return m_rows; }
    // Column x's pixels, Rows() of them; x inside the sheet.
    const QRgb* Column(int x) const { return m_pixels.data() + m_start[x]; }
    // Distinct columns kept.
    size_t Distinct() const { return m_rows > 0 ? m_pixels.size() / m_rows : 0; }

  private:
    qint64 m_key = 0;
    int m_asked = -1, m_rows = 0;
    std::vector<QRgb> m_pixels;
    std::vector<size_t> m_start;  // per column, where its pixels start in m_pixels
};
