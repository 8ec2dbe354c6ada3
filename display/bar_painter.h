#pragma once
// Rows of a pane column put back to what the sheet and the spectrum's bars show there: above the bar's
// top the sheet's pixels, from its top down to the baseline the bar's red, below the baseline the
// sheet's again. Made once per spectrum, after the bars' new tops are known; GUI thread only.
#include <QImage>
#include <QRgb>
#include <algorithm>

#include "display/pane_damage.h"
#include "display/raster.h"
#include "display/sheet_columns.h"

class BarPainter {
  public:
    // sheet: the sheet the pane was copied from, or null when the pane does not hold it (its pixels
    // are then not known, and rows above a bar stay as they are). columns: that sheet's distinct
    // columns down to the baseline. barTop: per pane column, the top row of its bar (below the
    // baseline: none).
    BarPainter(QImage& pane, const QImage* sheet, const SheetColumns& columns, const int* barTop,
               int baseline, QRgb red)
        : m_pane(pane),
          m_columns(columns),
          m_barTop(barTop),
          m_baseline(baseline),
          m_red(red),
          m_sheetBits(sheet ? sheet->constBits() : nullptr),
          m_sheetStride(sheet ? sheet->bytesPerLine() : 0),
          m_sheetLastRow(sheet ? sheet->height() - 1 : -1),
          m_sheetWidth(sheet ? sheet->width() : 0) {}

    bool SheetKept() const { return m_sheetBits != nullptr; }

    // Rows of column x (inside the pane) become the bar's red or the sheet's; the sheet's down to the
    // baseline come from its distinct columns: those above the bar's top first, then the bar's.
    void Paint(int x, PaneDamage::Rows rows) const {
        const int top = std::max(rows.top, 0), bottom = std::min(rows.bottom, m_pane.height - 1);
        if (top > bottom) return;
        const int barTop = m_barTop[x], aboveBase = std::min(bottom, m_baseline);
        uchar* out = m_pane.bits + top * m_pane.stride + static_cast<qsizetype>(x) * 4;
        int y = top;
        if (SheetKept()) {
            const QRgb* sheet = m_columns.Column(x);
            for (const int end = std::min(aboveBase, barTop - 1); y <= end; ++y, out += m_pane.stride)
                *reinterpret_cast<QRgb*>(out) = sheet[y];
        } else if (y < barTop) {  // the sheet's pixels are not known here: those rows stay as they are
            const int to = std::min(aboveBase + 1, barTop);
            out += (to - y) * m_pane.stride;
            y = to;
        }
        for (; y <= aboveBase; ++y, out += m_pane.stride)
            *reinterpret_cast<QRgb*>(out) = m_red;
        const int end = std::min(bottom, m_sheetLastRow);
        if (x >= m_sheetWidth || y > end) return;
        const uchar* in = m_sheetBits + y * m_sheetStride + static_cast<qsizetype>(x) * 4;
        for (; y <= end; ++y, out += m_pane.stride, in += m_sheetStride)
            *reinterpret_cast<QRgb*>(out) = *reinterpret_cast<const QRgb*>(in);
    }

  private:
    PixelRows m_pane;
    const SheetColumns& m_columns;
    const int* m_barTop;
    int m_baseline;
    QRgb m_red;
    const uchar* m_sheetBits;
    qsizetype m_sheetStride;
    int m_sheetLastRow, m_sheetWidth;
};
