#pragma once
// The preferences store: one value per setting, read with a default that is written back when the
// value is missing, and written at the moment a setting changes. The medium is a per-user INI file
// (organisation "Malvo", application "Varnel", group "Preferences") in the XDG config folder.
// Every write reaches the file before the call returns. Safe to call from any thread: every call
// holds m_lock while it uses the store, so Close never releases it under another thread's read or write.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class SettingsMedium;

inline constexpr int kPathBytes = 260;  // destination size of ReadString

class CPreferences {
  public:
    CPreferences();
    virtual ~CPreferences();
    CPreferences(const CPreferences&) = delete;
    CPreferences& operator=(const CPreferences&) = delete;

    // Opens or creates the store: first the organisation's folder (the root key; m_hRootKey marks that
    // it exists), then the file (m_hPrefKey). configDir overrides the XDG config folder (tests).
    // Returns false, with both marks null, when the store cannot be created or written; OpenFailure
    // then names the file or folder and the system's reason. A file too large or unparsable to be a
    // store is set aside and the program starts on defaults, which one message says.
    bool Open(const std::string& configDir = {});
    // Why the last Open failed ("<path>: <reason>"), empty after a successful one.
    std::string OpenFailure() const;
    // Closes the store and clears both marks.
    void Close();

    // The stored 32-bit integer; a missing value, or one that is not a 32-bit integer, is replaced by
    // the default, which is written back. A value outside the range of its key (core/stored_values.h)
    // reads as brought into it, which is written back. 0 when the store is not open.
    int32_t ReadInt(const char* name, int32_t defaultValue);
    // The stored text into dest (kPathBytes bytes); a missing value, one longer than 127 characters or
    // one without a printable non-blank character is replaced by the default, which is written back.
    // dest is left as it is when the store is not open.
    void ReadString(const char* name, char* dest, const char* defaultValue);
    // Store one value; nothing happens when the store is not open.
    void WriteInt(const char* name, int32_t value);
    void WriteString(const char* name, const char* text);
    // Stores a set of integers with one write of the file (a whole panel's settings at once).
    void WriteInts(const std::vector<std::pair<std::string, int32_t>>& values);

    // Where the file lies (empty while closed).
    std::string FilePath() const;

    void* m_hRootKey = nullptr;            // non-null once the organisation's folder exists
    SettingsMedium* m_hPrefKey = nullptr;  // the open store, null when none

  private:
    void Store(const char* name, const std::string& text);  // with m_lock held

    mutable std::mutex m_lock;
    std::unique_ptr<SettingsMedium> m_medium;
    std::string m_openFailure;
};
