/*
 * A two-vector work queue: Post appends to one vector, and RunPending swaps it for the emptied
 * other and runs the work after releasing the lock, so work may itself call Post.
 */
#include "ui/gui_mailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cstdint>

GuiMailbox::GuiMailbox(QObject* parent) : QObject(parent) {
    m_pending.reserve(kReserved);
    m_running.reserve(kReserved);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) return;
    m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { RunPending(); });
}

GuiMailbox::~GuiMailbox() {
    delete m_notifier;
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void GuiMailbox::Post(std::function<void()> work) {
    {
        std::lock_guard lock(m_lock);
        m_pending.push_back(std::move(work));
    }
    const uint64_t one = 1;
    if (m_wakeFd >= 0) (void)::write(m_wakeFd, &one, sizeof one);
}

void GuiMailbox::RunPending() {
    // Draining the counter before the swap means a Post that lands after the swap raises it again
    // and wakes the loop once more.
    uint64_t count = 0;
    (void)::read(m_wakeFd, &count, sizeof count);
    {
        std::lock_guard lock(m_lock);
        m_running.swap(m_pending);
    }
    for (std::function<void()>& work : m_running)
        work();
    m_running.clear();
}
