#pragma once
// Work that other threads hand to the GUI thread without waiting for it: the acquisition tick's paint
// requests, the high-pass list's enabled state. The work goes through a queue under a standard mutex
// and an eventfd wakes the GUI thread's event loop, so the hand-over is plain to ThreadSanitizer and
// nothing Qt allocates crosses threads. Posting allocates nothing while fewer than kReserved pieces
// of work wait.
#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

class QSocketNotifier;

class GuiMailbox : public QObject {
  public:
    static constexpr size_t kReserved = 64;

    // Made on the GUI thread; the work runs there, while the mailbox exists.
    explicit GuiMailbox(QObject* parent);
    ~GuiMailbox() override;

    // Any thread. work must be small enough for std::function to hold in place (two pointers).
    void Post(std::function<void()> work);

  private:
    void RunPending();

    int m_wakeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::mutex m_lock;
    std::vector<std::function<void()>> m_pending;  // guarded by m_lock
    std::vector<std::function<void()>> m_running;  // GUI thread only
};
