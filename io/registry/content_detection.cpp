// Recognising a picture's format from its first bytes, by one fixed
// sequence of tests: the markers the I/O component's own stream headers
// write, a few plain signatures, then the codecs' tests, the JPEG start of
// image, the registered formats' own tests and camera raw last (its test
// accepts the most).

#include <cstring>
#include <exception>

#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "platform/system/exceptions.h"
#include "io/registry/codec_hooks.h"
#include "io/registry/format_registry.h"
#include "platform/system/files.h"

namespace {

// Up to Count leading bytes from Position; the number read. (The library's
// streams deliver all they can in one read.)
int64_t ReadLeading(TStream* Stream, int64_t Position, uint8_t* Buffer, int64_t Count)
{
    Stream->SetPosition(Position);
    return Stream->Read(Buffer, Count);
}

bool StartsWith(const uint8_t* Bytes, int64_t Have, const char* Signature, int64_t Length)
{
    return Have >= Length && std::memcmp(Bytes, Signature, static_cast<size_t>(Length)) == 0;
}

// "RIFF", four bytes of size, "AVI ".
bool IsAviStream(TStream* Stream, int64_t Position)
{
    uint8_t Head[12];
    const int64_t Have = ReadLeading(Stream, Position, Head, sizeof Head);
    return Have == 12 && std::memcmp(Head, "RIFF", 4) == 0 && std::memcmp(Head + 8, "AVI ", 4) == 0;
}

// The signatures detection knows itself; 0 when none matches. Size is the
// whole stream's size, as the stream headers' minimum lengths count it.
int32_t LeadingBytesFormat(TStream* Stream, int64_t Position, int64_t Size)
{
    uint8_t Head[5];
    const int64_t Have = ReadLeading(Stream, Position, Head, sizeof Head);
    // Fewer than five bytes are left to the codecs' tests.
    if (Have < 5)
        return ioUnknown;
    // A zero byte ends the tag of a stream header.
    if (Size > 12 && StartsWith(Head, Have, "JFIF\0", 5))
        return ioJPEG;
    if (Size > 13 && StartsWith(Head, Have, "GIF", 3))
        return ioGIF;
    if (Size > 12 && StartsWith(Head, Have, "PCX2\0", 5))
        return ioPCX;
    if (Size > 4 && StartsWith(Head, Have, "PCX\0", 4))
        return ioPCX;
    if (Size > 14 && StartsWith(Head, Have, "BM", 2))
        return ioBMP;
    // A plain PCX file: manufacturer 10, version 0 to 5.
    if (Size > 128 && Head[0] == 10 && Head[1] <= 5)
        return ioPCX;
    if (Size > 12 && StartsWith(Head, Have, "TIFF\0", 5))
        return ioTIFF;
    return ioUnknown;
}

// Runs Test from Position and puts the position back.
bool Passes(TIEStreamTest Test, TStream* Stream, int64_t Position)
{
    if (Test == nullptr)
        return false;
    Stream->SetPosition(Position);
    const bool Result = Test(Stream);
    Stream->SetPosition(Position);
    return Result;
}

int32_t DetectAt(TStream* Stream, int64_t Position, int64_t Size)
{
    const int32_t Leading = LeadingBytesFormat(Stream, Position, Size);
    if (Leading != ioUnknown)
        return Leading;

    const TIECodecTests& Codec = CodecTests();
    if (Passes(Codec.HdPhoto, Stream, Position))
        return ioHDP;
    // Many camera-raw formats are TIFF files; those are not taken for TIFF.
    if (Passes(Codec.Tiff, Stream, Position) && !Passes(Codec.TiffIsCameraRaw, Stream, Position))
        return ioTIFF;
    if (Size > 8 && Passes(Codec.Png, Stream, Position))
        return ioPNG;

    const struct {
        TIEStreamTest Test;
        int32_t FileType;
    } InOrder[] = {
        {Codec.Dicom, ioDICOM}, {Codec.Ico, ioICO},       {Codec.Cur, ioCUR},
        {Codec.Targa, ioTGA},   {Codec.Pnm, ioPXM},       {Codec.Jp2, ioJP2},
        {Codec.J2k, ioJ2K},     {nullptr, ioAVI},         {Codec.Dcx, ioDCX},
        {Codec.Wmf, ioWMF},     {Codec.Emf, ioEMF},       {Codec.Psd, ioPSD},
        {Codec.VectorObjects, ioIEV}, {Codec.Layers, ioLYR}, {Codec.LayersAndObjects, ioALL},
        // Last of these: the weakest test, its header two zero bytes.
        {Codec.Wbmp, ioWBMP},
    };
    for (const auto& Step : InOrder) {
        const bool Found =
            Step.FileType == ioAVI ? IsAviStream(Stream, Position) : Passes(Step.Test, Stream, Position);
        if (Found)
            return Step.FileType;
    }

    if (Passes(Codec.JpegSoiNear, Stream, Position))
        return ioJPEG;

    for (int32_t I = 0; I < FileFormatCount(); ++I) {
        const TIEFileFormatInfo* Entry = FileFormatAt(I);
        if (Entry->TryFunction == nullptr)
            continue;
        Stream->SetPosition(Position);
        const bool Found = Entry->TryFunction(Stream, Entry->FileType);
        Stream->SetPosition(Position);
        if (Found)
            return Entry->FileType;
    }

    if (Passes(Codec.CameraRaw, Stream, Position))
        return ioRAW;
    return ioUnknown;
}

}  // namespace

int32_t DetectStreamFormat(TStream* Stream)
{
    if (Stream == nullptr)
        return ioUnknown;
    int64_t Position = 0;
    int32_t Result = ioUnknown;
    try {
        Position = Stream->GetPosition();
        const int64_t Size = Stream->GetSize();
        Result = DetectAt(Stream, Position, Size);
    } catch (...) {
        // Unreadable or short streams are simply not recognised; a test
        // that failed for the program's own reason answered nothing about
        // the data, and its failure goes on.
        std::exception_ptr Failure = std::current_exception();
        if (!IsProgramFailure(Failure))
            Failure = nullptr;
        try {
            Stream->SetPosition(Position);
        } catch (...) {
        }
        if (Failure)
            std::rethrow_exception(Failure);
        return ioUnknown;
    }
    try {
        Stream->SetPosition(Position);
    } catch (...) {
    }
    return Result;
}

int32_t DetectFileFormat(const std::string& FileName, bool Verify)
{
    if (FileName.empty() || !FileExists(FileName))
        return ioUnknown;
    const TIEFileFormatInfo* ByExtension = FindFileFormatByExtension(ExtractFileExt(FileName));
    int32_t Result = ioUnknown;
    try {
        TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        Result = DetectStreamFormat(&File);
        // A camera's raw data without a container of their own (a sensor
        // dump) are taken for camera raw only when the extension says so.
        if (Result == ioUnknown && ByExtension != nullptr && ByExtension->FileType == ioRAW &&
            Passes(CodecTests().CameraRawAnyLayout, &File, 0))
            Result = ioRAW;
    } catch (...) {
        RethrowProgramFailure();
        return ioUnknown;
    }

    if (ByExtension != nullptr && ByExtension->FileType == ioRAW && Result == ioTIFF)
        return ioRAW;
    if (ByExtension != nullptr && !ByExtension->InternalFormat)
        return ByExtension->FileType;
    if (Verify && Result != ioUnknown) {
        if (ByExtension == nullptr)
            return ioUnknown;
        // Icons and cursors share their structure: the extension decides.
        if (Result == ioICO || Result == ioCUR)
            return ByExtension->FileType;
        if (ByExtension->FileType != Result)
            return ioUnknown;
    }
    return Result;
}

bool IsReadablePictureFile(const std::string& FileName)
{
    if (IsKnownFileExtension(FileName))
        return true;
    const int32_t FileType = DetectFileFormat(FileName, false);
    if (FileType == ioUnknown || FileType == ioTGA || FileType == ioWBMP || FileType == ioRAW)
        return false;
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    return Entry != nullptr && Entry->ReadFunction != nullptr;
}
