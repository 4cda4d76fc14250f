#pragma once

#include <cstdint>
#include <memory>

#include "platform/windowing/controls/components.h"

// A timer on the GUI thread: OnTimer fires every Interval milliseconds
// while Enabled, Interval > 0 and OnTimer is set.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t value);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    struct Impl;

private:
    void UpdateTimer();
    std::unique_ptr<Impl> d_;
    bool enabled_ = true;
    uint32_t interval_ = 1000;
    TNotifyEvent onTimer_;
};
