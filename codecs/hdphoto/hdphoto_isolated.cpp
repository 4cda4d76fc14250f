// The HD Photo decode inside the decoding program: libjxr over the file's
// bytes in memory, the frame decoded a macroblock row at a time through the
// library's format converter and copied into rows laid out as a bitmap's
// block. Only libjxr and the standard library: the program links nothing
// else of ours.

#include "codecs/hdphoto/hdphoto_isolated.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "codecs/hdphoto/hdphoto_pixels.h"
#include "core/hyiedefs.h"
// libjxr last: its macros would upset the headers above.
#include "codecs/hdphoto/hdphoto_internal.h"

namespace {

// Rows decoded at a time: one macroblock row.
constexpr int32_t BandRows = 16;
// The widest pixel the library delivers (128-bit formats) in bytes; the
// converter works in place, so a band holds that much per pixel whatever
// comes out.
constexpr int64_t WidestPixel = 16;
// Frames whose headers are looked at; a file with more (the format has one
// in practice) offers only these.
constexpr U32 MaxFrames = 64;
// The library reads its bits ahead in packets, two at a time: at the end
// of a sound code stream it reads a packet or two past the end that it
// never decodes. A read that starts further out than this is a decode of
// what is not there.
constexpr size_t ReadAheadBytes = size_t(16) << 10;

// The file's bytes as the library reads them. Bytes past the end read as
// zeros, and a read well past it marks the input run out: a failed read
// is not passed on, since the library ignores it and decodes what its
// buffer held before, packet after packet, up to the size claimed.
struct TBytes {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t At = 0;
    bool RanOut = false;
};

TBytes& BytesOf(WMPStream* Me)
{
    return *static_cast<TBytes*>(Me->state.pvObj);
}

ERR CloseNothing(WMPStream**)
{
    return WMP_errSuccess;
}

Bool BytesAtEnd(WMPStream* Me)
{
    return BytesOf(Me).At >= BytesOf(Me).Size ? TRUE : FALSE;
}

ERR ReadBytes(WMPStream* Me, void* To, size_t Count)
{
    TBytes& B = BytesOf(Me);
    if (B.At >= B.Size && B.At - B.Size >= ReadAheadBytes)
        B.RanOut = true;
    const size_t Have = B.At < B.Size ? std::min(Count, B.Size - B.At) : 0;
    if (Have > 0)
        std::memcpy(To, B.Data + B.At, Have);
    if (Have < Count)
        std::memset(static_cast<uint8_t*>(To) + Have, 0, Count - Have);
    B.At = Count > SIZE_MAX - B.At ? SIZE_MAX : B.At + Count;
    return WMP_errSuccess;
}

ERR WriteNothing(WMPStream*, const void*, size_t)
{
    return WMP_errFileIO;
}

// Anywhere, past the end included: a read there tells that it is past.
ERR SetBytesPosition(WMPStream* Me, size_t Offset)
{
    BytesOf(Me).At = Offset;
    return WMP_errSuccess;
}

ERR GetBytesPosition(WMPStream* Me, size_t* Offset)
{
    *Offset = BytesOf(Me).At;
    return WMP_errSuccess;
}

// The library's stream over Bytes, freed with std::free.
WMPStream* BytesStream(TBytes& Bytes)
{
    auto* Stream = static_cast<WMPStream*>(std::calloc(1, sizeof(WMPStream)));
    if (Stream == nullptr)
        return nullptr;
    Stream->state.pvObj = &Bytes;
    Stream->fMem = FALSE;
    Stream->Close = CloseNothing;
    Stream->EOS = BytesAtEnd;
    Stream->Read = ReadBytes;
    Stream->Write = WriteNothing;
    Stream->SetPos = SetBytesPosition;
    Stream->GetPos = GetBytesPosition;
    return Stream;
}

bool Same(const PKPixelFormatGUID& A, const PKPixelFormatGUID& B)
{
    return std::memcmp(&A, &B, sizeof A) == 0;
}

// What a frame of a pixel format becomes; an empty bitmap format: none,
// the frame is not read. The library decodes every frame in its own pixel
// format (its converters between formats do not cover them all, and some
// of those they have come out wrong), and the rows are made from that here.
THdpPixels ChooseTarget(const PKPixelFormatGUID& Source)
{
    using K = THdpRowKind;
    using S = THdpSample;
    static const struct {
        const PKPixelFormatGUID* Source;
        THdpPixels Pixels;
    } Known[] = {
        {&GUID_PKPixelFormatBlackWhite, {K::Copy, ie1g}},
        {&GUID_PKPixelFormat8bppGray, {K::Copy, ie8g}},
        {&GUID_PKPixelFormat16bppGray, {K::Copy, ie16g}},
        {&GUID_PKPixelFormat16bppGrayFixedPoint, {K::Linear, ie16g, S::Fixed16, 1, 1}},
        {&GUID_PKPixelFormat16bppGrayHalf, {K::Linear, ie16g, S::Half, 1, 1}},
        {&GUID_PKPixelFormat32bppGrayFixedPoint, {K::Linear, ie16g, S::Fixed32, 1, 1}},
        {&GUID_PKPixelFormat32bppGrayFloat, {K::Linear, ie16g, S::Float, 1, 1}},
        {&GUID_PKPixelFormat24bppBGR, {K::Copy, ie24RGB}},
        {&GUID_PKPixelFormat24bppRGB, {K::Swap24, ie24RGB}},
        {&GUID_PKPixelFormat32bppBGR, {K::Bgr32, ie24RGB}},
        {&GUID_PKPixelFormat16bppRGB555, {K::Rgb555, ie24RGB}},
        {&GUID_PKPixelFormat16bppRGB565, {K::Rgb565, ie24RGB}},
        {&GUID_PKPixelFormat32bppRGB101010, {K::Rgb101010, ieRGB48}},
        {&GUID_PKPixelFormat48bppRGB, {K::Copy, ieRGB48}},
        {&GUID_PKPixelFormat48bppRGBFixedPoint, {K::Linear, ieRGB48, S::Fixed16, 3, 3}},
        {&GUID_PKPixelFormat64bppRGBFixedPoint, {K::Linear, ieRGB48, S::Fixed16, 4, 3}},
        {&GUID_PKPixelFormat96bppRGBFixedPoint, {K::Linear, ieRGB48, S::Fixed32, 3, 3}},
        {&GUID_PKPixelFormat128bppRGBFixedPoint, {K::Linear, ieRGB48, S::Fixed32, 4, 3}},
        {&GUID_PKPixelFormat48bppRGBHalf, {K::Linear, ieRGB48, S::Half, 3, 3}},
        {&GUID_PKPixelFormat64bppRGBHalf, {K::Linear, ieRGB48, S::Half, 4, 3}},
        {&GUID_PKPixelFormat96bppRGBFloat, {K::Linear, ieRGB48, S::Float, 3, 3}},
        {&GUID_PKPixelFormat128bppRGBFloat, {K::Linear, ieRGB48, S::Float, 4, 3}},
        {&GUID_PKPixelFormat32bppRGBE, {K::Rgbe, ieRGB48}},
        {&GUID_PKPixelFormat32bppCMYK, {K::Inks, ieCMYK, S::Byte, 4, 4}},
        {&GUID_PKPixelFormat64bppCMYK, {K::Inks, ieCMYK, S::Word, 4, 4}},
        {&GUID_PKPixelFormat40bppCMYKAlpha, {K::Inks, ieCMYK, S::Byte, 5, 4, true}},
        {&GUID_PKPixelFormat80bppCMYKAlpha, {K::Inks, ieCMYK, S::Word, 5, 4, true}},
        {&GUID_PKPixelFormat32bppBGRA, {K::Bgra32, ie24RGB, S::Byte, 4, 3, true}},
        {&GUID_PKPixelFormat64bppRGBA, {K::Rgba64, ieRGB48, S::Word, 4, 3, true}},
        {&GUID_PKPixelFormat64bppRGBAFixedPoint, {K::Linear, ieRGB48, S::Fixed16, 4, 3, true}},
        {&GUID_PKPixelFormat128bppRGBAFixedPoint, {K::Linear, ieRGB48, S::Fixed32, 4, 3, true}},
        {&GUID_PKPixelFormat64bppRGBAHalf, {K::Linear, ieRGB48, S::Half, 4, 3, true}},
        {&GUID_PKPixelFormat128bppRGBAFloat, {K::Linear, ieRGB48, S::Float, 4, 3, true}},
    };
    for (const auto& K : Known)
        if (Same(Source, *K.Source))
            return K.Pixels;
    return {};
}

// Bytes of a row in a bitmap's block (32-bit aligned).
int64_t BlockRowBytes(TIEPixelFormat Format, int64_t Width)
{
    return (Width * BitCountOf(Format) + 31) / 32 * 4;
}

int32_t BitsPerPixel(const PKPixelFormatGUID& Format)
{
    PKPixelInfo Info = {};
    Info.pGUIDPixFmt = &Format;
    if (JxrFailed(PixelFormatLookup(&Info, LOOKUP_FORWARD)))
        return 0;
    return int32_t(Info.cbitUnit);
}

// The pages under Bytes bytes at At made at once, rather than at the first
// write to each (a fault costs more); a failure leaves them to that write.
void MakePages(uint8_t* At, size_t Bytes)
{
    const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t Start = reinterpret_cast<uintptr_t>(At) & ~(Page - 1);
    madvise(reinterpret_cast<void*>(Start), reinterpret_cast<uintptr_t>(At) + Bytes - Start, MADV_POPULATE_WRITE);
}

void PutAnswer(TDecodeOutput& Output, const THdPhotoAnswer& Answer)
{
    std::memcpy(Output.Head().Values, &Answer, sizeof Answer);
}

// The frame's bands (or, with a thumbnail, the thumbnail's) into the
// rows, and its alpha into the alpha rows. A band the library refuses, or
// one it decoded from past the end of the file, ends the decode; the rows
// before it stay, counted in the head.
bool DecodeRows(PKImageDecode* Decoder, const PKPixelFormatGUID& Source, const THdpPixels& Target,
                const THdPhotoAnswer& Answer, const TBytes& Input, TDecodeOutput& Output)
{
    const int32_t Width = Answer.Width, Height = Answer.Height;
    if (Answer.Thumbnail)
        JxrDecodeThumbnail(Decoder, Width, Height);
    // The library decodes the colours alone unless told to decode the
    // alpha too, planar or interleaved.
    if (Answer.Alpha != 0)
        Decoder->WMP.wmiSCP.uAlphaMode = 2;
    const int64_t Bytes = HdPhotoResultBytes(Answer);
    // A result in bands is written a band at a time from buffers of the
    // band's size; otherwise into the result's room, mapped here.
    const bool InBands = Output.InBands();
    uint8_t* Rows = InBands ? nullptr : Output.Reserve(size_t(Bytes), true);
    PKFormatConverter* Converter = nullptr;
    // The converter asked for the frame's own format only decodes.
    if ((InBands ? !Output.Resize(size_t(Bytes)) : Rows == nullptr) ||
        JxrFailed(PKCodecFactory_CreateFormatConverter(&Converter)) ||
        JxrFailed(Converter->Initialize(Converter, Decoder, nullptr, Source))) {
        if (Converter != nullptr)
            Converter->Release(&Converter);
        return false;
    }
    const int64_t AlphaStart = HdPhotoAlphaStart(Answer);
    uint8_t* AlphaRows = Answer.Alpha != 0 && !InBands ? Rows + AlphaStart : nullptr;
    const int64_t AlphaRowLength = HdPhotoAlphaRowLength(Width);
    // A row of the band as the frame's own format lays it out (the
    // converter only decodes): the library reaches a band's rows through
    // offsets of 32 bits that grow with the rows above the band too, which
    // a wider row than it needs would carry past their range in a tall
    // picture.
    const int32_t SourceBits = BitsPerPixel(Source);
    const int64_t Stride =
        (int64_t(Width) + 15) / 16 * 16 * (SourceBits > 0 ? (SourceBits + 7) / 8 : WidestPixel);
    std::vector<uint8_t> Band(size_t(Stride * BandRows * 2), 0);
    std::vector<uint8_t> BandOut, BandAlpha;
    if (InBands) {
        BandOut.resize(size_t(Answer.RowLength * BandRows));
        if (Answer.Alpha != 0)
            BandAlpha.resize(size_t(AlphaRowLength * BandRows));
    }
    bool Done = true;
    // A large result's pages are made a band at a time, as its rows come.
    const bool ByBand = size_t(Bytes) > DecodeWholeResultBytes;
    for (int32_t Top = 0; Top < Height && Done; Top += BandRows) {
        const int32_t Count = std::min(BandRows, Height - Top);
        const int64_t Last = int64_t(Height) - Top - Count;
        if (ByBand && !InBands) {
            MakePages(Rows + Last * Answer.RowLength, size_t(Count * Answer.RowLength));
            if (AlphaRows != nullptr)
                MakePages(AlphaRows + Last * AlphaRowLength, size_t(Count * AlphaRowLength));
        }
        PKRect Rect = {0, Top, Width, Count};
        if (JxrFailed(Converter->Copy(Converter, &Rect, Band.data(), U32(Stride))) || Input.RanOut) {
            Done = false;
            break;
        }
        // The block holds the last row first: the band's rows lie from
        // Last on, its last row first (in bands, the same in the band's
        // buffers from their start).
        const int64_t From = InBands ? 0 : Last;
        uint8_t* To = InBands ? BandOut.data() : Rows;
        uint8_t* AlphaTo = InBands ? (BandAlpha.empty() ? nullptr : BandAlpha.data()) : AlphaRows;
        for (int32_t R = 0; R < Count; ++R) {
            const int64_t Stored = From + Count - 1 - R;
            HdpConvertRow(Target, Band.data() + R * Stride, Width, To + Stored * Answer.RowLength,
                          AlphaTo != nullptr ? AlphaTo + Stored * AlphaRowLength : nullptr);
        }
        if (InBands) {
            const bool Written =
                Output.Write(size_t(Last * Answer.RowLength), BandOut.data(), size_t(Count * Answer.RowLength)) &&
                (BandAlpha.empty() || Output.Write(size_t(AlphaStart + Last * AlphaRowLength), BandAlpha.data(),
                                                   size_t(Count * AlphaRowLength)));
            if (!Written) {
                Done = false;
                break;
            }
        }
        Output.Head().Rows = uint64_t(Top + Count);
    }
    Converter->Release(&Converter);
    return Done;
}

}  // namespace

int64_t HdPhotoExpectedResultBytes(const uint8_t* PixelFormat, int64_t Width, int64_t Height, bool Thumbnail)
{
    PKPixelFormatGUID Source;
    std::memcpy(&Source, PixelFormat, sizeof Source);
    const THdpPixels Target = ChooseTarget(Source);
    if (Target.Bitmap == ieEmptyFormat || Width < 1 || Height < 1 || Width > INT32_MAX || Height > INT32_MAX)
        return 0;
    THdPhotoAnswer Answer;
    Answer.Width = int32_t(Width);
    Answer.Height = int32_t(Height);
    int32_t ThumbWidth = 0, ThumbHeight = 0;
    if (Thumbnail && JxrThumbnailSize(Source, Answer.Width, Answer.Height, ThumbWidth, ThumbHeight)) {
        Answer.Width = ThumbWidth;
        Answer.Height = ThumbHeight;
    }
    Answer.Alpha = Target.Alpha ? 1 : 0;
    Answer.RowLength = BlockRowBytes(Target.Bitmap, Answer.Width);
    return HdPhotoResultBytes(Answer);
}

std::vector<std::string> HdPhotoJobArgs(const THdPhotoRequest& Request)
{
    return {"hdphoto", std::to_string(Request.Frame), Request.Thumbnail ? "1" : "0", Request.Decode ? "1" : "0",
            std::to_string(Request.MaxBytes)};
}

bool HdPhotoJobRequest(int Count, char** Args, THdPhotoRequest& Request)
{
    if (Count != 4)
        return false;
    Request.Frame = int32_t(std::strtol(Args[0], nullptr, 10));
    Request.Thumbnail = Args[1][0] == '1';
    Request.Decode = Args[2][0] == '1';
    Request.MaxBytes = std::strtoll(Args[3], nullptr, 10);
    return Request.Frame >= 0 && Request.MaxBytes > 0;
}

namespace {

// The job over an initialised decoder.
bool DecodeWith(PKImageDecode* Decoder, const THdPhotoRequest& Request, const TBytes& Input, TDecodeOutput& Output)
{
    THdPhotoAnswer Answer;
    U32 Count = 0;
    if (JxrFailed(Decoder->GetFrameCount(Decoder, &Count)))
        return false;
    Answer.Frames = int32_t(std::min(Count, MaxFrames));
    if (Request.Frame >= Answer.Frames ||
        (Request.Frame > 0 && JxrFailed(Decoder->SelectFrame(Decoder, U32(Request.Frame)))))
        return false;
    Float ResX = 0, ResY = 0;
    if (!JxrFailed(Decoder->GetResolution(Decoder, &ResX, &ResY))) {
        Answer.HasResolution = 1;
        Answer.DpiX = ResX;
        Answer.DpiY = ResY;
    }
    PKPixelFormatGUID Source;
    I32 Width = 0, Height = 0;
    if (JxrFailed(Decoder->GetPixelFormat(Decoder, &Source)) || JxrFailed(Decoder->GetSize(Decoder, &Width, &Height)) ||
        Width < 1 || Height < 1 || BitsPerPixel(Source) < 1)
        return false;
    Answer.FrameWidth = Answer.Width = Width;
    Answer.FrameHeight = Answer.Height = Height;
    int32_t ThumbWidth = 0, ThumbHeight = 0;
    if (Request.Thumbnail && JxrThumbnailSize(Source, Width, Height, ThumbWidth, ThumbHeight)) {
        Answer.Thumbnail = 1;
        Answer.Width = ThumbWidth;
        Answer.Height = ThumbHeight;
    }
    const THdpPixels Target = ChooseTarget(Source);
    if (Target.Bitmap == ieEmptyFormat) {
        Answer.Unsupported = 1;
        Answer.Answered = 1;
        PutAnswer(Output, Answer);
        return false;
    }
    Answer.Format = Target.Bitmap;
    Answer.Alpha = Target.Alpha ? 1 : 0;
    Answer.RowLength = BlockRowBytes(Target.Bitmap, Answer.Width);
    // A block beyond the reader's limit is not even started; the reader is
    // told so, with the size.
    const int64_t PerRow = Answer.RowLength + (Target.Alpha ? HdPhotoAlphaRowLength(Answer.Width) : 0);
    Answer.Answered = 1;
    if (PerRow > (Request.MaxBytes - HdPhotoRowSlack) / Answer.Height) {
        Answer.BeyondRoom = 1;
        PutAnswer(Output, Answer);
        return false;
    }
    PutAnswer(Output, Answer);
    return !Request.Decode || DecodeRows(Decoder, Source, Target, Answer, Input, Output);
}

}  // namespace

bool HdPhotoDecodeJob(const uint8_t* Data, size_t Size, const THdPhotoRequest& Request, TDecodeOutput& Output)
{
    TBytes Input;
    Input.Data = Data;
    Input.Size = Size;
    WMPStream* Stream = BytesStream(Input);
    PKImageDecode* Decoder = nullptr;
    const bool Done = Stream != nullptr && !JxrFailed(PKImageDecode_Create_WMP(&Decoder)) &&
                      !JxrFailed(Decoder->Initialize(Decoder, Stream)) &&
                      DecodeWith(Decoder, Request, Input, Output);
    // The program serves the next job: what the library holds is given back
    // (the decoder leaves the stream, which it does not own, open).
    if (Decoder != nullptr)
        Decoder->Release(&Decoder);
    std::free(Stream);
    return Done;
}
