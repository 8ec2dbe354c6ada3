#include "ui/message_box.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QThread>
#include <mutex>

#include "platform/message.h"
#include "ui/varnel_dlg.h"

namespace {

std::mutex g_responderLock;
MessageBoxResponder g_responder;

MessageBoxResponder CurrentResponder() {
    std::lock_guard lock(g_responderLock);
    return g_responder;
}

// What a title bar takes besides its caption: its close, maximise and minimise buttons and margins.
constexpr int kTitleBarButtons = 128;

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard lock(g_responderLock);
    return std::exchange(g_responder, std::move(responder));
}

int TitleBarWidthFor(const QString& caption) {
    QFont titleFont;
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarButtons;
}

// The box is as wide as its text needs; a short text under a longer caption would leave the title
// bar too narrow and the caption cut to an ellipsis. A spacer across the box's grid holds it wide
// enough (the box sizes itself from its layout when it is shown, whatever minimum width it is given).
void KeepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    grid->addItem(
        new QSpacerItem(TitleBarWidthFor(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    if (MessageBoxResponder responder = CurrentResponder()) {
        responder(owner, text, caption, icon);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    KeepCaptionWhole(box);
    if (owner != nullptr) box.setWindowModality(Qt::WindowModal);
    box.exec();
}

void InstallGuiMessageSink() {
    SetMessageSink([](const std::string& text, const std::string& caption) {
        const QString t = QString::fromStdString(text), c = QString::fromStdString(caption);
        auto show = [t, c] { ShowMessageBox(g_hMainWnd, t, c, QMessageBox::NoIcon); };
        if (OnGuiThread())
            show();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::QueuedConnection);
    });
}
