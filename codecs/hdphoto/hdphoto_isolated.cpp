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
// Spare bytes behind the last row, as a bitmap's own block has them.
constexpr size_t RowSlack = 64;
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

// The bitmap a frame becomes and the library format it is converted to.
struct TTarget {
    TIEPixelFormat Bitmap = ie24RGB;
    const PKPixelFormatGUID* Library = &GUID_PKPixelFormat24bppBGR;
};

bool Same(const PKPixelFormatGUID& A, const PKPixelFormatGUID& B)
{
    return std::memcmp(&A, &B, sizeof A) == 0;
}

// Formats a bitmap holds as they are are decoded as they are (the reader
// converts them further when it wants RGB: the library's own converters
// from grey to RGB are not to be trusted); the rest through the library's
// converter to blue-green-red.
TTarget ChooseTarget(const PKPixelFormatGUID& Source)
{
    if (Same(Source, GUID_PKPixelFormatBlackWhite))
        return {ie1g, &GUID_PKPixelFormatBlackWhite};
    static const struct {
        const PKPixelFormatGUID* Source;
        TIEPixelFormat Bitmap;
    } Kept[] = {
        {&GUID_PKPixelFormat8bppGray, ie8g},    {&GUID_PKPixelFormat16bppGray, ie16g},
        {&GUID_PKPixelFormat24bppBGR, ie24RGB}, {&GUID_PKPixelFormat48bppRGB, ieRGB48},
        {&GUID_PKPixelFormat32bppCMYK, ieCMYK},
    };
    for (const auto& K : Kept)
        if (Same(Source, *K.Source))
            return {K.Bitmap, K.Source};
    return {};
}

// Bytes of one row's pixels (padding excluded) and of a row in a bitmap's
// block (32-bit aligned).
int64_t PixelBytes(TIEPixelFormat Format, int64_t Width)
{
    return (Width * BitCountOf(Format) + 7) / 8;
}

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
// rows. A band the library refuses, or one it decoded from past the end of
// the file, ends the decode; the rows before it stay, counted in the head.
bool DecodeRows(PKImageDecode* Decoder, const TTarget& Target, const THdPhotoAnswer& Answer, const TBytes& Input,
                TDecodeOutput& Output)
{
    const int32_t Width = Answer.Width, Height = Answer.Height;
    const int64_t RowBytes = PixelBytes(Target.Bitmap, Width);
    if (Answer.Thumbnail)
        JxrDecodeThumbnail(Decoder, Width, Height);
    uint8_t* Rows = Output.Reserve(size_t(Answer.RowLength * Height) + RowSlack, true);
    PKFormatConverter* Converter = nullptr;
    if (Rows == nullptr || JxrFailed(PKCodecFactory_CreateFormatConverter(&Converter)) ||
        JxrFailed(Converter->Initialize(Converter, Decoder, nullptr, *Target.Library)))
        return false;
    const bool Cmyk = Target.Bitmap == ieCMYK;
    const int64_t Stride = (int64_t(Width) + 15) / 16 * 16 * WidestPixel;
    std::vector<uint8_t> Band(size_t(Stride * BandRows * 2), 0);
    bool Done = true;
    // A large result's pages are made a band at a time, as its rows come.
    const bool ByBand = size_t(Answer.RowLength * Height) + RowSlack > DecodeWholeResultBytes;
    for (int32_t Top = 0; Top < Height && Done; Top += BandRows) {
        const int32_t Count = std::min(BandRows, Height - Top);
        if (ByBand)
            MakePages(Rows + (int64_t(Height) - Top - Count) * Answer.RowLength, size_t(Count * Answer.RowLength));
        PKRect Rect = {0, Top, Width, Count};
        if (JxrFailed(Converter->Copy(Converter, &Rect, Band.data(), U32(Stride))) || Input.RanOut) {
            Done = false;
            break;
        }
        for (int32_t R = 0; R < Count; ++R) {
            // The block holds the last row first.
            uint8_t* Out = Rows + (int64_t(Height) - 1 - Top - R) * Answer.RowLength;
            const uint8_t* In = Band.data() + R * Stride;
            if (Cmyk) {
                // The bitmap keeps 255 minus the ink.
                for (int64_t I = 0; I < RowBytes; ++I)
                    Out[I] = uint8_t(~In[I]);
            } else {
                std::memcpy(Out, In, size_t(RowBytes));
            }
        }
        Output.Head().Rows = uint64_t(Top + Count);
    }
    Converter->Release(&Converter);
    return Done;
}

}  // namespace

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
    const TTarget Target = ChooseTarget(Source);
    Answer.Format = Target.Bitmap;
    Answer.RowLength = BlockRowBytes(Target.Bitmap, Answer.Width);
    // A block beyond the reader's limit is not even started.
    if (Answer.RowLength > (Request.MaxBytes - int64_t(RowSlack)) / Answer.Height)
        return false;
    Answer.Answered = 1;
    PutAnswer(Output, Answer);
    return !Request.Decode || DecodeRows(Decoder, Target, Answer, Input, Output);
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
