// The PNM reader and probe: header tokens, then the raster, text (P1 to
// P3) or binary (P4 to P6), one row at a time through a read-ahead buffer.

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "codecs/pnm/pnm_tokens.h"
#include "codecs/pnm/pnmfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/buffered_input.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

// Comment lines kept from one header; later ones are read past.
constexpr size_t MaxComments = 4096;

// The stream is put back just after the last byte taken, so that what
// follows the picture can be read from there.
using TPnmInput = TIEBufferedInput;

struct TPnmHeader {
    int32_t Magic = 0;  // 1 to 6
    int32_t Width = -1;
    int32_t Height = -1;
    int32_t MaxValue = 1;
};

bool IsMagic(const std::string& Token, int32_t& Magic)
{
    if (Token.size() != 2 || Token[0] != 'P' || Token[1] < '1' || Token[1] > '6')
        return false;
    Magic = Token[1] - '0';
    return true;
}

bool Bilevel(int32_t Magic)
{
    return Magic == 1 || Magic == 4;
}

// The header tokens; comments go to Comments (nullptr: dropped). False
// when the first token that is not a comment is no magic, or the stream
// ends before the last token.
template <typename TSource>
bool ReadHeader(TSource& Source, TPnmHeader& Header, TIEStringList* Comments)
{
    std::string Token;
    int32_t Index = 0;
    const auto Wanted = [&] { return Index < 3 || (Index == 3 && !Bilevel(Header.Magic)); };
    while (Wanted()) {
        if (!PnmNextToken(Source, Token, TPnmTokens::Strict))
            return false;
        if (Token[0] == '#') {
            if (Comments && Comments->size() < MaxComments)
                Comments->push_back(Token.substr(1));
            continue;
        }
        switch (Index++) {
        case 0:
            if (!IsMagic(Token, Header.Magic))
                return false;
            break;
        case 1: Header.Width = PnmParseNumber(Token); break;
        case 2: Header.Height = PnmParseNumber(Token); break;
        default: Header.MaxValue = PnmParseNumber(Token); break;
        }
    }
    return true;
}

// The probe's bytes: the stream read in small pieces as far as the header
// goes, and never past ProbeLimit bytes (a long comment is all a probe may
// cost).
class TProbeSource {
public:
    static constexpr int64_t ProbeLimit = 64 * 1024;

    explicit TProbeSource(TStream* Stream) : FStream(Stream) {}
    bool Next(uint8_t& Byte)
    {
        if (FPos == FFill) {
            if (FTotal >= ProbeLimit)
                return false;
            const int64_t Got = FStream->Read(FBuffer, std::min<int64_t>(sizeof FBuffer, ProbeLimit - FTotal));
            if (Got <= 0)
                return false;
            FFill = size_t(Got);
            FPos = 0;
            FTotal += Got;
        }
        Byte = FBuffer[FPos++];
        return true;
    }
    void Back() { --FPos; }

private:
    TStream* FStream;
    uint8_t FBuffer[512];
    size_t FPos = 0;
    size_t FFill = 0;
    int64_t FTotal = 0;
};

// Bytes straight from a stream, one read each (PnmReadToken, which must
// leave the stream just after its token).
struct TStreamSource {
    TStream* Stream;
    bool Next(uint8_t& Byte)
    {
        try {
            return Stream->Read(&Byte, 1) == 1;
        } catch (...) {
            RethrowProgramFailure();
            return false;
        }
    }
    void Back()
    {
        try {
            Stream->Seek(-1, soFromCurrent);
        } catch (...) {
        }
    }
};

class TPnmReader {
public:
    TPnmReader(TPnmInput& Input, TIEBitmap* Bitmap, const TPnmHeader& Header, TIEProgressRecord& Progress)
        : FIn(Input), FBitmap(Bitmap), FH(Header), FProgress(Progress)
    {
    }

    // Reads every row into the allocated bitmap. False when the data ended
    // early (the rows not reached stay zero) or the caller stopped.
    bool Run()
    {
        const int32_t W = FH.Width;
        IEProgressBegin(FProgress, FH.Height);
        for (int32_t Y = 0; Y < FH.Height; ++Y) {
            if (IEProgressAborting(FProgress))
                return false;
            uint8_t* Row = FBitmap->GetScanline(Y);
            bool Complete = false;
            switch (FH.Magic) {
            case 1: Complete = TextBitRow(Row, W); break;
            case 2: Complete = TextSampleRow(Row, W, 1); break;
            case 3: Complete = TextSampleRow(Row, W, 3); break;
            case 4: Complete = BinaryBitRow(Row, W); break;
            default: Complete = BinarySampleRow(Row, W, FH.Magic == 5 ? 1 : 3); break;
            }
            if (!Complete)
                return false;
            IEProgressStep(FProgress);
        }
        return true;
    }

private:
    // Samples above the maximum count as the maximum.
    uint32_t Clamp(uint32_t Value) const { return std::min<uint32_t>(Value, uint32_t(FH.MaxValue)); }
    // 0..maximum to 0..Top, to the nearest (halves up), as netpbm and
    // ImageMagick scale: the same file gives the same pixels everywhere.
    uint32_t Scale(uint32_t Value, uint32_t Top) const
    {
        const uint64_t Max = uint32_t(FH.MaxValue);
        return uint32_t((uint64_t(Clamp(Value)) * Top + Max / 2) / Max);
    }

    // P1: "0" is white (a set bit), "1" black; other bytes are skipped.
    bool TextBitRow(uint8_t* Row, int32_t W)
    {
        std::memset(Row, 0, size_t((int64_t(W) + 7) / 8));
        for (int32_t X = 0; X < W;) {
            uint8_t c = 0;
            if (!FIn.Next(c))
                return false;
            if (c != '0' && c != '1')
                continue;
            if (c == '0')
                Row[X >> 3] |= uint8_t(0x80 >> (X & 7));
            ++X;
        }
        return true;
    }

    // P2, P3: one decimal token per sample (0 when it is not a number);
    // comment lines in the raster are read past.
    bool TextSampleRow(uint8_t* Row, int32_t W, int32_t Channels)
    {
        std::string Token;
        uint8_t Samples[3] = {};
        for (int32_t X = 0; X < W; ++X) {
            for (int32_t C = 0; C < Channels; ++C) {
                do {
                    if (!PnmNextToken(FIn, Token))
                        return false;
                } while (Token[0] == '#');
                const int32_t Value = PnmParseNumber(Token);
                Samples[C] = uint8_t(Scale(uint32_t(Value < 0 ? 0 : Value), 255));
            }
            uint8_t* Pixel = Row + int64_t(X) * 3;
            if (Channels == 1) {
                Pixel[0] = Pixel[1] = Pixel[2] = Samples[0];
            } else {
                Pixel[0] = Samples[2];
                Pixel[1] = Samples[1];
                Pixel[2] = Samples[0];
            }
        }
        return true;
    }

    // P4: 1 is black, so the bits are inverted; the bits past the width
    // stay 0. A row read in part keeps its unread bytes 0.
    bool BinaryBitRow(uint8_t* Row, int32_t W)
    {
        const int64_t Bytes = (int64_t(W) + 7) / 8;
        const int64_t Got = FIn.Read(Row, Bytes);
        std::memset(Row + Got, 0, size_t(Bytes - Got));
        for (int64_t i = 0; i < Got; ++i)
            Row[i] = uint8_t(~Row[i]);
        if (Got == Bytes && (W & 7) != 0)
            Row[Bytes - 1] &= uint8_t(0xFF00 >> (W & 7));
        return Got == Bytes;
    }

    // P5, P6 of one byte a sample into 24-bit rows, the common files: the
    // row is read whole and turned in one pass, full-range colour straight
    // into the bitmap's row, anything else through a table of the 256
    // scaled values.
    bool ByteSampleRow(uint8_t* Row, int32_t W, int32_t Channels)
    {
        const int64_t Samples = int64_t(W) * Channels;
        uint8_t* Raw = Row;
        if (Channels == 1) {
            FRaw.resize(size_t(Samples));
            Raw = FRaw.data();
        }
        const int64_t Got = FIn.Read(Raw, Samples);
        // A short row keeps the samples that came; the rest stay zero.
        std::memset(Raw + Got, 0, size_t(Samples - Got));
        if (Channels == 3 && FH.MaxValue == 255) {
            SwapRedAndBlue(Row, W);
        } else {
            if (FScaled.empty()) {
                FScaled.resize(256);
                for (uint32_t V = 0; V < 256; ++V)
                    FScaled[V] = uint8_t(Scale(V, 255));
            }
            const uint8_t* Table = FScaled.data();
            if (Channels == 1) {
                for (int64_t X = 0; X < W; ++X)
                    Row[3 * X] = Row[3 * X + 1] = Row[3 * X + 2] = Table[Raw[X]];
            } else {
                for (int64_t X = 0; X < W; ++X) {
                    uint8_t* Pixel = Row + 3 * X;
                    const uint8_t R = Table[Pixel[0]];
                    Pixel[0] = Table[Pixel[2]];
                    Pixel[1] = Table[Pixel[1]];
                    Pixel[2] = R;
                }
            }
        }
        return Got == Samples;
    }

    // Red, green, blue to the bitmap's blue, green, red, in place.
    static void SwapRedAndBlue(uint8_t* Row, int64_t W)
    {
        for (int64_t X = 0; X < W; ++X) {
            uint8_t* Pixel = Row + 3 * X;
            const uint8_t R = Pixel[0];
            Pixel[0] = Pixel[2];
            Pixel[2] = R;
        }
    }

    // P5, P6: bytes, or big-endian words when the maximum passes 255.
    bool BinarySampleRow(uint8_t* Row, int32_t W, int32_t Channels)
    {
        const bool Wide = FH.MaxValue > 255;
        if (!Wide && FBitmap->GetPixelFormat() == ie24RGB)
            return ByteSampleRow(Row, W, Channels);
        const int64_t Samples = int64_t(W) * Channels;
        FRaw.resize(size_t(Samples * (Wide ? 2 : 1)));
        const int64_t Got = FIn.Read(FRaw.data(), int64_t(FRaw.size()));
        // A short row keeps the samples that came; the rest stay zero.
        std::memset(FRaw.data() + Got, 0, FRaw.size() - size_t(Got));
        const TIEPixelFormat Format = FBitmap->GetPixelFormat();
        for (int64_t X = 0; X < W; ++X) {
            uint32_t S[3] = {};
            for (int32_t C = 0; C < Channels; ++C) {
                const int64_t i = X * Channels + C;
                S[C] = Wide ? uint32_t(FRaw[size_t(i * 2)]) << 8 | FRaw[size_t(i * 2 + 1)] : FRaw[size_t(i)];
            }
            if (Format == ie16g) {
                reinterpret_cast<uint16_t*>(Row)[X] = uint16_t(Scale(S[0], 65535));
            } else if (Format == ieRGB48) {
                uint16_t* Pixel = reinterpret_cast<uint16_t*>(Row) + X * 3;
                for (int32_t C = 0; C < 3; ++C)
                    Pixel[C] = uint16_t(FH.MaxValue == 65535 ? S[C] : Scale(S[C], 65535));
            } else {
                uint8_t* Pixel = Row + X * 3;
                if (Channels == 1) {
                    Pixel[0] = Pixel[1] = Pixel[2] = uint8_t(Scale(S[0], 255));
                    continue;
                }
                for (int32_t C = 0; C < 3; ++C) {
                    // Full-range colour samples are kept as they are (the
                    // high byte of a 16-bit one).
                    const uint32_t V = FH.MaxValue == 255     ? S[C]
                                       : FH.MaxValue == 65535 ? S[C] >> 8
                                                              : Scale(S[C], 255);
                    Pixel[2 - C] = uint8_t(V);
                }
            }
        }
        return Got == int64_t(FRaw.size());
    }

    TPnmInput& FIn;
    TIEBitmap* FBitmap;
    const TPnmHeader& FH;
    TIEProgressRecord& FProgress;
    std::vector<uint8_t> FRaw;
    std::vector<uint8_t> FScaled;  // 0..maximum scaled to 0..255, made on first use
};

// The fewest bytes a complete raster of this header can take (INT64_MAX
// when that is more than any stream holds).
int64_t SmallestRaster(const TPnmHeader& H)
{
    const int64_t Pixels = int64_t(H.Width) * H.Height;
    if (Pixels > INT64_MAX / 8)
        return INT64_MAX;
    const int64_t SampleBytes = H.MaxValue > 255 ? 2 : 1;
    switch (H.Magic) {
    case 1: return Pixels;                            // "0" or "1", no blank needed
    case 2: return Pixels * 2 - 1;                    // a digit and a blank
    case 3: return Pixels * 6 - 1;
    case 4: return (int64_t(H.Width) + 7) / 8 * H.Height;
    case 5: return Pixels * SampleBytes;
    default: return Pixels * 3 * SampleBytes;
    }
}

// A picture at most this many times larger than the data it could be
// painted from is still read (the rest stays zero); a larger one is taken
// for a hostile header and not allocated.
constexpr int64_t MaxMissingFactor = 64;

void Decode(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool ParamsOnly)
{
    Params.PnmComments.clear();
    TPnmInput Input(Stream, true);
    TPnmHeader H;
    if (!ReadHeader(Input, H, &Params.PnmComments) || H.Width <= 0 || H.Height <= 0 ||
        (!Bilevel(H.Magic) && (H.MaxValue <= 0 || H.MaxValue > 65535))) {
        IEProgressAbort(Progress);
        return;
    }
    Params.FreeColorMap();
    Params.Width = Params.OriginalWidth = H.Width;
    Params.Height = Params.OriginalHeight = H.Height;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    const bool Wide = H.MaxValue > 255;
    const bool Colour = H.Magic == 3 || H.Magic == 6;
    Params.BitsPerSample = Bilevel(H.Magic) ? 1 : (Wide && H.Magic >= 5) ? 16 : 8;
    Params.SamplesPerPixel = Colour ? 3 : 1;
    if (ParamsOnly)
        return;

    TIEPixelFormat Format = Bilevel(H.Magic) ? ie1g : ie24RGB;
    if (Wide && Params.NativePixelFormat && H.Magic >= 5)
        Format = H.Magic == 5 ? ie16g : ieRGB48;
    const int64_t Remaining = Input.Remaining();
    if (Remaining != IEUnknownRemaining && SmallestRaster(H) / MaxMissingFactor > Remaining) {
        IEProgressAbort(Progress);
        return;
    }
    // A reused bitmap of the same size must not show its old rows where the
    // data stop.
    Bitmap->DiscardPixels();
    if (!IEAllocateChecked(Bitmap, H.Width, H.Height, Format, Progress))
        return;
    TPnmReader Reader(Input, Bitmap, H, Progress);
    if (!Reader.Run())
        IEProgressAbort(Progress);
}

}  // namespace

bool PnmReadToken(TStream* Stream, std::string& Token)
{
    TStreamSource Source{Stream};
    return PnmNextToken(Source, Token);
}

bool PnmIsFormat(TStream* Stream)
{
    bool Result = false;
    int64_t Start = 0;
    try {
        Start = Stream->GetPosition();
        TProbeSource Source(Stream);
        TPnmHeader H;
        Result = ReadHeader(Source, H, nullptr) && H.Width > 0 && H.Height > 0;
        // A header cut off after its height still says enough.
        if (!Result && H.Magic != 0 && H.Width > 0 && H.Height > 0)
            Result = true;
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

void PnmDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly)
{
    try {
        Decode(Stream, Bitmap, Params, Progress, ParamsOnly || Bitmap == nullptr);
    } catch (const std::exception&) {
        IEAbortUnlessProgramFailure(Progress);
    }
}
