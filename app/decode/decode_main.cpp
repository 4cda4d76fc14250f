// quirebind-decode: runs decodes of untrusted files for quirebind, in a
// process of its own (codecs/common/isolated_decode.h).
//   quirebind-decode JOB PARENT-PID MEMORY-BYTES [JOB ARGUMENTS...]
// runs one job, with the file's bytes at descriptor 3 and the result file
// at 4: exit 0 with the head's done word set, the job finished.
//   quirebind-decode resident PARENT-PID 0
// finds a socket at 3 where jobs and their two files come one at a time,
// each finished one answered there; a job that did not finish ends the
// program as it ends a single run.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/decode/decode_process.h"
#include "codecs/hdphoto/hdphoto_isolated.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"

namespace {

bool RunHdPhoto(int Count, char** Args, const uint8_t* Data, size_t Size, TResultFile& Out)
{
    THdPhotoRequest Request;
    return HdPhotoJobRequest(Count, Args, Request) && Data != nullptr && HdPhotoDecodeJob(Data, Size, Request, Out);
}

bool RunJpeg2000(int Count, char** Args, const uint8_t* Data, size_t Size, TResultFile& Out)
{
    TJpeg2000Request Request;
    return Jpeg2000JobRequest(Count, Args, Request) && Jpeg2000DecodeJob(Data, Size, Request, Out);
}

// The metafile libraries are loaded for their job only
// (metafile_module.cpp). A module there whose libraries found no room to
// be mapped (an address-space limit) is the program's want of memory; a
// module missing, or one whose libraries are not installed, is the
// installation's fault: neither is the file's.
bool RunMetafile(int Count, char** Args, const uint8_t* Data, size_t Size, TResultFile& Out)
{
    const std::string Module = DecodeModulePath("quirebind-decode-metafile.so");
    void* Handle = Module.empty() ? nullptr : dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* Why = Handle == nullptr && !Module.empty() ? dlerror() : nullptr;
    using TJob = bool (*)(int, char**, const uint8_t*, size_t, TDecodeOutput*);
    auto Job = Handle != nullptr ? reinterpret_cast<TJob>(dlsym(Handle, "QuireDecodeMetafile")) : nullptr;
    if (Job == nullptr) {
        if (Why != nullptr && (std::strstr(Why, "map") != nullptr || std::strstr(Why, "memory") != nullptr))
            Out.SystemRefusedMemory();
        else
            Out.ProgramIncomplete();
        return false;
    }
    return Job(Count, Args, Data, Size, &Out);
}

// The shared memory this program has mapped and present (kB).
int64_t SharedMemoryKb()
{
    std::FILE* Status = std::fopen("/proc/self/status", "r");
    if (Status == nullptr)
        return -1;
    char Line[256];
    long long Kb = -1;
    while (std::fgets(Line, sizeof Line, Status) != nullptr)
        if (std::sscanf(Line, "RssShmem: %lld", &Kb) == 1)
            break;
    std::fclose(Status);
    return Kb;
}

// The ways a decode can end, on demand, for the tests of the hand-over:
// "echo" copies the input to the result; "crash" writes half of it and
// dies by a signal; "abort", "fail", "exit0" (status 0 before finishing),
// "hang" (asleep until killed), "spin" (busy until killed),
// "allocate N" (N bytes taken and touched: finished only when it got them),
// "refused N" (N bytes asked for and refused by the system)
// and "tamper" (tries to write, map for writing, shrink and grow the input
// file: the rows word tells which of the four worked, a bit each); "copy"
// copies the input as a library takes it (ReadInput, 64 kB at a time)
// and echoes the copy, the head's first value what the program then held
// of shared memory (kB).
bool RunCheck(int Count, char** Args, const uint8_t* Data, size_t Size, TResultFile& Out)
{
    const std::string Mode = Count > 0 ? Args[0] : "";
    if (Mode == "copy") {
        std::vector<uint8_t> Copy(Size);
        for (size_t At = 0; At < Size; At += 65536)
            Out.ReadInput(Copy.data() + At, Data + At, std::min<size_t>(65536, Size - At));
        Out.Head().Values[0] = SharedMemoryKb();
        uint8_t* Room = Out.Reserve(Size);
        if (Room == nullptr)
            return false;
        std::memcpy(Room, Copy.data(), Size);
        Out.Head().Rows = Size;
        return true;
    }
    if (Mode == "tamper") {
        uint64_t Worked = 0;
        const char Byte = 'x';
        if (pwrite(DecodeInputFd, &Byte, 1, 0) == 1)
            Worked |= 1;
        void* Map = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, DecodeInputFd, 0);
        if (Map != MAP_FAILED) {
            Worked |= 2;
            munmap(Map, 4096);
        }
        if (ftruncate(DecodeInputFd, 0) == 0)
            Worked |= 4;
        if (ftruncate(DecodeInputFd, off_t(1) << 30) == 0)
            Worked |= 8;
        Out.Head().Rows = Worked;
        return true;
    }
    if (Mode == "echo" || Mode == "crash") {
        uint8_t* Room = Out.Reserve(Size);
        if (Room == nullptr || (Size > 0 && Data == nullptr))
            return false;
        const size_t Copied = Mode == "echo" ? Size : Size / 2;
        if (Copied > 0)
            std::memcpy(Room, Data, Copied);
        Out.Head().Rows = Copied;
        if (Mode == "crash")
            raise(SIGSEGV);
        return true;
    }
    // As "allocate N" when the system refuses the N bytes (as an
    // address-space limit does), whatever the job's limit allows; N 0: a
    // library's refusal of a size it does not tell. A third word names the
    // proc tree the machine's memory figures are read from.
    if (Mode == "refused" && Count > 1) {
        if (Count > 2)
            Out.ReadSystemFrom(Args[2]);
        Out.MemoryRefused(size_t(std::strtoull(Args[1], nullptr, 10)));
        return false;
    }
    if (Mode == "abort")
        std::abort();
    if (Mode == "exit0")
        _exit(0);
    if (Mode == "hang")
        for (;;)
            pause();
    if (Mode == "spin") {
        static volatile uint64_t Spins = 0;
        for (;;)
            Spins = Spins + 1;
    }
    if (Mode == "allocate" && Count > 1) {
        const size_t Bytes = size_t(std::strtoull(Args[1], nullptr, 10));
        auto* Block = static_cast<volatile uint8_t*>(std::malloc(Bytes));
        if (Block == nullptr) {
            Out.MemoryRefused(Bytes);
            return false;
        }
        for (size_t I = 0; I < Bytes; I += 4096)
            Block[I] = 1;
        std::free(const_cast<uint8_t*>(Block));
        return true;
    }
    return false;
}

// One job: its memory bounded, its files at the agreed descriptors. The
// done word is set last, once the job finished.
bool RunJob(const std::string& Job, int64_t Memory, size_t AreaBytes, std::vector<std::string>& Words)
{
    LimitMemory(Memory);
    TResultFile Out;
    if (!Out.Valid())
        return false;
    const TInputBytes In(AreaBytes);
    if (In.Shared())
        Out.ShareInput(In.Data(), In.Size());
    if (In.Refused())
        Out.SystemRefusedMemory();
    std::vector<char*> Args;
    for (std::string& Word : Words)
        Args.push_back(Word.data());
    const int Count = int(Args.size());
    Args.push_back(nullptr);
    bool Done = false;
    if (Job == "hdphoto")
        Done = RunHdPhoto(Count, Args.data(), In.Data(), In.Size(), Out);
    else if (Job == "jpeg2000")
        Done = RunJpeg2000(Count, Args.data(), In.Data(), In.Size(), Out);
    else if (Job == "metafile")
        Done = RunMetafile(Count, Args.data(), In.Data(), In.Size(), Out);
    else if (Job == "check")
        Done = RunCheck(Count, Args.data(), In.Data(), In.Size(), Out);
    if (Done) {
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        Out.Head().Done = DecodeDoneMark;
    }
    return Done;
}

// Jobs one after another until one does not finish, the parent closes the
// socket, or the program has served enough.
[[noreturn]] void Serve()
{
    PrepareForJob();
    const int Socket = KeepSocket();
    for (int Served = 1;; ++Served) {
        std::vector<std::string> Sent;
        if (Socket < 0 || !AwaitJob(Socket, Sent) || Sent.size() < 3)
            _exit(5);
        std::vector<std::string> Words(Sent.begin() + 3, Sent.end());
        const size_t AreaBytes = size_t(std::strtoull(Sent[2].c_str(), nullptr, 10));
        if (!RunJob(Sent[0], std::strtoll(Sent[1].c_str(), nullptr, 10), AreaBytes, Words))
            _exit(1);
        const bool Again = EndJob(Served);
        const char Answer = Again ? DecodeServesAgain : DecodeEndsNow;
        if (send(Socket, &Answer, 1, MSG_NOSIGNAL) != 1 || !Again)
            _exit(0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    if (!BindToParent(pid_t(std::strtol(argv[2], nullptr, 10))))
        return 3;
    // A limit on file sizes (inherited) makes a write past it fail with
    // EFBIG, told to the caller as the program's own failure, rather than
    // end the program as if the file had crashed it.
    signal(SIGXFSZ, SIG_IGN);
    const std::string Job = argv[1];
    if (Job == DecodeResidentJob)
        Serve();
    std::vector<std::string> Words(argv + 4, argv + argc);
    const bool Done = RunJob(Job, std::strtoll(argv[3], nullptr, 10), 0, Words);
    // No exit handlers: what the libraries hold goes with the process, and
    // a leak checker would only count it.
    _exit(Done ? 0 : 1);
}
