// The DICOM reader's frame stage: locating a frame in native or
// encapsulated pixel data and handing it to the decoder its transfer
// syntax names.

#include <algorithm>
#include <bit>
#include <memory>

#include "codecs/dicom/dicom_internal.h"
#include "codecs/jpeg/jpegfilt.h"
#include "codecs/jpeg2000/iej2000.h"
#include "codecs/ljpeg/lossless_jpeg.h"
#include "core/streams/iestreams.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"

namespace dicom {

namespace {

// Two bytes of group, two of element and four of length, the form an item has in encapsulated
// data.
constexpr int64_t ItemHeaderBytes = 8;

struct TItemHeader {
    uint16_t Group = 0, Element = 0;
    uint32_t Length = 0;
};

// Encapsulated data are little-endian whatever the data set is.
bool ReadItemHeader(TStream* Stream, TItemHeader& H)
{
    uint8_t B[ItemHeaderBytes];
    if (!IEReadChecked(Stream, B, ItemHeaderBytes))
        return false;
    H.Group = uint16_t(B[0] | B[1] << 8);
    H.Element = uint16_t(B[2] | B[3] << 8);
    H.Length = uint32_t(B[4]) | uint32_t(B[5]) << 8 | uint32_t(B[6]) << 16 | uint32_t(B[7]) << 24;
    return true;
}

bool IsItem(const TItemHeader& H)
{
    return H.Group == ItemGroup && H.Element == ItemElement;
}

// The native layout of the image's frames.
TSampleLayout NativeLayout(const TImage& Image, bool LittleEndian)
{
    TSampleLayout L;
    L.Columns = Image.Columns;
    L.Rows = Image.Rows;
    L.Samples = Image.SamplesPerPixel;
    L.BitsAllocated = Image.BitsAllocated;
    L.LittleEndian = LittleEndian;
    L.Planar = Image.Planar;
    return L;
}

// Fragment items from the position on, appended to Out: one, or all until
// the stream position reaches Until (-1: the sequence delimiter or the
// end). False when no fragment came or an item is broken.
bool CollectFragments(TStream* Stream, int64_t Until, bool One, std::vector<uint8_t>& Out)
{
    // Running out of headers or meeting the delimiter is a normal end once a fragment has been
    // taken, so data without a closing delimiter still yield a frame.
    bool Any = false;
    for (;;) {
        if (Until >= 0 && Stream->GetPosition() >= Until)
            break;
        TItemHeader H;
        if (!ReadItemHeader(Stream, H))
            break;
        if (H.Group == ItemGroup && H.Element == SequenceDelimiter)
            break;
        // The length is tested before Out grows to it, so a claimed size the stream does not hold
        // costs no memory.
        if (!IsItem(H) || H.Length == UndefinedLength || !IEStreamHolds(Stream, H.Length))
            return false;
        // Kept as an index, since the resize may move the buffer.
        const size_t At = Out.size();
        Out.resize(At + H.Length);
        if (!IEReadChecked(Stream, Out.data() + At, H.Length))
            return false;
        Any = true;
        if (One)
            break;
    }
    return Any;
}

}  // namespace

// Start must be the header of the offset table's item, which is present even when the table is
// empty. On false, Out may hold part of a frame and must not be decoded.
bool GatherFragments(TStream* Stream, int64_t Start, int32_t Frames, int32_t Frame, std::vector<uint8_t>& Out)
{
    Out.clear();
    TItemHeader Table;
    if (!IESeekChecked(Stream, Start) || !ReadItemHeader(Stream, Table) || !IsItem(Table) ||
        Table.Length == UndefinedLength || !IEStreamHolds(Stream, Table.Length))
        return false;
    std::vector<uint8_t> Offsets;
    if (!IEReadBlockChecked(Stream, Table.Length, Offsets))
        return false;
    // Table offsets count from here. With Start 1000 and a table of 12 bytes the first fragment's
    // header is at 1000 + 8 + 12 = 1020, and an entry of 500 leads to 1520.
    const int64_t FirstFragment = Start + ItemHeaderBytes + Table.Length;
    const int64_t Count = Table.Length / 4;
    auto OffsetAt = [&](int64_t I) {
        const uint8_t* P = Offsets.data() + I * 4;
        // Put together unsigned and then widened, so an offset of 2 GB or more does not turn
        // negative.
        return int64_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
    };
    // A single frame skips the table: its fragments are simply joined up to the delimiter.
    if (Frames > 1 && Frame < Count) {
        const int64_t From = FirstFragment + OffsetAt(Frame);
        // The last entry has no successor to end it, so its frame runs to the sequence delimiter.
        const int64_t Until = Frame + 1 < Count ? FirstFragment + OffsetAt(Frame + 1) : -1;
        // Equal or falling offsets, as in a table filled with zeros, would give an empty range;
        // such a table is passed over and the items are counted instead.
        if (Until < 0 || Until > From) {
            if (IESeekChecked(Stream, From) && CollectFragments(Stream, Until, false, Out))
                return true;
        }
        // An offset table that does not lead to the frame: count items.
        Out.clear();
    }
    // The attempt through the table may have moved the stream, so counting starts again from the
    // first fragment.
    if (!IESeekChecked(Stream, FirstFragment))
        return false;
    if (Frames <= 1)
        return CollectFragments(Stream, -1, false, Out);
    // Steps over one item per earlier frame by header and length alone. For Frame 2 the first two
    // items are skipped and the third is read.
    for (int32_t I = 0; I < Frame; ++I) {
        TItemHeader H;
        if (!ReadItemHeader(Stream, H) || !IsItem(H) || H.Length == UndefinedLength ||
            !IESeekChecked(Stream, Stream->GetPosition() + H.Length))
            return false;
    }
    return CollectFragments(Stream, -1, true, Out);
}

int32_t FramesThatFit(TStream* Stream, const TPixelData& Pixels, const TSyntax& Syntax, const TImage& Image,
                      bool LittleEndian)
{
    // A value that starts past the end of the stream counts as no bytes, not as a negative number.
    const int64_t Remaining = std::max<int64_t>(Stream->GetSize() - Pixels.Start, 0);
    int64_t Most = 1;
    if (Syntax.Coding == TCoding::Native) {
        // For 512 x 512 samples of 16 bits a frame is 524288 bytes, so 1572864 bytes of pixel data
        // hold 3 frames. A layout that cannot be read gives -1 and leaves Most at 1.
        const int64_t Bytes = FrameBytes(NativeLayout(Image, LittleEndian));
        const int64_t Length = Pixels.Length >= 0 ? std::min(Pixels.Length, Remaining) : Remaining;
        if (Bytes > 0)
            Most = Length / Bytes;
    } else {
        // Every frame is at least one item header.
        Most = Remaining / ItemHeaderBytes;
    }
    // At least 1, so that the caller can clamp a frame index to 0..Frames - 1 without an empty
    // range.
    return int32_t(std::clamp<int64_t>(Most, 1, INT32_MAX));
}

namespace {

void DecodeNative(TStream* Stream, const TPixelData& Pixels, bool LittleEndian, const TImage& Image, int32_t Frame,
                  TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    const TSampleLayout Layout = NativeLayout(Image, LittleEndian);
    const int64_t Bytes = FrameBytes(Layout);
    std::vector<uint8_t> Block;
    // Multiplied in 64 bits, since a late frame of a long series can lie beyond 2 GB.
    const int64_t Offset = int64_t(Frame) * Bytes;
    // Native frames need a defined length, and the frame must lie whole inside it: one cut off by
    // the end of the value is refused, not shown in part.
    if (Pixels.Length < 0 || Bytes < 0 || Offset + Bytes > Pixels.Length ||
        !IESeekChecked(Stream, Pixels.Start + Offset) || !IEReadBlockChecked(Stream, Bytes, Block))
        return IEProgressAbort(Progress);
    SamplesToBitmap(Block.data(), int64_t(Block.size()), Layout, Image, TSampleSource::Native, Bitmap, Progress);
}

// A grey picture a JPEG or JPEG 2000 reader delivered as 8-bit rows (grey,
// or colour with equal channels), its samples turned back to the stored
// range of Precision bits before the grey stage sees them.
void GreyFromDecoded(TIEBitmap& Decoded, int32_t Precision, const TImage& Image, TIEBitmap* Bitmap,
                     TIEProgressRecord& Progress)
{
    // In a colour picture the first byte of a pixel stands for all three, since the channels are
    // equal.
    const bool Colour = Decoded.GetPixelFormat() == ie24RGB;
    if (!Colour && Decoded.GetPixelFormat() != ie8g)
        return IEProgressAbort(Progress);
    const int32_t Width = Decoded.GetWidth();
    // Not more than one of the two is above zero: Precision 12 gives Up 4, Precision 4 gives Down
    // 4, and Precision 8 leaves the samples as they are.
    const int32_t Up = std::max(Precision - 8, 0), Down = std::max(8 - Precision, 0);
    // Half a step puts the widened value in the middle of the range that the 8-bit sample stood
    // for. With Precision 12, 200 becomes 200 * 16 + 8 = 3208.
    const int64_t Half = Up > 0 ? (int64_t(1) << Up) / 2 : 0;
    // Signed samples are shifted down by half the range, so the 3208 above becomes 3208 - 2048 =
    // 1160.
    const int64_t Offset = Image.Signed() && Precision > 0 ? int64_t(1) << (Precision - 1) : 0;
    auto Source = [&](int32_t Row, int64_t* Values) {
        const uint8_t* P = Decoded.GetScanline(Row);
        for (int32_t X = 0; X < Width; ++X) {
            const int64_t V = Colour ? P[X * 3] : P[X];
            Values[X] = ((V >> Down) << Up) + Half - Offset;
        }
    };
    // The grey stage takes its range from the image, so the copy carries the decoded precision in
    // place of the data set's bits stored. Bits allocated are raised if they would be fewer.
    TImage Stored = Image;
    Stored.BitsStored = std::max(Precision, 1);
    Stored.BitsAllocated = std::max(Stored.BitsStored, Image.BitsAllocated);
    GreyToBitmap(Source, Width, Decoded.GetHeight(), Stored, false, Bitmap, Progress);
}

void DecodeJpeg(const std::vector<uint8_t>& Data, const TImage& Image, TIOParamsVals& Params, TIEBitmap* Bitmap,
                TIEProgressRecord& Progress)
{
    TIEMemStream Source(Data.data(), int64_t(Data.size()));
    // The decoder writes its findings here, so the size and bit depth that the data set gave stay
    // untouched in Params.
    TIOParamsVals Temp(Params.Owner);
    TIEBitmap Decoded;
    JpegDecodeStream(&Source, nullptr, &Decoded, Temp, Progress, false, false, false, false, true, true, -1, true);
    // A 12-bit frame (extended process) is valid but not decoded.
    if (Temp.PixelFormatUnsupported)
        Params.PixelFormatUnsupported = true;
    if (IEProgressAborting(Progress) || Decoded.IsEmpty())
        return IEProgressAbort(Progress);
    // Grey still has to pass rescale, window and inversion. Colour is handed over below just as it
    // was decoded.
    if (Image.SamplesPerPixel == 1)
        return GreyFromDecoded(Decoded, 8, Image, Bitmap, Progress);
    Bitmap->Assign(&Decoded);
}

void DecodeJpeg2000(const std::vector<uint8_t>& Data, const TImage& Image, TIOParamsVals& Params,
                    TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    TIEMemStream Source(Data.data(), int64_t(Data.size()));
    TIOParamsVals Temp(Params.Owner);
    TIEBitmap Decoded;
    Jpeg2000DecodeStream(&Source, &Decoded, Temp, Progress, false);
    if (IEProgressAborting(Progress) || Decoded.IsEmpty())
        return IEProgressAbort(Progress);
    // Temp.BitsPerSample is read after decoding and gives the precision to restore. A 1-bit
    // picture is assigned directly, as GreyFromDecoded accepts 8-bit grey and 24-bit colour and
    // aborts on other formats.
    if (Image.SamplesPerPixel == 1 && Decoded.GetPixelFormat() != ie1g)
        return GreyFromDecoded(Decoded, Temp.BitsPerSample, Image, Bitmap, Progress);
    Bitmap->Assign(&Decoded);
}

void DecodeLossless(const std::vector<uint8_t>& Data, const TImage& Image, TIEBitmap* Bitmap,
                    TIEProgressRecord& Progress)
{
    TLosslessJpegFrameInfo Info;
    if (!LosslessJpegFrameInfoFromMemory(Data.data(), Data.size(), Info) ||
        (Info.Components != 1 && Info.Components != 3))
        return IEProgressAbort(Progress);
    // The size comes from the JPEG frame header, not from the data set, because the buffer must
    // fit what the decoder writes.
    const int64_t Samples = int64_t(Info.Width) * Info.Height * Info.Components;
    // Every sample takes at least one bit of Huffman code.
    if (Samples > int64_t(Data.size()) * 8 + 64)
        return IEProgressAbort(Progress);
    TSampleLayout Layout;
    Layout.Columns = Info.Width;
    Layout.Rows = Info.Height;
    Layout.Samples = Info.Components;
    // Words are written in the machine's own byte order, whatever the order of the data set.
    Layout.LittleEndian = std::endian::native == std::endian::little;
    // The decoder's own buffer, in the native layout: bytes for 8-bit
    // frames, 16-bit words for the others.
    std::vector<uint8_t> Decoded;
    bool Whole = false;
    // One of the two output pointers is null, and the other selects the sample width. The buffer
    // starts as zeros, so samples that are not reached stay 0, and the last argument counts
    // samples, not bytes.
    if (Info.Precision <= 8) {
        Layout.BitsAllocated = 8;
        Decoded.assign(size_t(Samples), 0);
        Whole = LosslessJpegDecodeMemory(Data.data(), Data.size(), nullptr, Decoded.data(), Progress.OnProgress,
                                         Progress.Sender, size_t(Samples));
    } else {
        Layout.BitsAllocated = 16;
        Decoded.assign(size_t(Samples) * 2, 0);
        Whole = LosslessJpegDecodeMemory(Data.data(), Data.size(), reinterpret_cast<uint16_t*>(Decoded.data()),
                                         nullptr, Progress.OnProgress, Progress.Sender, size_t(Samples));
    }
    // The copy describes the decoder's buffer. The data set's high bit refers to its own cells, so
    // it goes back to the value for an absent tag.
    TImage Frame = Image;
    Frame.BitsAllocated = Layout.BitsAllocated;
    Frame.HighBit = -1;
    // If the data set claims 12 bits stored but the frame decodes into bytes, the frame's own
    // precision is used.
    if (Frame.BitsStored > Frame.BitsAllocated || Frame.BitsStored < 1)
        Frame.BitsStored = Info.Precision;
    SamplesToBitmap(Decoded.data(), int64_t(Decoded.size()), Layout, Frame, TSampleSource::Decoded, Bitmap,
                    Progress);
    // Set after the rows are made, so a damaged frame leaves what could be decoded in the bitmap
    // and is still reported as failed.
    if (!Whole)
        IEProgressAbort(Progress);
}

void DecodeRle(const std::vector<uint8_t>& Data, const TImage& Image, TIEBitmap* Bitmap,
               TIEProgressRecord& Progress)
{
    std::vector<uint8_t> Native;
    TSampleLayout Layout;
    bool Short = false;
    if (!RleToNative(Data.data(), int64_t(Data.size()), Image, Native, Layout, Short))
        return IEProgressAbort(Progress);
    TImage Frame = Image;
    // RleToNative has already interleaved the samples, so the planar setting of the data set no
    // longer applies.
    Frame.Planar = 0;
    SamplesToBitmap(Native.data(), int64_t(Native.size()), Layout, Frame, TSampleSource::Decoded, Bitmap,
                    Progress);
    // As with lossless JPEG, a short frame is first drawn and then flagged.
    if (Short)
        IEProgressAbort(Progress);
}

}  // namespace

void DecodeFrame(TStream* Stream, const TPixelData& Pixels, const TSyntax& Syntax, bool LittleEndian,
                 const TImage& Image, int32_t Frame, TIOParamsVals& Params, TIEBitmap* Bitmap,
                 TIEProgressRecord& Progress)
{
    if (Image.Columns < 1 || Image.Rows < 1 || Image.SamplesPerPixel < 1)
        return IEProgressAbort(Progress);
    // Handled before any gathering: native frames are found by arithmetic on their size and have
    // no items.
    if (Syntax.Coding == TCoding::Native)
        return DecodeNative(Stream, Pixels, LittleEndian, Image, Frame, Bitmap, Progress);
    // A transfer syntax whose pixels are not decoded (JPEG-LS, MPEG, HTJ2K
    // and whatever comes next) is named as such, not as damage.
    if (Syntax.Coding == TCoding::Unsupported) {
        Params.PixelFormatUnsupported = true;
        return IEProgressAbort(Progress);
    }
    std::vector<uint8_t> Data;
    if (Pixels.Length >= 0) {
        // Not encapsulated: only a JPEG file standing whole in the value
        // (old writers) is taken, never bytes of another coding as pixels.
        if (Syntax.Coding != TCoding::JpegBaseline || !IESeekChecked(Stream, Pixels.Start) ||
            !IEReadBlockChecked(Stream, Pixels.Length, Data))
            return IEProgressAbort(Progress);
    } else if (!GatherFragments(Stream, Pixels.Start, Image.Frames, Frame, Data)) {
        return IEProgressAbort(Progress);
    }
    switch (Syntax.Coding) {
    case TCoding::JpegBaseline:
        return DecodeJpeg(Data, Image, Params, Bitmap, Progress);
    case TCoding::Jpeg2000:
        return DecodeJpeg2000(Data, Image, Params, Bitmap, Progress);
    case TCoding::Lossless:
        return DecodeLossless(Data, Image, Bitmap, Progress);
    case TCoding::Rle:
        return DecodeRle(Data, Image, Bitmap, Progress);
    default:
        return IEProgressAbort(Progress);
    }
}

}  // namespace dicom
