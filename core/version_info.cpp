/*
 * Copies the texts of the program's version block into the application's strings. ReadVersionInfo
 * builds a path prefix from a translation and looks up each field under it; ProgramVersionLine
 * does this on theApp and then joins name and version, so asking for the line also changes the
 * global texts.
 */
#include "core/version_info.h"

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "platform/path_text.h"
#include "res/string_table.h"
#include "res/version_block.h"

namespace {

// The value at path in the block, or null when it does not answer.
const char* QueryValue(const VersionBlock& block, const std::string& path) {
    for (const VersionField& f : block.fields)
        if (path == f.path) return f.value;
    return nullptr;
}

// A field that is absent becomes an empty text, so one gap does not stop the others from being
// filled.
std::string FieldOrEmpty(const VersionBlock& block, const std::string& prefix, const char* name) {
    const char* value = QueryValue(block, prefix + name);
    return value ? value : "";
}

}  // namespace

int CAboutDlg::ReadVersionInfo(CVarnelApp& app) {
    char moduleDir[kPathBytes] = {};
    if (GetModuleDirectory(moduleDir) == 0) return 0;
    const VersionBlock& block = ProgramVersionBlock();
    // Both early returns come before anything is written, so a result of 0 leaves the members and
    // the application's texts as they were.
    if (block.fields.empty()) return 0;
    m_versionData.clear();
    // The added zero keeps neighbouring values apart within the one string.
    for (const VersionField& f : block.fields)
        m_versionData.append(f.value).push_back('\0');

    if (!block.translations.empty()) {
        const VersionTranslation& t = block.translations.back();
        char prefix[32];
        // Language 0x0409 with code page 0x04b0 gives "\StringFileInfo\040904b0\". The paths in
        // the block must use the same four-digit lowercase form, since the lookup compares
        // exactly.
        std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", t.language, t.codePage);
        m_versionPrefix = prefix;
    }
    app.m_companyName = FieldOrEmpty(block, m_versionPrefix, "CompanyName");
    app.m_legalNotice = FieldOrEmpty(block, m_versionPrefix, "LegalCopyright");
    app.m_productName = FieldOrEmpty(block, m_versionPrefix, "ProductName");
    app.m_productVersion = FieldOrEmpty(block, m_versionPrefix, "ProductVersion");
    const char* contact = LoadResString(kStrContactLine);
    app.m_contactLine = contact ? contact : "";
    return 1;
}

std::string ProductLine(const CVarnelApp& app) {
    return app.m_productName + " " + app.m_productVersion;
}

std::string ProgramVersionLine() {
    CAboutDlg reader;
    reader.ReadVersionInfo(theApp);
    return ProductLine(theApp);
}
