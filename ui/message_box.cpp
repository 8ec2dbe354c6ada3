#include "ui/message_box.h"

#include <QCoreApplication>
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

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard lock(g_responderLock);
    return std::exchange(g_responder, std::move(responder));
}

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    if (MessageBoxResponder responder = CurrentResponder()) {
        responder(owner, text, caption, icon);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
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
