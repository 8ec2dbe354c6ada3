#pragma once
// Places the peak labels: boxes of 53 x 24 pixels on rows 28 pixels apart, clear of each other and of
// the peak marks to their right, added one at a time from the left. When a label cannot be placed
// without leaving the pane at the top, the layout falls back to the last layout that worked and moves
// the labels not yet placed to the right of it (a restart).
#include <QPoint>
#include <QRect>
#include <QSize>

// Restarts allowed per layout. Each one moves the labels still to be placed at least a box width further
// right, so this many carry them across the whole pane. Some layouts would restart for ever (a label
// pushed off the top by the same mark wherever the right edge sends it back); those keep the labels
// placed so far where they were and put the rest at their initial places.
inline constexpr int kMaxLabelRestarts = 20;

// count labels (at most 20), ordered by column. marks[i] is the top of the peak mark of label i;
// places[i] holds the label's initial top-left corner on entry and its final one on return. Returns the
// number of restarts taken. Every final place lies within x <= paneWidth - 54 and y >= 0.
int LayoutPeakLabels(int count, const QPoint* marks, QPoint* places, int paneWidth);

// The rows and the right-edge rule above can still leave boxes on top of each other (two labels sent
// to the same place, a restart's fallback) or on the zoom buttons, and the right-edge rule can send a
// label far from its peak. Taking the labels in order, each whose box meets an earlier box or a
// keep-out rectangle moves to the nearest place in the pane that meets none of them, preferring places
// clear of marks[0..markCount-1] as well (the tips of the peak marks; marks[i] is label i's). A label
// more than a fifth of the pane's width right or left of its mark looks for the nearest such place
// beside the mark, on either side, and takes it when its leader is shorter there (or whatever its
// length, when the label also meets a box or keep-out where it is). A label that fits nowhere stays
// where it was. Returns how many labels moved.
int SeparateLabels(int count, QPoint* places, const QRect* keepOut, int keepOutCount, const QRect* marks,
                   int markCount, QSize pane);
