#include "ui/file_dialogs.h"

#include <QFileDialog>
#include <mutex>

namespace {

// Linux file filters are case-sensitive: the pattern spells out both cases of each letter.
const QString kWavFilter = QStringLiteral("WAV files (*.[wW][aA][vV])");

std::mutex g_lock;
FileDialogResponder g_responder;

std::optional<QString> Ask(QWidget* owner, FileDialogKind kind, const QString& startDir) {
    {
        std::lock_guard lock(g_lock);
        if (g_responder) return g_responder(kind, startDir);
    }
    const bool save = kind == FileDialogKind::kSaveWav;
    QFileDialog dialog(owner,
                       save ? QStringLiteral("Record to WAV File") : QStringLiteral("Open Input WAV File"),
                       startDir, kWavFilter);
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
