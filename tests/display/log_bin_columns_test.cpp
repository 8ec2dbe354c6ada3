// The logarithmic layout's bin columns: each table entry is the column of its bin's frequency, each
// run of bins on one column ends where the next bin leaves it, and a change of any one of rate, length
// and range gives the tables of the new geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "display/log_bin_columns.h"

namespace {

struct Geometry {
    int rate, n, rangeHz;
};

void ExpectColumnsOf(const LogBinColumns& table, const Geometry& g) {
    const double perDecade = LogBinColumns::ColumnsPerDecade(g.rangeHz);
    for (int s = 0; s < 3; ++s) {
        const double binHz = LogBinColumns::BinHz(g.rate, g.n, s);
        for (int k = 1; k <= g.n / 2; ++k) {
            const int expected =
                std::clamp(LogBinColumns::ColumnOf(k * binHz, perDecade), SHRT_MIN, SHRT_MAX);
            ASSERT_EQ(table.Column(s, k), expected)
                << g.rate << " " << g.n << " " << g.rangeHz << " s" << s << " k" << k;
        }
        for (int k = 1; k < g.n / 2; ++k) {
            int end = k;
            while (end < g.n / 2 && table.Column(s, end + 1) == table.Column(s, k))
                ++end;
            ASSERT_EQ(table.RunEnd(s, k), end) << g.rate << " " << g.n << " " << g.rangeHz << " s" << s << " k" << k;
        }
    }
}

TEST(LogBinColumns, EveryGeometryChangeGivesItsOwnColumns) {
    const Geometry steps[] = {
        {48000, 8192, 20000},   {96000, 8192, 20000},   // the rate alone
        {96000, 16384, 20000},  {96000, 16384, 40000},  // the length, then the range alone
        {192000, 16384, 80000}, {48000, 8192, 20000},   // back to the first
        {8000, 1024, 3000},
    };
    LogBinColumns table;
    for (const Geometry& g : steps) {
        table.Prepare(g.rate, g.n, g.rangeHz);
        ExpectColumnsOf(table, g);
    }
}

TEST(LogBinColumns, ColumnsRunFromTwentyHertzToTheTopOfTheRange) {
    const double perDecade = LogBinColumns::ColumnsPerDecade(20000);
    EXPECT_EQ(LogBinColumns::ColumnOf(20.0, perDecade), 0);
    EXPECT_EQ(LogBinColumns::ColumnOf(200.0, perDecade), 313);
    EXPECT_EQ(LogBinColumns::ColumnOf(19999.0, perDecade), 938);
    EXPECT_LT(LogBinColumns::ColumnOf(10.0, perDecade), 0);
}

}  // namespace
