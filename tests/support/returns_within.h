#pragma once
// Runs a call that must return on its own thread: a deadlock ends the test program after the failure
// is printed, so the suite cannot hang.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

inline bool ReturnsWithin(std::chrono::milliseconds timeout, std::function<void()> call) {
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread([call = std::move(call), finished] {
        call();
        finished->set_value();
    }).detach();
    if (done.wait_for(timeout) == std::future_status::ready) return true;
    std::fprintf(stderr, "a call did not return within %lld ms: deadlock\n",
                 static_cast<long long>(timeout.count()));
    std::fflush(stderr);
    std::_Exit(1);
}
