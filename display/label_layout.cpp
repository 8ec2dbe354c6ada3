#include "display/label_layout.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMaxLabels = 20;
constexpr int kBoxWidth = 53;
constexpr int kBoxHeight = 24;
constexpr int kBoxGap = 1;  // free pixels kept round a moved box, so that two boxes never touch
constexpr int kZoomKeepOuts = 8;
constexpr int kMaxObstacles = 2 * kMaxLabels + kZoomKeepOuts;
constexpr int kRowPitch = 28;
constexpr int kCycles = 20;
constexpr int kSpreadPasses = 20;

struct LabelLayout {
    int n;
    const QPoint* mark;
    QPoint* pos;
    const QPoint* initial;
    int maxX;

    // Step A: a label with a mark of a later peak inside its box moves up a row. True when any moved.
    bool ClearMarks(int lo, int m) {
        bool moved = false;
        for (int i = lo; i < m; ++i) {
            for (int p = i + 1; p < n; ++p) {
                const int x = pos[i].x(), y = pos[i].y();
                if (y <= mark[p].y() && mark[p].y() < y + 26 && x - 4 < mark[p].x() &&
                    mark[p].x() <= x + kBoxWidth) {
                    pos[i].ry() -= kRowPitch;
                    moved = true;
                    break;
                }
            }
        }
        return moved;
    }

    // Step B: a label overlapping a later label on its row moves up a row.
    void ClearLabelsToTheRight(int lo, int m) {
        for (int j = lo + 1; j < m; ++j)
            for (int i = lo; i < j; ++i)
                if (pos[j].y() <= pos[i].y() && pos[i].y() < pos[j].y() + kRowPitch &&
                    pos[i].x() + 55 > pos[j].x() - 2)
                    pos[i].ry() -= kRowPitch;
    }

    // Step C: on a grid of 8, a label one row below its left neighbour and not right of it moves right;
    // nothing goes past maxX.
    void Spread(int lo, int m) {
        for (int pass = 0; pass < kSpreadPasses; ++pass) {
            bool changed = false;
            for (int i = lo + 1; i < m; ++i) {
                int x = (pos[i].x() / 8) * 8;
                if (x <= pos[i - 1].x() && pos[i - 1].y() + kRowPitch == pos[i].y()) {
                    x += 8;
                    changed = true;
                }
                pos[i].rx() = x;
                if (x > maxX) {
                    pos[i].rx() = maxX;
                    changed = true;
                }
            }
            if (!changed) break;
        }
    }

    // Step D: a label past the right edge goes to the left of the first label.
    void RightEdge(int m) {
        for (int i = 0; i < m; ++i)
            if (pos[i].x() > maxX) pos[i].rx() = std::max(pos[0].x() - 61, 2);
    }

    // Step E: a label above its initial row comes down to the lowest free row between the two.
    void SettleDown(int m) {
        for (int i = 0; i < m; ++i) {
            for (int y = initial[i].y(); y > pos[i].y(); y -= kRowPitch) {
                if (RowIsFree(i, m, pos[i].x(), y)) {
                    pos[i].ry() = y;
                    break;
                }
            }
        }
    }

    bool RowIsFree(int i, int m, int x, int y) const {
        for (int j = 0; j < m; ++j)
            if (j != i && y <= pos[j].y() && pos[j].y() < y + kRowPitch && pos[j].x() < x + 55) return false;
        for (int p = 0; p < n; ++p)
            if (y <= mark[p].y() && mark[p].y() < y + kRowPitch && x < mark[p].x() && mark[p].x() <= x + 55)
                return false;
        return true;
    }

    bool AnyAboveTop(int m) const {
        return std::any_of(pos, pos + m, [](const QPoint& p) { return p.y() < 0; });
    }
};

}  // namespace

int LayoutPeakLabels(int count, const QPoint* marks, QPoint* places, int paneWidth) {
    const int n = std::clamp(count, 0, kMaxLabels);
    QPoint initial[kMaxLabels], committed[kMaxLabels];
    std::copy(places, places + n, initial);
    std::copy(places, places + n, committed);
    LabelLayout layout{n, marks, places, initial, paneWidth - 54};

    // Labels 0..start-1 are committed; lo is the first label the clearing steps move.
    int start = 1, lo = 0, minX = 0, appliedMinX = 0, restarts = 0;
    for (int m = 1; m <= n; ++m) {
        if (appliedMinX < minX) {
            lo = start;
            for (int i = start; i < n; ++i)
                places[i].rx() = std::max(places[i].x(), minX);
            appliedMinX = minX;
        }
        bool offTop = false, moved = false;
        for (int cycle = 0; cycle < kCycles && !offTop; ++cycle) {
            moved = layout.ClearMarks(lo, m);
            layout.ClearLabelsToTheRight(lo, m);
            layout.Spread(lo, m);
            layout.RightEdge(m);
            layout.SettleDown(m);
            offTop = layout.AnyAboveTop(m);
        }
        if (offTop) {
            // Step F: back to the committed layout, and the labels from start on go right of it.
            std::copy(committed, committed + n, places);
            if (restarts == kMaxLabelRestarts) {
                std::copy(initial + start, initial + n, places + start);
                break;
            }
            ++restarts;
            for (int i = 1; i < m; ++i)
                minX = std::max(minX, places[i].x());
            minX = ((minX + kBoxWidth) / 8) * 8 + 8;
            lo = start;
            m = start;  // resumes with start + 1
            continue;
        }
        if (!moved) {
            std::copy(places, places + n, committed);
            start = m;
        }
    }
    return restarts;
}

namespace {

QRect Box(QPoint place) {
    return QRect(place, QSize(kBoxWidth, kBoxHeight));
}

struct Obstacles {
    QRect rect[kMaxObstacles];
    int count = 0;

    void Add(const QRect& r) {
        if (count < kMaxObstacles && !r.isEmpty()) rect[count++] = r;
    }
    bool Meet(const QRect& box) const {
        return std::any_of(rect, rect + count, [&](const QRect& r) { return r.intersects(box); });
    }
};

// Drops repeated values of values[0..count-1] (boxes side by side share their edges) and sorts the rest
// by their distance from origin, nearest first; returns how many remain.
int DistinctByDistance(int* values, int count, int origin) {
    std::sort(values, values + count);
    count = static_cast<int>(std::unique(values, values + count) - values);
    std::sort(values, values + count, [origin](int a, int b) {
        const int da = std::abs(a - origin), db = std::abs(b - origin);
        return da != db ? da < db : a < b;
    });
    return count;
}

// The top-left corner nearest to from, within bounds (the corners allowed), of a box that meets none
// of the obstacles (each widened by the gap). The nearest free corner is from itself, or its box
// touches an obstacle or the bounds: on each axis the corner keeps from's coordinate or lines up with
// an edge, so those coordinates are the only ones to try, nearest first.
bool NearestFreePlace(QPoint from, const Obstacles& obstacles, const QRect& bounds, QPoint* place) {
    int xs[2 * kMaxObstacles + 3], ys[2 * kMaxObstacles + 3];
    int nx = 0, ny = 0;
    auto addX = [&](int x) {
        if (x >= bounds.left() && x <= bounds.right()) xs[nx++] = x;
    };
    auto addY = [&](int y) {
        if (y >= bounds.top() && y <= bounds.bottom()) ys[ny++] = y;
    };
    addX(from.x()), addX(bounds.left()), addX(bounds.right());
    addY(from.y()), addY(bounds.top()), addY(bounds.bottom());
    Obstacles widened;
    for (int i = 0; i < obstacles.count; ++i) {
        const QRect& r = obstacles.rect[i];
        addX(r.left() - kBoxGap - kBoxWidth), addX(r.right() + 1 + kBoxGap);
        addY(r.top() - kBoxGap - kBoxHeight), addY(r.bottom() + 1 + kBoxGap);
        widened.Add(r.adjusted(-kBoxGap, -kBoxGap, kBoxGap, kBoxGap));
    }
    nx = DistinctByDistance(xs, nx, from.x());
    ny = DistinctByDistance(ys, ny, from.y());
    if (ny == 0) return false;

    // Corners in order of distance: a heap holds, for each x, its nearest y not yet tried.
    struct Next {
        long long d2;
        int a, b;  // indexes into xs and ys
    };
    Next heap[2 * kMaxObstacles + 3];
    auto farther = [](const Next& p, const Next& q) { return p.d2 > q.d2; };
    auto distance = [&](int a, int b) {
        const long long dx = xs[a] - from.x(), dy = ys[b] - from.y();
        return dx * dx + dy * dy;
    };
    int size = 0;
    for (int a = 0; a < nx; ++a) {
        heap[size++] = {distance(a, 0), a, 0};
        std::push_heap(heap, heap + size, farther);
    }
    while (size > 0) {
        std::pop_heap(heap, heap + size, farther);
        const Next next = heap[--size];
        const QPoint corner(xs[next.a], ys[next.b]);
        if (!widened.Meet(Box(corner))) {
            *place = corner;
            return true;
        }
        if (next.b + 1 < ny) {
            heap[size++] = {distance(next.a, next.b + 1), next.a, next.b + 1};
            std::push_heap(heap, heap + size, farther);
        }
    }
    return false;
}

// The squared length of the leader from anchor to the lower-left corner of the box at place.
long long LeaderLength2(QPoint anchor, QPoint place) {
    const long long dx = place.x() - anchor.x(), dy = place.y() + kBoxHeight - 1 - anchor.y();
    return dx * dx + dy * dy;
}

}  // namespace

int SeparateLabels(int count, QPoint* places, const QRect* keepOut, int keepOutCount, const QRect* marks,
                   int markCount, QSize pane) {
    const int n = std::clamp(count, 0, kMaxLabels);
    const QRect bounds(0, 0, pane.width() - kBoxWidth, pane.height() - kBoxHeight);  // corners allowed
    if (bounds.isEmpty()) return 0;
    Obstacles fixed;  // the keep-outs and the labels settled so far
    for (int i = 0; i < std::min(keepOutCount, kZoomKeepOuts); ++i)
        fixed.Add(keepOut[i]);
    const int farLeader = pane.width() / 5;
    int moved = 0;
    for (int i = 0; i < n; ++i) {
        const bool hasMark = i < markCount;
        const QPoint anchor = hasMark ? marks[i].topLeft() : places[i];
        const bool far = hasMark && std::abs(places[i].x() - anchor.x()) > farLeader;
        const bool blocked = fixed.Meet(Box(places[i]));
        if (far || blocked) {
            Obstacles clearOfMarks = fixed;
            for (int p = 0; p < std::min(markCount, kMaxLabels); ++p)
                clearOfMarks.Add(marks[p]);
            // A far label looks for a place on its row beside its own peak, either side.
            const QPoint from = far ? QPoint(anchor.x(), places[i].y()) : places[i];
            QPoint place;
            const bool found = NearestFreePlace(from, clearOfMarks, bounds, &place) ||
                               NearestFreePlace(from, fixed, bounds, &place);
            // A blocked label takes any free place; a far one only a nearer one.
            if (found && (blocked || LeaderLength2(anchor, place) < LeaderLength2(anchor, places[i]))) {
                places[i] = place;
                ++moved;
            }
        }
        fixed.Add(Box(places[i]));
    }
    return moved;
}
