// What the libraries of a metafile job print as they end the program, and
// the reason an abort then gets in the job's head.

#include "io/metafile/metafile_abort_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "codecs/common/isolated_decode.h"
#include "io/metafile/metafile_isolated.h"

extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*Callback)(void));

namespace {

TDecodeOutput* Watched = nullptr;
int Printed = -1;
struct sigaction Before {};

// The heap grows by steps: an allocation of a few bytes refused by the
// job's own limit finds that much room left below it, never this much.
constexpr int64_t HeapStep = int64_t(1) << 20;

// Runs as the program ends (async-signal-safe: no heap, no locks): the
// last of what was printed read, and an allocation it tells was refused
// told in the head.
void NoteEnd()
{
    if (Watched == nullptr || Printed < 0)
        return;
    struct stat S {};
    if (fstat(Printed, &S) != 0)
        return;
    char Text[4096];
    const off_t From = S.st_size > off_t(sizeof Text) ? S.st_size - off_t(sizeof Text) : 0;
    const ssize_t Got = pread(Printed, Text, sizeof Text, From);
    int64_t Bytes = 0;
    if (Got <= 0 || !RefusedAllocation(Text, size_t(Got), Bytes))
        return;
    Watched->MemoryRefused(Bytes > 0 ? size_t(Bytes + HeapStep) : 0);
    if (Watched->Head().WriteError != ENOMEM)
        Watched->Head().Values[MetafileOwnLimitValue] = 1;
}

void OnAbort(int)
{
    const int Saved = errno;
    NoteEnd();
    errno = Saved;
    // Returning, abort() goes on and ends the program as it would have.
}

// The text Word at Text[At...] as far as Length.
bool WordAt(const char* Text, size_t Length, size_t At, const char* Word)
{
    const size_t Bytes = std::strlen(Word);
    return At <= Length && Length - At >= Bytes && std::memcmp(Text + At, Word, Bytes) == 0;
}

}  // namespace

bool RefusedAllocation(const char* Text, size_t Length, int64_t& Bytes)
{
    Bytes = 0;
    // Rust's "memory allocation of N bytes failed", GLib's "failed to
    // allocate N bytes", a sanitizer's "failed to allocate 0x..." or "out
    // of memory": the last such line counts. So does a thread whose stack
    // was refused (the renderer's pool of threads cannot start, a panic
    // that ends in an abort) and the system's ENOMEM told in words.
    static const char* const Sized[] = {"memory allocation of ", "failed to allocate "};
    static const char* const Unsized[] = {"out of memory", "Cannot allocate memory", "ThreadPoolBuildError",
                                          "failed to spawn thread"};
    bool Found = false;
    for (size_t At = 0; At < Length; ++At) {
        for (const char* Word : Sized)
            if (WordAt(Text, Length, At, Word)) {
                Found = true;
                size_t I = At + std::strlen(Word);
                int64_t N = 0;
                bool Digits = false;
                // A size in hexadecimal ("0x...") is not read: not told.
                while (I < Length && Text[I] >= '0' && Text[I] <= '9' && N < (int64_t(1) << 56)) {
                    N = N * 10 + (Text[I++] - '0');
                    Digits = true;
                }
                Bytes = Digits && !(I < Length && Text[I] == 'x') ? N : 0;
            }
        for (const char* Word : Unsized)
            if (WordAt(Text, Length, At, Word)) {
                Found = true;
                Bytes = 0;
            }
    }
    return Found;
}

void WatchAborts(TDecodeOutput& Out)
{
    Watched = &Out;
    // Emptied for each job: only what this one prints counts.
    Printed = memfd_create("quirebind-decode-printed", MFD_CLOEXEC);
    if (Printed >= 0 && dup2(Printed, 2) != 2) {
        close(Printed);
        Printed = -1;
    }
    struct sigaction Action {};
    Action.sa_handler = OnAbort;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGABRT, &Action, &Before);
    if (&__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(NoteEnd);
}

void StopWatchingAborts()
{
    if (&__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);
    sigaction(SIGABRT, &Before, nullptr);
    const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (Null >= 0) {
        dup2(Null, 2);
        close(Null);
    }
    if (Printed >= 0)
        close(Printed);
    Printed = -1;
    Watched = nullptr;
}
