#pragma once
// The program's version block, compiled in: a list of translations (language, code page) and, per
// translation, the string fields, each reached by a path such as
// "\StringFileInfo\040904b0\ProductVersion". The version fields come from the build's project version.
#include <cstdint>
#include <span>

struct VersionTranslation {
    uint16_t language;
    uint16_t codePage;
};

struct VersionField {
    const char* path;  // "\StringFileInfo\<language><code page>\<name>"
    const char* value;
};

struct VersionBlock {
    std::span<const VersionTranslation> translations;  // "\VarFileInfo\Translation"
    std::span<const VersionField> fields;
};

const VersionBlock& ProgramVersionBlock();
