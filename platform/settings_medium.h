#pragma once
// The per-user store under the preferences: an INI file <config>/<organisation>/<application>.ini
// with one group, written through QSettings. Every write is flushed to the file before it returns.
// All calls are serialised, so any thread may use it.
//
// A real store is a few kilobytes. A file over kMaxStoreBytes, or one that does not parse as INI, is
// renamed aside (<application>.ini.<date-time>.bad) before it is read, and the store starts empty:
// start-up never spends its time on a file nobody could have written. Every write keeps only the
// keys the owner calls its own (the isOwnKey predicate), so foreign keys do not live on for ever.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSettings;

inline constexpr std::int64_t kMaxStoreBytes = 1 << 20;

using OwnKeyTest = std::function<bool(const std::string& name)>;

class SettingsMedium {
  public:
    // configDir empty: the user's XDG config folder. Returns null when the organisation's folder cannot
    // be created; folderExists tells whether it exists afterwards, and failure (when given) receives
    // the folder and the system's reason. isOwnKey null keeps every key.
    static std::unique_ptr<SettingsMedium> Open(const std::string& configDir, const std::string& organisation,
                                                const std::string& application, const std::string& group,
                                                bool* folderExists, OwnKeyTest isOwnKey = nullptr,
                                                std::string* failure = nullptr);
    ~SettingsMedium();

    // Whether the file can be written (created where it does not exist yet). When it cannot, failure
    // (when given) receives the file and the system's reason ("Read-only file system", "Is a
    // directory", "No space left on device").
    bool IsWritable(std::string* failure = nullptr) const;
    // Where a file that was too large or did not parse was moved at the opening; empty when none was.
    const std::string& SetAsidePath() const { return m_setAsidePath; }
    // The stored text of name, if any.
    std::optional<std::string> Read(const std::string& name);
    // Stores text under name and flushes; false when it did not reach the file.
    bool Write(const std::string& name, const std::string& text);
    // Stores every (name, text) pair and flushes once: one write of the file for a whole set, none
    // when every value is stored already.
    bool WriteMany(const std::vector<std::pair<std::string, std::string>>& values);

    const std::string& FilePath() const { return m_filePath; }

  private:
    SettingsMedium(std::unique_ptr<QSettings> settings, std::string filePath);
    void DropForeignKeys();  // with m_lock held, before a sync

    mutable std::mutex m_lock;
    OwnKeyTest m_isOwnKey;
    std::string m_group;
    std::string m_setAsidePath;
    std::unique_ptr<QSettings> m_settings;
    std::string m_filePath;
};
