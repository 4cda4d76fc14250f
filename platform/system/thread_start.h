#pragma once

// Starting a thread, which can fail like an allocation: the system may have
// no room left for its stack or no thread left to give (EAGAIN under an
// address-space or process limit). Every thread of the program is started
// here, so that such a failure is always the program's own, never taken
// for a fault of the file being worked on, and so that tests can make it
// happen.

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/system/exceptions.h"

// A thread the system would not start; ErrorCode is its error number.
class EThreadUnavailable : public EProgramFailure {
public:
    explicit EThreadUnavailable(int Code);
    int ErrorCode;
};

// Body on a new thread, which the caller joins or detaches. A thread that
// cannot be had raises EThreadUnavailable (memory for its bookkeeping,
// std::bad_alloc); nothing runs then.
std::thread StartThread(std::function<void()> Body);

// For tests: while it lives, the first Allowed starts (of any thread of the
// process) succeed and every later one fails as the system's own would,
// with EAGAIN. Scopes do not nest.
class TThreadStartLimit {
public:
    explicit TThreadStartLimit(int64_t Allowed);
    ~TThreadStartLimit();
    TThreadStartLimit(const TThreadStartLimit&) = delete;
    TThreadStartLimit& operator=(const TThreadStartLimit&) = delete;
};
