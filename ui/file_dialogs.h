#pragma once
// The file dialogs of the windows, through one seam that tests answer. Both match .wav in any letter
// case, start in the given folder and are window-modal over their owner.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

enum class FileDialogKind { kOpenWav, kSaveWav, kSaveSpectrum };

// Answers a dialog in place of the user: the chosen path, or nothing for Cancel.
using FileDialogResponder =
    std::function<std::optional<QString>(FileDialogKind kind, const QString& startDir)>;

// Installs a responder (an empty one restores the real dialogs); returns the previous one.
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

// The WAV file to open, or nothing when the user cancelled. GUI thread.
std::optional<QString> AskOpenWavFile(QWidget* owner, const QString& startDir);
// The recording to create (".wav" added when the name has no extension; the folder must exist and an
// existing file is only replaced after the user confirms), or nothing. GUI thread.
std::optional<QString> AskSaveWavFile(QWidget* owner, const QString& startDir);
// Where to save the spectrum: a PNG, CSV or JSON file (defaultSuffix, "png", "csv" or "json", picks the
// filter shown first and is added to a name without an extension), or nothing. GUI thread.
std::optional<QString> AskSaveSpectrumFile(QWidget* owner, const QString& startDir, const QString& defaultSuffix);
