#include "ui/fixed_size_windows.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowStates kFillingStates = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr char kWatchedProperty[] = "varnelFixedSizeWatched";

bool IsFixedSize(const QWidget* widget) {
    return widget->minimumSize() == widget->maximumSize();
}

// Qt draws the title bar itself on Wayland when the compositor does not: the frame then has margins.
bool QtDrawsWaylandTitleBar(const QWindow* window) {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           window->frameMargins().top() > 0;
}

class FixedSizeGuard : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) Watch(static_cast<QWidget*>(watched));
        return false;
    }

  private:
    static void Watch(QWidget* widget) {
        QWindow* window = widget->isWindow() ? widget->windowHandle() : nullptr;
        if (window == nullptr || widget->property(kWatchedProperty).toBool()) return;
        widget->setProperty(kWatchedProperty, true);
        // The compositor's answer to the maximise request must fit the window, or the answer is an error.
        // The title bar exists once the window system has taken the window, just after its showing.
        QTimer::singleShot(0, widget, [widget, window] {
            if (IsFixedSize(widget) && QtDrawsWaylandTitleBar(window))
                window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        });
        // Undone once the new state is in place: Qt asks the window system only for changes from the
        // state the window system has confirmed.
        QObject::connect(window, &QWindow::windowStateChanged, widget, [widget, window] {
            if (!IsFixedSize(widget) || !(window->windowStates() & kFillingStates)) return;
            QTimer::singleShot(
                0, widget, [window] { window->setWindowStates(window->windowStates() & ~kFillingStates); });
        });
    }
};

}  // namespace

void KeepFixedSizeWindowsUnmaximised(QApplication& app) {
    app.installEventFilter(new FixedSizeGuard(&app));
}
