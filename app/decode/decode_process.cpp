#include "app/decode/decode_process.h"

#include <cstdio>
#include <cstring>

#include <cerrno>
#include <cstdlib>
#include <algorithm>

#include <link.h>
#include <malloc.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/commit_room.h"

namespace {

// A figure of /proc/self/status ("VmData", "VmSize"), in bytes; 0 when it
// cannot be read. Read without the heap: it is asked for when an
// allocation was just refused.
int64_t StatusBytes(const char* Name)
{
    // /proc/self/status's "Name:  123 kB" lines have meminfo's shape.
    char Text[4096];
    if (!commit_room_detail::ReadSmallFile("", "/proc/self/status", Text, sizeof Text))
        return 0;
    return std::max<int64_t>(commit_room_detail::MeminfoBytes(Text, Name), 0);
}

// The data segment's size now (VmData), in bytes; 0 when it cannot be read.
int64_t DataBytesNow()
{
    return StatusBytes("VmData");
}

// The room below a soft limit of Resource for a figure of Used bytes;
// INT64_MAX without a limit.
int64_t RoomBelow(int Resource, int64_t Used)
{
    rlimit Limit{};
    if (getrlimit(Resource, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
        return INT64_MAX;
    const int64_t Soft = int64_t(std::min<rlim_t>(Limit.rlim_cur, INT64_MAX));
    return Soft > Used ? Soft - Used : 0;
}

// The heap a resident makes present before its first job: the libraries'
// buffers and a file of a few megabytes fit, and it costs an idle
// resident little.
constexpr size_t PreparedHeapBytes = size_t(24) << 20;
constexpr size_t HugePage = size_t(2) << 20;
bool HeapPrepared = false;
// A resident's heap keeps what its jobs free, blocks of any size a decode
// takes (its planes included), while jobs follow one another: pages made
// afresh for every job cost it more than their zeroing (a 4000 x 3000
// JPEG 2000 decode runs a few percent faster on memory already present).
// Once no job came for KeptHeapIdleMs, or at once when it keeps more than
// KeptHeapMostBytes, what the heap keeps goes back. A job may use what is
// kept besides the room its limit gives it, as it could use the heap's
// holes before: the most kept bounds that too.
constexpr int HeapBlockBytes = 1 << 30;
constexpr int KeptHeapIdleMs = 3000;
constexpr int64_t KeptHeapMostBytes = int64_t(256) << 20;
bool HeapKept = false;
// A job ran since the heap last gave back what it kept.
bool HeapUsed = false;
// The heap's free bytes just after it last gave back: blocks below one
// still in use stay free blocks, their pages given back, and are not kept
// memory.
int64_t FreeAfterGiveBack = 0;
// A resident ends after this many jobs, or once the heap it holds (what
// the allocator took from the system, freed blocks it keeps included) has
// grown past this since its first job: what a library leaks is bounded by
// both. The allocator's own count is cheaper to ask for than the data
// segment; a sanitizer's allocator is not counted there, and the jobs'
// number bounds that build alone.
constexpr int MostJobs = 256;
constexpr int64_t MostHeapGrowth = int64_t(1) << 30;
int64_t FirstHeapBytes = 0;

int64_t HeapBytesNow()
{
    const struct mallinfo2 Info = mallinfo2();
    return int64_t(Info.arena + Info.hblkhd);
}

// PreparedHeapBytes of the heap made present, free for the next job, and
// what the heap holds free then taken as the count kept memory starts from.
void MakeHeapPresent()
{
    HeapPrepared = false;
    if (void* Block = std::malloc(PreparedHeapBytes); Block != nullptr) {
        // Huge pages where the system gives them: a few faults instead of
        // thousands, each far dearer than its share of zeroing.
        const uintptr_t Begin = reinterpret_cast<uintptr_t>(Block);
        const uintptr_t Start = (Begin + HugePage - 1) & ~(HugePage - 1);
        const uintptr_t End = (Begin + PreparedHeapBytes) & ~(HugePage - 1);
        if (End > Start)
            madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE);
        const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t First = Begin & ~(Page - 1);
        HeapPrepared =
            madvise(reinterpret_cast<void*>(First), Begin + PreparedHeapBytes - First, MADV_POPULATE_WRITE) == 0;
        std::free(Block);
    }
    FreeAfterGiveBack = int64_t(mallinfo2().fordblks);
}

// What the heap keeps free given back, the prepared size made present
// again (the trim gives back every free page, the prepared ones too).
void GiveBackHeap()
{
    malloc_trim(0);
    MakeHeapPresent();
    HeapUsed = false;
}

// The loaded objects' code made present (read-only segments that execute).
int PopulateCode(dl_phdr_info* Info, size_t, void*)
{
    const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (int I = 0; I < Info->dlpi_phnum; ++I) {
        const ElfW(Phdr)& Segment = Info->dlpi_phdr[I];
        if (Segment.p_type != PT_LOAD || (Segment.p_flags & PF_X) == 0 || (Segment.p_flags & PF_W) != 0)
            continue;
        const uintptr_t Start = (Info->dlpi_addr + Segment.p_vaddr) & ~(Page - 1);
        const uintptr_t End = Info->dlpi_addr + Segment.p_vaddr + Segment.p_memsz;
        madvise(reinterpret_cast<void*>(Start), End - Start, MADV_POPULATE_READ);
    }
    return 0;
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

void PrepareForJob()
{
    dl_iterate_phdr(PopulateCode, nullptr);
    if (Sanitized)
        return;
    // Blocks come from the heap rather than a mapping of their own each,
    // and the heap keeps what is freed (see HeapBlockBytes).
    HeapKept = mallopt(M_MMAP_THRESHOLD, HeapBlockBytes) == 1 && mallopt(M_TRIM_THRESHOLD, INT32_MAX) == 1;
    MakeHeapPresent();
}

int KeepSocket()
{
    const int Socket = fcntl(DecodeInputFd, F_DUPFD_CLOEXEC, DecodeOutputFd + 1);
    close(DecodeInputFd);
    FirstHeapBytes = HeapBytesNow();
    return Socket;
}

bool AwaitJob(int Socket, std::vector<std::string>& Words)
{
    if (HeapKept && HeapUsed) {
        // Much goes back at once, the rest when no job comes for a while;
        // either after the last job was answered.
        bool GiveBack = int64_t(mallinfo2().fordblks) - FreeAfterGiveBack > KeptHeapMostBytes;
        if (!GiveBack) {
            pollfd Ready{Socket, POLLIN, 0};
            int Got;
            do
                Got = poll(&Ready, 1, KeptHeapIdleMs);
            while (Got < 0 && errno == EINTR);
            GiveBack = Got == 0;
        }
        if (GiveBack)
            GiveBackHeap();
    }
    std::vector<char> Text(DecodeJobMessageBytes);
    int Files[2] = {-1, -1};
    TDecodeJobMessage Message(Text.data(), Text.size());
    ssize_t Got;
    do
        Got = recvmsg(Socket, &Message.Header, MSG_CMSG_CLOEXEC);
    while (Got < 0 && errno == EINTR);
    const cmsghdr* Header = Got > 0 ? CMSG_FIRSTHDR(&Message.Header) : nullptr;
    if (Header == nullptr || (Message.Header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || Header->cmsg_level != SOL_SOCKET ||
        Header->cmsg_type != SCM_RIGHTS || Header->cmsg_len != CMSG_LEN(sizeof Files) || Text[size_t(Got) - 1] != 0)
        return false;
    std::memcpy(Files, CMSG_DATA(Header), sizeof Files);
    // The files may arrive at the agreed numbers themselves (free between
    // jobs): each is first copied above both, so that putting one in its
    // place cannot close the other.
    int Above[2];
    for (int I = 0; I < 2; ++I) {
        Above[I] = fcntl(Files[I], F_DUPFD_CLOEXEC, DecodeOutputFd + 1);
        close(Files[I]);
    }
    const bool Placed = Above[0] >= 0 && Above[1] >= 0 && dup2(Above[0], DecodeInputFd) == DecodeInputFd &&
                        dup2(Above[1], DecodeOutputFd) == DecodeOutputFd;
    for (int Fd : Above)
        if (Fd >= 0)
            close(Fd);
    Words.clear();
    for (const char* Word = Text.data(); Word < Text.data() + Got; Word += std::strlen(Word) + 1)
        Words.emplace_back(Word);
    return Placed;
}

bool EndJob(int Served)
{
    close(DecodeInputFd);
    close(DecodeOutputFd);
    HeapUsed = HeapKept;
    return Served < MostJobs && HeapBytesNow() - FirstHeapBytes < MostHeapGrowth;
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
    rlimit Data{};
    if (getrlimit(RLIMIT_DATA, &Data) != 0)
        return;
    Data.rlim_cur = Data.rlim_max == RLIM_INFINITY ? rlim_t(Limit) : std::min(rlim_t(Limit), Data.rlim_max);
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

namespace {

// A resident's input area as mapped, and which file it is.
struct TArea {
    dev_t Device = 0;
    ino_t Inode = 0;
    uint8_t* Map = nullptr;
    size_t Bytes = 0;
} Area;

// The area at the input's descriptor mapped (the earlier mapping when it
// is the same file, which its mapping keeps from being replaced by another
// of the same number); false when it could not be.
bool MapArea(const struct stat& S)
{
    if (Area.Map != nullptr && Area.Device == S.st_dev && Area.Inode == S.st_ino && Area.Bytes == size_t(S.st_size))
        return true;
    if (Area.Map != nullptr)
        munmap(Area.Map, Area.Bytes);
    Area = TArea{};
    void* Map = mmap(nullptr, size_t(S.st_size), PROT_READ, MAP_SHARED | MAP_POPULATE, DecodeInputFd, 0);
    if (Map == MAP_FAILED)
        return false;
    Area = TArea{S.st_dev, S.st_ino, static_cast<uint8_t*>(Map), size_t(S.st_size)};
    return true;
}

}  // namespace

TInputBytes::TInputBytes(size_t AreaBytes)
{
    struct stat S {};
    if (fstat(DecodeInputFd, &S) != 0 || S.st_size <= 0)
        return;
    const size_t Size = size_t(S.st_size);
    if (AreaBytes > 0) {
        if (AreaBytes <= Size && MapArea(S)) {
            FData = Area.Map;
            FSize = AreaBytes;
        } else {
            FRefused = errno == ENOMEM;
        }
        return;
    }
    // Read into the heap made present: a copy is cheaper than a page fault
    // for each page of a mapping, and a resident's heap stays present from
    // one job to the next.
    if (HeapPrepared && Size <= PreparedHeapBytes / 2) {
        auto* Copy = static_cast<uint8_t*>(std::malloc(Size));
        size_t Done = 0;
        while (Copy != nullptr && Done < Size) {
            const ssize_t Got = pread(DecodeInputFd, Copy + Done, Size - Done, off_t(Done));
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0)
                break;
            Done += size_t(Got);
        }
        if (Done == Size) {
            FData = Copy;
            FSize = Size;
            return;
        }
        std::free(Copy);
    }
    void* Map = mmap(nullptr, Size, PROT_READ, MAP_SHARED | MAP_POPULATE, DecodeInputFd, 0);
    if (Map == MAP_FAILED) {
        FRefused = errno == ENOMEM;
        return;
    }
    FData = static_cast<uint8_t*>(Map);
    FSize = Size;
    FMapped = true;
}

bool TInputBytes::Shared() const
{
    return FData != nullptr && (FMapped || FData == Area.Map);
}

TInputBytes::~TInputBytes()
{
    if (FData == Area.Map)
        return;
    if (FMapped)
        munmap(FData, FSize);
    else
        std::free(FData);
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

uint8_t* TResultFile::Reserve(size_t Bytes, bool Whole)
{
    if (FMap == nullptr || Bytes > SIZE_MAX - DecodeHeadBytes)
        return nullptr;
    const size_t Total = DecodeHeadBytes + Bytes;
    // The file's size becomes the room asked for (what a previous job left
    // beyond it goes); it grows as a hole, pages committed when written.
    if (Total > FBytes && ftruncate(DecodeOutputFd, off_t(Total)) != 0)
        return nullptr;
    void* Map = mremap(FMap, FBytes, Total, MREMAP_MAYMOVE);
    if (Map == MAP_FAILED) {
        // The room the caller sized for the picture, which no limit of the
        // job counts, refused by the system.
        if (errno == ENOMEM)
            SystemRefusedMemory();
        return nullptr;
    }
    FMap = static_cast<uint8_t*>(Map);
    FBytes = Total;
    // A small room's pages (a previous job's mapped, the rest made) at
    // once; a failure leaves them to the first write. A large one's come
    // with the rows written: what a header claims commits nothing.
    if (Whole && Total <= DecodeHeadBytes + DecodeWholeResultBytes)
        madvise(FMap, Total, MADV_POPULATE_WRITE);
    return FMap + DecodeHeadBytes;
}

bool TResultFile::Resize(size_t Bytes)
{
    if (FMap == nullptr || Bytes > size_t(INT64_MAX) - DecodeHeadBytes)
        return false;
    if (ftruncate(DecodeOutputFd, off_t(DecodeHeadBytes + Bytes)) == 0)
        return true;
    Head().WriteError = errno != 0 ? errno : EIO;
    return false;
}

bool TResultFile::Write(size_t Offset, const void* Data, size_t Bytes)
{
    if (FMap == nullptr || Offset > size_t(INT64_MAX) - DecodeHeadBytes)
        return false;
    const auto* P = static_cast<const uint8_t*>(Data);
    size_t At = DecodeHeadBytes + Offset;
    while (Bytes > 0) {
        const ssize_t Done = pwrite(DecodeOutputFd, P, std::min<size_t>(Bytes, size_t(1) << 30), off_t(At));
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done <= 0) {
            // A write that took nothing without an error is a full disk.
            Head().WriteError = Done < 0 && errno != 0 ? errno : ENOSPC;
            return false;
        }
        P += Done;
        At += size_t(Done);
        Bytes -= size_t(Done);
    }
    return true;
}

bool TResultFile::Read(size_t Offset, void* Data, size_t Bytes)
{
    if (FMap == nullptr || Offset > size_t(INT64_MAX) - DecodeHeadBytes)
        return false;
    auto* P = static_cast<uint8_t*>(Data);
    size_t At = DecodeHeadBytes + Offset;
    while (Bytes > 0) {
        const ssize_t Done = pread(DecodeOutputFd, P, std::min<size_t>(Bytes, size_t(1) << 30), off_t(At));
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done <= 0)
            return false;
        P += Done;
        At += size_t(Done);
        Bytes -= size_t(Done);
    }
    return true;
}

void TResultFile::MemoryRefused(size_t Bytes)
{
    // Against the job's own limit (its data segment) and the system's room,
    // as they stand just after the refusal: below an address-space limit,
    // and, in strict-overcommit mode, below the machine's commit limit. A
    // block the job's limit had room for was refused by the system; one of
    // a size not known, by the system when its room was the smaller.
    const int64_t DataRoom = RoomBelow(RLIMIT_DATA, DataBytesNow());
    if (Bytes > 0 ? int64_t(std::min<size_t>(Bytes, INT64_MAX)) <= DataRoom
                  : std::min(RoomBelow(RLIMIT_AS, StatusBytes("VmSize")), CommitRoom(FSystemRoot)) < DataRoom)
        SystemRefusedMemory();
}

void TResultFile::SystemRefusedMemory()
{
    if (FMap != nullptr && Head().WriteError == 0)
        Head().WriteError = ENOMEM;
}

void TResultFile::ProgramIncomplete()
{
    if (FMap != nullptr && Head().WriteError == 0)
        Head().WriteError = ELIBACC;
}

void TResultFile::ReadInput(void* To, const uint8_t* From, size_t Bytes)
{
    if (!InInput(From, Bytes)) {
        std::memcpy(To, From, Bytes);
        return;
    }
    size_t Done = 0;
    while (Done < Bytes) {
        const ssize_t Got = pread(DecodeInputFd, static_cast<uint8_t*>(To) + Done, Bytes - Done,
                                  off_t(From - FInput) + off_t(Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        Done += size_t(Got);
    }
    if (Done < Bytes)
        std::memcpy(static_cast<uint8_t*>(To) + Done, From + Done, Bytes - Done);
    DropInput(From, Bytes);
}

void TResultFile::DropInput(const uint8_t* From, size_t Bytes)
{
    if (!InInput(From, Bytes))
        return;
    // Only the pages wholly within the bytes: their neighbours may be read
    // next.
    const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t Start = (reinterpret_cast<uintptr_t>(From) + Page - 1) & ~(Page - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(From) + Bytes) & ~(Page - 1);
    if (End > Start)
        madvise(reinterpret_cast<void*>(Start), End - Start, MADV_DONTNEED);
}
