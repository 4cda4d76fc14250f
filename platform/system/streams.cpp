/*
 * Moves bytes through one interface, whether they lie behind a descriptor, in a named file or in
 * memory. The base class builds positions, sizes, exact transfers and copying from the virtual
 * Read, Write and Seek, so a derived class gets them by supplying those. Descriptor streams leave
 * the position to the kernel, while memory streams keep it in FPosition beside the block and its
 * size. Plain Read and Write report a shortfall by their count; the Buffer variants turn it into
 * an exception.
 */
#include "platform/system/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/system/exceptions.h"

namespace {

constexpr int64_t MaxInt64 = std::numeric_limits<int64_t>::max();
constexpr int64_t MinInt64 = std::numeric_limits<int64_t>::min();

// Offsets come from files; adding them must not overflow.
int64_t SaturatingAdd(int64_t A, int64_t B)
{
    // A sum can overflow only when both operands have the same sign, so the sign of B alone tells
    // which end to saturate to.
    int64_t Sum;
    if (__builtin_add_overflow(A, B, &Sum))
        return B > 0 ? MaxInt64 : MinInt64;
    return Sum;
}

// Clears a flag on scope exit, also when an exception passes.
class FlagScope {
public:
    // The flag must be clear on entry, since the destructor sets it to false rather than back to
    // an earlier value; both seek defaults test it first.
    explicit FlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~FlagScope() { FFlag = false; }

private:
    bool& FFlag;
};

// One read(2)/write(2) moves at most this much; Linux caps a call just below 2 GB.
constexpr int64_t MaxTransfer = int64_t(1) << 30;

}  // namespace

// ---------------------------------------------------------------- TStream

int64_t TStream::Seek(int64_t Offset, int Origin)
{
    // A set flag means the default Seek32 has called back here, so neither slot is overridden and
    // going on would recurse without end.
    if (FInDefaultSeek)
        throw EStreamError("Stream does not implement Seek");
    // Narrowing would wrap: an offset of 3000000000 would become negative and seek backwards, so
    // it raises instead.
    if (Offset < std::numeric_limits<int32_t>::min() || Offset > std::numeric_limits<int32_t>::max())
        throw EStreamError("Stream seek offset out of 32-bit range");
    FlagScope Guard(FInDefaultSeek);
    return Seek32(static_cast<int32_t>(Offset), Origin);
}

int32_t TStream::Seek32(int32_t Offset, int Origin)
{
    if (FInDefaultSeek)
        throw EStreamError("Stream does not implement Seek");
    int64_t Result;
    {
        FlagScope Guard(FInDefaultSeek);
        Result = Seek(static_cast<int64_t>(Offset), Origin);
    }
    // A truncated position would send the caller to the wrong place.
    if (Result < std::numeric_limits<int32_t>::min() || Result > std::numeric_limits<int32_t>::max())
        throw EStreamError("Stream position out of 32-bit range");
    return static_cast<int32_t>(Result);
}

int64_t TStream::GetPosition()
{
    return Seek(0, soFromCurrent);
}

void TStream::SetPosition(int64_t Pos)
{
    Seek(Pos, soFromBeginning);
}

int64_t TStream::GetSize()
{
    // The old position has to be read before the seek to the end, or there would be nothing to
    // return to.
    const int64_t Pos = Seek(0, soFromCurrent);
    const int64_t Result = Seek(0, soFromEnd);
    Seek(Pos, soFromBeginning);
    return Result;
}

void TStream::SetSize(int64_t /*NewSize*/) {}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    // The raise is virtual so that a file stream can add its name and the system's reason.
    if (Count != 0 && Write(Buffer, Count) != Count)
        RaiseWriteError();
}

void TStream::RaiseWriteError()
{
    throw EWriteError();
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count)
{
    if (Count == 0) {
        // GetSize puts the position back where it found it, so the copy below starts at byte 0.
        Source->SetPosition(0);
        Count = Source->GetSize();
    }
    if (Count <= 0)
        return 0;
    constexpr int64_t MaxBuffer = 1 << 20;
    // A small copy allocates only what it needs. A count of 2500000 goes in pieces of 1048576,
    // 1048576 and 402848 bytes.
    std::vector<uint8_t> Buffer(static_cast<size_t>(std::min(Count, MaxBuffer)));
    for (int64_t Left = Count; Left > 0;) {
        const int64_t N = std::min<int64_t>(Left, static_cast<int64_t>(Buffer.size()));
        // A source that ends early raises here, before its last piece is written; the pieces
        // already written stay in this stream.
        Source->ReadBuffer(Buffer.data(), N);
        WriteBuffer(Buffer.data(), N);
        Left -= N;
    }
    return Count;
}

// ---------------------------------------------------------------- THandleStream

THandleStream::THandleStream(int Handle) : FHandle(Handle) {}

int64_t THandleStream::Read(void* Buffer, int64_t Count)
{
    int64_t Total = 0;
    auto* Dest = static_cast<uint8_t*>(Buffer);
    while (Total < Count) {
        // Pipes and terminals may deliver less than was asked for, so the loop asks again for the
        // rest until read gives 0 or fails.
        const ssize_t N = ::read(FHandle, Dest + Total, static_cast<size_t>(std::min(Count - Total, MaxTransfer)));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;  // end of file, or an error: report what arrived
        Total += N;
    }
    return Total;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count)
{
    int64_t Total = 0;
    const auto* Source = static_cast<const uint8_t*>(Buffer);
    while (Total < Count) {
        const ssize_t N =
            ::write(FHandle, Source + Total, static_cast<size_t>(std::min(Count - Total, MaxTransfer)));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0) {
            // Disk full or another error: the caller sees a short write.
            FWriteErrno = N < 0 ? errno : 0;
            break;
        }
        Total += N;
    }
    return Total;
}

void THandleStream::RaiseWriteError()
{
    // Zero means that write gave no error code, so there is no system reason to quote and the
    // general message has to do.
    if (FWriteErrno == 0)
        TStream::RaiseWriteError();
    const std::string Name = WriteErrorName();
    const std::string Reason = SysErrorMessage(FWriteErrno);
    throw EWriteError(Name.empty() ? Reason : "Cannot write file \"" + Name + "\". " + Reason);
}

int64_t THandleStream::Seek(int64_t Offset, int Origin)
{
    // Indexed by the soFrom constants 0, 1 and 2, hence the range check before the lookup.
    static const int Whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (Origin < 0 || Origin > 2) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int64_t>(::lseek(FHandle, static_cast<off_t>(Offset), Whence[Origin]));
}

int64_t THandleStream::GetSize()
{
    // For a regular file fstat gives the size without moving the position. Other kinds, such as
    // block devices, report no useful st_size, so they are measured by seeking.
    struct stat Info {};
    if (fstat(FHandle, &Info) == 0 && S_ISREG(Info.st_mode))
        return static_cast<int64_t>(Info.st_size);
    return TStream::GetSize();
}

void THandleStream::SetSize(int64_t NewSize)
{
    // The code is a parameter because posix_fallocate returns its error instead of setting errno.
    const auto Fail = [](int Code) {
        throw EInOutError("Unable to set the file size. " + SysErrorMessage(Code), Code);
    };
    if (NewSize < 0)
        Fail(EINVAL);
    struct stat Info {};
    if (fstat(FHandle, &Info) != 0)
        Fail(errno);
    const int64_t OldSize = static_cast<int64_t>(Info.st_size);
    if (NewSize > OldSize) {
        // Reserve the blocks now, as Windows does when it sets the end of a
        // file, so that running out of disk shows here.
        int Code;
        do
            Code = posix_fallocate(FHandle, static_cast<off_t>(OldSize), static_cast<off_t>(NewSize - OldSize));
        while (Code == EINTR);
        if (Code == EOPNOTSUPP || Code == EINVAL) {
            // Here the file system cannot reserve blocks. ftruncate still sets the length, but the
            // new part may be a hole, so a full disk can show on a later write.
            if (ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
                Fail(errno);
        } else if (Code != 0) {
            Fail(Code);
        }
    } else if (NewSize < OldSize) {
        if (ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
            Fail(errno);
    }
    // Neither resizing call moves the file offset, so it is set here, also when the size was
    // already right.
    if (::lseek(FHandle, static_cast<off_t>(NewSize), SEEK_SET) < 0)
        Fail(errno);
}

// ---------------------------------------------------------------- TFileStream

namespace {

int OpenOrRaise(const std::string& FileName, uint16_t Mode)
{
    if (Mode == fmCreate) {
        const int Fd = FileCreate(FileName);
        if (Fd < 0) {
            // Saved first, because building the message may itself change errno.
            const int Code = errno;
            throw EFCreateError("Cannot create file \"" + ExpandFileName(FileName) + "\". " + SysErrorMessage(Code));
        }
        return Fd;
    }
    const int Fd = FileOpen(FileName, Mode);
    if (Fd < 0) {
        const int Code = errno;
        throw EFOpenError("Cannot open file \"" + ExpandFileName(FileName) + "\". " + SysErrorMessage(Code));
    }
    return Fd;
}

}  // namespace

// The file is opened while the base is being initialised: if that raises, the destructor does not
// run and no descriptor is left to close.
TFileStream::TFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(OpenOrRaise(FileName, Mode)), FFileName(FileName)
{
}

TFileStream::~TFileStream()
{
    FileClose(FHandle);
}

std::string TFileStream::WriteErrorName() const
{
    return ExpandFileName(FFileName);
}

// ---------------------------------------------------------------- TCustomMemoryStream

void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size)
{
    // Neither frees the earlier block nor touches FPosition; both are the derived class's
    // business.
    FMemory = Ptr;
    FSize = Size;
}

int64_t TCustomMemoryStream::Read(void* Buffer, int64_t Count)
{
    if (FPosition < 0 || Count <= 0)
        return 0;
    // With 10 bytes and position 8, a request for 5 gives 2. At position 12 the difference is -2,
    // which counts as the end.
    const int64_t N = std::min(FSize - FPosition, Count);
    if (N <= 0)
        return 0;
    std::memcpy(Buffer, static_cast<const uint8_t*>(FMemory) + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

// The position is not clipped to the block. Read and Write check for a negative one themselves,
// and an unknown origin leaves it unchanged.
int64_t TCustomMemoryStream::Seek(int64_t Offset, int Origin)
{
    switch (Origin) {
    case soFromBeginning:
        FPosition = Offset;
        break;
    case soFromCurrent:
        FPosition = SaturatingAdd(FPosition, Offset);
        break;
    case soFromEnd:
        FPosition = SaturatingAdd(FSize, Offset);
        break;
    default:
        break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream)
{
    // Writes the whole block from its start, whatever FPosition is, and leaves FPosition alone.
    if (FSize != 0)
        Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName)
{
    TFileStream File(FileName, fmCreate);
    SaveToStream(&File);
}

// ---------------------------------------------------------------- TMemoryStream

namespace {

// Capacity moves in whole blocks of this size.
constexpr int64_t MemoryDelta = 0x2000;

int64_t RoundToDelta(int64_t Size)
{
    // Sizes this close to the maximum would overflow in the addition below. Otherwise 1 gives
    // 8192, 8192 stays, 8193 gives 16384 and 0 stays 0.
    if (Size > MaxInt64 - (MemoryDelta - 1))
        throw EOutOfMemory();
    return (Size + MemoryDelta - 1) & ~(MemoryDelta - 1);
}

}  // namespace

TMemoryStream::~TMemoryStream()
{
    std::free(FMemory);
}

// Changes only the block and FCapacity. A caller that shrinks it must lower FSize as well, as
// SetSize and Clear do.
void TMemoryStream::SetCapacity(int64_t NewCapacity)
{
    if (NewCapacity == FCapacity)
        return;
    // Handled apart because realloc with size 0 behaves differently between C libraries.
    if (NewCapacity == 0) {
        std::free(FMemory);
        FMemory = nullptr;
        FCapacity = 0;
        return;
    }
    if (static_cast<uint64_t>(NewCapacity) > std::numeric_limits<size_t>::max())
        throw EOutOfMemory();
    // The result goes to a local first: when realloc fails the old block is still valid, and
    // FMemory must keep pointing to it.
    void* Block = std::realloc(FMemory, static_cast<size_t>(NewCapacity));
    if (Block == nullptr)
        throw EOutOfMemory();
    FMemory = Block;
    FCapacity = NewCapacity;
}

void TMemoryStream::GrowFor(int64_t NeededSize)
{
    if (NeededSize <= FCapacity)
        return;
    // Half again the current capacity, so a stream filled by many small
    // writes is copied only a logarithmic number of times.
    const int64_t Geometric = FCapacity > MaxInt64 / 2 ? MaxInt64 : FCapacity + FCapacity / 2;
    // From capacity 16384, a need of 16385 gives 24576. The inner cap keeps the geometric figure
    // itself from making RoundToDelta raise.
    SetCapacity(RoundToDelta(std::max(NeededSize, std::min(Geometric, MaxInt64 - MemoryDelta))));
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (FPosition < 0 || Count <= 0)
        return 0;
    int64_t End;
    // An end beyond 64 bits writes nothing, which WriteBuffer turns into an exception.
    if (__builtin_add_overflow(FPosition, Count, &End))
        return 0;
    if (End > FSize) {
        // May move the block, so FMemory is read only afterwards. If it raises, size and position
        // are still as before.
        GrowFor(End);
        // Bytes skipped by a write past the end are zero, not heap leftovers.
        if (FPosition > FSize)
            std::memset(static_cast<uint8_t*>(FMemory) + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = End;
    }
    std::memcpy(static_cast<uint8_t*>(FMemory) + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    return Count;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("Invalid stream size");
    const int64_t OldSize = FSize;
    // Unlike GrowFor this leaves no room beyond the rounding, and shrinking gives memory back;
    // size 0 frees the block.
    SetCapacity(RoundToDelta(NewSize));
    if (NewSize > OldSize)
        std::memset(static_cast<uint8_t*>(FMemory) + OldSize, 0, static_cast<size_t>(NewSize - OldSize));
    FSize = NewSize;
    if (FPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    const int64_t Count = Stream->GetSize();
    // A negative size raises here. From this point the old contents are being replaced, so a short
    // read below does not bring them back.
    SetSize(Count);
    if (Count != 0)
        Stream->ReadBuffer(FMemory, Count);
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&File);
}
