#include "platform/settings_medium.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

std::unique_ptr<SettingsMedium> SettingsMedium::Open(const std::string& configDir,
                                                     const std::string& organisation,
                                                     const std::string& application, const std::string& group,
                                                     bool* folderExists) {
    const QString base = configDir.empty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             : QString::fromStdString(configDir);
    const QString folder = base + '/' + QString::fromStdString(organisation);
    *folderExists = !base.isEmpty() && QDir().mkpath(folder) && QDir(folder).exists();
    if (!*folderExists) return nullptr;
    const QString file = folder + '/' + QString::fromStdString(application) + ".ini";
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    settings->beginGroup(QString::fromStdString(group));
    return std::unique_ptr<SettingsMedium>(new SettingsMedium(std::move(settings), file.toStdString()));
}

SettingsMedium::SettingsMedium(std::unique_ptr<QSettings> settings, std::string filePath)
    : m_settings(std::move(settings)), m_filePath(std::move(filePath)) {}

SettingsMedium::~SettingsMedium() = default;

bool SettingsMedium::IsWritable() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settings->isWritable();
}

std::optional<std::string> SettingsMedium::Read(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    const QString key = QString::fromStdString(name);
    m_settings->sync();  // pick up what another store wrote to the same file
    if (!m_settings->contains(key)) return std::nullopt;
    return m_settings->value(key).toString().toStdString();
}

bool SettingsMedium::WriteMany(const std::vector<std::pair<std::string, std::string>>& values) {
    std::lock_guard<std::mutex> lock(m_lock);
    bool changed = false;
    for (const auto& [name, text] : values) {
        const QString key = QString::fromStdString(name), value = QString::fromStdString(text);
        if (m_settings->contains(key) && m_settings->value(key).toString() == value) continue;
        m_settings->setValue(key, value);
        changed = true;
    }
    // A set that holds nothing new (the same save twice in one close) writes nothing.
    if (changed) m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool SettingsMedium::Write(const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_settings->setValue(QString::fromStdString(name), QString::fromStdString(text));
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
