// The program's start-up and the clean-up after the main window's run.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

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

void SetStartDefaults(CVarnelApp& app) {
    app.m_sampleRate = 48000;
    app.m_bits = 16;
    app.m_channels = 2;
    app.m_fftLength = 8192;
    app.m_tickTimer = 0;
    app.m_highPassSel = 0;
    app.m_fftChannel = 1;
    app.m_downSampling = 1;
    app.m_mainReady = 1;
    app.m_noiseVariant = 1;
    app.m_helpMode = 0;
    app.m_genSatTimerId = 0;
    app.m_genSatTimerOn = 0;
    app.m_genSatShown = 0;
    app.m_genSaturated = 0;
    app.m_pGenDlg = nullptr;
    app.m_pScope = nullptr;
    for (Relaxed<int32_t>* flag :
         {&app.m_spectrumUpdated, &app.m_spectrumRunning, &app.m_scopeActive, &app.m_scopeDataReady,
          &app.m_noiseFloorDisp, &app.m_linearAmp, &app.m_tickBusy, &app.m_gen20kFilter, &app.m_genPinkNoise,
          &app.m_logFreqScale})
        *flag = 0;
}

}  // namespace

int CVarnelApp::InitInstance() {
    m_regKeyPath = "Software\\Malvo\\Varnel";
    m_prefKeyPath = "Software\\Malvo\\Varnel\\Preferences";
    m_preferences.Open(m_configDir);
    if (m_preferences.m_hRootKey == nullptr || m_preferences.m_hPrefKey == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The second line names the file and why it cannot be written, so the user can put it right.
        ShowMessageBox(nullptr,
                       "Could not Write to Windows Register Data Base\n" +
                           QString::fromStdString(m_preferences.OpenFailure()),
                       "REGISTER ERROR");
        return 0;
    }

    // The file dialogs start in the user's home folder, not in the program's (an installed program's
    // folder is no place for recordings).
    GetModuleDirectory(m_moduleDir);
    CopyPath(m_defaultDir, QDir::homePath().toLocal8Bit().constData());

    SharedDrawingObjects();

    m_preferences.ReadString("CurAudioFileInPath", m_curAudioFileInPath, m_defaultDir);
    m_preferences.ReadString("CurAudioDevIn", m_curAudioDevIn, "");
    m_preferences.ReadString("CurAudioFileOutPath", m_curAudioFileOutPath, m_defaultDir);
    m_preferences.ReadString("CurAudioDevOut", m_curAudioDevOut, "");

    SetStartDefaults(*this);

    if (!AntialiasedDrawingWorks()) {
        ShowMessageBox(nullptr, "Could not open GDI+ environment", "FATAL ERROR", QMessageBox::Critical);
        std::exit(-1);
    }

    m_aboutDlg.ReadVersionInfo(*this);
    m_title = m_productName + " " + m_productVersion + ", " + m_legalNotice + "\nby " + m_companyName + "\n" +
              m_contactLine;

    PrepareSynthesis();

    {
        auto dlg = std::make_unique<CVarnelDlg>(*this, Timers());
        dlg->OnInitDialog();
        QApplication::exec();
        dlg->EndRun();  // a loop ended from elsewhere still stops everything in order

        ReleaseDrawingObjects();
        m_preferences.Close();
    }
    return 0;
}

// The shared pens, brushes and font are plain values that live with the program; what the run made
// are the main window's two surfaces.
void CVarnelApp::ReleaseDrawingObjects() {
    if (m_pMainDlg == nullptr) return;
    m_pMainDlg->m_sheetSurface = QImage();
    m_pMainDlg->m_paneSurface = QImage();
}
