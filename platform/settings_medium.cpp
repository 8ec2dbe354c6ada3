#include "platform/settings_medium.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Whether every line is one an INI file holds: blank, a comment, a [section] or a key=value (or the
// continuation of a value that ends in a backslash). A NUL byte anywhere is not text.
bool ParsesAsIni(const QByteArray& bytes) {
    if (bytes.contains('\0')) return false;
    bool continued = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        const bool ok = continued || line.isEmpty() || line.startsWith(';') || line.startsWith('#') ||
                        (line.startsWith('[') && line.endsWith(']')) || line.contains('=');
        if (!ok) return false;
        continued = line.endsWith('\\');
    }
    return true;
}

// A free dated name beside file for a store that is set aside.
QString SetAsideName(const QString& file) {
    const QString stem = file + '.' + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString name = stem + ".bad";
    for (int n = 2; QFileInfo::exists(name) && n < 100; ++n)
        name = stem + '-' + QString::number(n) + ".bad";
    return name;
}

// Renames a store that is too large or unparsable out of the way; the file is judged by its size
// before a byte of it is read. Returns the new name, empty when the file is kept (or cannot move).
QString SetAsideUnusable(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile()) return {};
    bool usable = info.size() <= kMaxStoreBytes;
    if (usable) {
        QFile in(file);
        usable = !in.open(QIODevice::ReadOnly) || ParsesAsIni(in.read(kMaxStoreBytes + 1));
    }
    if (usable) return {};
    const QString aside = SetAsideName(file);
    return QFile::rename(file, aside) ? aside : QString();
}

std::string Reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Whether a file can be made and filled in folder: a full disk lets a store open and then refuses
// every write, so a few kilobytes are written (the file system reserves them at once) and removed.
bool ProbeSpace(const std::string& folder, std::string* failure) {
    const std::string probe = folder + "/.varnel-space-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (failure != nullptr) *failure = Reason(folder, errno);
        return false;
    }
    char block[4096] = {};
    const bool written = ::write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block);
    const int error = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written && failure != nullptr) *failure = Reason(folder, error);
    return written;
}

}  // namespace

std::unique_ptr<SettingsMedium> SettingsMedium::Open(const std::string& configDir,
                                                     const std::string& organisation,
                                                     const std::string& application, const std::string& group,
                                                     bool* folderExists, OwnKeyTest isOwnKey,
                                                     std::string* failure) {
    const QString base = configDir.empty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             : QString::fromStdString(configDir);
    const QString folder = base + '/' + QString::fromStdString(organisation);
    std::error_code error;
    std::filesystem::create_directories(folder.toStdString(), error);
    *folderExists = !base.isEmpty() && QDir(folder).exists();
    if (!*folderExists) {
        if (failure != nullptr) *failure = folder.toStdString() + ": " + error.message();
        return nullptr;
    }
    const QString file = folder + '/' + QString::fromStdString(application) + ".ini";
    const QString aside = SetAsideUnusable(file);
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    settings->beginGroup(QString::fromStdString(group));
    std::unique_ptr<SettingsMedium> medium(new SettingsMedium(std::move(settings), file.toStdString()));
    medium->m_isOwnKey = std::move(isOwnKey);
    medium->m_group = group;
    medium->m_setAsidePath = aside.toStdString();
    return medium;
}

SettingsMedium::SettingsMedium(std::unique_ptr<QSettings> settings, std::string filePath)
    : m_settings(std::move(settings)), m_filePath(std::move(filePath)) {}

SettingsMedium::~SettingsMedium() = default;

bool SettingsMedium::IsWritable(std::string* failure) const {
    std::lock_guard<std::mutex> lock(m_lock);
    // The file itself first: read-only, a folder in its place, no right to write.
    const int fd = ::open(m_filePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (failure != nullptr) *failure = Reason(m_filePath, errno);
        return false;
    }
    ::close(fd);
    if (!ProbeSpace(std::filesystem::path(m_filePath).parent_path().string(), failure)) return false;
    if (m_settings->isWritable()) return true;
    if (failure != nullptr) *failure = Reason(m_filePath, EACCES);
    return false;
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
        if (m_isOwnKey && !m_isOwnKey(name)) continue;
        const QString key = QString::fromStdString(name), value = QString::fromStdString(text);
        if (m_settings->contains(key) && m_settings->value(key).toString() == value) continue;
        m_settings->setValue(key, value);
        changed = true;
    }
    // A set that holds nothing new (the same save twice in one close) writes nothing.
    if (changed) {
        DropForeignKeys();
        m_settings->sync();
    }
    return m_settings->status() == QSettings::NoError;
}

bool SettingsMedium::Write(const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_isOwnKey && !m_isOwnKey(name)) return true;  // not a key of ours: nothing to keep
    m_settings->setValue(QString::fromStdString(name), QString::fromStdString(text));
    DropForeignKeys();
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

// Every key outside the group, and every key in it the owner does not know, is removed.
void SettingsMedium::DropForeignKeys() {
    if (!m_isOwnKey) return;
    const QString group = QString::fromStdString(m_group);
    m_settings->endGroup();
    const QString prefix = group + '/';
    for (const QString& key : m_settings->allKeys()) {
        if (!key.startsWith(prefix) || !m_isOwnKey(key.mid(prefix.size()).toStdString()))
            m_settings->remove(key);
    }
    m_settings->beginGroup(group);
}
