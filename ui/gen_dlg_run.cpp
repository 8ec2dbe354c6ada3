// The generator panel's run control: Start and Stop, and the saturation lamp.
#include <QAbstractButton>
#include <QPushButton>

#include "core/app.h"
#include "core/generator_prefs.h"
#include "res/control_ids.h"
#include "ui/gen_dlg.h"
#include "ui/gen_icons.h"
#include "ui/varnel_dlg.h"

void CGenDlg::OnStartStop() {
    if (m_app.m_genActive) {
        StopGenerator();
        Button(kIdGenStart)->setText("Start");
        Button(kIdGenStart)->setChecked(false);
        m_pMainWnd->SetGroupTitle("Spectrum");
        m_app.m_genActive = 0;
        m_app.m_fft.ClearHistory();
        m_pMainWnd->FlushRepaint();
        return;
    }
    if (!m_pMainWnd->TakeOutputForGenerator()) {
        // The device would not open (its message was shown): the panel stays Ready, Start unpressed.
        Button(kIdGenStart)->setChecked(false);
        m_app.m_genRunning = 0;
        m_app.m_genActive = 0;
        return;
    }
    m_pMainWnd->PrepareGenerator();
    CommitAllEdits();
    LoadGeneratorSettings(m_app.m_preferences, m_app);
    m_app.m_genActive = 1;
    Control(kIdGenSaturation)->setEnabled(true);
    m_app.m_wavGen.RefreshAllTones();
    m_app.m_genRunning = 1;
    Button(kIdGenStart)->setText("Stop");
    Button(kIdGenStart)->setChecked(true);
    m_pMainWnd->ShowGeneratorRunning();
}

// Stop: the synthesis goes quiet first, then the analyser starts again from an empty history.
void CGenDlg::StopGenerator() {
    SaveGeneratorSettings(m_app.m_preferences, m_app);
    m_app.m_genActive = 0;
    Control(kIdGenSaturation)->setEnabled(false);
    m_pMainWnd->ResetAfterGeneratorStop();
}

void CGenDlg::OnSaturationTimer() {
    // One exchange reads and clears the flag, so a clip the output thread sets between a read and a
    // clear is never lost.
    const bool saturated = m_app.m_genSaturated.Atomic().exchange(0, std::memory_order_relaxed) != 0;
    if (saturated && !m_app.m_genSatShown) {
        SetLamp(true);
        m_app.m_genSatShown = 1;
    } else if (!saturated && m_app.m_genSatShown) {
        SetLamp(false);
        m_app.m_genSatShown = 0;
    }
}

void CGenDlg::SetLamp(bool red) {
    QAbstractButton* lamp = Button(kIdGenSaturation);
    const QPixmap image = LampPixmap(red, lamp->size());
    lamp->setIcon(QIcon(image));
    lamp->setIconSize(image.size());
}
