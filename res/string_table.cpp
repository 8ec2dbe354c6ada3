#include "res/string_table.h"

namespace {

struct StringEntry {
    int32_t id;
    const char* text;
};

constexpr StringEntry kStrings[] = {
    {kStrAboutMenu, "&About Varnel..."},
    {kStrContactLine, "Malvo audio tools, Varnel support"},
};

}  // namespace

const char* LoadResString(int32_t id) {
    for (const StringEntry& e : kStrings)
        if (e.id == id) return e.text;
    return nullptr;
}
