#include "ui/window_tick_host.h"

#include <mutex>

#include "core/analysis_control.h"
#include "core/app.h"
#include "ui/gui_mailbox.h"
#include "ui/scope.h"

WindowTickHost::WindowTickHost(CVarnelApp& app, QObject* owner, std::function<void()> paintPane,
                               std::function<void(bool)> enableHighPass)
    : m_app(app),
      m_mailbox(new GuiMailbox(owner)),
      m_paintPane(std::move(paintPane)),
      m_enableHighPass(std::move(enableHighPass)) {}

void WindowTickHost::AttachScope(CScope* scope) {
    std::lock_guard lock(m_app.m_scopeLock);
    m_scope = scope;
}

void WindowTickHost::DetachScope(const CScope* scope) {
    std::lock_guard lock(m_app.m_scopeLock);
    if (m_scope != scope) return;
    m_scope = nullptr;
    analysis::SetScopeFeed(m_app, false);
}

float* WindowTickHost::LockScopeSamples(int32_t* count) {
    m_app.m_scopeLock.lock();
    if (m_scope == nullptr || !m_app.m_scopeActive) {
        m_app.m_scopeLock.unlock();
        return nullptr;
    }
    *count = m_scope->m_sampleCount;
    return m_scope->m_samples.data();
}

void WindowTickHost::UnlockScopeSamples() {
    m_app.m_scopeLock.unlock();
}

// The panel is looked up when the paint runs: one closed since the request is not painted, and the
// handshake completes all the same, so the tick never waits out its timeout for it.
// A request that finds one of its kind still waiting (a tick that gave up waiting for it) adds no
// other: the waiting paint completes the handshake, so a GUI thread slower than the tick never falls
// further behind.
void WindowTickHost::RequestScopePaint(TimerHandshake& done) {
    if (m_scopePaintPending.exchange(true, std::memory_order_acq_rel)) return;
    m_mailbox->Post([this, &done] {
        m_scopePaintPending.store(false, std::memory_order_release);
        if (m_scope != nullptr) m_scope->OnPaint();
        done.Complete();
    });
}

// The paint runs on the GUI thread; the handshake completes once it has returned, also while the
// window is minimised (the pane is brought up to date all the same), so the tick keeps its pace.
void WindowTickHost::RequestMainPaint(TimerHandshake& done) {
    if (m_mainPaintPending.exchange(true, std::memory_order_acq_rel)) return;
    m_mailbox->Post([this, &done] {
        m_mainPaintPending.store(false, std::memory_order_release);
        m_paintPane();
        ++m_tickPaints;
        m_paintStats.Painted();
        done.Complete();
    });
}

bool WindowTickHost::HighPassListEnabled() const {
    return m_highPassEnabled.load(std::memory_order_relaxed);
}

void WindowTickHost::EnableHighPassList(bool enable) {
    m_highPassEnabled.store(enable, std::memory_order_relaxed);
    m_mailbox->Post([this, enable] { m_enableHighPass(enable); });
}
