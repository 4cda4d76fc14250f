// Loading without naming a format: by the file's extension, by a given
// file-type id, or by the content of a stream or memory block. Built-in
// formats go to the component's per-format members; formats registered from
// outside are read through their registry entry.

#include <initializer_list>
#include <memory>

#include "core/streams/iestreams.h"
#include "core/util/text_helpers.h"
#include "io/dispatch/dispatch_internal.h"
#include "io/video/video_files.h"
#include "platform/system/exceptions.h"

namespace {

bool OneOf(int32_t FileType, std::initializer_list<int32_t> Ids)
{
    for (int32_t Id : Ids)
        if (Id == FileType)
            return true;
    return false;
}

// Built-in ids that a load from a stream of detected content, or of a
// given type, hands to the per-format stream member.
bool DetectedStreamLoads(int32_t FileType)
{
    return (FileType >= ioTIFF && FileType <= ioJ2K) ||
           OneOf(FileType, {ioDCX, ioRAW, ioPSD, ioIEV, ioLYR, ioALL, ioDICOM, ioHDP});
}

bool TypedStreamLoads(int32_t FileType)
{
    return (FileType >= ioTIFF && FileType <= ioPNG) || (FileType >= ioTGA && FileType <= ioJ2K) ||
           OneOf(FileType, {ioWBMP, ioDCX, ioRAW, ioBMPRAW, ioPSD, ioIEV, ioLYR, ioALL, ioDICOM, ioHDP});
}

// Others may read the file meanwhile, nobody may write it.
constexpr uint16_t LoadMode = fmOpenRead | fmShareDenyWrite;

// The generic file load of a format that is not built in (or built in
// without a file member): the entry's read function on the opened file.
// Without a bitmap Aborting is left set, with or without a notification.
void LoadFileThroughRegistry(TVevuzIzIO& IO, const TIEFileFormatInfo& Entry, const std::string& FileName,
                             bool NotifyWithoutBitmap)
{
    IO.Aborting = true;
    if (!IO.CheckBitmap()) {
        if (NotifyWithoutBitmap)
            IO.DoFinishWork();
        return;
    }
    std::unique_ptr<TIEWideFileStream> File;
    try {
        File = std::make_unique<TIEWideFileStream>(FileName, LoadMode);
    } catch (...) {
        IO.EmptyAfterFailedLoad();
        IO.DoFinishWork();
        throw;
    }
    IO.Aborting = false;
    IO.Params->FileName = FileName;
    IO.Params->FileType = Entry.FileType;
    DispatchRead(IO, Entry, File.get());
    DispatchAfterRead(IO);
    File.reset();
    IO.DoFinishWork();
}

// The generic stream load of a format that is not built in.
void LoadStreamThroughRegistry(TVevuzIzIO& IO, const TIEFileFormatInfo& Entry, TStream* Stream)
{
    IO.Params->ResetInfo();
    IO.Params->FileName.clear();
    IO.Params->FileType = ioUnknown;
    if (Entry.ReadFunction == nullptr) {
        DispatchLoadFail(IO);
        return;
    }
    IO.Aborting = false;
    if (!IO.CheckBitmap()) {
        IO.DoFinishWork();
        return;
    }
    IO.Params->FileType = Entry.FileType;
    DispatchRead(IO, Entry, Stream);
    DispatchAfterRead(IO);
    IO.DoFinishWork();
}

}  // namespace

void TVevuzIzIO::LoadFromFile(const std::string& FileName)
{
    if (IEBitmap == nullptr)
        return;
    if (FileName.empty()) {
        DispatchLoadFail(*this);
        return;
    }
    if (UrlKind(FileName) != 0) {
        LoadFromUrl(FileName);
        return;
    }
    // Frames of video files: an AVI through the AVI members, the other
    // video extensions through the media-file members.
    if (IsVideoFileName(FileName)) {
        LoadVideoFileFrame(FileName);
        return;
    }
    const TIEFileFormatInfo* Entry = FindFileFormatByExtension(ExtractFileExtLowerW(FileName, false));
    if (Entry == nullptr) {
        DispatchLoadFail(*this);
        return;
    }
    if (Entry->InternalFormat && RunFileLoader(Entry->FileType, FileName))
        return;

    Params->FileName.clear();
    Params->FileType = ioUnknown;
    Params->ResetInfo();
    if (Entry->ReadFunction == nullptr) {
        DispatchLoadFail(*this);
        return;
    }
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadFromFile(FileName); });
        return;
    }
    LoadFileThroughRegistry(*this, *Entry, FileName, false);
}

// The content's format for a load. A test that failed for the program's
// own reason fails the load as a reader's would (Aborting, ProgramFailure,
// the bitmap emptied, the finish notification): the file is not at fault,
// and no other road may take it for one that is no picture. False then.
namespace {

template <typename TDetect>
bool DetectForLoad(TVevuzIzIO& IO, int32_t& FileType, TDetect&& Detect)
{
    try {
        FileType = Detect();
        return true;
    } catch (...) {
        if (!IsProgramFailure(std::current_exception()))
            throw;
        IO.ProgramFailure = std::current_exception();
        DispatchLoadFail(IO);
        return false;
    }
}

}  // namespace

void TVevuzIzIO::LoadFromFileAuto(const std::string& FileName)
{
    int32_t FileType = ioUnknown;
    if (!DetectForLoad(*this, FileType, [&] { return DetectFileFormat(FileName, false); }))
        return;
    if (FileType != ioUnknown)
        LoadFromFileFormat(FileName, FileType);
    else
        LoadFromFile(FileName);
}

void TVevuzIzIO::LoadFromFileFormat(const std::string& FileName, int32_t FileType)
{
    // AVI content has no registry entry: its frame is read by the AVI members.
    if (FileType == ioAVI && UrlKind(FileName) == 0) {
        LoadVideoFileFrame(FileName);
        return;
    }
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    if (Entry == nullptr) {
        DispatchLoadRefused(*this);
        return;
    }
    if (Entry->InternalFormat) {
        if (!RunFileLoader(FileType, FileName))
            LoadFromFile(FileName);
        return;
    }
    Params->ResetInfo();
    Params->FileName.clear();
    Params->FileType = ioUnknown;
    if (Entry->ReadFunction == nullptr) {
        DispatchLoadFail(*this);
        return;
    }
    if (ShouldRunAsync()) {
        RunOnIOThread(5, [this, FileName, FileType] { LoadFromFileFormat(FileName, FileType); });
        return;
    }
    LoadFileThroughRegistry(*this, *Entry, FileName, true);
}

void TVevuzIzIO::LoadFromStream(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    int32_t FileType = ioUnknown;
    if (!DetectForLoad(*this, FileType, [&] { return DetectStreamFormat(Stream); }))
        return;
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    if (Entry == nullptr) {
        DispatchLoadRefused(*this);
        return;
    }
    Stream->SetPosition(Position);
    if (Entry->InternalFormat) {
        if (!DetectedStreamLoads(FileType) || !RunStreamLoader(FileType, Stream))
            DispatchLoadRefused(*this);
        return;
    }
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadFromStream(Stream); });
        return;
    }
    LoadStreamThroughRegistry(*this, *Entry, Stream);
}

void TVevuzIzIO::LoadFromStreamFormat(TStream* Stream, int32_t FileType)
{
    if (FileType == ioUnknown) {
        LoadFromStream(Stream);
        return;
    }
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    if (Entry == nullptr) {
        DispatchLoadRefused(*this);
        return;
    }
    if (Entry->InternalFormat) {
        if (!TypedStreamLoads(FileType) || !RunStreamLoader(FileType, Stream))
            DispatchLoadRefused(*this);
        return;
    }
    if (ShouldRunAsync()) {
        RunOnIOThread(6, [this, Stream, FileType] { LoadFromStreamFormat(Stream, FileType); });
        return;
    }
    LoadStreamThroughRegistry(*this, *Entry, Stream);
}

void TVevuzIzIO::LoadFromBuffer(const void* Buffer, int64_t Size, int32_t FileType)
{
    if (Buffer == nullptr || Size <= 0) {
        DispatchLoadRefused(*this);
        return;
    }
    // The stream lives only during this call, so the load must not move to
    // an I/O thread.
    TIESynchronousScope Synchronous(*this);
    TIEMemStream Stream(Buffer, Size);
    if (FileType != ioUnknown)
        LoadFromStreamFormat(&Stream, FileType);
    else
        LoadFromStream(&Stream);
}
