// The Targa reader: the footer and extension area first, then the header,
// the identification field, the colour map and the rows, uncompressed or
// run-length coded, through a read-ahead buffer.

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/tga/ietgafil.h"
#include "codecs/tga/tga_layout.h"
#include "core/bitmap/alpha_rows.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/streams/buffered_input.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

// A run packet of B + 1 bytes paints at most 128 pixels; a picture larger
// than its data could paint that way is taken for a hostile header and not
// allocated for.
constexpr int64_t MaxPixelsPerByte = 128;

using TTgaInput = TIEBufferedInput;

// Text of a fixed field up to its first 0 byte.
std::string FieldText(const uint8_t* Field, size_t Size)
{
    if (Size == 0)
        return std::string();
    const auto* End = static_cast<const uint8_t*>(std::memchr(Field, 0, Size));
    return std::string(reinterpret_cast<const char*>(Field), End ? size_t(End - Field) : Size);
}

void SetExtensionDefaults(TIOParamsVals& Params)
{
    Params.TgaAuthor.clear();
    Params.TgaJobName.clear();
    Params.TgaDate = TgaToday();
    Params.TgaKeyColor = TRGB{0, 0, 0};
    Params.TgaAspectRatio = 1.0;
    Params.TgaGamma = 2.2;
}

// The fields of an extension area into Params.
void ParseExtension(const uint8_t* E, TIOParamsVals& Params)
{
    Params.TgaAuthor = FieldText(E + TgaExtAuthor, TgaExtTextSize);
    Params.TgaJobName = FieldText(E + TgaExtJobName, TgaExtTextSize);
    TTgaDateTime D;
    D.Month = TgaGet16(E + TgaExtDate);
    D.Day = TgaGet16(E + TgaExtDate + 2);
    D.Year = TgaGet16(E + TgaExtDate + 4);
    D.Hour = TgaGet16(E + TgaExtDate + 6);
    D.Minute = TgaGet16(E + TgaExtDate + 8);
    D.Second = TgaGet16(E + TgaExtDate + 10);
    double Date = 0;
    if (TgaEncodeDateTime(D, Date))
        Params.TgaDate = Date;
    Params.TgaKeyColor = TRGB{E[TgaExtKeyColor + 3], E[TgaExtKeyColor + 2], E[TgaExtKeyColor + 1]};
    const auto Ratio = [&](int32_t At, double& Value) {
        const uint16_t Num = TgaGet16(E + At), Den = TgaGet16(E + At + 2);
        if (Num != 0 && Den != 0)
            Value = double(Num) / Den;
    };
    Ratio(TgaExtAspect, Params.TgaAspectRatio);
    Ratio(TgaExtGamma, Params.TgaGamma);
}

// The footer at the end of the stream and the extension area it points at,
// into Params; false when there are none.
bool ReadExtensionAtEnd(TStream* Stream, int64_t Start, TIOParamsVals& Params)
{
    const int64_t Size = Stream->GetSize();
    if (Size - Start < TgaHeaderSize + TgaFooterSize)
        return false;
    uint8_t Footer[TgaFooterSize];
    if (!IESeekChecked(Stream, Size - TgaFooterSize) || !IEReadChecked(Stream, Footer, TgaFooterSize) ||
        std::memcmp(Footer + 8, TgaSignature, TgaSignatureSize) != 0)
        return false;
    const uint32_t Offset = TgaGet32(Footer);
    uint8_t E[TgaExtensionSize];
    if (Offset == 0 || Start + int64_t(Offset) + TgaExtensionSize > Size - TgaFooterSize ||
        !IESeekChecked(Stream, Start + Offset) || !IEReadChecked(Stream, E, TgaExtensionSize))
        return false;
    ParseExtension(E, Params);
    return true;
}

// In a stream of several pictures the footer at the stream's end is not
// this picture's; an extension area and footer right after the pixels that
// point at each other are. They are read past (the extension taken when
// none was found at the end); returns the position after the picture.
int64_t ReadTrailingExtension(TStream* Stream, int64_t Start, int64_t End, bool Known, TIOParamsVals& Params)
{
    uint8_t Tail[TgaExtensionSize + TgaFooterSize];
    if (!IESeekChecked(Stream, End) || !IEStreamHolds(Stream, sizeof Tail) ||
        !IEReadChecked(Stream, Tail, sizeof Tail))
        return End;
    const uint8_t* Footer = Tail + TgaExtensionSize;
    if (std::memcmp(Footer + 8, TgaSignature, TgaSignatureSize) != 0 || TgaGet32(Footer) != uint64_t(End - Start))
        return End;
    if (!Known)
        ParseExtension(Tail, Params);
    return End + int64_t(sizeof Tail);
}

// Puts the stream just after the bytes the reader took, however it ends.
class TLeavePosition {
public:
    TLeavePosition(TStream* Stream, int64_t Position) : FPosition(Position), FStream(Stream) {}
    ~TLeavePosition()
    {
        try {
            if (FPosition >= 0)
                FStream->SetPosition(FPosition);
        } catch (...) {
        }
    }
    int64_t FPosition;

private:
    TStream* FStream;
};

struct TTgaPalette {
    TRGB Colors[256];
    uint8_t Alpha[256];
    bool HasAlpha = false;
};

// A 15- or 16-bit value: five bits per channel, each times 8.
TRGB Color16(uint16_t V)
{
    return TRGB{uint8_t((V & 31) << 3), uint8_t(((V >> 5) & 31) << 3), uint8_t(((V >> 10) & 31) << 3)};
}

class TTgaRows {
public:
    TTgaRows(TTgaInput& In, const TTgaHeader& H, const TTgaPalette& Palette, TIEBitmap* Bitmap,
             TIEAlphaRows* Alpha, TIEProgressRecord& Progress)
        : FIn(In), FH(H), FPal(Palette), FBitmap(Bitmap), FAlpha(Alpha), FProgress(Progress),
          FBytes(H.Depth == 1 ? 0 : (H.Depth + 7) / 8), FRle(H.ImageType >= 9)
    {
    }

    // Every row; false when the data ended early (the abort flag is then
    // set by the caller) or the caller stopped.
    bool Run()
    {
        const int32_t W = FH.Width, Hgt = FH.Height;
        const bool TopDown = (FH.Descriptor & 0x20) != 0;
        const bool Mirrored = (FH.Descriptor & 0x10) != 0;
        FRow.assign(size_t(W) * 3, 0);
        FAlphaRow.assign(size_t(W), 255);
        FRaw.resize(size_t(W) * std::max(FBytes, 1));
        IEProgressBegin(FProgress, Hgt);
        for (int32_t i = 0; i < Hgt; ++i) {
            if (IEProgressAborting(FProgress))
                return false;
            const int32_t Y = TopDown ? i : Hgt - 1 - i;
            uint8_t* Dest = FBitmap->GetScanline(Y);
            const bool Complete = FH.Depth == 1 ? BitRow(Dest, W, Mirrored) : PixelRow(Dest, Y, W, Mirrored);
            if (!Complete)
                return false;
            IEProgressStep(FProgress);
        }
        return true;
    }

    // Every row's alpha was written, and all of it is 0: a channel of all
    // zeros says nothing (most such files never set it).
    bool AlphaSaysNothing() const { return FAlphaRows == FH.Height && !FAlphaSet; }

private:
    // Depth 1, uncompressed: the row's packed bytes.
    bool BitRow(uint8_t* Dest, int32_t W, bool Mirrored)
    {
        const int64_t Bytes = (int64_t(W) + 7) / 8;
        const int64_t Got = FIn.Read(FRaw.data(), Bytes);
        std::memset(FRaw.data() + Got, 0, size_t(Bytes - Got));
        std::memset(Dest, 0, size_t(Bytes));
        for (int32_t x = 0; x < W; ++x) {
            const int32_t From = Mirrored ? W - 1 - x : x;
            if (FRaw[size_t(From >> 3)] & (0x80 >> (From & 7)))
                Dest[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        return Got == Bytes;
    }

    void Decode(const uint8_t* P, uint8_t* Bgr, uint8_t& A) const
    {
        switch (FBytes) {
        case 1: {
            const TRGB& C = FPal.Colors[P[0]];
            Bgr[0] = C.b;
            Bgr[1] = C.g;
            Bgr[2] = C.r;
            A = FPal.HasAlpha ? FPal.Alpha[P[0]] : 255;
            break;
        }
        case 2: {
            const TRGB C = Color16(TgaGet16(P));
            Bgr[0] = C.b;
            Bgr[1] = C.g;
            Bgr[2] = C.r;
            A = 255;
            break;
        }
        default:
            Bgr[0] = P[0];
            Bgr[1] = P[1];
            Bgr[2] = P[2];
            A = FBytes == 4 ? P[3] : 255;
            break;
        }
    }

    // Depths 8 to 32 into the row buffers, then into the bitmap and mask. A
    // row the data do not complete keeps the pixels that came, the rest 0.
    bool PixelRow(uint8_t* Dest, int32_t Y, int32_t W, bool Mirrored)
    {
        std::fill(FRow.begin(), FRow.end(), 0);
        std::fill(FAlphaRow.begin(), FAlphaRow.end(), 255);
        const int32_t Done = FRle ? RleRow(W) : PlainRow(W);
        if (Mirrored) {
            for (int32_t x = 0; x < W / 2; ++x) {
                std::swap_ranges(&FRow[size_t(x) * 3], &FRow[size_t(x) * 3 + 3], &FRow[size_t(W - 1 - x) * 3]);
                std::swap(FAlphaRow[size_t(x)], FAlphaRow[size_t(W - 1 - x)]);
            }
        }
        std::memcpy(Dest, FRow.data(), FRow.size());
        if (FAlpha) {
            if (uint8_t* AlphaRow = FAlpha->WriteRow(Y))
                std::memcpy(AlphaRow, FAlphaRow.data(), FAlphaRow.size());
            ++FAlphaRows;
            FAlphaSet = FAlphaSet || std::any_of(FAlphaRow.begin(), FAlphaRow.end(), [](uint8_t A) { return A != 0; });
        }
        return Done == W;
    }

    int32_t PlainRow(int32_t W)
    {
        const int64_t Got = FIn.Read(FRaw.data(), int64_t(W) * FBytes);
        const int32_t Pixels = int32_t(Got / FBytes);
        for (int32_t x = 0; x < Pixels; ++x)
            Decode(&FRaw[size_t(x) * FBytes], &FRow[size_t(x) * 3], FAlphaRow[size_t(x)]);
        return Pixels;
    }

    // Packets carry on from the row before when the last one crossed its
    // end.
    int32_t RleRow(int32_t W)
    {
        int32_t x = 0;
        while (x < W) {
            if (FPacketLeft == 0) {
                uint8_t Head = 0;
                if (!FIn.ReadAll(&Head, 1))
                    return x;
                FPacketRun = (Head & 0x80) != 0;
                FPacketLeft = (Head & 0x7F) + 1;
                if (FPacketRun && !FIn.ReadAll(FRunValue, FBytes)) {
                    FPacketLeft = 0;
                    return x;
                }
            }
            const int32_t N = std::min(FPacketLeft, W - x);
            if (FPacketRun) {
                for (int32_t k = 0; k < N; ++k, ++x)
                    Decode(FRunValue, &FRow[size_t(x) * 3], FAlphaRow[size_t(x)]);
            } else {
                const int64_t Got = FIn.Read(FRaw.data(), int64_t(N) * FBytes);
                const int32_t Pixels = int32_t(Got / FBytes);
                for (int32_t k = 0; k < Pixels; ++k, ++x)
                    Decode(&FRaw[size_t(k) * FBytes], &FRow[size_t(x) * 3], FAlphaRow[size_t(x)]);
                if (Pixels < N)
                    return x;
            }
            FPacketLeft -= N;
        }
        return x;
    }

    TTgaInput& FIn;
    const TTgaHeader& FH;
    const TTgaPalette& FPal;
    TIEBitmap* FBitmap;
    TIEAlphaRows* FAlpha;
    TIEProgressRecord& FProgress;
    const int32_t FBytes;
    const bool FRle;
    std::vector<uint8_t> FRow, FAlphaRow, FRaw;
    int32_t FAlphaRows = 0;
    bool FAlphaSet = false;
    bool FPacketRun = false;
    int32_t FPacketLeft = 0;
    uint8_t FRunValue[4] = {};
};

// Reads the colour map into the palette; only entries with indexes below
// 256 are kept, the others are read past.
bool ReadColorMap(TTgaInput& In, const TTgaHeader& H, TTgaPalette& Pal)
{
    const int32_t EntryBytes = (H.MapEntrySize + 7) / 8;
    uint8_t Entry[4];
    for (int32_t i = 0; i < H.MapLength; ++i) {
        if (!In.ReadAll(Entry, EntryBytes))
            return false;
        const int32_t Index = H.MapFirst + i;
        if (Index >= 256)
            continue;
        if (EntryBytes == 2) {
            Pal.Colors[Index] = Color16(TgaGet16(Entry));
        } else {
            Pal.Colors[Index] = TRGB{Entry[0], Entry[1], Entry[2]};
            if (EntryBytes == 4) {
                Pal.Alpha[Index] = Entry[3];
                Pal.HasAlpha = true;
            }
        }
    }
    return true;
}

void Decode(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool ParamsOnly,
            std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
{
    const int64_t Start = Stream->GetPosition();
    SetExtensionDefaults(Params);
    const bool ExtensionKnown = ReadExtensionAtEnd(Stream, Start, Params);
    TLeavePosition Leave(Stream, Start);
    uint8_t Raw[TgaHeaderSize];
    if (!IESeekChecked(Stream, Start) || !IEReadChecked(Stream, Raw, TgaHeaderSize)) {
        IEProgressAbort(Progress);
        return;
    }
    const TTgaHeader H = TgaParseHeader(Raw);
    Params.TgaXPos = H.XOrigin;
    Params.TgaYPos = H.YOrigin;
    if (!TgaKnownImageType(H.ImageType) || !TgaKnownDepth(H.Depth) || H.ColorMapType > 1 ||
        (H.ColorMapType == 1 && !TgaKnownMapEntrySize(H.MapEntrySize)) || H.Width == 0 || H.Height == 0) {
        IEProgressAbort(Progress);
        return;
    }
    // The bytes after the header, taken before the read-ahead moves the
    // stream on.
    const int64_t AfterHeader = IEStreamRemaining(Stream);
    TTgaInput In(Stream);
    // However the reading ends, the stream is left after what it took.
    struct TTrackEnd {
        TLeavePosition& Leave;
        TTgaInput& In;
        int64_t Start;
        bool Settled = false;
        ~TTrackEnd()
        {
            if (!Settled)
                Leave.FPosition = Start + TgaHeaderSize + In.Consumed();
        }
    } TrackEnd{Leave, In, Start};
    std::vector<uint8_t> Id(H.IdLength);
    if (!In.ReadAll(Id.data(), H.IdLength)) {
        IEProgressAbort(Progress);
        return;
    }
    Params.TgaImageId = FieldText(Id.data(), Id.size());

    TTgaPalette Pal;
    std::fill(std::begin(Pal.Alpha), std::end(Pal.Alpha), uint8_t(255));
    for (int32_t i = 0; i < 256; ++i)  // a 3-3-2 colour cube
        Pal.Colors[i] = TRGB{uint8_t(64 * (i & 3) + 60), uint8_t(32 * ((i >> 2) & 7) + 28), uint8_t(32 * (i >> 5) + 28)};
    Params.FreeColorMap();
    Params.TgaGrayLevel = false;
    if (H.ColorMapType == 1) {
        if (!ReadColorMap(In, H, Pal)) {
            IEProgressAbort(Progress);
            return;
        }
        // The palette as far as the map reaches, so that its indexes hold.
        const int32_t Count = std::min(int32_t(H.MapFirst) + H.MapLength, 256);
        if (TRGB* Map = Params.AllocColorMap(Count))
            std::copy(Pal.Colors, Pal.Colors + Count, Map);
    } else if (H.Depth == 8) {
        for (int32_t i = 0; i < 256; ++i)
            Pal.Colors[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        Params.TgaGrayLevel = true;
    } else if (H.Depth == 1) {
        Pal.Colors[0] = TRGB{0, 0, 0};
        Pal.Colors[1] = TRGB{255, 255, 255};
    }
    Params.TgaCompressed = H.ImageType >= 9;
    Params.Width = Params.OriginalWidth = H.Width;
    Params.Height = Params.OriginalHeight = H.Height;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    Params.SetImageCount(1);
    switch (H.Depth) {
    case 1: Params.BitsPerSample = 1; Params.SamplesPerPixel = 1; break;
    case 4: Params.BitsPerSample = 4; Params.SamplesPerPixel = 1; break;
    case 8: Params.BitsPerSample = 8; Params.SamplesPerPixel = 1; break;
    case 15:
    case 16: Params.BitsPerSample = 5; Params.SamplesPerPixel = 3; break;
    case 24: Params.BitsPerSample = 8; Params.SamplesPerPixel = 3; break;
    default: Params.BitsPerSample = 8; Params.SamplesPerPixel = 4; break;
    }
    if (ParamsOnly || Bitmap == nullptr)
        return;
    // Packed 4-bit pixels and run-length coded bits are not written by any
    // Targa writer in use; they are refused rather than guessed at.
    const int64_t MapBytes = H.ColorMapType == 1 ? int64_t(H.MapLength) * ((H.MapEntrySize + 7) / 8) : 0;
    const int64_t Remaining = AfterHeader == IEUnknownRemaining ? AfterHeader : AfterHeader - H.IdLength - MapBytes;
    if (H.Depth == 4 || (H.Depth == 1 && H.ImageType >= 9) ||
        (Remaining != IEUnknownRemaining && int64_t(H.Width) * H.Height > (Remaining + 1) * MaxPixelsPerByte)) {
        IEProgressAbort(Progress);
        return;
    }
    Bitmap->DiscardPixels();
    if (!IEAllocateChecked(Bitmap, H.Width, H.Height, H.Depth == 1 ? ie1g : ie24RGB, Progress))
        return;
    AlphaMask.reset();
    const bool WantAlpha =
        !IgnoreAlpha && (H.Depth == 32 || (H.Depth == 8 && H.ColorMapType == 1 && H.MapEntrySize == 32));
    // The alpha goes into the bitmap's alpha channel row by row, held where
    // the pixels are.
    std::optional<TIEAlphaRows> Alpha;
    if (WantAlpha) {
        Alpha.emplace(Bitmap);
        if (!Alpha->Make()) {
            IEProgressAbort(Progress);
            return;
        }
    }
    TTgaRows Rows(In, H, Pal, Bitmap, Alpha ? &*Alpha : nullptr, Progress);
    if (Rows.Run()) {
        const int64_t End = Start + TgaHeaderSize + In.Consumed();
        Leave.FPosition = ReadTrailingExtension(Stream, Start, End, ExtensionKnown, Params);
        TrackEnd.Settled = true;
    } else if (!IEProgressAborting(Progress)) {
        IEProgressAbort(Progress);
    }
    if (Alpha) {
        Alpha->Finish();
        if (Rows.AlphaSaysNothing())
            Alpha->Drop();
    }
}

}  // namespace

bool TgaIsFormat(TStream* Stream)
{
    bool Result = false;
    int64_t Start = 0;
    try {
        Start = Stream->GetPosition();
        uint8_t Raw[TgaHeaderSize];
        if (Stream->Read(Raw, TgaHeaderSize) == TgaHeaderSize) {
            const TTgaHeader H = TgaParseHeader(Raw);
            // "P" and a digit, then a blank, "#" or a line break, begin a
            // PNM header that may well pass for a Targa one.
            const bool PnmLike = Raw[0] == 'P' && Raw[1] >= '1' && Raw[1] <= '6' &&
                                 (Raw[2] == ' ' || Raw[2] == '\t' || Raw[2] == '#' || Raw[2] == '\n' || Raw[2] == '\r');
            Result = !PnmLike && TgaKnownImageType(H.ImageType) && TgaKnownDepth(H.Depth) && H.ColorMapType <= 1 &&
                     (H.ColorMapType == 0 || TgaKnownMapEntrySize(H.MapEntrySize)) && H.Width != 0 && H.Height != 0;
        }
    } catch (...) {
        RethrowProgramFailure();
        Result = false;
    }
    try {
        Stream->SetPosition(Start);
    } catch (...) {
    }
    return Result;
}

void TgaDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
{
    try {
        Decode(Stream, Bitmap, Params, Progress, ParamsOnly, AlphaMask, IgnoreAlpha);
    } catch (const std::exception&) {
        IEAbortUnlessProgramFailure(Progress);
    }
}
