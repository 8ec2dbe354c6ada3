// The record of what changed on the pane: every recorded pixel is copied to the screen's image and lies
// in the repaint region, whatever the shape (a noise band with peaks, a thin floor line with peaks above
// and below it, runs reaching both ways, spans clipped at the edges), and the region stays a few
// rectangles.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "display/pane_damage.h"
#include "display/raster.h"

namespace {

struct SpanCase {
    const char* name;
    std::vector<QRect> spans;  // x from left to right, y from top to bottom, inclusive
    int maxRects;
};

TEST(PaneDamage, CopiesAndCoversEveryRecordedPixel) {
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
        // The same rectangles unjoined, for a display that takes them one by one: the same area.
        std::vector<QRect> rects{QRect(0, 0, 1, 1)};
        damage.Rects(rects);
        QRegion unjoined;
        for (const QRect& r : rects) unjoined += r;
        EXPECT_EQ(unjoined, region);
        EXPECT_LE(static_cast<int>(rects.size()), c.maxRects + 1);

        // The screen's image holds the sheet with the pane's corner at (7, 11); the copy brings it up to
        // the pane.
        QImage screen(1040, 600, QImage::Format_RGB32);
        screen.fill(Qt::gray);
        CopyImage(screen, 7, 11, sheet);
        damage.CopyPixels(screen, QPoint(7, 11), pane);
        EXPECT_EQ(screen.copy(7, 11, 1028, 582), pane);
        EXPECT_EQ(screen.pixel(6, 10), QColor(Qt::gray).rgb());
        EXPECT_FALSE(damage.Empty());
        damage.Clear();
        EXPECT_TRUE(damage.Empty());
        EXPECT_TRUE(damage.Region().isEmpty());
        damage.Rects(rects);
        EXPECT_TRUE(rects.empty());
    }
}

// A column's rows are the hull of everything recorded in it, merged records included; the whole
// surface copies as one block.
TEST(PaneDamage, AColumnHoldsTheHullOfItsSpansAndMergedRecords) {
    PaneDamage first, second;
    for (PaneDamage* d : {&first, &second}) d->Reset(1028, 582);
    first.AddSpan(100, 101, 470, 472);
    second.AddSpan(101, 102, 300, 310);
    second.AddRect(QRect(500, 20, 53, 24));
    first.Merge(second);
    EXPECT_EQ(first.Column(100).top, 470);
    EXPECT_EQ(first.Column(101).top, 300);
    EXPECT_EQ(first.Column(101).bottom, 472);
    EXPECT_TRUE(first.Column(103).Empty());
    EXPECT_TRUE(first.Column(-1).Empty());
    EXPECT_EQ(first.RectsEnd() - first.RectsBegin(), 1);

    QImage source(1028, 582, QImage::Format_RGB32), target(1028, 582, QImage::Format_RGB32);
    source.fill(Qt::red);
    target.fill(Qt::white);
    first.AddAll();
    first.CopyPixels(target, QPoint(0, 0), source);
    EXPECT_EQ(target, source);
    std::vector<QRect> rects;
    first.Rects(rects);
    EXPECT_EQ(rects, std::vector<QRect>{QRect(0, 0, 1028, 582)});
}

}  // namespace
