// varnel_ui_tour: the real program, started as varnel starts, walked through its windows for
// screenshots on any Qt platform (Wayland included, where no outside tool can click). Each stop
// prints "shot NAME" on standard output once the windows have painted, and the tour goes on to the
// next stop when a line arrives on standard input; at the end it quits the program.
//
//   window     the analyser window as it starts
//   help-tip   help mode on, the pointer resting on the FFT length list
//   about      the About box
//   maximise   the analyser window and the About box maximised, as their title bars' maximise box
//              does: both back at their own size and place
//   file-open  the "Open Input WAV File" dialog
//   refusal    the message box that refuses a file the program cannot play
//   generator  the generator panel, playing into the analyser
//   scope      the scope panel
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <vector>

#include "audio/format_codes.h"
#include "core/app.h"
#include "res/control_ids.h"
#include "ui/about_dlg.h"
#include "ui/app_startup.h"
#include "ui/fixed_size_windows.h"
#include "ui/gen_dlg.h"
#include "ui/message_box.h"
#include "ui/program_locale.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr int kSettleMs = 800;  // long enough for a new window to be mapped and painted twice

struct Stop {
    const char* name;
    std::function<void()> enter;
};

// The centre of control, in its window's coordinates.
QPoint CentreInWindow(const QWidget* control) {
    return control->mapTo(control->window(), control->rect().center());
}

// The modal dialog an earlier stop opened goes as Escape would close it.
void CloseActiveModal() {
    if (QWidget* modal = QApplication::activeModalWidget())
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
}

// The windows that cover the analyser window come last: a compositor stacks its help tip with it.
std::vector<Stop> Stops() {
    return {
        {"window", [] {}},
        {"help-tip",
         [] {
             g_hMainWnd->Button(kIdHelpMode)->click();
             QWidget* list = g_hMainWnd->Control(kIdFftLengthList);
             QTest::mouseMove(g_hMainWnd->windowHandle(), CentreInWindow(list) + QPoint(0, -8));
             QTest::mouseMove(g_hMainWnd->windowHandle(), CentreInWindow(list));
         }},
        {"about",
         [] {
             // The pointer goes to Help Mode to end it, as a user's does: leaving the list ends its tip.
             QAbstractButton* help = g_hMainWnd->Button(kIdHelpMode);
             QTest::mouseMove(g_hMainWnd->windowHandle(), CentreInWindow(help));
             help->click();
             AboutBox::Open(g_hMainWnd, theApp);
         }},
        {"maximise",
         [] {
             // What a press on the maximise box of a title bar that Qt draws does.
             g_hMainWnd->windowHandle()->setWindowStates(Qt::WindowMaximized);
             if (QWidget* about = QApplication::activeModalWidget())
                 about->windowHandle()->setWindowStates(Qt::WindowMaximized);
         }},
        {"file-open",
         [] {
             CloseActiveModal();
             // The dialog runs its own loop inside the click; the tour goes on from within it.
             QTimer::singleShot(0, [] { g_hMainWnd->Button(kIdOpenInputWavFile)->click(); });
         }},
        {"refusal",
         [] {
             CloseActiveModal();
             QTimer::singleShot(0, [] { ShowMessageBox(g_hMainWnd, kFileFormatRefused, "Error"); });
         }},
        {"generator",
         [] {
             CloseActiveModal();
             g_hMainWnd->Button(kIdGenerator)->click();
             if (CGenDlg* panel = g_hMainWnd->m_generator.Panel()) panel->Button(kIdGenStart)->click();
         }},
        {"scope", [] { g_hMainWnd->Button(kIdScope)->click(); }},
    };
}

class Tour {
  public:
    Tour() : m_stops(Stops()), m_input(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&m_input, &QSocketNotifier::activated, [this] { OnLine(); });
    }

    void Begin() { Enter(); }

  private:
    void Enter() {
        if (m_next == m_stops.size()) {
            CloseActiveModal();
            QTimer::singleShot(0, [] { QApplication::quit(); });
            return;
        }
        const Stop& stop = m_stops[m_next++];
        stop.enter();
        QTimer::singleShot(kSettleMs, [name = stop.name] {
            std::printf("shot %s\n", name);
            std::fflush(stdout);
        });
    }

    // Reads one line (the screenshot was taken) and moves on; end of input ends the tour.
    void OnLine() {
        char c = 0;
        ssize_t n = 0;
        while ((n = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') {
        }
        if (n <= 0) {
            m_input.setEnabled(false);
            m_next = m_stops.size();
        }
        Enter();
    }

    std::vector<Stop> m_stops;
    size_t m_next = 0;
    QSocketNotifier m_input;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    UseProgramNumberFormat();
    application.setQuitOnLastWindowClosed(false);
    KeepFixedSizeWindowsUnmaximised(application);
    InstallGuiMessageSink();
    Tour tour;
    // The window exists once the start-up's event loop runs.
    QTimer::singleShot(kSettleMs, [&tour] { tour.Begin(); });
    return RunProgram(theApp);
}
