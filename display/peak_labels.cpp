// The peak labels: a box per labelled peak with its frequency and level, placed clear of the others
// and joined to its peak mark by an antialiased leader line.
#include <QPen>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "display/drawing_objects.h"
#include "display/glyph_cells.h"
#include "display/label_layout.h"
#include "display/pane.h"
#include "display/pane_math.h"
#include "display/raster.h"

namespace {

const QColor kLeaderColour(0, 40, 160);
constexpr double kLeaderWidth = 0.8;
constexpr int kMarkTip = 6;  // pixels at the top of a peak mark that a moved label keeps clear of

}  // namespace

void PeakLevelText(double level, bool linearAmp, char* text, int size) {
    if (linearAmp)
        std::snprintf(text, size, "%2.3lf", std::pow(10.0, level / 20.0));
    else if (level > -100.0)
        std::snprintf(text, size, "%2.1lfdB", level);
    else
        std::snprintf(text, size, "%ddB", RoundToInt(level));
}

// In order:
//  1. the peaks, by column;
//  2. each label rendered into its slot's image, and its anchor (the top of its peak mark);
//  3. initial places on a 16-pixel grid above the anchor, rows 28 pixels apart;
//  4. the layout (label_layout.h), then any box still on another or on the zoom buttons moved clear;
//  5. leader lines from anchor to each box's lower-left corner, then the boxes.
void CSpectrumPane::DrawPeakLabels(QImage& surface, int count) {
    count = std::clamp(count, 0, kMaxPeaks);
    if (count == 0 || surface.isNull()) return;

    for (int i = 1; i < count; ++i) {
        const SpectrumPeak peak = m_peak[i];
        int j = i;
        for (; j > 0 && m_peak[j - 1].column > peak.column; --j)
            m_peak[j] = m_peak[j - 1];
        m_peak[j] = peak;
    }

    const int width = m_paneWidth, height = m_paneHeight;
    QPoint marks[kMaxPeaks];
    for (int i = 0; i < count; ++i) {
        int anchorHeight = 0;
        RenderLabel(i, m_peak[i], &anchorHeight);
        const int ax = m_plotLeft + m_peak[i].column;
        m_labelAnchor[i] = {ax, height - m_plotBottom - anchorHeight + 1};
        const int x = std::min(((ax + 14) / 16) * 16 + 8, width - 55);
        const int y = std::max(((height - m_plotBottom - anchorHeight + 19) / 28) * 28 - 50, 0);
        m_labelPos[i] = {x, y};
        marks[i] = {ax, height - m_plotBottom - m_peak[i].height + 1};
    }

    m_labelRestarts = LayoutPeakLabels(count, marks, m_labelPos, width);
    SeparateFromEachOther(count);

    DrawLeaders(surface, count);
    for (int i = 0; i < count; ++i)
        CopyImage(surface, m_labelPos[i].x(), m_labelPos[i].y(), m_labelBitmap[i]);
    if (&surface == &m_paneSurface) NoteLabelsDrawn(count);
}

// The leader line's bounding box grown by the reach of the antialiased edge.
QRect CSpectrumPane::LeaderArea(int slot) const {
    const int reach = static_cast<int>(std::ceil(kLeaderWidth / 2.0)) + 1;
    const QPoint corner(m_labelPos[slot].x(), m_labelPos[slot].y() + kLabelHeight - 1);
    return QRect(m_labelAnchor[slot], corner).normalized().adjusted(-reach, -reach, reach, reach);
}

// Per label, its box with its leader line's area.
void CSpectrumPane::NoteLabelsDrawn(int count) {
    for (int i = 0; i < count; ++i)
        m_drawn.AddRect(LeaderArea(i) | QRect(m_labelPos[i], QSize(kLabelWidth, kLabelHeight)));
}

// Antialiased lines from each anchor to its box's lower-left corner, in label order. A line with the
// same ends as its slot's last one, over the same pixels, gives the same pixels again: those are
// copied from the slot's memo, and a painter (whose start costs more than a steady label's whole
// drawing) is begun only at the first line that differs. Every line from there on is drawn, so that
// each one lies over the lines before it as it would without the memo.
void CSpectrumPane::DrawLeaders(QImage& surface, int count) {
    std::optional<QPainter> painter;
    for (int i = 0; i < count; ++i) {
        // Pixel (x, y) has its centre at (x + 0.5, y + 0.5).
        const QPointF from = QPointF(m_labelAnchor[i]) + QPointF(0.5, 0.5);
        const QPointF to(m_labelPos[i].x() + 0.5, m_labelPos[i].y() + kLabelHeight - 1 + 0.5);
        const QRect area = LeaderArea(i) & surface.rect();
        LeaderMemo& memo = m_leaderMemo[i];
        if (!painter && memo.from == from && memo.to == to && !area.isEmpty() &&
            memo.before.format() == surface.format() && memo.before.size() == area.size() &&
            SameArea(surface, area, memo.before)) {
            CopyImage(surface, area.x(), area.y(), memo.after);
            ++m_leaderCopies;
            continue;
        }
        if (!painter) {
            painter.emplace(&surface);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QPen(kLeaderColour, kLeaderWidth));
        }
        memo.before = surface.copy(area);
        painter->drawLine(from, to);
        memo.after = surface.copy(area);
        memo.from = from;
        memo.to = to;
    }
}

// The zoom buttons are drawn only in the linear amplitude scale. A moved box should rather not hide the
// tip of a peak mark; covering a mark's lower part is no loss (the labels' own rows do it too).
void CSpectrumPane::SeparateFromEachOther(int count) {
    QRect keepOut[kZoomSteps];
    int keepOutCount = 0;
    if (m_app.m_linearAmp)
        for (const PaneRect& r : m_zoomRect)
            keepOut[keepOutCount++] = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QRect markTips[kMaxPeaks];
    for (int i = 0; i < count; ++i)
        markTips[i] = QRect(m_labelAnchor[i], QSize(1, kMarkTip));
    m_labelsMoved = SeparateLabels(count, m_labelPos, keepOut, keepOutCount, markTips, count,
                                   QSize(m_paneWidth, m_paneHeight));
}

// The box: a frame in the floor colour round the label colour, the frequency on the first line and the
// level on the second. The anchor height is the peak mark's: the level as bar height, limited like the
// mark itself.
void CSpectrumPane::RenderLabel(int slot, const SpectrumPeak& peak, int* anchorHeight) {
    const CDrawingObjects& objects = SharedDrawingObjects();
    if (!m_labelGlyphs)
        m_labelGlyphs = std::make_unique<GlyphCells>(objects.m_hFont, kFontCellWidth, kFontCellHeight,
                                                     Qt::black, objects.m_brushes[kSlotLabel].color());
    const bool linear = m_app.m_linearAmp != 0;
    const int h = linear ? TruncToInt(std::pow(10.0, peak.level / 20.0) * Zoom() * 520.0) : peak.height;
    *anchorHeight = std::min(h, kMaxBarHeight);

    // A slot whose texts stay the same keeps its image: a steady tone's label is made once, not 30
    // times a second. Same frequency, scale and level bits give the same texts without formatting any;
    // a live level's bits change from spectrum to spectrum while its tenth of a decibel seldom does.
    QImage& label = m_labelBitmap[slot];
    LabelShown& shown = m_labelShown[slot];
    const uint64_t levelBits = std::bit_cast<uint64_t>(peak.level);
    const bool sameSlot =
        !label.isNull() && shown.valid && shown.frequency == peak.frequency && shown.linear == linear;
    if (sameSlot && shown.levelBits == levelBits) return;
    char levelText[sizeof shown.levelText];
    PeakLevelText(peak.level, linear, levelText, sizeof levelText);
    if (sameSlot && std::strcmp(levelText, shown.levelText) == 0) {
        shown.levelBits = levelBits;
        return;
    }
    shown = {};
    if (label.isNull()) label = QImage(kLabelWidth, kLabelHeight, QImage::Format_RGB32);
    if (label.isNull()) return;
    shown = {peak.frequency, linear, true, levelBits, {}};
    std::memcpy(shown.levelText, levelText, sizeof levelText);
    ++m_labelsRendered;

    char frequencyText[32];
    std::snprintf(frequencyText, sizeof frequencyText, "%dHz", peak.frequency);
    const QRgb frame = objects.m_pens[kSlotFloor].color().rgb();
    label.fill(objects.m_brushes[kSlotLabel].color());
    // The frequency first: the level's cells (rows 10 to 23) then cover only the blank rows below the
    // frequency's baseline.
    m_labelGlyphs->Write(label, 2, 0, frequencyText);
    m_labelGlyphs->Write(label, 2, 10, levelText);
    for (int x = 0; x < kLabelWidth; ++x) {
        reinterpret_cast<QRgb*>(label.scanLine(0))[x] = frame;
        reinterpret_cast<QRgb*>(label.scanLine(kLabelHeight - 1))[x] = frame;
    }
    for (int y = 0; y < kLabelHeight; ++y) {
        reinterpret_cast<QRgb*>(label.scanLine(y))[0] = frame;
        reinterpret_cast<QRgb*>(label.scanLine(y))[kLabelWidth - 1] = frame;
    }
}
