#include "display/pane_damage.h"

#include <algorithm>

#include "display/raster.h"

void PaneDamage::Reset(int width, int height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_runs.assign((m_width + kRun - 1) / kRun, Span{m_height, -1});
    Clear();
}

void PaneDamage::Clear() {
    std::fill(m_runs.begin(), m_runs.end(), Span{m_height, -1});
    m_rectCount = 0;
    m_overflow = false;
}

bool PaneDamage::Empty() const {
    if (m_overflow || m_rectCount > 0) return false;
    return std::all_of(m_runs.begin(), m_runs.end(), [](const Span& s) { return s.top > s.bottom; });
}

void PaneDamage::AddSpan(int xFirst, int xLast, int top, int bottom) {
    xFirst = std::max(xFirst, 0);
    xLast = std::min(xLast, m_width - 1);
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height - 1);
    if (xFirst > xLast || top > bottom) return;
    for (int run = xFirst / kRun; run <= xLast / kRun; ++run) {
        Span& s = m_runs[run];
        s.top = std::min(s.top, top);
        s.bottom = std::max(s.bottom, bottom);
    }
}

void PaneDamage::AddRect(const QRect& rect) {
    const QRect clipped = rect & QRect(0, 0, m_width, m_height);
    if (clipped.isEmpty()) return;
    if (m_rectCount == static_cast<int>(m_rects.size())) {
        m_overflow = true;
        return;
    }
    m_rects[m_rectCount++] = clipped;
}

void PaneDamage::Restore(QImage& pane, const QImage& sheet) const {
    if (m_overflow) {
        CopyArea(pane, sheet, QRect(0, 0, m_width, m_height));
        return;
    }
    for (int run = 0; run < static_cast<int>(m_runs.size()); ++run) {
        const Span& s = m_runs[run];
        if (s.top > s.bottom) continue;
        const int left = run * kRun;
        CopyArea(pane, sheet, QRect(left, s.top, std::min(kRun, m_width - left), s.bottom - s.top + 1));
    }
    for (int i = 0; i < m_rectCount; ++i)
        CopyArea(pane, sheet, m_rects[i]);
}

void PaneDamage::AddTo(QRegion& region) const {
    if (m_overflow) {
        region += QRect(0, 0, m_width, m_height);
        return;
    }
    const int runs = static_cast<int>(m_runs.size());
    for (int run = 0; run < runs;) {
        const Span s = m_runs[run];
        int end = run + 1;
        while (end < runs && m_runs[end].top == s.top && m_runs[end].bottom == s.bottom) ++end;
        if (s.top <= s.bottom) {
            const int left = run * kRun, right = std::min(end * kRun, m_width);
            region += QRect(left, s.top, right - left, s.bottom - s.top + 1);
        }
        run = end;
    }
    for (int i = 0; i < m_rectCount; ++i)
        region += m_rects[i];
}
