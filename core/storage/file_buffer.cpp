#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include <sys/stat.h>

#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

namespace {

// Store-to-store copies move this much at a time.
constexpr int64_t CopyBlockSize = 0x100000;
// Another process may take a proposed name between the proposal and the
// exclusive creation; then a new name is drawn, this many times at most.
constexpr int CreateAttempts = 16;

std::unique_ptr<uint8_t[]> AllocateBlock(int64_t Size)
{
    if (Size < 0 || static_cast<uint64_t>(Size) > SIZE_MAX)
        throw EOutOfMemory();
    // At least one byte, so that every view has a distinct address.
    std::unique_ptr<uint8_t[]> Block(new (std::nothrow) uint8_t[std::max<size_t>(static_cast<size_t>(Size), 1)]);
    if (!Block)
        throw EOutOfMemory();
    return Block;
}

}  // namespace

TIEFileBuffer::TIEFileBuffer() = default;

TIEFileBuffer::~TIEFileBuffer()
{
    Close();
}

bool TIEFileBuffer::TakeFile(int Handle, int64_t Offset)
{
    Close();
    struct stat Info {};
    if (Handle < 0 || Offset < 0 || fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    FFileName.clear();
    FAllocateError = 0;
    try {
        FStream = std::make_unique<TIETemporaryFileStream>(Handle);
    } catch (...) {
        return false;
    }
    FFileHandle = Handle;
    FBase = Offset;
    return true;
}

bool TIEFileBuffer::AllocateFile(const std::string& Prefix, bool UseFile, int64_t Size)
{
    Close();
    const std::string Dir =
        IETempDirectory.empty() ? TemporaryDirectory() : IncludeTrailingPathDelimiter(IETempDirectory);
    MakeTempFileName(Prefix, Dir, FFileName);
    FAllocateError = 0;
    try {
        if (Size < 0) {
            FAllocateError = EINVAL;
            return false;
        }
        if (UseFile) {
            for (int Attempt = 1;; ++Attempt) {
                try {
                    auto File = std::make_unique<TIETemporaryFileStream>(FFileName);
                    FFileHandle = File->Handle();
                    FStream = std::move(File);
                    break;
                } catch (const EInOutError& E) {
                    if (E.ErrorCode != EEXIST || Attempt == CreateAttempts)
                        throw;
                    MakeTempFileName(Prefix, Dir, FFileName);
                }
            }
        } else {
            FStream = std::make_unique<TMemoryStream>();
        }
        // For a file this reserves the blocks on disk, so running out of
        // space fails now rather than losing rows later.
        FStream->SetSize(Size);
        return true;
    } catch (const EInOutError& E) {
        FAllocateError = E.ErrorCode != 0 ? E.ErrorCode : EIO;
    } catch (const EOutOfMemory&) {
        FAllocateError = ENOMEM;
    } catch (const std::bad_alloc&) {
        FAllocateError = ENOMEM;
    } catch (...) {
        FAllocateError = EIO;
    }
    // A half-made store would pass for an allocated one: drop it.
    FStream.reset();
    FFileHandle = -1;
    return false;
}

void TIEFileBuffer::SetSize(int64_t Size)
{
    if (!IsAllocated())
        throw EInvalidOperation("TIEFileBuffer: no store is allocated");
    FStream->SetSize(FBase + Size);
}

void TIEFileBuffer::ReadAt(int64_t Position, uint8_t* Buffer, int64_t Count)
{
    int64_t Got;
    if (FFileHandle >= 0) {
        Got = FileReadAt(FFileHandle, Buffer, Count, FBase + Position);
        // Short is fine only at the file's end; before it, the system failed.
        if (Got < 0 || (Got < Count && FBase + Position + Got < FStream->GetSize())) {
            const int Code = Got < 0 ? errno : EIO;
            throw EInOutError("Unable to read the temporary file. " + SysErrorMessage(Code), Code);
        }
    } else {
        FStream->SetPosition(Position);
        Got = std::max<int64_t>(FStream->Read(Buffer, Count), 0);
    }
    // Only the part past the store's end can be missing: it reads as zero.
    if (Got < Count)
        std::memset(Buffer + Got, 0, static_cast<size_t>(Count - Got));
}

void TIEFileBuffer::WriteAt(int64_t Position, const uint8_t* Buffer, int64_t Count)
{
    if (FFileHandle >= 0) {
        if (FileWriteAt(FFileHandle, Buffer, Count, FBase + Position) != Count) {
            const int Code = errno;
            throw EInOutError("Unable to write the temporary file. " + SysErrorMessage(Code), Code);
        }
    } else {
        FStream->SetPosition(Position);
        FStream->WriteBuffer(Buffer, Count);
    }
}

uint8_t* TIEFileBuffer::Map(uint8_t Access, int64_t Position, int64_t Size)
{
    if (Position < 0 || Size < 0 || Position > INT64_MAX - Size)
        throw EInOutError("Invalid range of the temporary store", EINVAL);
    TView View{Position, Size, AllocateBlock(Size), Access};
    if (FStream && (Access & ieaRead) != 0)
        ReadAt(Position, View.Block.get(), Size);
    else
        std::memset(View.Block.get(), 0, static_cast<size_t>(Size));
    uint8_t* Result = View.Block.get();
    FViews.push_back(std::move(View));
    return Result;
}

void TIEFileBuffer::ReleaseView(TView& View)
{
    // The block goes with the view whatever the write-back does.
    TView Released = std::move(View);
    if (FStream && (Released.Access & ieaWrite) != 0)
        WriteAt(Released.Position, Released.Block.get(), Released.Size);
}

void TIEFileBuffer::Unmap(const void* Block)
{
    // Callers usually release the view they took last.
    for (size_t i = FViews.size(); i-- > 0;) {
        if (FViews[i].Block.get() == Block) {
            TView Released = std::move(FViews[i]);
            FViews.erase(FViews.begin() + static_cast<std::ptrdiff_t>(i));
            ReleaseView(Released);
            return;
        }
    }
    throw EListError(int64_t(-1));
}

void TIEFileBuffer::UnmapAll()
{
    if (!IsAllocated())
        return;
    std::exception_ptr FirstFailure;
    while (!FViews.empty()) {
        TView Released = std::move(FViews.back());
        FViews.pop_back();
        try {
            ReleaseView(Released);
        } catch (...) {
            if (!FirstFailure)
                FirstFailure = std::current_exception();
        }
    }
    if (FirstFailure)
        std::rethrow_exception(FirstFailure);
}

void TIEFileBuffer::CopyTo(TIEFileBuffer* Dest, int64_t Position, int64_t Size)
{
    if (Dest == nullptr || !IsAllocated() || !Dest->IsAllocated())
        return;
    UnmapAll();
    Dest->UnmapAll();
    if (Size <= 0 || Position < 0)
        return;
    auto Block = AllocateBlock(std::min(Size, CopyBlockSize));
    for (int64_t Done = 0; Done < Size;) {
        const int64_t N = std::min(CopyBlockSize, Size - Done);
        ReadAt(Position + Done, Block.get(), N);
        Dest->WriteAt(Position + Done, Block.get(), N);
        Done += N;
    }
}

void TIEFileBuffer::Close()
{
    // The store goes with whatever the views held, so nothing is written
    // back; views taken without a store go too, so that none lingers into
    // the next store.
    FViews.clear();
    // The file was unlinked when it was created: closing it frees it. It is
    // not deleted by name, since the name may belong to someone else by now.
    FStream.reset();
    FFileHandle = -1;
    FBase = 0;
}
