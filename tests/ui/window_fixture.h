#pragma once
// An analyser window on its own application state, preferences folder and timers, and helpers that
// act as the user does (activate a list entry, click a box) and read the stored values.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/app.h"
#include "platform/message.h"
#include "platform/timer_service.h"
#include "res/control_ids.h"
#include "ui/changed_pixels_widget.h"
#include "ui/message_box.h"
#include "ui/varnel_dlg.h"

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_configDir.isValid());
        app = std::make_unique<CVarnelApp>();
        app->m_configDir = m_configDir.path().toStdString();
        SetMessageBoxResponder(
            [this](QWidget*, const QString& text, const QString& caption, QMessageBox::Icon) {
                messages.push_back((caption + ": " + text).toStdString());
            });
        InstallGuiMessageSink();  // the engine's messages reach the same boxes
    }

    void TearDown() override {
        if (dlg) dlg->EndRun();
        dlg.reset();
        // Panels closed during the test are deleted before the state they point to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        timers.reset();
        SetMessageBoxResponder({});
        SetMessageSink({});
    }

    // Values in the store before the window starts.
    void Store(const std::map<std::string, std::string>& values) {
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.beginGroup("Preferences");
        for (const auto& [name, value] : values)
            ini.setValue(QString::fromStdString(name), QString::fromStdString(value));
    }

    // The stored text of name, empty when there is none.
    std::string Stored(const std::string& name) const {
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.beginGroup("Preferences");
        return ini.value(QString::fromStdString(name)).toString().toStdString();
    }

    std::map<std::string, std::string> AllStored() const {
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.beginGroup("Preferences");
        std::map<std::string, std::string> all;
        for (const QString& key : ini.childKeys())
            all[key.toStdString()] = ini.value(key).toString().toStdString();
        return all;
    }

    // The window, initialised as the start-up does it (preferences open, tick running).
    void Open() {
        ASSERT_TRUE(app->m_preferences.Open(app->m_configDir));
        app->PrepareSynthesis();
        timers = std::make_unique<TimerService>();
        dlg = std::make_unique<CVarnelDlg>(*app, *timers);
        dlg->OnInitDialog();
    }

    QComboBox* List(int id) const { return dlg->Combo(id); }
    QAbstractButton* Box(int id) const { return dlg->Button(id); }

    QStringList Entries(int id) const {
        QStringList entries;
        for (int i = 0; i < List(id)->count(); ++i)
            entries << List(id)->itemText(i);
        return entries;
    }

    // The user picks entry index of list id.
    void Pick(int id, int index) {
        List(id)->setCurrentIndex(index);
        emit List(id)->activated(index);
    }

    void Click(int id) { Box(id)->click(); }

    // The pointer moves, no button down, to pos in the window's client coordinates, as the window
    // system reports it.
    void MoveTo(QPoint pos) { QTest::mouseMove(dlg->windowHandle(), pos); }

    // Runs the event loop for ms milliseconds.
    static void Spin(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Runs the event loop until done() holds or ms milliseconds have passed; false on the timeout.
    // Tests that wait on the tick's thread wait this way, never for a fixed time: a loaded machine
    // may take longer, and an idle one does not wait for nothing.
    static bool SpinUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // What a widget that shows a surface has on screen: its part of its window's backing store or, on
    // X, where it has a window of its own, that window's contents once the server has taken every put.
    static QImage ShownBy(ChangedPixelsWidget* widget) {
        if (widget->testAttribute(Qt::WA_PaintOnScreen)) {
            EXPECT_TRUE(widget->WindowUpToDate());
            return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        }
        QWidget* top = widget->window();
        const auto* store = static_cast<const QImage*>(top->backingStore()->paintDevice());
        const QPoint at = widget->mapTo(top, QPoint(0, 0));
        return store->copy(QRect(at, widget->size())).convertToFormat(QImage::Format_RGB32);
    }

    QString IniPath() const { return m_configDir.path() + "/Malvo/Varnel.ini"; }

    QTemporaryDir m_configDir;
    std::unique_ptr<CVarnelApp> app;
    std::unique_ptr<TimerService> timers;
    std::unique_ptr<CVarnelDlg> dlg;
    std::vector<std::string> messages;
};
