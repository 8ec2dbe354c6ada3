// The record of what a spectrum drew: every recorded pixel is restored and lies in the repaint region,
// whatever the shape (a noise band with peaks, a thin floor line with peaks above and below it, runs
// reaching both ways, spans clipped at the edges), and the region stays a few rectangles.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "display/pane_damage.h"

namespace {

struct SpanCase {
    const char* name;
    std::vector<QRect> spans;  // x from left to right, y from top to bottom, inclusive
    int maxRects;
};

TEST(PaneDamage, RestoresAndCoversEveryRecordedPixel) {
    std::vector<QRect> noise, floorLine;
    for (int x = 51; x < 990; x += 7) noise.push_back(QRect(QPoint(x, 420 + x % 37), QPoint(x + 6, 556)));
    for (int x = 51; x < 990; x += 32) floorLine.push_back(QRect(QPoint(x, 396), QPoint(x + 31, 398)));
    auto with = [](std::vector<QRect> spans, std::initializer_list<QRect> more) {
        spans.insert(spans.end(), more);
        return spans;
    };
    const SpanCase cases[] = {
        {"noise band and two peaks", with(noise, {QRect(QPoint(300, 40), QPoint(300, 556)), QRect(QPoint(700, 200), QPoint(701, 556))}), 8},
        {"floor line, peaks up and a drop down", with(floorLine, {QRect(QPoint(90, 30), QPoint(92, 556)), QRect(QPoint(600, 397), QPoint(600, 500))}), 8},
        {"half the runs tall", with(floorLine, {QRect(QPoint(51, 20), QPoint(500, 556))}), 8},
        {"clipped at every edge", {QRect(QPoint(-5, -9), QPoint(3, 700)), QRect(QPoint(1020, 570), QPoint(1100, 600))}, 8},
        {"nothing", {}, 0},
    };
    QImage sheet(1028, 582, QImage::Format_RGB32), pane(1028, 582, QImage::Format_RGB32);
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaneDamage damage;
        damage.Reset(1028, 582);
        sheet.fill(Qt::white);
        pane.fill(Qt::white);
        for (const QRect& span : c.spans) damage.AddSpan(span.left(), span.right(), span.top(), span.bottom());
        for (const QRect& span : c.spans)
            for (int y = std::max(span.top(), 0); y <= std::min(span.bottom(), 581); ++y)
                for (int x = std::max(span.left(), 0); x <= std::min(span.right(), 1027); ++x)
                    pane.setPixel(x, y, qRgb(255, 0, 0));
        damage.AddRect(QRect(400, 100, 53, 24));
        for (int x = 400; x < 453; ++x) pane.setPixel(x, 110, qRgb(0, 235, 255));

        const QRegion region = damage.Region();
        int uncovered = 0;
        for (int y = 0; y < 582; ++y)
            for (int x = 0; x < 1028; ++x)
                uncovered += pane.pixel(x, y) != sheet.pixel(x, y) && !region.contains(QPoint(x, y));
        EXPECT_EQ(uncovered, 0);
        EXPECT_LE(region.rectCount(), c.maxRects + 1);

        PaneDamage nothingNext;
        nothingNext.Reset(1028, 582);
        damage.Restore(pane, sheet, nothingNext);
        EXPECT_EQ(pane, sheet);
        EXPECT_FALSE(damage.Empty());
        damage.Clear();
        EXPECT_TRUE(damage.Empty());
        EXPECT_TRUE(damage.Region().isEmpty());
    }
}

// Two spectra whose bars fill rows 450..556 (the first) and 400..556 (the second) in every column of
// runs 2..5, with a floor-line step of the first at rows 470..472 in run 3.
TEST(PaneDamage, RowsSolidInBothSpectraAreNeitherRepaintedNorPutBack) {
    PaneDamage first, second, changed;
    for (PaneDamage* d : {&first, &second, &changed}) d->Reset(1028, 582);
    first.AddBars(64, 191, 300, 450, 556);
    first.AddSpan(100, 101, 470, 472);
    second.AddBars(64, 191, 350, 400, 556);
    changed.Merge(first);
    changed.Merge(second);

    const QRegion region = changed.Region();
    struct Probe {
        int x, y;
        bool repainted;
    };
    const Probe probes[] = {
        {70, 300, true},    // the first spectrum's tallest bar
        {70, 449, true},    // above the first's solid part
        {70, 456, false},   // solid in both (the region's rows go in steps of 8)
        {70, 556, false},
        {100, 471, true},   // the floor line over the bars
        {100, 480, false},  // below it, solid in both
        {200, 500, false},  // outside the bars
    };
    for (const Probe& p : probes)
        EXPECT_EQ(region.contains(QPoint(p.x, p.y)), p.repainted) << p.x << "," << p.y;

    // Putting the first back before the second: the second's bars will cover rows 400..556.
    QImage sheet(1028, 582, QImage::Format_RGB32), pane(1028, 582, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    pane.fill(Qt::red);
    first.Restore(pane, sheet, second);
    EXPECT_EQ(pane.pixel(70, 399), qRgb(255, 255, 255));
    EXPECT_EQ(pane.pixel(70, 400), qRgb(255, 0, 0));
    EXPECT_EQ(pane.pixel(100, 471), qRgb(255, 0, 0));
    EXPECT_EQ(pane.pixel(200, 300), qRgb(255, 0, 0));  // never drawn, never touched
}

}  // namespace
