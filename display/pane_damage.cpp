#include "display/pane_damage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
    m_whole = false;
}

bool PaneDamage::Empty() const {
    if (m_whole || m_rectCount > 0) return false;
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
        m_whole = true;
        return;
    }
    m_rects[m_rectCount++] = clipped;
}

void PaneDamage::AddAll() {
    m_whole = true;
}

void PaneDamage::Merge(const PaneDamage& other) {
    m_whole = m_whole || other.m_whole;
    const size_t runs = std::min(m_runs.size(), other.m_runs.size());
    for (size_t run = 0; run < runs; ++run) {
        m_runs[run].top = std::min(m_runs[run].top, other.m_runs[run].top);
        m_runs[run].bottom = std::max(m_runs[run].bottom, other.m_runs[run].bottom);
    }
    for (int i = 0; i < other.m_rectCount; ++i)
        AddRect(other.m_rects[i]);
}

void PaneDamage::Restore(QImage& pane, const QImage& sheet) const {
    if (m_whole) {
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

// The runs become one band across all of them and one rectangle per stretch of runs reaching above the
// band (up to the stretch's highest top) or below it (down to its lowest bottom). Under a noisy spectrum
// that is the noise band and a narrow rectangle per peak; under a clean one, the floor line's band and
// the peaks above and below it.
QRegion PaneDamage::Region() const {
    if (m_whole) return QRegion(0, 0, m_width, m_height);
    QRegion region;
    int first = -1, last = -1;
    for (int run = 0; run < static_cast<int>(m_runs.size()); ++run) {
        if (!Used(run)) continue;
        if (first < 0) first = run;
        last = run;
    }
    if (first >= 0) {
        const int bandTop = BandEdge(first, last, true), bandBottom = BandEdge(first, last, false);
        if (bandTop <= bandBottom) region += QRect(Left(first), bandTop, Left(last + 1) - Left(first), bandBottom - bandTop + 1);
        // Stretches of used runs that reach past the band on one side.
        auto addStretches = [&](auto reaches, auto rows) {
            for (int run = first; run <= last;) {
                if (!Used(run) || !reaches(m_runs[run])) {
                    ++run;
                    continue;
                }
                int end = run, top = m_height, bottom = -1;
                for (; end <= last && Used(end) && reaches(m_runs[end]); ++end) {
                    const auto [from, to] = rows(m_runs[end]);
                    top = std::min(top, from);
                    bottom = std::max(bottom, to);
                }
                region += QRect(Left(run), top, Left(end) - Left(run), bottom - top + 1);
                run = end;
            }
        };
        addStretches([&](const Span& s) { return s.top < bandTop; },
                     [&](const Span& s) { return std::pair{s.top, bandTop - 1}; });
        addStretches([&](const Span& s) { return s.bottom > bandBottom; },
                     [&](const Span& s) { return std::pair{bandBottom + 1, s.bottom}; });
    }
    for (int i = 0; i < m_rectCount; ++i)
        region += m_rects[i];
    return region;
}

bool PaneDamage::Used(int run) const {
    return m_runs[run].top <= m_runs[run].bottom;
}

int PaneDamage::Left(int run) const {
    return std::min(run * kRun, m_width);
}

// The band's top (upper) or bottom edge, among the runs' own, that costs the least area to repaint,
// each rectangle beyond the band counted as kRectCost pixels more (every one is a copy and a request to
// the display of its own).
int PaneDamage::BandEdge(int first, int last, bool upper) const {
    constexpr int64_t kRectCost = 1024;
    const int64_t width = Left(last + 1) - Left(first);
    int best = upper ? m_runs[first].top : m_runs[first].bottom;
    int64_t bestCost = INT64_MAX;
    for (int candidate = first; candidate <= last; ++candidate) {
        if (!Used(candidate)) continue;
        const int edge = upper ? m_runs[candidate].top : m_runs[candidate].bottom;
        int64_t cost = upper ? -width * edge : width * edge;
        bool inStretch = false;
        for (int run = first; run <= last; ++run) {
            const int past = !Used(run) ? 0 : upper ? edge - m_runs[run].top : m_runs[run].bottom - edge;
            if (past > 0) cost += int64_t{kRun} * past + (inStretch ? 0 : kRectCost);
            inStretch = past > 0;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = edge;
        }
    }
    return best;
}
