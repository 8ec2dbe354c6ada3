/*
 * A handler keeps the first stop signal in an atomic and writes to a pipe, whose read end wakes
 * the waiting program.
 */
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_taken{0};  // lock-free: safe to store from a signal handler

void OnStopSignal(int signal) {
    int none = 0;
    // Succeeds only while the value is 0: SIGINT after SIGTERM leaves SIGTERM.
    g_taken.compare_exchange_strong(none, signal);
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);  // async-signal-safe
}

}  // namespace

bool InstallStopSignals() {
    if (g_pipe[0] >= 0) return true;
    // Made before the handlers, which write to it; O_NONBLOCK keeps a full pipe from blocking
    // them.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
}

int StopSignalFd() {
    return g_pipe[0];
}

int TakenStopSignal() {
    return g_taken.load();
}
