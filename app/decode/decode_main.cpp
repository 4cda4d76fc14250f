// quirebind-decode: runs one decode of an untrusted file for quirebind, in
// a process of its own (codecs/common/isolated_decode.h).
//   quirebind-decode JOB PARENT-PID MEMORY-BYTES [JOB ARGUMENTS...]
// with the file's bytes at descriptor 3 and the result file at 4, or
//   quirebind-decode spare PARENT-PID 0
// with a socket at 3 where the job and its two files come. Exit 0 with the
// head's done word set: the job finished.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "app/decode/decode_process.h"
#include "codecs/hdphoto/hdphoto_isolated.h"

namespace {

bool RunHdPhoto(int Count, char** Args, const uint8_t* Data, size_t Size, TResultFile& Out)
{
    THdPhotoRequest Request;
    return HdPhotoJobRequest(Count, Args, Request) && Data != nullptr && HdPhotoDecodeJob(Data, Size, Request, Out);
}

// The metafile libraries are loaded for their job only
// (metafile_module.cpp).
bool RunMetafile(int Count, char** Args, const uint8_t* Data, size_t Size, TResultFile& Out)
{
    const std::string Module = DecodeModulePath("quirebind-decode-metafile.so");
    void* Handle = Module.empty() ? nullptr : dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL);
    using TJob = bool (*)(int, char**, const uint8_t*, size_t, TDecodeOutput*);
    auto Job = Handle != nullptr ? reinterpret_cast<TJob>(dlsym(Handle, "QuireDecodeMetafile")) : nullptr;
    return Job != nullptr && Job(Count, Args, Data, Size, &Out);
}

// The ways a decode can end, on demand, for the tests of the hand-over:
// "echo" copies the input to the result; "crash" writes half of it and
// dies by a signal; "abort", "fail", "exit0" (status 0 before finishing),
// "hang" (asleep until killed), "spin" (busy until killed) and
// "allocate N" (N bytes taken and touched: finished only when it got them).
bool RunCheck(int Count, char** Args, const uint8_t* Data, size_t Size, TResultFile& Out)
{
    const std::string Mode = Count > 0 ? Args[0] : "";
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
        if (Block == nullptr)
            return false;
        for (size_t I = 0; I < Bytes; I += 4096)
            Block[I] = 1;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    if (!BindToParent(pid_t(std::strtol(argv[2], nullptr, 10))))
        return 3;
    std::string Job = argv[1];
    int64_t Memory = std::strtoll(argv[3], nullptr, 10);
    std::vector<std::string> Words(argv + 4, argv + argc);
    if (Job == DecodeSpareJob) {
        PrepareForJob();
        std::vector<std::string> Sent;
        if (!AwaitJob(Sent) || Sent.size() < 2)
            return 5;
        Job = Sent[0];
        Memory = std::strtoll(Sent[1].c_str(), nullptr, 10);
        Words.assign(Sent.begin() + 2, Sent.end());
    }
    LimitMemory(Memory);
    TResultFile Out;
    if (!Out.Valid())
        return 4;
    size_t Size = 0;
    const uint8_t* Data = MapInput(Size);
    std::vector<char*> Args;
    for (std::string& Word : Words)
        Args.push_back(Word.data());
    const int Count = int(Args.size());
    Args.push_back(nullptr);
    bool Done = false;
    if (Job == "hdphoto")
        Done = RunHdPhoto(Count, Args.data(), Data, Size, Out);
    else if (Job == "metafile")
        Done = RunMetafile(Count, Args.data(), Data, Size, Out);
    else if (Job == "check")
        Done = RunCheck(Count, Args.data(), Data, Size, Out);
    if (Done) {
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        Out.Head().Done = DecodeDoneMark;
    }
    // No exit handlers: what the libraries hold goes with the process, and
    // a leak checker would only count it.
    _exit(Done ? 0 : 1);
}
