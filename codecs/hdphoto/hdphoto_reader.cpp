// The HD Photo reader: the container checked by us before the library sees
// it, the frame decoded band by band through the library's format converter
// into bitmap rows. The library's decoder crashes on some malformed files
// that pass every check we can make, so the decode itself runs in a child
// process (codecs/common/isolated_decode.h) over a copy of the file's bytes.
// The library's container and header parsing, which can stop the process
// too, runs once in a child when the file is opened; only when that child
// got through does the parent parse the same bytes itself.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "codecs/hdphoto/iewic.h"
#include "codecs/tiff/tiffilt.h"
#include "core/metadata/ieexif.h"
#include "core/storage/tempfile_storage.h"
#include "core/streams/iestreams.h"
#include "core/util/untrusted_input.h"
#include "views/startup/view_defaults.h"
// libjxr last: its macros would upset the headers above.
#include "codecs/hdphoto/hdphoto_internal.h"

namespace {

constexpr int32_t HdPhotoFileType = 29;

// Rows decoded at a time: one macroblock row.
constexpr int32_t BandRows = 16;
// The widest pixel the library delivers (128-bit formats) in bytes; the
// converter works in place, so a band holds that much per pixel whatever
// comes out.
constexpr int64_t WidestPixel = 16;

uint32_t Le16(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8;
}

uint32_t Le32(const uint8_t* P)
{
    return Le16(P) | Le16(P + 2) << 16;
}

int64_t TypeSize(uint32_t Type)
{
    switch (Type) {
    case 1: case 2: case 6: case 7:
        return 1;
    case 3: case 8:
        return 2;
    case 4: case 9: case 11:
        return 4;
    case 5: case 10: case 12:
        return 8;
    default:
        return 0;
    }
}

// What our own look at the container found.
struct TContainer {
    int64_t Width = 0;
    int64_t Height = 0;
};

// The first directory of the container: the mark, every entry's data and
// the image (and alpha) data inside the stream, a declared size the bitmap
// can take. The library trusts all of this; we do not.
bool CheckContainer(TStream* Stream, TContainer& Container)
{
    const int64_t Start = Stream->GetPosition();
    const int64_t Size = IEStreamRemaining(Stream);
    if (Size == IEUnknownRemaining || Size < 8)
        return false;
    uint8_t Head[8];
    if (!IEReadChecked(Stream, Head, 8) || Head[0] != 'I' || Head[1] != 'I' || Head[2] != 0xBC)
        return false;
    const int64_t Directory = Le32(Head + 4);
    uint8_t CountBytes[2];
    if (Directory < 8 || Directory > Size - 2 || !IESeekChecked(Stream, Start + Directory) ||
        !IEReadChecked(Stream, CountBytes, 2))
        return false;
    const int64_t Count = Le16(CountBytes);
    if (Count < 1 || Directory + 2 + Count * 12 > Size)
        return false;
    std::vector<uint8_t> Entries;
    if (!IEReadBlockChecked(Stream, Count * 12, Entries))
        return false;
    int64_t ImageOffset = -1, ImageBytes = -1, AlphaOffset = -1, AlphaBytes = -1;
    for (int64_t I = 0; I < Count; ++I) {
        const uint8_t* E = Entries.data() + I * 12;
        const uint32_t Tag = Le16(E), Type = Le16(E + 2);
        const int64_t N = Le32(E + 4);
        const int64_t Bytes = N * TypeSize(Type);
        if (Bytes > 4 && (int64_t(Le32(E + 8)) > Size || Bytes > Size - int64_t(Le32(E + 8))))
            return false;
        const int64_t Value = Type == 1 ? int64_t(E[8]) : Type == 3 ? int64_t(Le16(E + 8)) : int64_t(Le32(E + 8));
        // The library stops the process on a transformation it does not
        // know (an assertion), so one is never handed to it.
        if (Tag == 0xBC02 && (N != 1 || Value >= 8))
            return false;
        switch (Tag) {
        case 0xBC80: Container.Width = Value; break;
        case 0xBC81: Container.Height = Value; break;
        case 0xBCC0: ImageOffset = Value; break;
        case 0xBCC1: ImageBytes = Value; break;
        case 0xBCC2: AlphaOffset = Value; break;
        case 0xBCC3: AlphaBytes = Value; break;
        default: break;
        }
    }
    auto Inside = [Size](int64_t Offset, int64_t Bytes) {
        return Offset >= 8 && Bytes >= 1 && Offset <= Size && Bytes <= Size - Offset;
    };
    if (!Inside(ImageOffset, ImageBytes))
        return false;
    if ((AlphaOffset >= 0 || AlphaBytes >= 0) && !Inside(AlphaOffset, AlphaBytes))
        return false;
    return IECheckedImageBytes(Container.Width, Container.Height, 24) >= 0;
}

// The band buffer and the library's own row buffers grow with the width:
// a frame must leave them room in memory.
bool BandsFit(int64_t Width)
{
    const int64_t Padded = (Width + 15) / 16 * 16;
    const int64_t Band = Padded * WidestPixel * BandRows * 2;
    const int64_t Available = PhysicalMemorySize(true);
    return Available <= 0 || Band * 4 <= Available;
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

// Formats a bitmap holds as they are are decoded as they are (the caller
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

int64_t BitsOf(TIEPixelFormat Format)
{
    switch (Format) {
    case ie1g: return 1;
    case ie8g: return 8;
    case ie16g: return 16;
    case ieCMYK: return 32;
    case ieRGB48: return 48;
    default: return 24;
    }
}

// Bytes of one bitmap row's pixels (padding excluded).
int64_t PixelBytes(TIEPixelFormat Format, int64_t Width)
{
    switch (Format) {
    case ie1g: return (Width + 7) / 8;
    case ie8g: return Width;
    case ie16g: return Width * 2;
    case ieCMYK: return Width * 4;
    case ieRGB48: return Width * 6;
    default: return Width * 3;
    }
}

// Frames whose headers are looked at; a file with more (the format has one
// in practice) offers only these.
constexpr U32 MaxFrames = 64;

// Everything the parent later asks of the library's container and header
// parsing, done once in a child: the parsing stops the process (an
// assertion) on some entries it does not expect, such as a text tag of
// floating-point type. The bytes are the same in the parent, so a child
// that got through means the parent will too; what each call answered
// does not matter here.
bool ParseHeaders(WMPStream* Stream)
{
    PKImageDecode* Decoder = nullptr;
    if (JxrFailed(PKImageDecode_Create_WMP(&Decoder)) || JxrFailed(Decoder->Initialize(Decoder, Stream)))
        return true;
    U32 Count = 0;
    if (JxrFailed(Decoder->GetFrameCount(Decoder, &Count)))
        return true;
    for (U32 Frame = 0; Frame < std::min(Count, MaxFrames); ++Frame) {
        if (Frame > 0 && JxrFailed(Decoder->SelectFrame(Decoder, Frame)))
            continue;
        PKPixelFormatGUID Format;
        I32 Width = 0, Height = 0;
        Float ResX = 0, ResY = 0;
        Decoder->GetPixelFormat(Decoder, &Format);
        Decoder->GetSize(Decoder, &Width, &Height);
        Decoder->GetResolution(Decoder, &ResX, &ResY);
    }
    return true;
}

// The shared buffer of an isolated decode: the count of rows the child
// finished, then the frame's rows, RowBytes each, without padding.
constexpr size_t RowsDoneBytes = 8;

// The frame's bands (or, with Thumbnail, the thumbnail's: Width and Height
// are then its size) decoded in the child into the shared buffer. Runs
// after fork: the library, malloc and plain copies only. A band the library refuses
// ends the decode; the rows before it stay, counted in the buffer's head.
bool DecodeRows(PKImageDecode* Decoder, const TJxrStreamState& State, const PKPixelFormatGUID& Library, bool Cmyk,
                bool Thumbnail, int32_t Width, int32_t Height, int64_t RowBytes, uint8_t* Shared)
{
    auto* RowsDone = reinterpret_cast<volatile uint64_t*>(Shared);
    uint8_t* Pixels = Shared + RowsDoneBytes;
    // Asked here, in the child, so that the parent's decoder stays set for
    // the whole frame whatever a read asks.
    if (Thumbnail)
        JxrDecodeThumbnail(Decoder, Width, Height);
    PKFormatConverter* Converter = nullptr;
    if (JxrFailed(PKCodecFactory_CreateFormatConverter(&Converter)) ||
        JxrFailed(Converter->Initialize(Converter, Decoder, nullptr, Library)))
        return false;
    const int64_t Stride = (int64_t(Width) + 15) / 16 * 16 * WidestPixel;
    std::vector<uint8_t> Band(size_t(Stride * BandRows * 2), 0);
    for (int32_t Top = 0; Top < Height; Top += BandRows) {
        const int32_t Count = std::min(BandRows, Height - Top);
        PKRect Rect = {0, Top, Width, Count};
        if (JxrFailed(Converter->Copy(Converter, &Rect, Band.data(), U32(Stride))) || State.Failed)
            return false;
        for (int32_t R = 0; R < Count; ++R) {
            uint8_t* Out = Pixels + (int64_t(Top) + R) * RowBytes;
            const uint8_t* In = Band.data() + R * Stride;
            if (Cmyk) {
                // The bitmap keeps 255 minus the ink.
                for (int64_t I = 0; I < RowBytes; ++I)
                    Out[I] = uint8_t(~In[I]);
            } else {
                std::memcpy(Out, In, size_t(RowBytes));
            }
        }
        *RowsDone = uint64_t(Top + Count);
    }
    // The child ends here; what the library holds goes with it.
    return true;
}

}  // namespace

struct TIEWICReader::TImpl {
    // The container's bytes from the open position to the end of the
    // stream, which the library reads instead of the caller's stream: the
    // decoding child must not touch a stream other threads may share.
    std::vector<uint8_t> Bytes;
    std::unique_ptr<TIEMemStream> Memory;
    TJxrStreamState State;
    WMPStream* Stream = nullptr;
    PKImageDecode* Decoder = nullptr;
    TStream* Source = nullptr;
    int64_t OpenPosition = 0;

    void Release()
    {
        if (Decoder)
            Decoder->Release(&Decoder);
        Decoder = nullptr;
        JxrFreeStream(Stream);
        Memory.reset();
        Bytes = {};
        Source = nullptr;
    }
};

TIEWICReader::TIEWICReader() : DpiX(DefaultDpiX), DpiY(DefaultDpiY), FImpl(std::make_unique<TImpl>()) {}

TIEWICReader::~TIEWICReader()
{
    Close();
}

void TIEWICReader::Close()
{
    FImpl->Release();
}

bool TIEWICReader::Open(TStream* Stream, int32_t FileType)
{
    Close();
    if (Stream == nullptr || FileType != HdPhotoFileType || !WicAvailable())
        return false;
    try {
        const int64_t Position = Stream->GetPosition();
        TContainer Container;
        bool Sound = CheckContainer(Stream, Container) && BandsFit(Container.Width);
        if (Sound) {
            // The check above found the stream's size known and the frame's
            // data inside it: that size bounds the copy.
            Stream->SetPosition(Position);
            Sound = IEReadBlockChecked(Stream, IEStreamRemaining(Stream), FImpl->Bytes);
        }
        Stream->SetPosition(Position);
        if (!Sound) {
            Close();
            return false;
        }
        FImpl->Source = Stream;
        FImpl->OpenPosition = Position;
        FImpl->Memory = std::make_unique<TIEMemStream>(FImpl->Bytes.data(), int64_t(FImpl->Bytes.size()));
        FImpl->State = TJxrStreamState{};
        FImpl->State.Stream = FImpl->Memory.get();
        FImpl->Stream = JxrCreateStream(FImpl->State, false);
        if (FImpl->Stream == nullptr) {
            Close();
            return false;
        }
        TSharedBuffer Nothing(0);
        const WMPStream* Parsed = FImpl->Stream;
        if (RunIsolatedCall(Nothing, IsolatedDecodeLimitMs(0), [Parsed](uint8_t*, size_t) {
                return ParseHeaders(const_cast<WMPStream*>(Parsed));
            }, Cancel) != TIsolatedEnd::Finished) {
            Close();
            return false;
        }
        if (JxrFailed(PKImageDecode_Create_WMP(&FImpl->Decoder)) ||
            JxrFailed(FImpl->Decoder->Initialize(FImpl->Decoder, FImpl->Stream)) || FImpl->State.Failed) {
            Close();
            return false;
        }
        return true;
    } catch (...) {
        Close();
        return false;
    }
}

int32_t TIEWICReader::FrameCount()
{
    if (FImpl->Decoder == nullptr)
        return 0;
    U32 Count = 0;
    if (JxrFailed(FImpl->Decoder->GetFrameCount(FImpl->Decoder, &Count)))
        return 0;
    return int32_t(std::min(Count, MaxFrames));
}

void TIEWICReader::ReadFrame(int32_t FrameIndex, TIEBitmap* Bitmap, TIOParamsVals* Params, bool& Aborting)
{
    ReadFrameOrParams(FrameIndex, Bitmap, Params, Aborting);
}

void TIEWICReader::ReadFrameOrParams(int32_t FrameIndex, TIEBitmap* Bitmap, TIOParamsVals* Params, bool& Aborting)
{
    PKImageDecode* Decoder = FImpl->Decoder;
    if (Decoder == nullptr || (Bitmap == nullptr && Params == nullptr) || FrameIndex < 0 ||
        FrameIndex >= FrameCount()) {
        Aborting = true;
        return;
    }
    if (FrameIndex > 0 && JxrFailed(Decoder->SelectFrame(Decoder, U32(FrameIndex)))) {
        Aborting = true;
        return;
    }
    Float ResX = 0, ResY = 0;
    if (!JxrFailed(Decoder->GetResolution(Decoder, &ResX, &ResY)) && std::isfinite(ResX) && std::isfinite(ResY)) {
        DpiX = ResX;
        DpiY = ResY;
    }
    PKPixelFormatGUID Source;
    I32 Width = 0, Height = 0;
    if (JxrFailed(Decoder->GetPixelFormat(Decoder, &Source)) || JxrFailed(Decoder->GetSize(Decoder, &Width, &Height)) ||
        Width < 1 || Height < 1 || !BandsFit(Width) || JxrBitsPerPixel(Source) < 1) {
        Aborting = true;
        return;
    }
    FOriginalWidth = Width;
    FOriginalHeight = Height;
    const int64_t FramePixels = int64_t(Width) * Height;
    // Asked for the embedded thumbnail, the read gives the thumbnail when
    // the frame has one: Width and Height become its size, the frame's
    // stays the original.
    const bool Thumbnail =
        Params != nullptr && Params->HdpUseEmbeddedThumbnail && JxrThumbnailSize(Source, Width, Height, Width, Height);

    const bool Native = Params == nullptr || Params->NativePixelFormat;
    const TTarget Target = ChooseTarget(Source);
    if (Bitmap == nullptr) {
        // The parameters alone: what the read would give, nothing decoded.
        TIEBitmap Shape;
        Shape.Allocate(1, 1, Native || Target.Bitmap == ie1g ? Target.Bitmap : ie24RGB);
        FillParams(Params, Shape, Width, Height);
        return;
    }
    // The library's own header gives the size decoded, which our look at
    // the container did not see: it is held to what a bitmap may be before
    // the shared buffer is sized from it.
    if (Aborting || IECheckedImageBytes(Width, Height, BitsOf(Target.Bitmap)) < 0) {
        Aborting = true;
        return;
    }
    const int64_t RowBytes = PixelBytes(Target.Bitmap, Width);
    TSharedBuffer Shared(RowsDoneBytes + size_t(RowBytes * Height));
    // The whole code stream is parsed even for the thumbnail: the time
    // allowed is the frame's.
    const TIsolatedEnd End =
        RunIsolatedCall(Shared, IsolatedDecodeLimitMs(FramePixels), [&](uint8_t* Data, size_t) {
            return DecodeRows(Decoder, FImpl->State, *Target.Library, Target.Bitmap == ieCMYK, Thumbnail, Width,
                              Height, RowBytes, Data);
        }, Cancel);
    if (End != TIsolatedEnd::Finished)
        Aborting = true;
    // A decode that failed part of the way leaves the rows it finished; one
    // that gave none leaves the bitmap empty.
    const uint64_t Done = Shared.Valid() ? *reinterpret_cast<volatile uint64_t*>(Shared.Data()) : 0;
    const int32_t Rows = End == TIsolatedEnd::Finished ? Height : int32_t(std::min<uint64_t>(Done, uint64_t(Height)));
    if (Rows == 0)
        return;
    // The bitmap is allocated only now: pages it touched before the fork
    // would each fault again when written after it.
    TIEProgressRecord Quiet;
    bool NoRoom = false;
    Quiet.Aborting = &NoRoom;
    if (!IEAllocateChecked(Bitmap, Width, Height, Target.Bitmap, Quiet)) {
        Aborting = true;
        return;
    }
    for (int32_t Y = 0; Y < Rows; ++Y)
        std::memcpy(Bitmap->GetScanline(Y), Shared.Data() + RowsDoneBytes + int64_t(Y) * RowBytes, size_t(RowBytes));
    // Without the native format every picture but a black-and-white one is
    // 24-bit RGB.
    if (!Native && Target.Bitmap != ie1g && Target.Bitmap != ie24RGB && !Bitmap->SetPixelFormat(ie24RGB)) {
        Bitmap->FreeImage(true);
        Aborting = true;
        return;
    }

    if (Params != nullptr)
        FillParams(Params, *Bitmap, Bitmap->GetWidth(), Bitmap->GetHeight());
}

void TIEWICReader::FillParams(TIOParamsVals* Params, TIEBitmap& Shape, int32_t Width, int32_t Height)
{
    try {
        const int64_t Here = FImpl->Source->GetPosition();
        FImpl->Source->SetPosition(FImpl->OpenPosition);
        LoadTiffExifParams(FImpl->Source, *Params);
        FImpl->Source->SetPosition(Here);
    } catch (...) {
        // The EXIF tags are extras: the frame stands without them.
    }
    const int32_t Channels = std::max(1, Shape.GetChannelCount());
    Params->BitsPerSample = Shape.GetBitCount() / Channels;
    Params->SamplesPerPixel = Channels;
    Params->OriginalWidth = FOriginalWidth;
    Params->OriginalHeight = FOriginalHeight;
    Params->Width = Width;
    Params->Height = Height;
    Params->SetDpiX(int32_t(std::clamp(DpiX, -1e9, 1e9)));
    Params->SetDpiY(int32_t(std::clamp(DpiY, -1e9, 1e9)));
}

bool WicAvailable()
{
    return true;
}

void HdPhotoDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                         bool ParamsOnly)
{
    IEProgressReport(Progress, 0);
    bool Local = false;
    bool& Aborting = Progress.Aborting != nullptr ? *Progress.Aborting : Local;
    {
        TIEWICReader Reader;
        Reader.Cancel = Progress.Cancel;
        if (Reader.Open(Stream, HdPhotoFileType))
            Reader.ReadFrameOrParams(Params.ImageIndex(), ParamsOnly ? nullptr : Bitmap, &Params, Aborting);
        else
            Aborting = true;
    }
    IEProgressReport(Progress, 100);
}

int32_t HdPhotoFrameCount(const std::string& FileName)
{
    try {
        TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        TIEWICReader Reader;
        return Reader.Open(&File, HdPhotoFileType) ? Reader.FrameCount() : 0;
    } catch (...) {
        return 0;
    }
}
