// The end of the analyser window's run: every activity stopped in order before the event loop ends.
#include <QCoreApplication>

#include "platform/timer_service.h"
#include "ui/help_mode.h"
#include "ui/scope.h"
#include "ui/varnel_dlg.h"

void CVarnelDlg::EndRun() {
    if (m_ended) return;
    m_ended = true;
    m_tickHost.m_paintStats.Report();
    hide();
    OnDestroy();
    QCoreApplication::exit(0);
}

// Timers first, so no tick or lamp runs while the rest goes; then the streams. Every audio thread has
// been joined when the transport returns, so the file, the recording and the surfaces go at once.
void CVarnelDlg::OnDestroy() {
    StopAcquisitionTick(m_tick, m_timers);
    m_generator.StopLamp();
    // The scope goes now that no tick can copy into it or ask for its paint.
    if (CScope* scope = m_tickHost.Scope()) {
        scope->CloseScope();
        delete scope;
    }

    // The streams stop, the recording is finished, the input and the file close; the output
    // thread is gone before the file it reads.
    SuspendStreams(true);
    m_app.m_transport.CloseSource();

    std::fill(std::begin(m_pane.m_labelBitmap), std::end(m_pane.m_labelBitmap), QImage());
    EndHelpMode(m_app);
    m_generator.ClosePanel();
}
