#include "ui/app_startup.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "core/stored_values.h"
#include "core/app.h"
#include "display/drawing_objects.h"
#include "platform/timer_service.h"
#include "ui/message_box.h"
#include "ui/varnel_dlg.h"

namespace {

void CopyPath(char (&dest)[kPathBytes], const char* text) {
    std::strncpy(dest, text, kPathBytes - 1);
    dest[kPathBytes - 1] = '\0';
}

// The antialiased drawing the leader lines need: a painter on an image with antialiasing on.
bool AntialiasedDrawingWorks() {
    QImage probe(4, 4, QImage::Format_ARGB32_Premultiplied);
    if (probe.isNull()) return false;
    QPainter painter;
    if (!painter.begin(&probe)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawLine(QPointF(0.5, 0.5), QPointF(3.2, 2.7));
    return painter.end();
}

}  // namespace

int RunProgram(CVarnelApp& app) {
    app.m_regKeyPath = "Software\\Malvo\\Varnel";
    app.m_prefKeyPath = "Software\\Malvo\\Varnel\\Preferences";
    app.m_preferences.Open(app.m_configDir);
    if (app.m_preferences.m_hRootKey == nullptr || app.m_preferences.m_hPrefKey == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The second line names the file and why it cannot be written, so the user can put it right.
        ShowMessageBox(nullptr,
                       "Could not Write to Windows Register Data Base\n" +
                           QString::fromStdString(app.m_preferences.OpenFailure()),
                       "REGISTER ERROR");
        return 0;
    }

    // The file dialogs start in the user's home folder, not in the program's (an installed program's
    // folder is no place for recordings).
    GetModuleDirectory(app.m_moduleDir);
    CopyPath(app.m_defaultDir, QDir::homePath().toLocal8Bit().constData());

    SharedDrawingObjects();

    app.m_preferences.ReadString(stored_key::kCurAudioFileInPath, app.m_curAudioFileInPath, app.m_defaultDir);
    app.m_preferences.ReadString(stored_key::kCurAudioDevIn, app.m_curAudioDevIn, "");
    app.m_preferences.ReadString(stored_key::kCurAudioFileOutPath, app.m_curAudioFileOutPath, app.m_defaultDir);
    app.m_preferences.ReadString(stored_key::kCurAudioDevOut, app.m_curAudioDevOut, "");

    app.SetStartDefaults();

    if (!AntialiasedDrawingWorks()) {
        ShowMessageBox(nullptr, "Could not open GDI+ environment", "FATAL ERROR", QMessageBox::Critical);
        std::exit(-1);
    }

    app.m_aboutDlg.ReadVersionInfo(app);
    app.m_title = app.m_productName + " " + app.m_productVersion + ", " + app.m_legalNotice + "\nby " + app.m_companyName + "\n" +
              app.m_contactLine;

    app.PrepareSynthesis();

    {
        auto dlg = std::make_unique<CVarnelDlg>(app, Timers());
        dlg->OnInitDialog();
        QApplication::exec();
        dlg->EndRun();  // a loop ended from elsewhere still stops everything in order

        // The shared pens, brushes and font are plain values that live with the program; what the run
        // made are the main window's two surfaces.
        dlg->m_pane.m_sheetSurface = QImage();
        dlg->m_pane.m_paneSurface = QImage();
        app.m_preferences.Close();
    }
    return 0;
}
