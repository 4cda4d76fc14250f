#pragma once

// The span that ends a typed search: each key restarts it, and once it has
// run out the search starts afresh. Time comes from a clock that tests can
// replace (SetSearchClock), so a test steps the clock past the span instead
// of sleeping. The span ends in two ways that do the same: the event loop's
// one-shot timer fires OnExpired when it runs out while no key comes, and
// Poll (called by the control before it handles a key) fires it when the
// clock says the span is over but the loop has not yet run.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/system/object.h"

// Milliseconds on a monotonic clock.
using TSearchClock = std::function<uint64_t()>;
// Replaces the clock (an empty one restores the system's) and returns the
// clock in place before.
TSearchClock SetSearchClock(TSearchClock Clock);
uint64_t SearchClockNow();

class TSearchTimeout {
public:
    explicit TSearchTimeout(uint32_t IntervalMs);
    ~TSearchTimeout();
    TSearchTimeout(const TSearchTimeout&) = delete;
    TSearchTimeout& operator=(const TSearchTimeout&) = delete;

    uint32_t Interval() const { return FInterval; }
    void Restart();
    void Stop();
    bool Running() const { return FRunning; }
    // Fires OnExpired (once) when the span has run out by the clock.
    void Poll();

    // Sender is nullptr.
    TNotifyEvent OnExpired;

    struct Impl;

private:
    void Expire();
    uint32_t FInterval;
    uint64_t FStart = 0;
    bool FRunning = false;
    std::unique_ptr<Impl> FImpl;
};
