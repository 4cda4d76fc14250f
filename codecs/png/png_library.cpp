#include "codecs/png/png_library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/util/untrusted_input.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"

namespace {

TPngLibraryRecord* RecordOfError(png_structp Png)
{
    return static_cast<TPngLibraryRecord*>(png_get_error_ptr(Png));
}

TPngLibraryRecord* RecordOfIo(png_structp Png)
{
    return static_cast<TPngLibraryRecord*>(png_get_io_ptr(Png));
}

void MarkStreamFailed(TPngLibraryRecord* Record)
{
    Record->StreamFailed = true;
    if (Record->Aborting)
        *Record->Aborting = true;
}

// Inside a hook's catch block: keeps a failure of the program's own for the
// codec; true when it was one.
bool KeepProgramFailure(TPngLibraryRecord* Record)
{
    if (!Record->ProgramFailure || !IsProgramFailure(std::current_exception()))
        return false;
    *Record->ProgramFailure = std::current_exception();
    return true;
}

}  // namespace

void PngInitRecord(TPngLibraryRecord& Record, TStream* Stream, bool* Aborting,
                   std::exception_ptr* ProgramFailure)
{
    std::memset(static_cast<void*>(&Record), 0, sizeof(Record));
    Record.Stream = Stream;
    Record.Aborting = Aborting;
    Record.ProgramFailure = ProgramFailure;
    Record.NextChunk = 8;  // after the signature
}

void PngRaiseProgramFailure(TPngLibraryRecord& Record)
{
    std::exception_ptr Failure;
    if (Record.ProgramFailure && *Record.ProgramFailure)
        std::swap(Failure, *Record.ProgramFailure);
    const bool OutOfMemory = Record.OutOfMemory;
    Record.OutOfMemory = false;
    if (!Failure && !OutOfMemory)
        return;
    if (Record.Aborting)
        *Record.Aborting = true;
    if (Failure)
        std::rethrow_exception(Failure);
    throw std::bad_alloc();
}

void PngErrorHook(png_structp Png, png_const_charp Message)
{
    TPngLibraryRecord* Record = RecordOfError(Png);
    if (Record->Aborting)
        *Record->Aborting = true;
    std::snprintf(Record->Text, sizeof(Record->Text), "%s", Message ? Message : "");
    LeaveCLibraryFrame(Record->Frame, "PNG");
}

void PngWarningHook(png_structp, png_const_charp) {}

png_voidp PngMallocHook(png_structp Png, png_alloc_size_t Size)
{
    png_voidp Block = std::malloc(Size);
    if (Block == nullptr)
        static_cast<TPngLibraryRecord*>(png_get_mem_ptr(Png))->OutOfMemory = true;
    return Block;
}

void PngFreeHook(png_structp, png_voidp Block)
{
    std::free(Block);
}

void PngReadHook(png_structp Png, png_bytep Data, size_t Length)
{
    TPngLibraryRecord* Record = RecordOfIo(Png);
    int64_t Got = -1;
    if (!Record->StreamFailed) {
        try {
            Got = Record->Stream->Read(Data, int64_t(Length));
        } catch (...) {
            Got = -1;
            KeepProgramFailure(Record);
        }
    }
    // The error is raised outside the handler: leaving a catch block by a
    // long jump would skip the exception's clean-up.
    if (Got != int64_t(Length)) {
        MarkStreamFailed(Record);
        png_error(Png, "Read Error");
    }
    const bool ChunkHeader = Record->Delivered == Record->NextChunk && Length >= 4;
    Record->Delivered += int64_t(Length);
    if (!ChunkHeader)
        return;
    const uint32_t ChunkLength =
        (uint32_t(Data[0]) << 24) | (uint32_t(Data[1]) << 16) | (uint32_t(Data[2]) << 8) | uint32_t(Data[3]);
    Record->NextChunk += 12 + int64_t(ChunkLength);
    // Image data are inflated as they arrive, never held whole: a file cut
    // inside them still gives the rows that arrived.
    if (Length >= 8 && std::memcmp(Data + 4, "IDAT", 4) == 0)
        return;
    // The data and the CRC follow what was read of the header.
    const int64_t Needed = int64_t(ChunkLength) + 4 + (8 - int64_t(Length));
    bool PastTheEnd = false;
    try {
        PastTheEnd = Needed > IEStreamRemaining(Record->Stream);
    } catch (...) {
        PastTheEnd = true;
        KeepProgramFailure(Record);
    }
    if (PastTheEnd) {
        MarkStreamFailed(Record);
        png_error(Png, "Chunk length past the end of the data");
    }
}

void PngWriteHook(png_structp Png, png_bytep Data, size_t Length)
{
    TPngLibraryRecord* Record = RecordOfIo(Png);
    if (Record->StreamFailed)
        return;
    int64_t Put = -1;
    bool Own = false;
    try {
        Put = Record->Stream->Write(Data, int64_t(Length));
    } catch (...) {
        Put = -1;
        Own = KeepProgramFailure(Record);
    }
    if (Put != int64_t(Length))
        MarkStreamFailed(Record);
    // Not the target's fault: the library call ends here, outside the
    // handler (which a jump must not leave), and the writer raises it.
    if (Own)
        png_error(Png, "Write Error");
}

void PngFlushHook(png_structp) {}
