#pragma once
// The program's string table: texts by id. Menu text 81, the maker's contact line 82, and the help
// texts 100 to 137 (there is no 126).
#include <cstdint>

inline constexpr int32_t kStrAboutMenu = 81;
inline constexpr int32_t kStrContactLine = 82;
inline constexpr int32_t kStrHelpFirst = 100;
inline constexpr int32_t kStrHelpLast = 137;

// The text of id, or null when the table has none.
const char* LoadResString(int32_t id);
