#pragma once

// Qt tells that it could not start a thread (no process left to the user,
// no memory) only by a warning, on the thread that asked, before the start
// returns. A watch hears that warning while it lives; one at a time, on the
// thread that starts.
class TThreadStartWatch {
public:
    TThreadStartWatch();
    ~TThreadStartWatch();
    TThreadStartWatch(const TThreadStartWatch&) = delete;
    TThreadStartWatch& operator=(const TThreadStartWatch&) = delete;

    // Whether a start was refused since the watch began.
    bool Refused() const;
};
