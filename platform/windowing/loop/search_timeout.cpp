/*
 * Times a restartable span with both a clock and a one-shot QTimer. Poll compares clock readings,
 * the timer's signal comes through the event loop, and both end the span through Expire.
 */
#include "platform/windowing/loop/search_timeout.h"

#include <QTimer>

#include <chrono>
#include <utility>

namespace {
TSearchClock& Clock()
{
    static TSearchClock C;
    return C;
}
}  // namespace

TSearchClock SetSearchClock(TSearchClock NewClock)
{
    return std::exchange(Clock(), std::move(NewClock));
}

uint64_t SearchClockNow()
{
    if (Clock())
        return Clock()();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct TSearchTimeout::Impl {
    QTimer Timer;
};

TSearchTimeout::TSearchTimeout(uint32_t IntervalMs) : FInterval(IntervalMs), FImpl(std::make_unique<Impl>())
{
    FImpl->Timer.setSingleShot(true);
    FImpl->Timer.setInterval(static_cast<int>(IntervalMs));
    QObject::connect(&FImpl->Timer, &QTimer::timeout, [this] {
        // A replaced clock rules: the loop's timer only confirms it.
        Poll();
        // Without a replaced clock the timeout itself ends the span, even if the timer fired
        // slightly before the clock comparison holds.
        if (FRunning && !Clock())
            Expire();
    });
}

TSearchTimeout::~TSearchTimeout() = default;

void TSearchTimeout::Restart()
{
    FStart = SearchClockNow();
    FRunning = true;
    FImpl->Timer.start();
}

void TSearchTimeout::Stop()
{
    FRunning = false;
    FImpl->Timer.stop();
}

void TSearchTimeout::Poll()
{
    // With a start of 1000 and an interval of 500, this expires at 1500 but not at 1499.
    if (FRunning && SearchClockNow() - FStart >= FInterval)
        Expire();
}

void TSearchTimeout::Expire()
{
    // Stopped before the handler runs, so a Poll from inside it finds nothing running.
    Stop();
    CallEvent(OnExpired, nullptr);
}
