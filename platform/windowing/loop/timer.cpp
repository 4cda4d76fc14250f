/*
 * Drives a repeating QTimer from three properties: the setters store a value, then UpdateTimer
 * stops the timer and starts it again if it may run.
 */
#include "platform/windowing/loop/timer.h"

#include <QTimer>

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), d_(std::make_unique<Impl>())
{
    QObject::connect(&d_->timer, &QTimer::timeout, [this] { CallEvent(onTimer_, this); });
}

TTimer::~TTimer()
{
    d_->timer.stop();
}

void TTimer::UpdateTimer()
{
    d_->timer.stop();
    if (enabled_ && interval_ > 0 && onTimer_) {
        // QTimer takes a signed int, so 3000000000 is capped at 2147483647.
        d_->timer.setInterval(static_cast<int>(std::min<uint32_t>(interval_, INT32_MAX)));
        d_->timer.start();
    }
}

void TTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t value)
{
    if (value == interval_)
        return;
    interval_ = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    // Handlers cannot be compared, so setting one always restarts the interval.
    onTimer_ = std::move(handler);
    UpdateTimer();
}
