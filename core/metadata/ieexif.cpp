// EXIF blocks of JPEG files and EXIF read from TIFF-structured files.

#include "core/metadata/ieexif.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

// The slots start out null, so the code below tests each one before calling through it.
TIEExifTiffReadProc IEExifTiffRead = nullptr;
TIEExifJpegWriteProc IEExifJpegWrite = nullptr;
TIEExifTurnProc IEExifTurn = nullptr;
TIEExifMirrorProc IEExifMirror = nullptr;

namespace {

// IsExifBlock compares only the first five bytes, while BuildExifBlock writes all six.
constexpr uint8_t ExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// A TIFF read of page Index with a local abort flag; false when it aborted.
bool ReadTiff(TIEBitmap* Bitmap, TStream* Stream, TIOParamsVals& Params, int32_t Index, bool ParamsOnly,
              bool Thumbnail)
{
    if (!IEExifTiffRead)
        return false;
    bool Abort = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    // This changes the caller's Params: the page index stays set after the call.
    Params.SetImageIndex(Index);
    IEExifTiffRead(Bitmap, Stream, &Params, Progress, ParamsOnly, Thumbnail);
    return !Abort;
}

// Reuses the bitmap Params already has, or creates one, and drops its old picture, so a failed
// read cannot leave a stale thumbnail behind. Params keeps ownership of the returned bitmap.
TIEBitmap& EmptyThumbnail(TIOParamsVals& Params)
{
    if (!Params.ExifThumbnail)
        Params.ExifThumbnail = std::make_unique<TIEBitmap>();
    Params.ExifThumbnail->FreeImage(true);
    return *Params.ExifThumbnail;
}

// The orientation that undoes Orientation (a turn one way is undone by the
// turn the other way; mirrors and the half turn undo themselves).
uint32_t InverseOrientation(uint32_t Orientation)
{
    return Orientation == 6 ? 8 : Orientation == 8 ? 6 : Orientation;
}

}  // namespace

bool IsExifBlock(const void* Data, int64_t Length)
{
    return Data != nullptr && Length >= 5 && std::memcmp(Data, ExifHeader, 5) == 0;
}

void CopyExifFields(const TIOParamsVals& Source, TIOParamsVals& Dest)
{
    // The flag is put back after the copying, so Dest keeps its own value whatever the field list
    // assigns. Callers set it themselves.
    const bool HadExif = Dest.HasExifData;
    // Plain values.
#define IEXIF_COPY_PUB_EXIF(Name) Dest.Name = Source.Name;
// The field list pastes its Access and Reset words into one of these macro names. A PUB field with
// reset group EXIF becomes an assignment; the other five combinations expand to nothing, so those
// fields are not copied here.
#define IEXIF_COPY_PUB_INFO(Name)
#define IEXIF_COPY_PUB_KEEP(Name)
#define IEXIF_COPY_PRIV_EXIF(Name)
#define IEXIF_COPY_PRIV_INFO(Name)
#define IEXIF_COPY_PRIV_KEEP(Name)
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) IEXIF_COPY_##Access##_##Reset(Name)
#include "core/params/ioparams_fields.h"
#undef IEP_FIELD
    // Values kept in step by their setters.
#define IEP_EXIF_TAG(Name, Tag, Unset) Dest.Set##Name(Source.Name());
#include "core/params/ioparams_fields.h"
#undef IEP_EXIF_TAG
#undef IEXIF_COPY_PUB_EXIF
#undef IEXIF_COPY_PUB_INFO
#undef IEXIF_COPY_PUB_KEEP
#undef IEXIF_COPY_PRIV_EXIF
#undef IEXIF_COPY_PRIV_INFO
#undef IEXIF_COPY_PRIV_KEEP
    Dest.HasExifData = HadExif;
    Dest.ExifImageDescription = Source.TiffImageDescription;
    for (int32_t i = 0; i < 2; ++i) {
        Dest.SetExifIsoSpeedRating(i, Source.GetExifIsoSpeedRating(i));
        Dest.SetExifWhitePoint(i, Source.GetExifWhitePoint(i));
    }
    for (int32_t i = 0; i < 6; ++i) {
        Dest.SetExifPrimaryChromaticities(i, Source.GetExifPrimaryChromaticities(i));
        Dest.SetExifReferenceBlackWhite(i, Source.GetExifReferenceBlackWhite(i));
    }
    for (int32_t i = 0; i < 3; ++i)
        Dest.SetExifYCbCrCoefficients(i, Source.GetExifYCbCrCoefficients(i));
    Dest.SetExifOrientation(Source.ExifOrientation());
    Dest.SetExifXResolution(Source.ExifXResolution());
    Dest.SetExifYResolution(Source.ExifYResolution());
    Dest.ExifMakerNote.Assign(&Source.ExifMakerNote);
    // Last: the list of present tags exactly as the source has it, whatever
    // the setters above listed.
    Dest.ExifTags = Source.ExifTags;
}

bool LoadExifBlock(const void* Data, int64_t Length, TIOParamsVals& Params)
{
    if (!IsExifBlock(Data, Length))
        return false;
    // The directory is parsed into a scratch set, and only the EXIF fields are then carried over.
    // Other TIFF parameters the reader sets do not overwrite those in Params.
    TIOParamsVals Temp(Params.Owner);
    const int64_t Size = Length >= 6 ? Length - 6 : 0;
    // The stream starts just after the six header bytes, because offsets inside the block count
    // from the TIFF header. A block of 5 or 6 bytes gives an empty stream.
    TIEMemStream Stream(static_cast<const uint8_t*>(Data) + 6, Size);
    TIEBitmap& Thumbnail = EmptyThumbnail(Params);
    ReadTiff(nullptr, &Stream, Temp, 0, true, false);
    CopyExifFields(Temp, Params);
    Params.HasExifData = true;
    // The first read moved the stream, and the reader takes offsets from the current position, so
    // go back to the TIFF header before reading page 1, the thumbnail.
    Stream.SetPosition(0);
    if (!ReadTiff(&Thumbnail, &Stream, Temp, 1, false, true))
        Thumbnail.FreeImage(true);
    if (!Thumbnail.IsEmpty())
        ApplyExifOrientation(&Thumbnail, uint32_t(Params.TiffOrientation()));
    return true;
}

// Builds the TIFF structure in memory in file order: header, main directory, thumbnail data,
// thumbnail directory. Offsets that are not known when their field is written are patched in
// afterwards. A failed thumbnail encoding only leaves the thumbnail out, but an abort while
// writing the structure gives an empty result.
std::vector<uint8_t> BuildExifBlock(const TIOParamsVals& Params, bool WithHeader, bool WithThumbnail)
{
    TMemoryStream Stream;
    bool Abort = false;
    // Header first, its first-directory offset patched once known.
    const uint8_t Header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    Stream.Write(Header, 8);
    TIETiffTagList Page(&Stream, Abort);
    if (Params.HasExifData) {
        TiffWriteExif(Page, Params, true);
    } else {
        // Without EXIF data the main directory gets just the description and the resolution. Unit
        // 2 in tag 296 means inches, which matches the DPI values.
        Page.AddString(270, Params.TiffImageDescription);
        Page.AddRational(282, Params.DpiX());
        Page.AddRational(283, Params.DpiY());
        Page.AddShort(296, 2);
    }
    const int64_t Ifd0 = Page.WriteIfd(0);
    if (Ifd0 < 0)
        return {};

    // The thumbnail: a JPEG in the second directory, stored the way the
    // picture is (the loaded thumbnail was turned upright, the picture's
    // orientation still says how to turn both).
    const TIEBitmap* Thumb = Params.ExifThumbnail.get();
    if (WithThumbnail && Thumb && !const_cast<TIEBitmap*>(Thumb)->IsEmpty() && IEExifJpegWrite) {
        // Work on a copy: removing the alpha channel and turning the picture back must not alter
        // the thumbnail held by Params.
        TIEBitmap Stored;
        Stored.Assign(const_cast<TIEBitmap*>(Thumb));
        Stored.RemoveAlphaChannel(false, 0);
        ApplyExifOrientation(&Stored, InverseOrientation(uint32_t(Params.TiffOrientation())));
        TIOParamsVals JpegParams(nullptr);
        TMemoryStream Jpeg;
        bool JpegAbort = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &JpegAbort;
        // An exception from the encoder is treated like an abort, so the block is still built,
        // without a thumbnail.
        try {
            IEExifJpegWrite(&Jpeg, &Stored, JpegParams, Progress);
        } catch (...) {
            JpegAbort = true;
        }
        if (!JpegAbort && Jpeg.GetSize() > 0) {
            TIETiffTagList Ifd1(&Stream, Abort);
            // The JPEG bytes go in before their directory, so that their offset is known when tag
            // 513 is added; tag 514 holds their length.
            const int64_t DataAt = Ifd1.AlignedPosition();
            if (DataAt >= 0 && Ifd1.WriteData(Jpeg.Memory(), Jpeg.GetSize())) {
                Ifd1.AddShort(259, 6);
                Ifd1.AddRational(282, 72.0);
                Ifd1.AddRational(283, 72.0);
                Ifd1.AddShort(296, 2);
                Ifd1.AddLong(513, uint32_t(DataAt));
                Ifd1.AddLong(514, uint32_t(Jpeg.GetSize()));
                const int64_t At = Ifd1.WriteIfd(0);
                // A directory is a 2-byte count, 12 bytes per entry and a 4-byte offset of the
                // next directory. With Ifd0 at 8 and 5 entries, that last field lies at 8 + 2 + 60
                // = 70.
                if (At >= 0) {
                    // Link it from the main directory's next-offset field.
                    const int64_t Link = Ifd0 + 2 + 12 * int64_t(Page.Entries.size());
                    const uint32_t Value = uint32_t(At);
                    const uint8_t B[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16),
                                          uint8_t(Value >> 24)};
                    Stream.SetPosition(Link);
                    Stream.Write(B, 4);
                }
            }
        }
        if (Abort)
            return {};
    }
    // Bytes 4 to 7 of the header hold the main directory's offset, low byte first as "II" demands:
    // 0x0102 is written as 02 01 00 00.
    const uint32_t First = uint32_t(Ifd0);
    const uint8_t B[4] = {uint8_t(First), uint8_t(First >> 8), uint8_t(First >> 16), uint8_t(First >> 24)};
    Stream.SetPosition(4);
    Stream.Write(B, 4);

    std::vector<uint8_t> Block;
    // The size is used, not the position, which the patch above left at byte 8.
    const int64_t Bytes = Stream.GetSize();
    Block.reserve(size_t(Bytes) + (WithHeader ? 6 : 0));
    if (WithHeader)
        Block.assign(ExifHeader, ExifHeader + 6);
    const uint8_t* Memory = static_cast<const uint8_t*>(Stream.Memory());
    Block.insert(Block.end(), Memory, Memory + Bytes);
    return Block;
}

// Reads up to 128 KB into memory and tests each byte offset for a byte-order mark, a known version
// and a plausible directory offset. The first match wins, and the result counts from the starting
// position, not from the start of the stream.
int64_t FindTiffHeader(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    const int64_t Size = Stream->GetSize();
    const int64_t Want = std::min<int64_t>(0x20000, std::max<int64_t>(Size - Position, 0));
    std::vector<uint8_t> Scratch(static_cast<size_t>(Want));
    const int64_t Got = Want > 0 ? Stream->Read(Scratch.data(), Want) : 0;
    int64_t Result = -1;
    // A candidate needs all 8 header bytes inside the data actually read, so fewer than 8 bytes
    // give -1.
    for (int64_t i = 0; i + 8 <= Got; ++i) {
        const uint8_t* P = Scratch.data() + i;
        const bool Ii = P[0] == 'I' && P[1] == 'I';
        const bool Mm = P[0] == 'M' && P[1] == 'M';
        if (!Ii && !Mm)
            continue;
        // Both byte orders must give the same number: "II" followed by 2A 00 and "MM" followed by
        // 00 2A both yield 42.
        const uint32_t Version = Ii ? uint32_t(P[2] | P[3] << 8) : uint32_t(P[3] | P[2] << 8);
        const uint32_t Ifd = Ii ? uint32_t(P[4]) | uint32_t(P[5]) << 8 | uint32_t(P[6]) << 16 | uint32_t(P[7]) << 24
                                : uint32_t(P[7]) | uint32_t(P[6]) << 8 | uint32_t(P[5]) << 16 | uint32_t(P[4]) << 24;
        // Letter pairs that merely look like a byte-order mark are mostly weeded out here: a
        // directory cannot start at or past the end of the stream.
        if (int64_t(Ifd) >= Size)
            continue;
        if (Version == 42 || Version == 0x4F52 || Version == 0x5352) {
            Result = i;
            break;
        }
    }
    Stream->SetPosition(Position);
    return Result;
}

bool LoadExifFromTiff(TStream* Stream, TIOParamsVals& Params)
{
    const int64_t Position = Stream->GetPosition();
    // The destructor puts the position back on every way out, exceptions included.
    struct Restore {
        TStream* S;
        int64_t P;
        ~Restore() { S->SetPosition(P); }
    } Restorer{Stream, Position};
    TIOParamsVals Temp(Params.Owner);
    TIEBitmap A, B;
    TIEBitmap& Thumbnail = EmptyThumbnail(Params);
    ReadTiff(nullptr, Stream, Temp, 0, true, false);
    CopyExifFields(Temp, Params);
    Params.HasExifData = true;
    // Each read must start at the TIFF header again, since the reader counts offsets from the
    // current position.
    Stream->SetPosition(Position);
    if (!ReadTiff(&A, Stream, Temp, 0, false, true))
        A.FreeImage(true);
    Stream->SetPosition(Position);
    if (!ReadTiff(&B, Stream, Temp, 1, false, true))
        B.FreeImage(true);
    const int32_t Wa = A.IsEmpty() ? 0 : A.GetWidth();
    const int32_t Wb = B.IsEmpty() ? 0 : B.GetWidth();
    // The narrower page wins, or the sole one if the other could not be read: widths 160 and 4000
    // pick the 160 page. With equal widths, or when the narrower page is all zero, the thumbnail
    // stays empty; the wider page is not used instead.
    if (Wa > 0 && (Wa < Wb || Wb == 0) && !A.IsAllZero())
        Thumbnail.Assign(&A);
    else if (Wb > 0 && (Wb < Wa || Wa == 0) && !B.IsAllZero())
        Thumbnail.Assign(&B);
    return true;
}

bool LoadTiffExifParams(TStream* Stream, TIOParamsVals& Params)
{
    const int64_t Position = Stream->GetPosition();
    EmptyThumbnail(Params);
    bool Abort = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    // Unlike LoadExifFromTiff, this reads without a scratch set, so all TIFF parameters land in
    // Params, and the page is the one Params already selects.
    if (IEExifTiffRead)
        IEExifTiffRead(nullptr, Stream, &Params, Progress, true, false);
    Stream->SetPosition(Position);
    return true;
}

bool ApplyExifOrientation(TIEBitmap* Bitmap, uint32_t Orientation)
{
    // Having nothing to turn counts as success: no bitmap, an empty one, orientation 1 or a value
    // out of range.
    if (!Bitmap || Bitmap->IsEmpty() || Orientation < 2 || Orientation > 8)
        return true;
    if (!IEExifTurn || !IEExifMirror)
        return false;
    // A quarter turn leaves the alpha channel alone: it is taken off, turned
    // beside the picture and put back.
    const auto Turn = [&](int32_t Turns) {
        TIEBitmap* Alpha = Bitmap->HasAlphaChannel() ? Bitmap->GetAlphaChannel() : nullptr;
        Bitmap->AttachAlphaChannel(nullptr);
        const bool Turned = IEExifTurn(Bitmap, Turns);
        // The alpha channel is turned only after the picture was, so a failed picture turn leaves
        // the two matching. It is attached again below in either case.
        const bool AlphaTurned = !Alpha || !Turned || IEExifTurn(Alpha, Turns);
        Bitmap->AttachAlphaChannel(Alpha);
        return Turned && AlphaTurned;
    };
    switch (Orientation) {
    case 2:
        return IEExifMirror(Bitmap, true);
    case 3:
        // Mirroring in both directions equals a half turn and needs no change of width and height.
        return IEExifMirror(Bitmap, false) && IEExifMirror(Bitmap, true);
    case 4:
        return IEExifMirror(Bitmap, false);
    case 5:
        // Turn counts counter-clockwise, so -1 is clockwise. On a picture of height H that takes
        // (x, y) to (H-1-y, x), and the mirror then gives (y, x), which swaps rows and columns.
        // The mirror is skipped when the turn fails.
        return Turn(-1) && IEExifMirror(Bitmap, true);
    case 6:
        return Turn(-1);
    case 7:
        // The opposite turn followed by the same mirror flips the picture about its other
        // diagonal.
        return Turn(1) && IEExifMirror(Bitmap, true);
    case 8:
        return Turn(1);
    }
    return true;
}
