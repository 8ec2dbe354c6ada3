/*
 * Shows the WAV and spectrum file dialogs modally and returns the chosen path, or nothing on
 * Cancel. Each request first goes to the installed responder, if there is one, and its answer
 * replaces the dialog. The responder is shared by all callers and guarded by one lock.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <mutex>

namespace {

// Linux file filters are case-sensitive: the pattern spells out both cases of each letter.
const QString kWavFilter = QStringLiteral("WAV files (*.[wW][aA][vV])");

std::mutex g_lock;
FileDialogResponder g_responder;

std::optional<QString> Answered(FileDialogKind kind, const QString& startDir, bool* answered) {
    // The lock stays held while the responder runs, so a responder must not install another one or
    // ask for a file itself: the mutex is not recursive.
    std::lock_guard lock(g_lock);
    *answered = static_cast<bool>(g_responder);
    return *answered ? g_responder(kind, startDir) : std::nullopt;
}

std::optional<QString> Ask(QWidget* owner, FileDialogKind kind, const QString& startDir) {
    bool answered = false;
    // The flag, not the path, decides: an empty answer from a responder means Cancel and must not
    // open the real dialog.
    if (auto path = Answered(kind, startDir, &answered); answered) return path;
    const bool save = kind == FileDialogKind::kSaveWav;
    QFileDialog dialog(owner,
                       save ? QStringLiteral("Record to WAV File") : QStringLiteral("Open Input WAV File"),
                       startDir, kWavFilter);
    // Set before exec, which would otherwise block every window of the application instead of the
    // owner's.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

}  // namespace

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
    std::lock_guard lock(g_lock);
    return std::exchange(g_responder, std::move(responder));
}

std::optional<QString> AskOpenWavFile(QWidget* owner, const QString& startDir) {
    return Ask(owner, FileDialogKind::kOpenWav, startDir);
}

std::optional<QString> AskSaveWavFile(QWidget* owner, const QString& startDir) {
    return Ask(owner, FileDialogKind::kSaveWav, startDir);
}

std::optional<QString> AskSaveSpectrumFile(QWidget* owner, const QString& startDir, const QString& defaultSuffix) {
    bool answered = false;
    std::optional<QString> path = Answered(FileDialogKind::kSaveSpectrum, startDir, &answered);
    if (!answered) {
        const QStringList filters = {QStringLiteral("PNG image (*.png)"), QStringLiteral("CSV file (*.csv)"),
                                     QStringLiteral("JSON file (*.json)")};
        QFileDialog dialog(owner, QStringLiteral("Save Spectrum"), startDir);
        dialog.setNameFilters(filters);
        // The suffix picks the filter by its pattern: "csv" finds "*.csv". Without a match the
        // first filter, PNG, stays selected.
        for (const QString& filter : filters)
            if (filter.contains("*." + defaultSuffix)) dialog.selectNameFilter(filter);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(defaultSuffix);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front();
    }
    // Covers a responder's path too, which no dialog has completed: "peak" with "csv" becomes
    // "peak.csv", while "peak.1" already has a suffix and stays.
    if (path && QFileInfo(*path).suffix().isEmpty()) *path += "." + defaultSuffix;
    return path;
}
