#include "io/pdf/pdf_page_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "io/pdf/pdf_output_buffer.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

namespace {

// Page data move between memory and the store in blocks of this size: large
// enough that a page is a handful of system calls, small beside a page.
constexpr int64_t BlockSize = int64_t(1) << 20;
// Another process may take a proposed name before it is created.
constexpr int CreateAttempts = 16;

std::string StoreFolder()
{
    return IETempDirectory.empty() ? TemporaryDirectory() : IncludeTrailingPathDelimiter(IETempDirectory);
}

std::unique_ptr<uint8_t[]> NewBlock(int64_t Size)
{
    std::unique_ptr<uint8_t[]> Block(new (std::nothrow) uint8_t[size_t(Size)]);
    if (!Block)
        throw EOutOfMemory();
    return Block;
}

}  // namespace

// ---- The store

TIEPdfPageStore::TIEPdfPageStore() = default;
TIEPdfPageStore::~TIEPdfPageStore() = default;

void TIEPdfPageStore::Open()
{
    if (FFile)
        return;
    const std::string Folder = StoreFolder();
    std::string Name;
    for (int Attempt = 1;; ++Attempt) {
        MakeTempFileName("pdfpages", Folder, Name);
        try {
            FFile = std::make_unique<TIETemporaryFileStream>(Name);
            return;
        } catch (const EInOutError& E) {
            if (E.ErrorCode != EEXIST || Attempt == CreateAttempts)
                throw;
        }
    }
}

bool TIEPdfPageStore::WriteAt(int64_t Position, const uint8_t* Data, int64_t Count)
{
    // A short transfer hides the reason of the call that failed; asking for
    // the rest again makes that call first and keeps its errno.
    int64_t Done = 0;
    while (Done < Count) {
        const int64_t Moved = FileWriteAt(FFile->Handle(), Data + Done, Count - Done, Position + Done);
        if (Moved < 0)
            return false;
        if (Moved == 0) {
            errno = ENOSPC;
            return false;
        }
        Done += Moved;
    }
    return true;
}

void TIEPdfPageStore::Rollback(int64_t Mark)
{
    if (Mark < 0 || Mark >= FSize)
        return;
    FSize = Mark;
    // Gives the disk space back; the next page overwrites the bytes anyway.
    if (FFile && ftruncate(FFile->Handle(), FSize) != 0) {
        // Then the bytes stay until the next page overwrites them.
    }
}

void TIEPdfPageStore::CopyTo(TStream* Stream, int64_t Offset, int64_t Size)
{
    if (Size <= 0)
        return;
    if (!FFile || Offset < 0 || Offset + Size > FSize)
        throw EInOutError("The PDF page data are not in the store", EINVAL);
    // Into a document's file: from file to file in the system, where it can.
    if (auto* Output = dynamic_cast<TPdfOutputBuffer*>(Stream)) {
        const int64_t Copied = Output->CopyFromFile(FFile->Handle(), Offset, Size);
        Offset += Copied;
        Size -= Copied;
        if (Size == 0)
            return;
    }
    auto Block = NewBlock(std::min(Size, BlockSize));
    while (Size > 0) {
        const int64_t Count = std::min(Size, BlockSize);
        const int64_t Got = FileReadAt(FFile->Handle(), Block.get(), Count, Offset);
        if (Got != Count) {
            const int Code = Got < 0 ? errno : EIO;
            throw EInOutError("Cannot read the PDF page data. " + SysErrorMessage(Code), Code);
        }
        Stream->WriteBuffer(Block.get(), Count);
        Offset += Count;
        Size -= Count;
    }
}

// ---- One page's writer

TIEPdfStoreWriter::TIEPdfStoreWriter(TIEPdfPageStore& Store) : FStore(Store), FStart(Store.Size())
{
    FStore.Open();
}

// Nothing to undo: the store's size only moves at Finish, and what was
// written past it is overwritten by the next page.
TIEPdfStoreWriter::~TIEPdfStoreWriter() = default;

int64_t TIEPdfStoreWriter::Read(void*, int64_t) { return 0; }

bool TIEPdfStoreWriter::Drain()
{
    if (FError != 0)
        return false;
    if (!FBuffer.empty()) {
        if (!FStore.WriteAt(FStart + FFlushed, FBuffer.data(), int64_t(FBuffer.size()))) {
            FError = errno != 0 ? errno : EIO;
            return false;
        }
        FFlushed += int64_t(FBuffer.size());
        FBuffer.clear();
    }
    return true;
}

int64_t TIEPdfStoreWriter::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0 || FError != 0 || FFinished)
        return 0;
    const auto* Bytes = static_cast<const uint8_t*>(Buffer);
    if (int64_t(FBuffer.size()) + Count > BlockSize) {
        if (!Drain())
            return 0;
        if (Count >= BlockSize) {
            // Large pieces go straight to the file.
            if (!FStore.WriteAt(FStart + FFlushed, Bytes, Count)) {
                FError = errno != 0 ? errno : EIO;
                return 0;
            }
            FFlushed += Count;
            FWritten += Count;
            return Count;
        }
    }
    try {
        if (FBuffer.capacity() == 0)
            FBuffer.reserve(size_t(BlockSize));
        FBuffer.insert(FBuffer.end(), Bytes, Bytes + Count);
    } catch (const std::bad_alloc&) {
        FError = ENOMEM;
        return 0;
    }
    FWritten += Count;
    return Count;
}

int64_t TIEPdfStoreWriter::Seek(int64_t Offset, int Origin)
{
    if ((Origin == soFromCurrent && Offset == 0) || (Origin == soFromBeginning && Offset == FWritten) ||
        (Origin == soFromEnd && Offset == 0))
        return FWritten;
    throw EStreamError("PDF page data can only be written forward");
}

void TIEPdfStoreWriter::CheckFailure() const
{
    if (FError != 0)
        throw EInOutError("Cannot write the PDF page data. " + SysErrorMessage(FError), FError);
}

int64_t TIEPdfStoreWriter::Finish()
{
    if (!FFinished) {
        Drain();
        CheckFailure();
        FFinished = true;
        FStore.FSize = FStart + FWritten;
    }
    return FWritten;
}
