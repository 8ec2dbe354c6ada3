#include "display/pane_damage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "display/raster.h"

namespace {

using Span = std::pair<int, int>;  // rows top..bottom; empty when top > bottom

bool Used(const Span& s) {
    return s.first <= s.second;
}

// The band's top (upper) or bottom edge, among the spans' own, that costs the least area to repaint,
// each rectangle beyond the band counted as kRectCost pixels more (every one is a copy and a request to
// the display of its own). A run beyond the band gets a rectangle of its own unless its neighbour
// reaches exactly as far. Spans are kRun wide; width is the band's.
int BandEdge(const std::vector<Span>& spans, int first, int last, int64_t width, bool upper) {
    constexpr int64_t kRectCost = 1024;
    int best = upper ? spans[first].first : spans[first].second;
    int64_t bestCost = INT64_MAX;
    for (int candidate = first; candidate <= last; ++candidate) {
        if (!Used(spans[candidate])) continue;
        const int edge = upper ? spans[candidate].first : spans[candidate].second;
        int64_t cost = upper ? -width * edge : width * edge;
        int previousReach = -1;  // how far the previous run reached past the band; -1 for not at all
        for (int run = first; run <= last; ++run) {
            const Span& s = spans[run];
            const int past = !Used(s) ? 0 : upper ? edge - s.first : s.second - edge;
            if (past > 0) cost += int64_t{PaneDamage::kRun} * past + (past == previousReach ? 0 : kRectCost);
            previousReach = past > 0 ? past : -1;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = edge;
        }
    }
    return best;
}

}  // namespace

void PaneDamage::Reset(int width, int height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_runs.assign((m_width + kRun - 1) / kRun, Unused());
    Clear();
}

void PaneDamage::Clear() {
    std::fill(m_runs.begin(), m_runs.end(), Unused());
    m_rectCount = 0;
    m_whole = false;
    m_merged = false;
}

bool PaneDamage::Empty() const {
    if (m_whole || m_rectCount > 0) return false;
    return std::all_of(m_runs.begin(), m_runs.end(), [](const Run& r) { return r.drawn.Empty(); });
}

bool PaneDamage::Clip(int& xFirst, int& xLast, int& top, int& bottom) const {
    xFirst = std::max(xFirst, 0);
    xLast = std::min(xLast, m_width - 1);
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height - 1);
    return xFirst <= xLast && top <= bottom;
}

void PaneDamage::AddSpan(int xFirst, int xLast, int top, int bottom) {
    if (!Clip(xFirst, xLast, top, bottom)) return;
    for (int run = xFirst / kRun; run <= xLast / kRun; ++run)
        for (Rows* rows : {&m_runs[run].drawn, &m_runs[run].other}) {
            rows->top = std::min(rows->top, top);
            rows->bottom = std::max(rows->bottom, bottom);
        }
}

// A run counts as solid only when the bars fill all its columns; a second set of bars in the same run
// leaves the first one's solid part as it is (a smaller solid part is always safe).
void PaneDamage::AddBars(int xFirst, int xLast, int top, int solidTop, int bottom) {
    if (!Clip(xFirst, xLast, top, bottom)) return;
    solidTop = std::max(solidTop, top);
    for (int run = xFirst / kRun; run <= xLast / kRun; ++run) {
        Run& r = m_runs[run];
        r.drawn = {std::min(r.drawn.top, top), std::max(r.drawn.bottom, bottom)};
        const bool whole = xFirst <= run * kRun && xLast >= run * kRun + kRun - 1;
        if (whole && r.solid.Empty() && solidTop <= bottom) r.solid = {solidTop, bottom};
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
        Run& r = m_runs[run];
        const Run& o = other.m_runs[run];
        r.drawn = {std::min(r.drawn.top, o.drawn.top), std::max(r.drawn.bottom, o.drawn.bottom)};
        r.other = {std::min(r.other.top, o.other.top), std::max(r.other.bottom, o.other.bottom)};
        r.solid = m_merged ? Rows{std::max(r.solid.top, o.solid.top), std::min(r.solid.bottom, o.solid.bottom)}
                           : o.solid;
    }
    m_merged = true;
    for (int i = 0; i < other.m_rectCount; ++i)
        AddRect(other.m_rects[i]);
}

void PaneDamage::Restore(QImage& pane, const QImage& sheet, const PaneDamage& next) const {
    if (m_whole) {
        CopyArea(pane, sheet, QRect(0, 0, m_width, m_height));
        return;
    }
    auto copyRows = [&](int run, int top, int bottom) {
        if (top <= bottom) CopyArea(pane, sheet, QRect(Left(run), top, Left(run + 1) - Left(run), bottom - top + 1));
    };
    for (int run = 0; run < static_cast<int>(m_runs.size()); ++run) {
        const Rows& drawn = m_runs[run].drawn;
        if (drawn.Empty()) continue;
        const Rows covered = run < static_cast<int>(next.m_runs.size()) ? next.m_runs[run].solid : None();
        if (covered.Empty()) {
            copyRows(run, drawn.top, drawn.bottom);
            continue;
        }
        copyRows(run, drawn.top, std::min(drawn.bottom, covered.top - 1));
        copyRows(run, std::max(drawn.top, covered.bottom + 1), drawn.bottom);
    }
    for (int i = 0; i < m_rectCount; ++i)
        CopyArea(pane, sheet, m_rects[i]);
}

int PaneDamage::Left(int run) const {
    return std::min(run * kRun, m_width);
}

// Each run's rows less the rows that stayed solid (below whatever else was drawn there), when those lie
// at one end of them; then one band across all runs and one rectangle per stretch of runs reaching
// equally far above the band or below it. Under a
// noisy spectrum that is the noise band above the bars' common base and a narrow rectangle per peak;
// under a clean one, the floor line's band and the peaks above and below it.
QRegion PaneDamage::Region() const {
    if (m_whole) return QRegion(0, 0, m_width, m_height);
    const int runs = static_cast<int>(m_runs.size());
    std::vector<Span> spans(runs, Span{m_height, -1});
    int first = -1, last = -1;
    for (int run = 0; run < runs; ++run) {
        const Run& r = m_runs[run];
        if (r.drawn.Empty()) continue;
        Rows still = r.solid;
        if (!r.other.Empty() && r.other.bottom >= still.top) still.top = std::max(still.top, r.other.bottom + 1);
        Span span{r.drawn.top, r.drawn.bottom};
        if (!still.Empty() && still.bottom == span.second) span.second = std::min(span.second, still.top - 1);
        // Rows in steps of kRowStep, so that neighbouring runs of about the same height share a
        // rectangle.
        if (Used(span))
            span = {span.first / kRowStep * kRowStep, std::min((span.second / kRowStep + 1) * kRowStep - 1, m_height - 1)};
        spans[run] = span;
        if (!Used(span)) continue;
        if (first < 0) first = run;
        last = run;
    }
    QRegion region;
    if (first >= 0) {
        const int64_t width = Left(last + 1) - Left(first);
        const int bandTop = BandEdge(spans, first, last, width, true);
        const int bandBottom = BandEdge(spans, first, last, width, false);
        if (bandTop <= bandBottom)
            region += QRect(Left(first), bandTop, Left(last + 1) - Left(first), bandBottom - bandTop + 1);
        // Stretches of used runs that reach equally far past the band on one side.
        auto addStretches = [&](auto reaches, auto rows) {
            for (int run = first; run <= last;) {
                if (!Used(spans[run]) || !reaches(spans[run])) {
                    ++run;
                    continue;
                }
                const auto [top, bottom] = rows(spans[run]);
                int end = run + 1;
                while (end <= last && Used(spans[end]) && reaches(spans[end]) && rows(spans[end]) == Span{top, bottom})
                    ++end;
                region += QRect(Left(run), top, Left(end) - Left(run), bottom - top + 1);
                run = end;
            }
        };
        addStretches([&](const Span& s) { return s.first < bandTop; },
                     [&](const Span& s) { return Span{s.first, bandTop - 1}; });
        addStretches([&](const Span& s) { return s.second > bandBottom; },
                     [&](const Span& s) { return Span{bandBottom + 1, s.second}; });
    }
    for (int i = 0; i < m_rectCount; ++i)
        region += m_rects[i];
    return region;
}
