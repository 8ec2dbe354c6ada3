#pragma once
// What the acquisition tick asks of the windows, on the windows' side: the two paint requests, the
// scope panel's samples under the application's m_scopeLock, and the high-pass list's enabled state.
// The scope panel is known here, and only here, because the tick reads it from the timer thread.
//
// Every member function runs on the GUI thread unless its comment says otherwise.
#include <QObject>
#include <atomic>
#include <functional>

#include "core/acquisition_tick.h"
#include "ui/paint_stats.h"

class CScope;
class CVarnelApp;
class GuiMailbox;

class WindowTickHost : public TickHost {
  public:
    // paintPane brings the spectrum pane up to date and shows it; enableHighPass sets the list's
    // enabled state. Both run on the GUI thread, through a mailbox owned by owner.
    WindowTickHost(CVarnelApp& app, QObject* owner, std::function<void()> paintPane,
                   std::function<void(bool)> enableHighPass);

    // The open scope panel, null when there is none.
    CScope* Scope() const { return m_scope; }
    // The panel takes part in the tick from now on (its samples are lent, its paints asked for).
    void AttachScope(CScope* scope);
    // The tick stops feeding scope when it is the attached panel (a panel opened meanwhile is kept).
    void DetachScope(const CScope* scope);

    // ---- TickHost: called on the timer thread ----
    float* LockScopeSamples(int32_t* count) override;
    void UnlockScopeSamples() override;
    void RequestScopePaint(TimerHandshake& done) override;
    void RequestMainPaint(TimerHandshake& done) override;
    bool HighPassListEnabled() const override;
    void EnableHighPassList(bool enable) override;

    int m_tickPaints = 0;  // paints the tick asked for and got
    PaintStats m_paintStats;

  private:
    CVarnelApp& m_app;
    GuiMailbox* m_mailbox;
    std::function<void()> m_paintPane;
    std::function<void(bool)> m_enableHighPass;
    CScope* m_scope = nullptr;                  // changes only under m_app.m_scopeLock
    std::atomic<bool> m_highPassEnabled{true};  // what the tick last asked for
    // A paint the tick asked for waits in the mailbox.
    std::atomic<bool> m_scopePaintPending{false}, m_mainPaintPending{false};
};
