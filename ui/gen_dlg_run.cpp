// The generator panel's run control: Start and Stop, and the saturation lamp.
#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>

#include "core/app.h"
#include "core/generator_prefs.h"
#include "res/control_ids.h"
#include "ui/gen_dlg.h"
#include "ui/gen_icons.h"
#include "ui/generator_control.h"
#include "ui/transport_view.h"

void CGenDlg::OnStartStop() {
    if (m_app.m_transport.State().genRunning) {
        StopGenerator();
        return;
    }
    CommitAllEdits();
    LoadGeneratorSettings(m_app.m_preferences, m_app);
    // Start may show a device's message, and the panel may be closed while it is shown.
    const QPointer<CGenDlg> self(this);
    m_control->RunGenerator();
    if (self.isNull()) return;
    ShowRunState(LookOf(m_app.m_transport.State(), m_app.m_spectrumRunning != 0));
}

// Stop: the synthesis goes quiet first, then the analyser starts again from an empty history.
void CGenDlg::StopGenerator() {
    SaveGeneratorSettings(m_app.m_preferences, m_app);
    m_control->HaltGenerator();
}

// Start/Stop and the lamp as the transport's state says; an unlit lamp when the generator stops.
void CGenDlg::ShowRunState(const TransportLook& look) {
    QAbstractButton* start = Button(kIdGenStart);
    start->setText(QString::fromStdString(look.genStart.text));
    if (start->isChecked() != look.genStart.checked) start->setChecked(look.genStart.checked);
    Control(kIdGenSaturation)->setEnabled(look.lampEnabled);
    if (!look.lampEnabled && m_lampRed) SetLamp(false);
}

void CGenDlg::OnSaturationTimer() {
    // One exchange reads and clears the flag, so a clip the output thread sets between a read and a
    // clear is never lost.
    const bool saturated = m_app.m_genSaturated.Atomic().exchange(0, std::memory_order_relaxed) != 0;
    if (saturated != m_lampRed) SetLamp(saturated);
}

void CGenDlg::SetLamp(bool red) {
    m_lampRed = red;
    QAbstractButton* lamp = Button(kIdGenSaturation);
    const QPixmap image = LampPixmap(red, lamp->size());
    lamp->setIcon(QIcon(image));
    lamp->setIconSize(image.size());
}
