#pragma once
// The per-user store under the preferences: an INI file <config>/<organisation>/<application>.ini
// with one group, written through QSettings. Every write is flushed to the file before it returns.
// All calls are serialised, so any thread may use it.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSettings;

class SettingsMedium {
  public:
    // configDir empty: the user's XDG config folder. Returns null when the organisation's folder cannot
    // be created; folderExists tells whether it exists afterwards.
    static std::unique_ptr<SettingsMedium> Open(const std::string& configDir, const std::string& organisation,
                                                const std::string& application, const std::string& group,
                                                bool* folderExists);
    ~SettingsMedium();

    // Whether the file can be written (created where it does not exist yet).
    bool IsWritable() const;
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

    mutable std::mutex m_lock;
    std::unique_ptr<QSettings> m_settings;
    std::string m_filePath;
};
