#include "platform/system/thread_start.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace {

// Starts still allowed by a test's limit; negative: no limit.
std::atomic<int64_t> StartsLeft{-1};

// Whether a start may go ahead under a test's limit (and takes it).
bool TakeStart()
{
    int64_t Left = StartsLeft.load(std::memory_order_relaxed);
    while (Left >= 0) {
        if (Left == 0)
            return false;
        if (StartsLeft.compare_exchange_weak(Left, Left - 1, std::memory_order_relaxed))
            return true;
    }
    return true;
}

}  // namespace

// The message ends in the system's text of the error number, which the
// failure's reason is told by.
EThreadUnavailable::EThreadUnavailable(int Code)
    : EProgramFailure(std::string("Thread creation error. ") + std::strerror(Code)), ErrorCode(Code)
{
}

std::thread StartThread(std::function<void()> Body)
{
    if (!TakeStart())
        throw EThreadUnavailable(EAGAIN);
    try {
        return std::thread(std::move(Body));
    } catch (const std::system_error& E) {
        throw EThreadUnavailable(E.code().value() != 0 ? E.code().value() : EAGAIN);
    }
}

TThreadStartLimit::TThreadStartLimit(int64_t Allowed)
{
    StartsLeft.store(Allowed < 0 ? 0 : Allowed);
}

TThreadStartLimit::~TThreadStartLimit()
{
    StartsLeft.store(-1);
}
