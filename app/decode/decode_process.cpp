#include "app/decode/decode_process.h"

#include <cstdio>
#include <cstring>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The data segment's size now (VmData of /proc/self/status), in bytes;
// 0 when it cannot be read.
int64_t DataBytesNow()
{
    FILE* Status = std::fopen("/proc/self/status", "re");
    if (Status == nullptr)
        return 0;
    char Line[256];
    long long Kilobytes = 0;
    while (std::fgets(Line, sizeof Line, Status) != nullptr)
        if (std::sscanf(Line, "VmData: %lld kB", &Kilobytes) == 1)
            break;
    std::fclose(Status);
    return int64_t(Kilobytes) * 1024;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

}  // namespace

bool BindToParent(pid_t Parent)
{
    // The parent may have died between the spawn and this call: then the
    // signal never comes, and the parent is someone else already.
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == Parent;
}

void LimitMemory(int64_t Bytes)
{
    if (Bytes <= 0)
        return;
    // The data segment counts what the heap takes from the system (brk and
    // private writable mappings) and not the shared result file. An
    // address-space limit would also count the result file and, under a
    // sanitizer, its terabytes of reserved shadow: the data limit is set
    // from the segment's size now instead, which serves both builds.
    // A sanitizer's allocator keeps freed blocks in quarantine and pads
    // every block: that build gets twice the room and one gigabyte more.
    const int64_t Room = Sanitized ? Bytes * 2 + (int64_t(1) << 30) : Bytes;
    const int64_t Limit = DataBytesNow() + Room;
    const rlimit Data{rlim_t(Limit), rlim_t(Limit)};
    setrlimit(RLIMIT_DATA, &Data);
}

std::string DecodeModulePath(const std::string& Name)
{
    char Self[4096];
    const ssize_t Length = readlink("/proc/self/exe", Self, sizeof Self - 1);
    if (Length <= 0)
        return std::string();
    std::string Folder(Self, size_t(Length));
    Folder.erase(Folder.find_last_of('/') + 1);
    for (const std::string& Place : {Folder + Name, Folder + QUIRE_DECODE_MODULE_DIR + "/" + Name})
        if (access(Place.c_str(), R_OK) == 0)
            return Place;
    return std::string();
}

const uint8_t* MapInput(size_t& Size)
{
    struct stat S {};
    Size = 0;
    if (fstat(DecodeInputFd, &S) != 0 || S.st_size <= 0)
        return nullptr;
    void* Map = mmap(nullptr, size_t(S.st_size), PROT_READ, MAP_SHARED, DecodeInputFd, 0);
    if (Map == MAP_FAILED)
        return nullptr;
    Size = size_t(S.st_size);
    return static_cast<const uint8_t*>(Map);
}

TResultFile::TResultFile()
{
    void* Map = mmap(nullptr, DecodeHeadBytes, PROT_READ | PROT_WRITE, MAP_SHARED, DecodeOutputFd, 0);
    if (Map != MAP_FAILED) {
        FMap = static_cast<uint8_t*>(Map);
        FBytes = DecodeHeadBytes;
    }
}

TResultFile::~TResultFile()
{
    if (FMap != nullptr)
        munmap(FMap, FBytes);
}

uint8_t* TResultFile::Reserve(size_t Bytes)
{
    if (FMap == nullptr || Bytes > SIZE_MAX - DecodeHeadBytes)
        return nullptr;
    const size_t Total = DecodeHeadBytes + Bytes;
    // The file grows as a hole: pages are committed when written.
    if (Total > FBytes && ftruncate(DecodeOutputFd, off_t(Total)) != 0)
        return nullptr;
    void* Map = mremap(FMap, FBytes, Total, MREMAP_MAYMOVE);
    if (Map == MAP_FAILED)
        return nullptr;
    FMap = static_cast<uint8_t*>(Map);
    FBytes = Total;
    return FMap + DecodeHeadBytes;
}
