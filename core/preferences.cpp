/*
 * Converts settings to the text entries of a SettingsMedium and back, mending the store as it
 * reads: an entry that can't be used is replaced and written again at once. m_medium owns the open
 * medium, while m_hPrefKey is a plain pointer into it that doubles as the test for an open store.
 * Public methods take m_lock themselves and Store expects it held; the mutex isn't recursive, so
 * no public method may be called with it held.
 */
#include "core/preferences.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/stored_values.h"
#include "platform/message.h"
#include "platform/path_text.h"
#include "platform/settings_medium.h"

namespace {

constexpr char kOrganisation[] = "Malvo";
constexpr char kApplication[] = "Varnel";
constexpr char kGroup[] = "Preferences";
constexpr size_t kMaxStoredText = 127;  // a longer text counts as missing

// A stored integer is taken when its whole text is one 32-bit decimal number.
bool ParseInt32(const std::string& text, int32_t* value) {
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, so "+5" fails; "12 " stops short of the
    // end, and "3000000000" reports an overflow. All of them count as missing.
    const auto [stop, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && stop == end && !text.empty();
}

// The stored text is kept when its leading printable run holds something other than blanks.
bool HasPrintableContent(const char* text) {
    const int printable = PrintableLength(text);
    for (int i = 0; i < printable; ++i) {
        if (text[i] != ' ') return true;
    }
    return false;
}

}  // namespace

// Defined here, where SettingsMedium is a complete type: the unique_ptr member can't destroy it
// from the header's forward declaration.
CPreferences::CPreferences() = default;
CPreferences::~CPreferences() = default;

bool CPreferences::Open(const std::string& configDir) {
    // Close takes m_lock itself, so it has to run before the block below locks it. It also leaves
    // both marks null for the failure return.
    Close();
    std::string setAside;
    {
        std::lock_guard lock(m_lock);
        bool folderExists = false;
        m_openFailure.clear();
        std::unique_ptr<SettingsMedium> medium = SettingsMedium::Open(
            configDir, kOrganisation, kApplication, kGroup, &folderExists, IsOwnKey, &m_openFailure);
        if (!folderExists || medium == nullptr || !medium->IsWritable(&m_openFailure)) return false;
        // Fetched while the local pointer still owns the medium, and kept in a local so that the
        // message can be shown after the lock is released.
        setAside = medium->SetAsidePath();
        m_medium = std::move(medium);
        // Taken from m_medium, as the move has left the local pointer null.
        m_hRootKey = m_medium.get();
        m_hPrefKey = m_medium.get();
    }
    // Said once: the file set aside is out of the way, the next start finds the store written since.
    // Outside the lock, as a message box runs the event loop and its timers may use the store.
    if (!setAside.empty()) {
        ShowMessage(
            "The settings file could not be used (larger than 1 MB, or not a settings file) and has "
            "been moved to\n" +
                setAside + "\nThe program starts with its default settings.",
            "REGISTER WARNING");
    }
    return true;
}

void CPreferences::Close() {
    std::lock_guard lock(m_lock);
    // Both marks point into m_medium, so they're cleared before it is destroyed.
    m_hRootKey = nullptr;
    m_hPrefKey = nullptr;
    m_medium.reset();
}

std::string CPreferences::OpenFailure() const {
    std::lock_guard lock(m_lock);
    return m_openFailure;
}

std::string CPreferences::FilePath() const {
    std::lock_guard lock(m_lock);
    return m_medium ? m_medium->FilePath() : std::string();
}

int32_t CPreferences::ReadInt(const char* name, int32_t defaultValue) {
    std::lock_guard lock(m_lock);
    if (m_hPrefKey == nullptr) return 0;
    int32_t value = 0;
    const std::optional<std::string> stored = m_hPrefKey->Read(name);
    if (stored && ParseInt32(*stored, &value)) {
        const StoredInt* entry = FindStoredInt(name);
        // A key without an entry in the range table is returned as stored.
        if (entry == nullptr) return value;
        const int32_t inRange = BringIntoRange(*entry, value);
        if (inRange != value) Store(name, std::to_string(inRange));
        return inRange;
    }
    // The default is stored and returned without a range check, so a caller's default has to lie
    // within its key's range.
    Store(name, std::to_string(defaultValue));
    return defaultValue;
}

void CPreferences::ReadString(const char* name, char* dest, const char* defaultValue) {
    std::lock_guard lock(m_lock);
    if (m_hPrefKey == nullptr) return;
    const std::optional<std::string> stored = m_hPrefKey->Read(name);
    if (stored && stored->size() <= kMaxStoredText && HasPrintableContent(stored->c_str())) {
        // The extra byte is the terminator; at most 128 bytes are copied.
        std::memcpy(dest, stored->c_str(), stored->size() + 1);
        return;
    }
    // strncpy pads with zeros, so even a short default writes all kPathBytes bytes of dest.
    std::strncpy(dest, defaultValue, kPathBytes - 1);
    dest[kPathBytes - 1] = '\0';
    Store(name, std::string(dest, static_cast<size_t>(PrintableLength(dest))));
}

void CPreferences::WriteInt(const char* name, int32_t value) {
    std::lock_guard lock(m_lock);
    Store(name, std::to_string(value));
}

// Only the printable start of the text is stored.
void CPreferences::WriteString(const char* name, const char* text) {
    std::lock_guard lock(m_lock);
    Store(name, std::string(text, static_cast<size_t>(PrintableLength(text))));
}

void CPreferences::WriteInts(const std::vector<std::pair<std::string, int32_t>>& values) {
    std::lock_guard lock(m_lock);
    // Tested here because this path calls the medium directly and not through Store.
    if (m_hPrefKey == nullptr) return;
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(values.size());
    for (const auto& [name, value] : values)
        texts.emplace_back(name, std::to_string(value));
    m_hPrefKey->WriteMany(texts);
}

void CPreferences::Store(const char* name, const std::string& text) {
    // The one test for a closed store that WriteInt and WriteString rely on.
    if (m_hPrefKey != nullptr) m_hPrefKey->Write(name, text);
}
