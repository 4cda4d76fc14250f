#include "codecs/common/isolated_decode.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Present only in sanitizer builds (a weak reference, null otherwise).
extern "C" void __sanitizer_set_death_callback(void (*Callback)(void)) __attribute__((weak));

namespace {

// The done word's value: a plain 1 could be what a stray write left.
constexpr uint64_t DoneMark = 0x51D0DEC0DED0E5ULL;
// The done word has a cache line of its own before the body's buffer.
constexpr size_t HeaderBytes = 64;

int64_t NowMs()
{
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

[[noreturn]] void RunChild(TSharedBuffer& Buffer, bool (*Body)(uint8_t*, size_t, void*), void* Context)
{
    // A crash must end the child by its signal: handlers inherited from the
    // parent (a crash reporter, a fuzzer's) would act for the whole program.
    for (int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        struct sigaction Default {};
        Default.sa_handler = SIG_DFL;
        sigemptyset(&Default.sa_mask);
        sigaction(Signal, &Default, nullptr);
    }
    // Likewise a sanitizer's report in the child ends the child alone,
    // without the death hook someone set for the parent.
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);
    // The parent's page tables of the shared pages are not inherited: they
    // are mapped again here in one go (kernels before 5.14 fault them in).
    madvise(const_cast<uint64_t*>(Buffer.DoneWord()), Buffer.Size() + HeaderBytes, MADV_POPULATE_WRITE);
    bool Done = false;
    try {
        Done = Body(Buffer.Data(), Buffer.Size(), Context);
    } catch (...) {
        Done = false;
    }
    if (Done) {
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        *Buffer.DoneWord() = DoneMark;
    }
    _exit(Done ? 0 : 1);
}

enum class TWait { Exited, Late, Cancelled };

// Waits for Child up to Deadline (monotonic ms), looking at Cancel (when
// given) every few tens of milliseconds. A pidfd lets poll sleep until the
// child ends; kernels without one are polled at short intervals.
TWait WaitUntil(pid_t Child, int64_t Deadline, const std::atomic<bool>* Cancel, int& Status)
{
    const int PidFd = int(syscall(SYS_pidfd_open, Child, 0));
    int64_t Nap = 1;
    TWait Result = TWait::Exited;
    for (;;) {
        const pid_t Got = waitpid(Child, &Status, WNOHANG);
        if (Got == Child || (Got < 0 && errno != EINTR)) {
            if (Got < 0)
                Status = -1;  // reaped elsewhere (SIGCHLD ignored): unknown
            break;
        }
        const int64_t Left = Deadline - NowMs();
        if (Left <= 0) {
            Result = TWait::Late;
            break;
        }
        if (Cancel != nullptr && Cancel->load(std::memory_order_acquire)) {
            Result = TWait::Cancelled;
            break;
        }
        const int64_t Slice = Cancel != nullptr ? 50 : 60000;
        if (PidFd >= 0) {
            pollfd P{PidFd, POLLIN, 0};
            poll(&P, 1, int(Left < Slice ? Left : Slice));
        } else {
            const int64_t Sleep = Nap < Left ? Nap : Left;
            timespec T{time_t(Sleep / 1000), long(Sleep % 1000) * 1000000L};
            nanosleep(&T, nullptr);
            Nap = Nap < 20 ? Nap * 2 : 20;
        }
    }
    if (PidFd >= 0)
        close(PidFd);
    return Result;
}

}  // namespace

TSharedBuffer::TSharedBuffer(size_t Bytes)
{
    if (Bytes > SIZE_MAX - HeaderBytes)
        return;
    const size_t Total = Bytes + HeaderBytes;
    // Populated at once: a page at a time, the faults of a large picture's
    // rows cost more than the copy out of them.
    void* Map = mmap(nullptr, Total, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (Map == MAP_FAILED)
        return;
    FMap = Map;
    FMapBytes = Total;
    FData = static_cast<uint8_t*>(Map) + HeaderBytes;
    FSize = Bytes;
}

TSharedBuffer::~TSharedBuffer()
{
    if (FMap != nullptr)
        munmap(FMap, FMapBytes);
}

TIsolatedEnd RunIsolated(TSharedBuffer& Buffer, int64_t LimitMs, bool (*Body)(uint8_t*, size_t, void*),
                         void* Context, const std::atomic<bool>* Cancel)
{
    if (!Buffer.Valid())
        return TIsolatedEnd::NotRun;
    *Buffer.DoneWord() = 0;
    const int64_t Deadline = NowMs() + (LimitMs > 0 ? LimitMs : 0);
    const pid_t Child = fork();
    if (Child < 0)
        return TIsolatedEnd::NotRun;
    if (Child == 0)
        RunChild(Buffer, Body, Context);
    int Status = 0;
    const TWait Wait = WaitUntil(Child, Deadline, Cancel, Status);
    if (Wait != TWait::Exited) {
        kill(Child, SIGKILL);
        while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
        }
        return Wait == TWait::Late ? TIsolatedEnd::TimedOut : TIsolatedEnd::Cancelled;
    }
    if (Status == -1)
        return TIsolatedEnd::Failed;
    if (WIFSIGNALED(Status))
        return TIsolatedEnd::Crashed;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && *Buffer.DoneWord() == DoneMark)
        return TIsolatedEnd::Finished;
    return TIsolatedEnd::Failed;
}

int64_t IsolatedDecodeLimitMs(int64_t Pixels)
{
    // Ten seconds, and two more per million pixels: far beyond a real
    // decode (a tenth of a second per million in a release build), still
    // an end for a decoder that loops.
    const int64_t Millions = Pixels > 0 ? Pixels / 1000000 : 0;
    return 10000 + (Millions < 100000 ? Millions : 100000) * 2000;
}
