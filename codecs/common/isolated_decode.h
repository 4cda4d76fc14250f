#pragma once

// Some C libraries crash (a wild write, a null read) or spin on a hostile
// file, and no checking of ours before the call can rule that out. Such a
// decode runs here in a forked child that can only hand back bytes through
// a shared anonymous mapping and its exit: a crash or a hang ends the child,
// never the program, and the caller sees a failed decode.
//
// After fork only the calling thread exists in the child, and the locks the
// program's other threads held stay held there. The body therefore may only
// call the library, allocate (malloc is fork-safe) and write the buffer: no
// Qt, no streams of ours that other threads share, no logging through locks.
// The child leaves with _exit: no destructors, no atexit hooks, no flushing
// of the parent's stdio buffers.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Memory the parent and its decoding child both see: MAP_SHARED |
// MAP_ANONYMOUS, zero-filled, unmapped on destruction.
class TSharedBuffer {
public:
    explicit TSharedBuffer(size_t Bytes);
    ~TSharedBuffer();
    TSharedBuffer(const TSharedBuffer&) = delete;
    TSharedBuffer& operator=(const TSharedBuffer&) = delete;

    // False when the mapping could not be made (Data() is then null).
    bool Valid() const { return FMap != nullptr; }
    uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }

    // The word the child sets once its body returned true; see RunIsolated.
    volatile uint64_t* DoneWord() const { return static_cast<volatile uint64_t*>(FMap); }

private:
    void* FMap = nullptr;
    size_t FMapBytes = 0;
    uint8_t* FData = nullptr;
    size_t FSize = 0;
};

enum class TIsolatedEnd {
    Finished,  // the body returned true and the child exited normally
    Failed,    // the body returned false or threw, or the child exited otherwise
    Crashed,   // the child died by a signal
    TimedOut,  // the child outlived the limit and was killed
    Cancelled,  // the caller's cancel flag was set; the child was killed
    NotRun,    // no child: the buffer is not valid or fork failed
};

// Runs Body(Buffer.Data(), Buffer.Size(), Context) in a child process and
// waits for it at most LimitMs milliseconds, then kills it (SIGKILL); a
// Cancel flag, when given, is looked at while waiting (another thread sets
// it: the user stopped the load) and kills the child too. Only
// Finished means the buffer holds what the body wrote; it needs both a
// clean exit status and the done word the child sets after the body, so a
// child that a sanitizer ended with status 0 still counts as failed.
TIsolatedEnd RunIsolated(TSharedBuffer& Buffer, int64_t LimitMs, bool (*Body)(uint8_t*, size_t, void*),
                         void* Context, const std::atomic<bool>* Cancel = nullptr);

// RunIsolated over a callable taking (uint8_t* Data, size_t Bytes) and
// answering bool. It runs in the child only: what it captures by reference
// it sees as the parent had it at the fork, and changes to it stay there.
template <class TBody>
TIsolatedEnd RunIsolatedCall(TSharedBuffer& Buffer, int64_t LimitMs, TBody&& Body,
                             const std::atomic<bool>* Cancel = nullptr)
{
    using TPlain = std::remove_reference_t<TBody>;
    return RunIsolated(
        Buffer, LimitMs,
        [](uint8_t* Data, size_t Bytes, void* Context) -> bool { return (*static_cast<TPlain*>(Context))(Data, Bytes); },
        static_cast<void*>(&Body), Cancel);
}

// The time a decode of Pixels pixels is given before it counts as hung:
// generous (a loaded machine, a sanitizer build), growing with the size.
int64_t IsolatedDecodeLimitMs(int64_t Pixels);
