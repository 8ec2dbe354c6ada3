#pragma once
// A tick host without windows: every paint completes at once, there is no scope panel and the
// high-pass list stays enabled. For tests and benchmarks that run the tick on the pane alone.
#include "core/acquisition_tick.h"

class NoWindowsHost final : public TickHost {
  public:
    float* LockScopeSamples(int32_t*) override { return nullptr; }
    void UnlockScopeSamples() override {}
    void RequestScopePaint(TimerHandshake& done) override { done.Complete(); }
    void RequestMainPaint(TimerHandshake& done) override { done.Complete(); }
    bool HighPassListEnabled() const override { return true; }
    void EnableHighPassList(bool) override {}
};
