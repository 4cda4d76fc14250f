// Reading only the parameters of a picture (size, depth, resolution,
// format options, metadata) without its pixels. Every failure of the file
// leaves Params->FileType at 0; a failure of the program's own
// (IsProgramFailure: memory run out, no descriptor for the file), whether
// met by the format test or by the header read, does that too and is then
// raised, so that a good file is never taken for one that is no picture.

#include <exception>
#include <memory>

#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "platform/system/exceptions.h"
#include "core/util/text_helpers.h"
#include "io/dispatch/dispatch_internal.h"
#include "io/registry/io_globals.h"
#include "io/video/video_files.h"

namespace {

constexpr int32_t ReadAheadSize = 8192;

// Runs the format's reader with ParamsOnly on Stream. A format without a
// reader here cannot tell its parameters: that is a failure, not an empty
// success that would leave the previous picture's size in Params.
void ReadParamsOnly(TVevuzIzIO& IO, TStream* Stream, int32_t FileType, bool& Aborting)
{
    if (FileType == ioWMF || FileType == ioEMF) {
        IO.ReadMetafileParams(Stream);
        Aborting = IO.Aborting;
        return;
    }
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    if (Entry == nullptr || Entry->ReadFunction == nullptr) {
        Aborting = true;
        return;
    }
    // Only the abort flag and the stop request: no progress is reported
    // for a parameters read.
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Progress.Cancel = IO.MakeProgressRecord().Cancel;
    Entry->ReadFunction(Stream, IO.IEBitmap, *IO.Params, true, Progress);
}

// In a catch block: the failure when it is the program's own, to be raised
// once the read has finished; null for the file's.
std::exception_ptr OwnFailure()
{
    const std::exception_ptr Failure = std::current_exception();
    return IsProgramFailure(Failure) ? Failure : nullptr;
}

}  // namespace

void TVevuzIzIO::ParamsFromFile(const std::string& FileName)
{
    try {
        ParamsFromFileFormat(FileName, DetectFileFormat(FileName, true));
    } catch (...) {
        Params->FileType = ioUnknown;
        RethrowProgramFailure();
    }
}

void TVevuzIzIO::ParamsFromFileFormat(const std::string& FileName, int32_t FileType)
{
    // Videos have no registry entry: their own parameters-only read.
    if (FileType == ioAVI || (FileType == ioUnknown && IsVideoFileName(FileName) && UrlKind(FileName) == 0)) {
        ParamsFromVideoFile(FileName);
        return;
    }
    Params->FileType = FileType;
    std::exception_ptr Failure;
    std::unique_ptr<TIEWideFileStream> File;
    std::unique_ptr<TIEBufferedReadStream> ReadAhead;
    try {
        Params->ResetInfo();
        Aborting = true;
        File = std::make_unique<TIEWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
        ReadAhead = std::make_unique<TIEBufferedReadStream>(File.get(), ReadAheadSize, DefRelativeOrigin);
        Aborting = false;
        ReadParamsOnly(*this, ReadAhead.get(), FileType, Aborting);
    } catch (...) {
        Params->FileType = ioUnknown;
        Failure = OwnFailure();
    }
    if (Aborting)
        Params->FileType = ioUnknown;
    Params->FileName = FileName;
    ReadAhead.reset();
    File.reset();
    DoFinishWork();
    if (Failure)
        std::rethrow_exception(Failure);
}

void TVevuzIzIO::ParamsFromStream(TStream* Stream)
{
    try {
        ParamsFromStreamFormat(Stream, DetectStreamFormat(Stream));
    } catch (...) {
        Params->FileType = ioUnknown;
        RethrowProgramFailure();
    }
}

void TVevuzIzIO::ParamsFromStreamFormat(TStream* Stream, int32_t FileType)
{
    Params->FileType = FileType;
    Aborting = false;
    std::exception_ptr Failure;
    try {
        Params->ResetInfo();
        TIEBufferedReadStream ReadAhead(Stream, ReadAheadSize, DefRelativeOrigin);
        ReadParamsOnly(*this, &ReadAhead, FileType, Aborting);
    } catch (...) {
        Params->FileType = ioUnknown;
        Failure = OwnFailure();
    }
    if (Aborting)
        Params->FileType = ioUnknown;
    DoFinishWork();
    if (Failure)
        std::rethrow_exception(Failure);
}

void TVevuzIzIO::ParamsFromBuffer(const void* Buffer, int64_t Size, int32_t FileType)
{
    if (Buffer == nullptr || Size <= 0) {
        Aborting = true;
        return;
    }
    TIEMemStream Stream(Buffer, Size);
    if (FileType != ioUnknown)
        ParamsFromStreamFormat(&Stream, FileType);
    else
        ParamsFromStream(&Stream);
}
