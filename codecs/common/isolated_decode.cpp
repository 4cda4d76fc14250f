#include "codecs/common/isolated_decode.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codecs/common/decode_launch.h"
#include "core/bitmap/bounded_storage.h"
#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "platform/system/resource_limits.h"
#include "platform/system/sysinfo.h"

namespace {

int64_t NowMs()
{
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

bool Executable(const std::string& Path)
{
    struct stat S {};
    return !Path.empty() && stat(Path.c_str(), &S) == 0 && S_ISREG(S.st_mode) && access(Path.c_str(), X_OK) == 0;
}

// How a wait ended: the program exited (for a resident: its socket closed
// without an answer), a resident answered, the job's time ran out, or the
// caller's cancel flag was set.
enum class TWait { Exited, Answered, Late, Cancelled };

// The processor time Pid has used (milliseconds); -1 when it cannot be read.
int64_t ProcessCpuMs(pid_t Pid)
{
    clockid_t Clock{};
    timespec T{};
    if (Pid <= 0 || clock_getcpuclockid(Pid, &Clock) != 0 || clock_gettime(Clock, &T) != 0)
        return -1;
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

// A job's time is the processor time its program spends on it: on a busy
// machine a good file must not run out of a limit that the others' work
// used up. The clock is only the watchdog for a program that waits on
// nothing, several times the limit.
struct TJobTime {
    pid_t Pid = -1;  // whose processor time counts; -1: the clock alone
    int64_t CpuStartMs = 0;
    int64_t CpuLimitMs = 0;
    int64_t WallDeadline = 0;  // monotonic ms
};

constexpr int64_t WatchdogFactor = 8;

TJobTime ClockOnly(int64_t Milliseconds)
{
    TJobTime Time;
    Time.WallDeadline = NowMs() + std::max<int64_t>(Milliseconds, 0);
    return Time;
}

TJobTime JobTime(pid_t Pid, int64_t LimitMs)
{
    const int64_t Limit = std::clamp<int64_t>(LimitMs, 0, INT64_MAX / (4 * WatchdogFactor));
    TJobTime Time;
    Time.Pid = Pid;
    Time.CpuStartMs = std::max<int64_t>(ProcessCpuMs(Pid), 0);
    Time.CpuLimitMs = Limit;
    Time.WallDeadline = NowMs() + Limit * WatchdogFactor;
    return Time;
}

bool Late(const TJobTime& Time)
{
    if (NowMs() >= Time.WallDeadline)
        return true;
    const int64_t Cpu = Time.Pid > 0 ? ProcessCpuMs(Time.Pid) : -1;
    return Cpu >= 0 && Cpu - Time.CpuStartMs >= Time.CpuLimitMs;
}

// How long the next sleep of a wait may be (milliseconds), so that Cancel
// (when given) is looked at every few tens of milliseconds and the job's
// processor time every tenth of a second; 0, with Ended saying why, once
// it is over.
int64_t NextSlice(const TJobTime& Time, const std::atomic<bool>* Cancel, TWait& Ended)
{
    if (Late(Time)) {
        Ended = TWait::Late;
        return 0;
    }
    if (Cancel != nullptr && Cancel->load(std::memory_order_relaxed)) {
        Ended = TWait::Cancelled;
        return 0;
    }
    const int64_t Left = std::max<int64_t>(Time.WallDeadline - NowMs(), 1);
    return std::min<int64_t>(Left, Cancel != nullptr ? 50 : Time.Pid > 0 ? 100 : 60000);
}

// Waits for Child to end. A pidfd lets poll sleep until it does; kernels
// without one are polled at short intervals.
TWait WaitUntil(pid_t Child, const TJobTime& Time, const std::atomic<bool>* Cancel, int& Status)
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
        const int64_t Slice = NextSlice(Time, Cancel, Result);
        if (Slice == 0)
            break;
        if (PidFd >= 0) {
            pollfd P{PidFd, POLLIN, 0};
            poll(&P, 1, int(Slice));
        } else {
            const int64_t Sleep = std::min(Nap, Slice);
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

bool KillDecoder(pid_t Pid)
{
    if (Pid <= 0)
        return true;
    kill(Pid, SIGKILL);
    // One the system cannot end (stuck in the kernel) must not hold up a
    // stop or the exit: it is left to the system after some seconds.
    int Status = 0;
    return WaitUntil(Pid, ClockOnly(10000), nullptr, Status) == TWait::Exited;
}

namespace {

// Waits for a resident's answer at Socket. Exited: the program's end of the
// socket is gone, the program with it, without an answer.
TWait WaitForAnswer(int Socket, const TJobTime& Time, const std::atomic<bool>* Cancel, char& Reply)
{
    for (;;) {
        TWait Ended = TWait::Late;
        const int64_t Slice = NextSlice(Time, Cancel, Ended);
        if (Slice == 0)
            return Ended;
        pollfd P{Socket, POLLIN, 0};
        const int Ready = poll(&P, 1, int(Slice));
        if (Ready < 0 && errno != EINTR)
            return TWait::Exited;
        if (Ready <= 0)
            continue;
        const ssize_t Got = recv(Socket, &Reply, 1, MSG_DONTWAIT);
        if (Got == 1)
            return TWait::Answered;
        if (Got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return TWait::Exited;
    }
}

// Bytes bytes at Offset of Fd moved by Step (pread or pwrite) in as many
// calls as it takes; false when not all of them could be.
template <typename TBytes, typename TStep>
bool WholeAt(int Fd, TBytes* P, size_t Offset, size_t Bytes, TStep Step)
{
    while (Bytes > 0 && Fd >= 0) {
        const ssize_t Done = Step(Fd, P, std::min<size_t>(Bytes, size_t(1) << 30), off_t(Offset));
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done <= 0)
            return false;
        P += Done;
        Offset += size_t(Done);
        Bytes -= size_t(Done);
    }
    return Bytes == 0;
}

// Whether the program finished: the done word it sets last.
bool HeadDone(const TSharedFile& Output)
{
    TDecodeHead Head{};
    return Output.ReadAt(0, &Head, sizeof Head) && Head.Done == DecodeDoneMark;
}

// How a program that ended by itself ended, from its wait status.
TIsolatedEnd EndOf(int Status, const TSharedFile& Output)
{
    if (Status == -1)
        return TIsolatedEnd::Failed;
    if (WIFSIGNALED(Status))
        return TIsolatedEnd::Crashed;
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && HeadDone(Output))
        return TIsolatedEnd::Finished;
    return TIsolatedEnd::Failed;
}

// A job handed to a resident: its answer, or how the program ended.
TIsolatedEnd WaitForResident(TDecodeChild& Child, const TDecodeJob& Job, const TJobTime& Time)
{
    char Reply = 0;
    const TWait Answer = WaitForAnswer(Child.Socket, Time, Job.Cancel, Reply);
    if (Answer == TWait::Answered) {
        const bool Done = HeadDone(*Job.Output);
        ResidentDone(Child, Done && Reply == DecodeServesAgain);
        return Done ? TIsolatedEnd::Finished : TIsolatedEnd::Failed;
    }
    int Status = 0;
    const TWait Wait = Answer == TWait::Exited ? WaitUntil(Child.Pid, Time, Job.Cancel, Status) : Answer;
    if (Wait != TWait::Exited) {
        ResidentDone(Child, false);
        return Wait == TWait::Late ? TIsolatedEnd::TimedOut : TIsolatedEnd::Cancelled;
    }
    // Reaped already: only its socket is left to close.
    Child.Pid = -1;
    ResidentDone(Child, false);
    return EndOf(Status, *Job.Output);
}

}  // namespace

namespace {

// The program's own failure an input reader of this thread's job met.
thread_local std::exception_ptr InputFailure;

}  // namespace

void KeepInputFailure()
{
    const std::exception_ptr Failure = std::current_exception();
    if (!InputFailure && IsProgramFailure(Failure))
        InputFailure = Failure;
}

TDecodeInputReader DecodeInputInMemory(const uint8_t* Data, size_t Size)
{
    return [Data, Size](uint64_t Offset, void* To, size_t Bytes) {
        if (Offset > Size || Bytes > Size - Offset)
            return false;
        if (Bytes > 0)
            std::memcpy(To, Data + Offset, Bytes);
        return true;
    };
}

TSharedFile::TSharedFile() : FFd(memfd_create("quirebind-decode", MFD_CLOEXEC | MFD_ALLOW_SEALING))
{
    if (FFd < 0)
        FError = errno != 0 ? errno : ENOMEM;
}

TSharedFile::TSharedFile(const std::string& Folder) : FOnDisk(true)
{
    FFd = CreateUniqueTempFile(Folder, "quirebind-decode", true, nullptr);
    if (FFd < 0)
        FError = errno != 0 ? errno : EIO;
}

TSharedFile::~TSharedFile()
{
    if (FFd >= 0)
        close(FFd);
}

size_t TSharedFile::Size() const
{
    struct stat S {};
    return FFd >= 0 && fstat(FFd, &S) == 0 && S.st_size > 0 ? size_t(S.st_size) : 0;
}

bool TSharedFile::Resize(size_t Bytes)
{
    return FFd >= 0 && Bytes <= size_t(INT64_MAX) && ftruncate(FFd, off_t(Bytes)) == 0;
}

bool TSharedFile::Append(const void* Data, size_t Bytes)
{
    const auto* P = static_cast<const uint8_t*>(Data);
    while (Bytes > 0 && FFd >= 0) {
        const ssize_t Done = write(FFd, P, std::min<size_t>(Bytes, size_t(1) << 30));
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done <= 0)
            return false;
        P += Done;
        Bytes -= size_t(Done);
    }
    return Bytes == 0;
}

bool TSharedFile::WriteAt(size_t Offset, const void* Data, size_t Bytes)
{
    return WholeAt(FFd, static_cast<const uint8_t*>(Data), Offset, Bytes, pwrite);
}

bool TSharedFile::ReadAt(size_t Offset, void* Data, size_t Bytes) const
{
    return WholeAt(FFd, static_cast<uint8_t*>(Data), Offset, Bytes, pread);
}

bool TSharedFile::Seal()
{
    return FFd >= 0 && fcntl(FFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

uint8_t* TSharedFile::Map(size_t& Bytes, bool Populate) const
{
    Bytes = Size();
    if (Bytes == 0)
        return nullptr;
    void* Map = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED | (Populate ? MAP_POPULATE : 0), FFd, 0);
    return Map == MAP_FAILED ? nullptr : static_cast<uint8_t*>(Map);
}

namespace {
std::atomic<int64_t> OnDiskBytes{IEBoundedMemoryBytes};

[[noreturn]] void RaiseNoRoom(int Error)
{
    throw EProgramFailure("Unable to keep a picture in a temporary file. " + SysErrorMessage(Error));
}
}  // namespace

int64_t DecodeResultOnDiskBytes()
{
    return OnDiskBytes.load();
}

void SetDecodeResultOnDiskBytes(int64_t Bytes)
{
    OnDiskBytes = std::max<int64_t>(Bytes, 0);
}

std::unique_ptr<TSharedFile> MakeDecodeResult(int64_t Bytes, int64_t MinFileSize)
{
    if (Bytes < DecodeResultOnDiskBytes() || Bytes <= IEEffectiveMinFileSize(MinFileSize))
        return std::make_unique<TSharedFile>();
    return MakeDecodeResultOnDisk();
}

std::unique_ptr<TSharedFile> MakeDecodeResultOnDisk()
{
    const std::string Folder =
        IETempDirectory.empty() ? TemporaryDirectory() : IncludeTrailingPathDelimiter(IETempDirectory);
    auto File = std::make_unique<TSharedFile>(Folder);
    if (!File->Valid())
        RaiseNoRoom(File->Error());
    return File;
}

void RaiseIfResultUnwritable(const TSharedFile& Output)
{
    TDecodeHead Head{};
    if (!Output.ReadAt(0, &Head, sizeof Head) || Head.WriteError <= 0 || Head.WriteError >= 4096)
        return;
    if (Head.WriteError == ENOMEM)
        throw std::bad_alloc();
    // A part of the decoding program not installed.
    if (Head.WriteError == ELIBACC)
        throw EDecoderUnavailable(ELIBACC);
    RaiseNoRoom(int(Head.WriteError));
}

namespace {

// Whether a start that failed with Errno failed for want of the program
// (none there, or none this user may run) rather than of the system's
// room for it.
bool MissingProgram(int Errno)
{
    switch (Errno) {
    case 0:
    case ENOENT:
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case ELIBBAD:
    case ELIBACC:
        return true;
    default:
        return false;
    }
}

std::string UnavailableMessage(int Errno)
{
    if (MissingProgram(Errno))
        return std::string("The decoding program quirebind-decode is missing or cannot be started") +
               (Errno != 0 ? ". " + SysErrorMessage(Errno) : std::string());
    return "The decoding program quirebind-decode could not be started for want of system resources. " +
           SysErrorMessage(Errno);
}

}  // namespace

EDecoderUnavailable::EDecoderUnavailable(int Errno) : EProgramFailure(UnavailableMessage(Errno)), ErrorCode(Errno)
{
}

bool EDecoderUnavailable::Missing() const
{
    return MissingProgram(ErrorCode);
}

EDecodeBeyondMemory::EDecodeBeyondMemory()
    : EProgramFailure("The picture needs more memory to decode than a decode may use")
{
}

std::string DecodeProgramPath()
{
    // Read at each call: a program named there that is not (or no longer)
    // executable is missing, whatever else is installed.
    if (const char* Named = std::getenv("QUIRE_DECODE_PROGRAM"); Named != nullptr && *Named != 0)
        return Executable(Named) ? std::string(Named) : std::string();
    static const std::string Found = [] {
        char Self[4096];
        const ssize_t Length = readlink("/proc/self/exe", Self, sizeof Self - 1);
        if (Length > 0) {
            std::string Beside(Self, size_t(Length));
            Beside.erase(Beside.find_last_of('/') + 1);
            Beside += "quirebind-decode";
            if (Executable(Beside))
                return Beside;
        }
#ifdef QUIRE_DECODE_BUILD_PATH
        if (Executable(QUIRE_DECODE_BUILD_PATH))
            return std::string(QUIRE_DECODE_BUILD_PATH);
#endif
        return std::string();
    }();
    return Found;
}

namespace {

TIsolatedEnd RunJobOnce(const TDecodeJob& Job)
{
    const std::string Program = DecodeProgramPath();
    const bool HasInput = Job.Input != nullptr ? Job.Input->Valid() : Job.Read != nullptr;
    if (Program.empty() || !HasInput || Job.Output == nullptr)
        return TIsolatedEnd::NotRun;
    // The result's file could not be had: the system had no room for it.
    if (!Job.Output->Valid())
        throw EDecoderUnavailable(Job.Output->Error() != 0 ? Job.Output->Error() : ENOMEM);
    // A head that says nothing, whatever a previous run left. The pages
    // after it stay: a caller that hands the same file to run after run
    // has them written again without being made anew (the job sets the
    // file's size to what it writes).
    // A result in the temporary folder is written in bands.
    uint8_t Blank[DecodeHeadBytes] = {};
    TDecodeHead Fresh{};
    Fresh.InBands = Job.Output->OnDisk() ? 1 : 0;
    std::memcpy(Blank, &Fresh, sizeof Fresh);
    if ((Job.Output->Size() < DecodeHeadBytes && !Job.Output->Resize(DecodeHeadBytes)) ||
        !Job.Output->WriteAt(0, Blank, sizeof Blank)) {
        const int Error = errno != 0 ? errno : ENOSPC;
        if (Job.Output->OnDisk())
            RaiseNoRoom(Error);
        throw EDecoderUnavailable(Error);
    }
    // Stopped already: a waiting program would finish a small job before
    // the stop reached it.
    if (Job.Cancel != nullptr && Job.Cancel->load(std::memory_order_relaxed))
        return TIsolatedEnd::Cancelled;
    std::vector<std::string> Words{Job.Args.empty() ? std::string() : Job.Args[0],
                                   std::to_string(std::max<int64_t>(Job.MemoryBytes, 0))};
    for (size_t I = 1; I < Job.Args.size(); ++I)
        Words.push_back(Job.Args[I]);
    TDecodeChild Child = LaunchDecodeJob(Program, Words, Job);
    if (Child.Pid < 0 && Child.StartError != 0)
        throw EDecoderUnavailable(Child.StartError);
    if (Child.Pid < 0)
        return Child.Unreadable ? TIsolatedEnd::Unreadable : TIsolatedEnd::NotRun;
    const TJobTime Time = JobTime(Child.Pid, Job.LimitMs);
    if (Child.Socket >= 0)
        return WaitForResident(Child, Job, Time);
    int Status = 0;
    const TWait Wait = WaitUntil(Child.Pid, Time, Job.Cancel, Status);
    if (Wait != TWait::Exited) {
        KillDecoder(Child.Pid);
        return Wait == TWait::Late ? TIsolatedEnd::TimedOut : TIsolatedEnd::Cancelled;
    }
    return EndOf(Status, *Job.Output);
}

}  // namespace

TIsolatedEnd RunDecodeJob(const TDecodeJob& Job)
{
    InputFailure = nullptr;
    TIsolatedEnd End = TIsolatedEnd::NotRun;
    try {
        End = RunJobOnce(Job);
    } catch (...) {
        InputFailure = nullptr;
        throw;
    }
    // Input the program could not read for its own reason: that failure,
    // not the file's.
    if (InputFailure) {
        const std::exception_ptr Failure = InputFailure;
        InputFailure = nullptr;
        std::rethrow_exception(Failure);
    }
    // A job that could not write its result into the temporary folder, or
    // that the system refused memory, failed for want of room, not because
    // of its file (a library may end the program on memory it was refused).
    if ((End == TIsolatedEnd::Failed || End == TIsolatedEnd::Crashed) && Job.Output != nullptr)
        RaiseIfResultUnwritable(*Job.Output);
    return End;
}

int64_t IsolatedDecodeLimitMs(int64_t Pixels)
{
    // Ten seconds, and two more per million pixels: far beyond a real
    // decode (a tenth of a second per million in a release build), still
    // an end for a decoder that loops.
    const int64_t Millions = Pixels > 0 ? Pixels / 1000000 : 0;
    return 10000 + (Millions < 100000 ? Millions : 100000) * 2000;
}

namespace {
// A header is read in milliseconds; the rest is a program's start on a
// loaded machine under a sanitizer, which has been seen to pass five
// seconds beside a full build. Fixed: a header's claim never lengthens it.
std::atomic<int64_t> HeaderLimitMs{10000};
}  // namespace

int64_t IsolatedHeaderLimitMs()
{
    return HeaderLimitMs.load();
}

void SetIsolatedHeaderLimitMs(int64_t Milliseconds)
{
    HeaderLimitMs = std::max<int64_t>(Milliseconds, 0);
}

namespace {
std::atomic<int64_t> ResultLimitGiven{0};
}  // namespace

void SetIsolatedResultLimitBytes(int64_t Bytes)
{
    ResultLimitGiven = std::max<int64_t>(Bytes, 0);
}

int64_t IsolatedResultLimitBytes()
{
    if (const int64_t Given = ResultLimitGiven.load(); Given > 0)
        return Given;
    int64_t Usable = PhysicalMemorySize(false);
    if (Usable <= 0)
        Usable = int64_t(1) << 32;
    // The result is mapped here: an address-space limit counts it.
    rlimit Space{};
    if (getrlimit(RLIMIT_AS, &Space) == 0 && Space.rlim_cur != RLIM_INFINITY)
        Usable = std::min<int64_t>(Usable, int64_t(std::min<rlim_t>(Space.rlim_cur, INT64_MAX)));
    return Usable / 2;
}

int64_t IsolatedResultCeilingBytes()
{
    int64_t Whole = int64_t(std::min<uint64_t>(PhysicalMemoryBytes(), INT64_MAX));
    if (const int64_t Group = CgroupMemoryLimit(); Group > 0 && (Whole <= 0 || Group < Whole))
        Whole = Group;
    if (const uint64_t Space = AddressSpaceLimit(); Space > 0)
        Whole = Whole > 0 ? std::min<int64_t>(Whole, int64_t(std::min<uint64_t>(Space, INT64_MAX)))
                          : int64_t(std::min<uint64_t>(Space, INT64_MAX));
    return (Whole > 0 ? Whole : int64_t(1) << 32) / 2;
}

int64_t IsolatedDecodeMemoryBytes(int64_t WorkBytes)
{
    // A quarter of a gigabyte beside the work: the libraries' tables, a
    // sanitizer's bookkeeping. Never more than half the machine: a file
    // that wants more is refused rather than let loose on the others.
    constexpr int64_t Margin = int64_t(256) << 20;
    const int64_t Work = std::clamp<int64_t>(WorkBytes, 0, int64_t(1) << 50);
    // The machine's memory, or the container's limit.
    const int64_t Physical = PhysicalMemorySize(false);
    const int64_t Ceiling = Physical > 0 ? std::max<int64_t>(Physical / 2, Margin * 2) : int64_t(1) << 50;
    return std::min(Work + Margin, Ceiling);
}
