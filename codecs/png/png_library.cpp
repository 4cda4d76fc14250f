#include "codecs/png/png_library.h"

#include <cstdio>
#include <cstring>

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

}  // namespace

void PngInitRecord(TPngLibraryRecord& Record, TStream* Stream, bool* Aborting)
{
    std::memset(static_cast<void*>(&Record), 0, sizeof(Record));
    Record.Stream = Stream;
    Record.Aborting = Aborting;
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

void PngReadHook(png_structp Png, png_bytep Data, size_t Length)
{
    TPngLibraryRecord* Record = RecordOfIo(Png);
    int64_t Got = -1;
    if (!Record->StreamFailed) {
        try {
            Got = Record->Stream->Read(Data, int64_t(Length));
        } catch (...) {
            Got = -1;
        }
    }
    // The error is raised outside the handler: leaving a catch block by a
    // long jump would skip the exception's clean-up.
    if (Got != int64_t(Length)) {
        MarkStreamFailed(Record);
        png_error(Png, "Read Error");
    }
}

void PngWriteHook(png_structp Png, png_bytep Data, size_t Length)
{
    TPngLibraryRecord* Record = RecordOfIo(Png);
    if (Record->StreamFailed)
        return;
    int64_t Put = -1;
    try {
        Put = Record->Stream->Write(Data, int64_t(Length));
    } catch (...) {
        Put = -1;
    }
    if (Put != int64_t(Length))
        MarkStreamFailed(Record);
}

void PngFlushHook(png_structp) {}
