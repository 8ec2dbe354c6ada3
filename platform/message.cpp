/*
 * Keeps one process-wide sink behind a mutex and hands each message to it, or to standard error
 * while the sink is empty.
 */
#include "platform/message.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

MessageSink& CurrentSink() {
    static MessageSink sink;
    return sink;
}

}  // namespace

void ShowMessage(const std::string& text, const std::string& caption) {
    MessageSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkLock());
        // Copied so that the sink runs unlocked and may itself call SetMessageSink without
        // deadlock.
        sink = CurrentSink();
    }
    if (sink)
        sink(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

MessageSink SetMessageSink(MessageSink sink) {
    std::lock_guard<std::mutex> lock(SinkLock());
    return std::exchange(CurrentSink(), std::move(sink));
}
