/*
 * Turns the top rows of an image into column-by-column pixels, storing identical columns once;
 * m_start[x] is the offset in m_pixels where column x begins.
 */
#include "display/sheet_columns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

void SheetColumns::Build(const QImage& sheet, int rows) {
    m_key = sheet.cacheKey();
    // Kept unclamped for Holds: asking 200 rows of a 160-row sheet stores 160, yet the same
    // request still matches.
    m_asked = rows;
    m_rows = std::clamp(rows, 0, sheet.height());
    m_pixels.clear();
    m_start.assign(sheet.width(), 0);
    std::vector<QRgb> column(m_rows);
    std::unordered_multimap<uint64_t, size_t> seen;  // a column's hash, where it starts
    for (int x = 0; x < sheet.width(); ++x) {
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < m_rows; ++y) {
            // Needs a 32-bit sheet, since each pixel is read as a QRgb.
            column[y] = reinterpret_cast<const QRgb*>(sheet.constScanLine(y))[x];
            hash = (hash ^ column[y]) * 1099511628211ull;
        }
        const auto [first, last] = seen.equal_range(hash);
        // Equal hashes only nominate candidates; comparing pixels keeps colliding columns apart.
        auto same = std::find_if(first, last, [&](const auto& entry) {
            return std::equal(column.begin(), column.end(), m_pixels.begin() + entry.second);
        });
        if (same == last) {
            // The size before the append is the new column's offset.
            same = seen.emplace(hash, m_pixels.size());
            m_pixels.insert(m_pixels.end(), column.begin(), column.end());
        }
        m_start[x] = same->second;
    }
}

bool SheetColumns::Holds(const QImage& sheet, int rows) const {
    return !sheet.isNull() && sheet.cacheKey() == m_key && rows == m_asked;
}
