// The sheet's distinct columns: alike columns are kept once, every column reads back as the sheet holds
// it, and a sheet changed since is noticed.
#include <gtest/gtest.h>

#include <QImage>

#include "display/sheet_columns.h"

namespace {

TEST(SheetColumns, AlikeColumnsAreKeptOnceAndReadBackWhole) {
    QImage sheet(100, 60, QImage::Format_RGB32);
    sheet.fill(qRgb(255, 250, 230));
    for (int x = 0; x < 100; x += 10)
        for (int y = 0; y < 60; ++y) sheet.setPixel(x, y, x % 50 == 0 ? qRgb(200, 120, 0) : qRgb(250, 220, 180));
    for (int x = 0; x < 100; ++x) sheet.setPixel(x, 30, qRgb(250, 220, 180));  // a grid row
    sheet.setPixel(42, 55, qRgb(0, 0, 255));                                     // text below the rows kept

    SheetColumns columns;
    columns.Build(sheet, 50);
    EXPECT_EQ(columns.Distinct(), 3u);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 50; ++y) ASSERT_EQ(columns.Column(x)[y], sheet.pixel(x, y)) << x << "," << y;
    EXPECT_TRUE(columns.Holds(sheet, 50));
    EXPECT_FALSE(columns.Holds(sheet, 51));

    sheet.setPixel(3, 3, qRgb(1, 2, 3));
    EXPECT_FALSE(columns.Holds(sheet, 50));
    columns.Build(sheet, 50);
    EXPECT_EQ(columns.Distinct(), 4u);
    EXPECT_EQ(columns.Column(3)[3], qRgb(1, 2, 3));
}

}  // namespace
