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
    for (std::vector<Rows>& columns : m_columns)
        columns.assign(m_width, None());
    m_firstUsed = 0;
    m_lastUsed = m_width - 1;
    Clear();
}

void PaneDamage::Clear() {
    if (m_firstUsed <= m_lastUsed)
        for (std::vector<Rows>& columns : m_columns)
            std::fill(columns.begin() + m_firstUsed, columns.begin() + m_lastUsed + 1, None());
    m_firstUsed = m_width;
    m_lastUsed = -1;
    m_rectCount = 0;
    m_whole = false;
}

bool PaneDamage::Empty() const {
    if (m_whole || m_rectCount > 0) return false;
    for (const std::vector<Rows>& columns : m_columns)
        for (int x = m_firstUsed; x <= m_lastUsed; ++x)
            if (!columns[x].Empty()) return false;
    return true;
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
    const int first = other.m_firstUsed, last = std::min(other.m_lastUsed, m_width - 1);
    for (int layer = 0; layer < kLayers; ++layer)
        for (int x = first; x <= last; ++x) {
            const Rows& o = other.m_columns[layer][x];
            Rows& rows = m_columns[layer][x];
            rows = {std::min(rows.top, o.top), std::max(rows.bottom, o.bottom)};
        }
    if (first <= last) {
        m_firstUsed = std::min(m_firstUsed, first);
        m_lastUsed = std::max(m_lastUsed, last);
    }
    for (int i = 0; i < other.m_rectCount; ++i)
        AddRect(other.m_rects[i]);
}

// Column by column down the rows each holds: a spectrum changes a few rows round each bar's top, and
// consecutive columns share the cache lines and memory pages of those rows.
void PaneDamage::CopyPixels(QImage& target, QPoint at, const QImage& source) const {
    const QRect bounds = QRect(0, 0, m_width, m_height) & source.rect() & target.rect().translated(-at);
    if (bounds.isEmpty()) return;
    if (m_whole) {
        CopyShifted(target, at, source, bounds.translated(at));
        return;
    }
    const qsizetype to = target.bytesPerLine(), from = source.bytesPerLine();
    uchar* const targetBits = target.bits();
    const uchar* const sourceBits = source.constBits();
    const int first = std::max(m_firstUsed, bounds.left()), last = std::min(m_lastUsed, bounds.right());
    for (const std::vector<Rows>& columns : m_columns)
        for (int x = first; x <= last; ++x) {
            const int top = std::max(columns[x].top, bounds.top());
            const int bottom = std::min(columns[x].bottom, bounds.bottom());
            uchar* out = targetBits + (top + at.y()) * to + static_cast<qsizetype>(x + at.x()) * 4;
            const uchar* in = sourceBits + top * from + static_cast<qsizetype>(x) * 4;
            for (int y = top; y <= bottom; ++y, out += to, in += from)
                *reinterpret_cast<uint32_t*>(out) = *reinterpret_cast<const uint32_t*>(in);
        }
    for (int i = 0; i < m_rectCount; ++i)
        CopyShifted(target, at, source, (m_rects[i] & bounds).translated(at));
}

int PaneDamage::Left(int run) const {
    return std::min(run * kRun, m_width);
}

QRegion PaneDamage::Region() const {
    Rects(m_regionRects);
    QRegion region;
    for (const QRect& r : m_regionRects)
        region += r;
    return region;
}

void PaneDamage::Rects(std::vector<QRect>& rects) const {
    rects.clear();
    if (m_whole) {
        if (m_width > 0 && m_height > 0) rects.emplace_back(0, 0, m_width, m_height);
        return;
    }
    for (int layer = 0; layer < kLayers; ++layer)
        ForEachRect(static_cast<Layer>(layer), [&](const QRect& r) { rects.push_back(r); });
    rects.insert(rects.end(), m_rects.begin(), m_rects.begin() + m_rectCount);
}

// Each run's rows of the layer, in steps of kRowStep so that neighbouring runs of about the same height
// share a rectangle; then one band across all runs and one rectangle per stretch of runs reaching
// equally far above the band or below it. Under a noisy spectrum the bars' layer is the band where the
// noise's tops move and a narrow rectangle per peak; the other layer the floor line's band.
template <typename Add>
void PaneDamage::ForEachRect(Layer layer, Add&& add) const {
    const int runs = (m_width + kRun - 1) / kRun;
    std::vector<Span>& spans = m_spans;
    spans.assign(runs, Span{m_height, -1});
    int first = -1, last = -1;
    for (int x = m_firstUsed; x <= m_lastUsed; ++x) {
        const Rows& rows = m_columns[layer][x];
        if (rows.Empty()) continue;
        Span& span = spans[x / kRun];
        span = {std::min(span.first, rows.top), std::max(span.second, rows.bottom)};
    }
    for (int run = 0; run < runs; ++run) {
        Span& span = spans[run];
        if (!Used(span)) continue;
        span = {span.first / kRowStep * kRowStep,
                std::min((span.second / kRowStep + 1) * kRowStep - 1, m_height - 1)};
        if (first < 0) first = run;
        last = run;
    }
    if (first < 0) return;
    const int64_t width = Left(last + 1) - Left(first);
    const int bandTop = BandEdge(spans, first, last, width, true);
    const int bandBottom = BandEdge(spans, first, last, width, false);
    if (bandTop <= bandBottom)
        add(QRect(Left(first), bandTop, Left(last + 1) - Left(first), bandBottom - bandTop + 1));
    // Stretches of used runs that reach equally far past the band on one side.
    auto addStretches = [&](auto reaches, auto rows) {
        for (int run = first; run <= last;) {
            if (!Used(spans[run]) || !reaches(spans[run])) {
                ++run;
                continue;
            }
            const auto [top, bottom] = rows(spans[run]);
            int end = run + 1;
            while (end <= last && Used(spans[end]) && reaches(spans[end]) &&
                   rows(spans[end]) == Span{top, bottom})
                ++end;
            add(QRect(Left(run), top, Left(end) - Left(run), bottom - top + 1));
            run = end;
        }
    };
    addStretches([&](const Span& s) { return s.first < bandTop; },
                 [&](const Span& s) {
                     return Span{s.first, bandTop - 1};
                 });
    addStretches([&](const Span& s) { return s.second > bandBottom; },
                 [&](const Span& s) {
                     return Span{bandBottom + 1, s.second};
                 });
}
