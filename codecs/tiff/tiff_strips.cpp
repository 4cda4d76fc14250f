// TIFF strip and tile decoding: every block of a page (a strip or a tile,
// one per plane for planar pages) is decompressed row by row, the
// predictor undone, sub-byte samples unpacked, planes interleaved, and the
// samples converted into the bitmap's pixel format, alpha going to the mask.

#include <algorithm>
#include <cstring>
#include <memory>

#include "codecs/ccitt/tifccitt.h"
#include "codecs/jpeg/jpegfilt.h"
#include "codecs/lzw/tiflzw.h"
#include "codecs/tiff/tiff_layout.h"
#include "codecs/zlib/iezlib.h"
#include "codecs/zlib/row_inflater.h"
#include "core/bitmap/alpha_rows.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "core/mask/iemask.h"
#include "core/util/bit_helpers.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"

namespace {

constexpr int32_t MaxPlanes = 10;
// A deflate strip up to this size is inflated whole before its rows are
// taken (damage anywhere in it then spoils all of it); a larger one a row
// at a time.
constexpr int64_t WholeStripInflateBytes = int64_t(16) << 20;

uint8_t Reversed8(uint8_t B)
{
    B = uint8_t((B & 0xF0) >> 4 | (B & 0x0F) << 4);
    B = uint8_t((B & 0xCC) >> 2 | (B & 0x33) << 2);
    return uint8_t((B & 0xAA) >> 1 | (B & 0x55) << 1);
}

void ReverseAll(uint8_t* P, int64_t N)
{
    for (int64_t i = 0; i < N; ++i)
        P[i] = Reversed8(P[i]);
}

// Bytes that the LZW data at Data would decode to (at most Limit), so that
// data ending early can be told from a whole strip: the decoder itself
// leaves such rows as they were and says nothing.
int64_t LzwDecodedLength(const uint8_t* Data, int64_t Size, bool Reversed, int64_t Limit)
{
    std::vector<int32_t> Length(4096, 1);
    int64_t Out = 0, BitPos = 0;
    int32_t Width = 9, Next = 258, Previous = -1;
    while (Out < Limit && BitPos + Width <= Size * 8) {
        // A code lies within the three bytes from its first bit on; only
        // the ones inside the data are read.
        const int64_t At = BitPos >> 3;
        uint32_t Word = 0;
        for (int64_t i = 0; i < 3 && At + i < Size; ++i)
            Word |= uint32_t(Reversed ? Reversed8(Data[At + i]) : Data[At + i]) << (24 - 8 * i);
        const int32_t Code = int32_t((Word << (BitPos & 7)) >> (32 - Width));
        BitPos += Width;
        if (Code == 256) {
            Width = 9;
            Next = 258;
            Previous = -1;
            continue;
        }
        if (Code == 257)
            break;
        if (Previous == -1) {
            if (Code > 255)
                break;
            Out += 1;
            Previous = Code;
            continue;
        }
        if (Code > Next || Next >= 4096)
            break;
        const int32_t PreviousLength = Previous < 256 ? 1 : Length[size_t(Previous)];
        Out += Code == Next ? PreviousLength + 1 : (Code < 256 ? 1 : Length[size_t(Code)]);
        Length[size_t(Next)] = PreviousLength + 1;
        ++Next;
        if (Next >= (1 << Width) - 1 && Width < 12)
            ++Width;
        Previous = Code;
    }
    return std::min(Out, Limit);
}

// How the samples of a row become pixels; None: this reader has no case.
enum class TKind {
    None,
    Bilevel,
    Rgb8,
    Rgb16,
    Rgb555,
    Palette,
    PaletteAlpha,
    Grey16,
    GreyAlpha8,
    GreyAlpha16,
    Grey8,
    Cmyk8,
    Cmyk16,
    Lab8,
    YCbCr8,
};

TKind Classify(const TTIFFVars& P)
{
    const int32_t Ph = P.Photometric, Spp = P.SamplesPerPixel, Bps = P.BitsPerSample;
    if (P.PlanarConfiguration == 2 && Spp > 1 && Bps != 8 && Bps != 16)
        return TKind::None;
    if (Ph == 2) {
        if (Bps == 8 && Spp >= 3)
            return TKind::Rgb8;
        if (Bps == 16 && Spp >= 3)
            return TKind::Rgb16;
        if (Bps == 16 && Spp == 1)
            return TKind::Rgb555;
        return TKind::None;
    }
    if (Ph == 3) {
        if (P.ColorMap.empty() || Bps > 8)
            return TKind::None;
        if (Spp == 2 && Bps == 8)
            return TKind::PaletteAlpha;
        return Spp == 1 ? TKind::Palette : TKind::None;
    }
    if (Ph == 0 || Ph == 1) {
        if (Spp == 1 && Bps == 1)
            return TKind::Bilevel;
        if (Spp == 1 && Bps == 16)
            return TKind::Grey16;
        if (Spp >= 2 && Bps == 8)
            return TKind::GreyAlpha8;
        if (Spp >= 2 && Bps == 16)
            return TKind::GreyAlpha16;
        if (Spp == 1 && Bps >= 2 && Bps <= 8)
            return TKind::Grey8;
        return TKind::None;
    }
    if (Ph == 5 && Spp >= 4 && Bps == 8)
        return TKind::Cmyk8;
    if (Ph == 5 && Spp >= 4 && Bps == 16)
        return TKind::Cmyk16;
    if (Ph == 8 && Spp == 3 && Bps == 8)
        return TKind::Lab8;
    if (Ph == 6 && Spp == 3 && Bps == 8 && P.PlanarConfiguration == 1 && P.YCbCrSubsampling[1] == 1 &&
        (P.YCbCrSubsampling[0] == 1 || P.YCbCrSubsampling[0] == 2))
        return TKind::YCbCr8;
    return TKind::None;
}

// Whether the JPEG decoder will take three-component data for YCbCr, as
// it does unless the data say RGB: an Adobe marker with transform 0, or,
// without JFIF and Adobe markers, the component ids 'R', 'G', 'B' (which
// libtiff writes for RGB pages). Tables, then the block itself, are walked
// up to the start of scan.
bool JpegTakenForYCbCr(const std::vector<uint8_t>& Tables, const std::vector<uint8_t>& Block)
{
    bool Jfif = false, Adobe = false, AdobeRgb = false, IdsRgb = false;
    for (const std::vector<uint8_t>* Part : {&Tables, &Block}) {
        const std::vector<uint8_t>& D = *Part;
        size_t i = 0;
        while (i + 4 <= D.size()) {
            if (D[i] != 0xFF) {
                ++i;
                continue;
            }
            const uint8_t Marker = D[i + 1];
            if (Marker == 0xFF) {
                ++i;
                continue;
            }
            if (Marker == 0xD8 || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7)) {
                i += 2;
                continue;
            }
            if (Marker == 0xDA || Marker == 0xD9)
                break;
            const size_t Length = size_t(D[i + 2]) << 8 | D[i + 3];
            const uint8_t* Body = D.data() + i + 4;
            const size_t Have = std::min(Length < 2 ? 0 : Length - 2, D.size() - (i + 4));
            if (Marker == 0xE0 && Have >= 5 && std::memcmp(Body, "JFIF\0", 5) == 0)
                Jfif = true;
            if (Marker == 0xEE && Have >= 12 && std::memcmp(Body, "Adobe", 5) == 0) {
                Adobe = true;
                AdobeRgb = Body[11] == 0;
            }
            const bool Frame = Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
            if (Frame && Have >= 6 + 3 * 3 && Body[5] == 3)
                IdsRgb = Body[6] == 'R' && Body[9] == 'G' && Body[12] == 'B';
            if (Length < 2)
                break;
            i += 2 + Length;
        }
    }
    if (Jfif)
        return true;
    if (Adobe)
        return !AdobeRgb;
    return !IdsRgb;
}

bool CompressionKnown(int32_t C)
{
    return C == 1 || C == 2 || C == 3 || C == 4 || C == 5 || C == 7 || C == 8 || C == 32946 || C == 32773;
}

int32_t BytesPerPixel(TIEPixelFormat F)
{
    switch (F) {
    case ie8g: case ie8p: return 1;
    case ie16g: return 2;
    case ie24RGB: return 3;
    case ieCMYK: return 4;
    case ieRGB48: return 6;
    default: return 0;
    }
}

// The decoding of one page.
class TPageDecoder {
public:
    TPageDecoder(const TTiffIfd& Ifd, TTIFFVars& Page, TIEBitmap* Bitmap, TIEProgressRecord& Progress)
        : Ifd(Ifd), P(Page), Bmp(Bitmap), Progress(Progress), Format(Bitmap->GetPixelFormat()),
          Width(Bitmap->GetWidth()), Height(Bitmap->GetHeight()), Kind(Classify(Page))
    {
        Planar = P.PlanarConfiguration == 2 && P.SamplesPerPixel > 1;
    }

    // False (abort flag set) when the page cannot be decoded at all.
    bool Prepare();
    // Decodes the block whose plane data lie at Offsets / Counts (one per
    // plane) to the bitmap at (X0, Y0), BlockWidth pixels by Rows rows.
    void DecodeBlock(const uint32_t* Offsets, const uint32_t* Counts, int32_t X0, int32_t Y0, int32_t BlockWidth,
                     int32_t Rows, bool OnlyBlock);

private:
    struct TPlane {
        std::vector<uint8_t> Data;
        int64_t Offset = 0;  // in the stream (uncompressed rows are read as needed)
        int64_t Size = 0;
        int64_t Pos = 0;
        int64_t BitPos = 0;
        std::vector<uint8_t> RefLine;
        TCcittRowChanges RefChanges;  // RefLine's changes, kept by the decoder
        void* Lzw = nullptr;
        std::vector<uint8_t> Inflated;
        int64_t InflatedSize = -1;
        // A large strip's deflate data, inflated a row at a time.
        std::unique_ptr<TIERowInflater> Inflater;
        bool Short = false;
    };

    // One row into Out; false when it cannot be decoded (bad or missing
    // data). HadData: the row holds some of the block's data, not only
    // the zeros past its end.
    bool DecompressRow(TPlane& Pl, int32_t Row, int32_t RowsInBlock, uint8_t* Out, int64_t RowBytes,
                       int32_t PixelWidth, bool& HadData);
    void UndoPredictor(uint8_t* Row, int32_t Pixels, int32_t Samples);
    void ConvertRow(const uint8_t* S, int32_t Count, int32_t Y, int32_t X0);
    // What colour sample k (from 0) beyond the colours of a pixel is: 1
    // associated alpha, 2 unassociated alpha, else a sample to skip.
    int32_t ExtraKind(int32_t k) const;
    void PutAlpha(int32_t Y, int32_t X, uint8_t Value);
    void StepProgress();
    void DecodeJpegBlock(const uint32_t* Offsets, const uint32_t* Counts, int32_t X0, int32_t Y0,
                         int32_t BlockWidth, int32_t Rows, bool OnlyBlock);

    const TTiffIfd& Ifd;
    TTIFFVars& P;
    TIEBitmap* Bmp;
    TIEProgressRecord& Progress;
    TIEPixelFormat Format;
    int32_t Width, Height;
    TKind Kind;
    bool Planar = false;
    int32_t LastPercent = -1;
    std::vector<uint8_t> Dest, Samples, Work;
    // The alpha row last taken.
    int32_t AlphaY = -1;
    uint8_t* AlphaRow = nullptr;
};

bool TPageDecoder::Prepare()
{
    const bool Ccitt = P.Compression >= 2 && P.Compression <= 4;
    // JPEG data bring their own colour model and sampling.
    if (P.Compression == 7) {
        IEProgressBegin(Progress, Height);
        return BytesPerPixel(Format) != 0 || Format == ie1g;
    }
    if (Kind == TKind::None || !CompressionKnown(P.Compression) || (Ccitt && Kind != TKind::Bilevel) ||
        (P.Predictor != 1 && P.Predictor != 2) || (Format != ie1g && BytesPerPixel(Format) == 0) ||
        (Kind == TKind::Bilevel) != (Format == ie1g)) {
        IEProgressAbort(Progress);
        return false;
    }
    IEProgressBegin(Progress, Height);
    return true;
}

void TPageDecoder::StepProgress()
{
    ++Progress.Counter;
    const int32_t Percent = int32_t(Progress.Counter * Progress.PerUnit);
    if (Percent != LastPercent) {
        LastPercent = Percent;
        IEProgressReport(Progress, Percent);
    }
}

bool TPageDecoder::DecompressRow(TPlane& Pl, int32_t Row, int32_t RowsInBlock, uint8_t* Out, int64_t RowBytes,
                                 int32_t PixelWidth, bool& HadData)
{
    const int32_t Fill = P.FillOrder;
    // Rows that begin before the data ran out; the coders below say better
    // where they can.
    HadData = Pl.Size > 0 && !Pl.Short;
    // Codes that are no codes, or rows of the wrong length: the row is
    // garbage from there on, and so is every row after it.
    bool Bad = false;
    switch (P.Compression) {
    case 1: {
        // Read straight from the stream, so that a large single strip is
        // never held whole.
        std::memset(Out, 0, size_t(RowBytes));
        const int64_t Want = std::min<int64_t>(RowBytes, std::max<int64_t>(Pl.Size - Pl.Pos, 0));
        int64_t Got = 0;
        if (Want > 0 && IESeekChecked(Ifd.Stream, Pl.Offset + Pl.Pos)) {
            Got = Ifd.Stream->Read(Out, Want);
            Got = std::max<int64_t>(Got, 0);
        }
        if (Got < RowBytes)
            Pl.Short = true;
        HadData = Got > 0;
        if (Fill == 2)
            ReverseAll(Out, Got);
        Pl.Pos += RowBytes;
        return true;
    }
    case 2: {
        if (Pl.Pos >= Pl.Size)
            return false;
        Pl.Pos += CcittDecodeRowMH(Out, Pl.Data.data() + Pl.Pos, Pl.Size - Pl.Pos, PixelWidth, Fill, &Bad);
        return !Bad;
    }
    case 3:
        if (Pl.BitPos / 8 >= Pl.Size)
            return false;
        if (P.T4Options & 1)
            Pl.BitPos = CcittDecode2D(Out, Pl.Data.data(), Pl.Size, PixelWidth, Pl.RefLine.data(), Pl.BitPos, Fill,
                                      true, &Pl.RefChanges, &Bad);
        else
            Pl.BitPos = CcittDecodeRow1D(Out, Pl.Data.data(), Pl.Size, PixelWidth, Pl.BitPos, Fill, &Bad);
        return !Bad;
    case 4:
        if (Pl.BitPos / 8 >= Pl.Size)
            return false;
        Pl.BitPos = CcittDecode2D(Out, Pl.Data.data(), Pl.Size, PixelWidth, Pl.RefLine.data(), Pl.BitPos, Fill,
                                  (P.T4Options & 4) != 0, &Pl.RefChanges, &Bad);
        return !Bad;
    case 5: {
        // Our decoder tells whether the data ended early; another one put in
        // the slot is judged by counting what the data hold beforehand.
        const bool OwnDecoder = P.LzwDecompress == &TiffLzwDecode;
        if (!OwnDecoder && !Pl.Lzw &&
            LzwDecodedLength(Pl.Data.data(), Pl.Size, Fill == 2, RowBytes * RowsInBlock) < RowBytes * RowsInBlock)
            Pl.Short = true;
        uint8_t* Result = P.LzwDecompress(Pl.Data.data(), Pl.Size, int32_t(RowBytes), Pl.Lzw, Fill);
        if (!Result)
            return false;
        if (OwnDecoder && TiffLzwEndedEarly(Pl.Lzw))
            Pl.Short = true;
        std::memcpy(Out, Result, size_t(RowBytes));
        // Rows past the end of the data are left by the decoder as they
        // were: cleared here, they come out zero.
        std::memset(Result, 0, size_t(RowBytes));
        return true;
    }
    case 8: case 32946: {
        if (RowBytes * RowsInBlock > WholeStripInflateBytes) {
            // A strip of one huge picture (a few hundred kilobytes may hold
            // gigabytes of rows) is inflated a row at a time, never whole;
            // damage found on the way ends it there, the rows before kept.
            if (!Pl.Inflater)
                Pl.Inflater = std::make_unique<TIERowInflater>(Pl.Data.data(), Pl.Size);
            std::memset(Out, 0, size_t(RowBytes));
            const int64_t Got = Pl.Inflater->Next(Out, RowBytes);
            if (Got < RowBytes)
                Pl.Short = true;
            HadData = Got > 0;
            return true;
        }
        if (Pl.InflatedSize < 0) {
            Pl.Inflated.assign(size_t(RowBytes * RowsInBlock), 0);
            try {
                Pl.InflatedSize = InflateBounded(Pl.Data.data(), Pl.Size, Pl.Inflated.data(),
                                                 int64_t(Pl.Inflated.size()));
            } catch (...) {
                // Memory zlib could not have is the program's, not the
                // strip's.
                if (IsProgramFailure(std::current_exception()))
                    throw;
                // Corrupt data: nothing of the strip is trusted.
                Pl.InflatedSize = 0;
            }
            if (Pl.InflatedSize < int64_t(Pl.Inflated.size()))
                Pl.Short = true;
        }
        // Past what the data held the rows stay zero.
        std::memcpy(Out, Pl.Inflated.data() + int64_t(Row) * RowBytes, size_t(RowBytes));
        HadData = int64_t(Row) * RowBytes < Pl.InflatedSize;
        return true;
    }
    case 32773: {
        TIEBoundedBytes In(Pl.Data.data() + std::min(Pl.Pos, Pl.Size), Pl.Size - std::min(Pl.Pos, Pl.Size));
        std::memset(Out, 0, size_t(RowBytes));
        int64_t Filled = 0;
        uint8_t N = 0;
        while (Filled < RowBytes && In.Take(N)) {
            const int8_t Count = int8_t(N);
            if (Count >= 0) {
                for (int32_t i = 0; i <= Count; ++i) {
                    uint8_t B;
                    if (!In.Take(B))
                        break;
                    if (Filled < RowBytes)
                        Out[Filled] = B;
                    ++Filled;
                }
            } else if (Count != -128) {
                uint8_t B;
                if (!In.Take(B))
                    break;
                for (int32_t i = 0; i < 1 - Count; ++i, ++Filled)
                    if (Filled < RowBytes)
                        Out[Filled] = B;
            }
        }
        if (Filled < RowBytes)
            Pl.Short = true;
        HadData = Filled > 0;
        Pl.Pos = Pl.Size - In.Remaining();
        return true;
    }
    default:
        return false;
    }
}

void TPageDecoder::UndoPredictor(uint8_t* Row, int32_t Pixels, int32_t Spp)
{
    if (P.Predictor != 2)
        return;
    if (P.BitsPerSample == 8) {
        for (int64_t i = Spp; i < int64_t(Pixels) * Spp; ++i)
            Row[i] = uint8_t(Row[i] + Row[i - Spp]);
    } else if (P.BitsPerSample == 16) {
        // The row is already in little-endian order here.
        for (int64_t i = Spp; i < int64_t(Pixels) * Spp; ++i) {
            const uint16_t V = uint16_t((Row[2 * i] | Row[2 * i + 1] << 8) +
                                        (Row[2 * (i - Spp)] | Row[2 * (i - Spp) + 1] << 8));
            Row[2 * i] = uint8_t(V);
            Row[2 * i + 1] = uint8_t(V >> 8);
        }
    }
}

void TPageDecoder::PutAlpha(int32_t Y, int32_t X, uint8_t Value)
{
    if (!P.Alpha || P.IgnoreAlpha || X < 0 || Y < 0 || X >= Width || Y >= Height)
        return;
    // The row is taken once for all the pixels of it that come together: a
    // row kept in a temporary file costs a transfer each time it is taken.
    if (Y != AlphaY) {
        AlphaRow = P.Alpha->WriteRow(Y);
        AlphaY = Y;
    }
    if (AlphaRow != nullptr)
        AlphaRow[X] = Value;
}

int32_t TPageDecoder::ExtraKind(int32_t k) const
{
    if (P.IgnoreAlpha)
        return 0;
    // A fourth sample that no ExtraSamples tag describes counts as alpha.
    if (k < int32_t(P.ExtraSamples.size()))
        return P.ExtraSamples[size_t(k)];
    return k == 0 && P.SamplesPerPixel == 4 ? 2 : 0;
}

// A colour of associated alpha (multiplied by it) divided by the alpha:
// Max is the samples' largest value.
inline uint32_t Unassociate(uint32_t Colour, uint32_t Alpha, uint32_t Max)
{
    return Alpha == 0 ? Colour : std::min(Max, Colour * Max / Alpha);
}

// S holds Count pixels of whole samples (bytes, or little-endian words);
// the bitmap row receives them from column X0, cut at the bitmap's width.
void TPageDecoder::ConvertRow(const uint8_t* S, int32_t Count, int32_t Y, int32_t X0)
{
    const int32_t Spp = P.SamplesPerPixel;
    const bool White0 = P.Photometric == 0;
    uint8_t* D = Dest.data();
    auto Word = [S](int64_t i) { return uint16_t(S[2 * i] | S[2 * i + 1] << 8); };
    TIOParamsVals* Params = P.Params;
    auto Hook = [&](const void* Src, uint8_t Type) { DefConvertPixelRow(Src, Type, D, iecsBGR, Count, Params); };
    const int32_t Visible = std::min(Count, Width - X0);
    switch (Kind) {
    case TKind::Rgb8:
        if (Spp == 3) {
            Hook(S, iecsRGB);
            break;
        }
        for (int32_t x = 0; x < Count; ++x) {
            const uint8_t* Px = S + int64_t(x) * Spp;
            uint32_t R = Px[0], G = Px[1], B = Px[2];
            for (int32_t k = 3; k < Spp; ++k) {
                const int32_t Extra = ExtraKind(k - 3);
                if (Extra != 1 && Extra != 2)
                    continue;
                if (Extra == 1) {
                    // Associated alpha: the colours were multiplied by it.
                    R = Unassociate(R, Px[k], 255);
                    G = Unassociate(G, Px[k], 255);
                    B = Unassociate(B, Px[k], 255);
                }
                if (x < Visible)
                    PutAlpha(Y, X0 + x, Px[k]);
            }
            D[3 * x] = uint8_t(B);
            D[3 * x + 1] = uint8_t(G);
            D[3 * x + 2] = uint8_t(R);
        }
        break;
    case TKind::Rgb16:
        // The colours as words, with the same alpha steps as 8-bit pixels.
        Work.resize(size_t(Count) * 6);
        for (int32_t x = 0; x < Count; ++x) {
            const int64_t i = int64_t(x) * Spp;
            uint32_t C[3] = {Word(i), Word(i + 1), Word(i + 2)};
            for (int32_t k = 3; k < Spp; ++k) {
                const int32_t Extra = ExtraKind(k - 3);
                if (Extra != 1 && Extra != 2)
                    continue;
                const uint32_t A = Word(i + k);
                if (Extra == 1)
                    for (uint32_t& V : C)
                        V = Unassociate(V, A, 65535);
                if (x < Visible)
                    PutAlpha(Y, X0 + x, uint8_t(A >> 8));
            }
            uint8_t* Out = Work.data() + 6 * int64_t(x);
            for (int c = 0; c < 3; ++c) {
                Out[2 * c] = uint8_t(C[c]);
                Out[2 * c + 1] = uint8_t(C[c] >> 8);
            }
        }
        if (Format == ieRGB48)
            std::memcpy(D, Work.data(), size_t(Count) * 6);
        else
            Hook(Work.data(), iecsRGB48);
        break;
    case TKind::Rgb555:
        for (int32_t x = 0; x < Count; ++x) {
            const uint16_t W = Word(x);
            D[3 * x + 2] = uint8_t((W >> 10) * 8);
            D[3 * x + 1] = uint8_t(((W >> 5) & 31) * 8);
            D[3 * x] = uint8_t((W & 31) * 8);
        }
        break;
    case TKind::Palette:
    case TKind::PaletteAlpha:
        for (int32_t x = 0; x < Count; ++x) {
            const uint8_t Index = S[int64_t(x) * Spp];
            if (Format == ie8p) {
                D[x] = Index;
            } else {
                const TRGB C = Index < P.ColorMap.size() ? P.ColorMap[Index] : TRGB{};
                std::memcpy(D + 3 * x, &C, 3);
            }
            if (Kind == TKind::PaletteAlpha && x < Visible)
                PutAlpha(Y, X0 + x, uint8_t(255 - S[2 * int64_t(x) + 1]));
        }
        break;
    case TKind::Grey16: {
        const int32_t Shift = P.Software.compare(0, 15, "Look@Molli v1.1") == 0 ? 4 : 8;
        for (int32_t x = 0; x < Count; ++x) {
            const uint16_t W = White0 ? uint16_t(65535 - Word(x)) : Word(x);
            if (Format == ie16g) {
                D[2 * x] = uint8_t(W);
                D[2 * x + 1] = uint8_t(W >> 8);
            } else {
                const uint8_t G = uint8_t(W >> Shift);
                D[3 * x] = D[3 * x + 1] = D[3 * x + 2] = G;
            }
        }
        break;
    }
    case TKind::GreyAlpha8:
    case TKind::GreyAlpha16: {
        // The grey spread over the three colours; a grey profile, when
        // colour management applies one, converts the row instead. The
        // second sample is the alpha (multiplied into the grey when the
        // page says so).
        const bool Wide = Kind == TKind::GreyAlpha16;
        const uint32_t Max = Wide ? 65535 : 255;
        const bool Associated = ExtraKind(0) == 1;
        Work.resize(size_t(Count));
        for (int32_t x = 0; x < Count; ++x) {
            const int64_t i = int64_t(x) * Spp;
            uint32_t G = Wide ? Word(i) : S[i];
            const uint32_t A = Wide ? Word(i + 1) : S[i + 1];
            if (White0)
                G = Max - G;
            if (Associated)
                G = Unassociate(G, A, Max);
            const uint8_t G8 = uint8_t(Wide ? G >> 8 : G);
            Work[size_t(x)] = G8;
            D[3 * x] = D[3 * x + 1] = D[3 * x + 2] = G8;
            if (x < Visible)
                PutAlpha(Y, X0 + x, uint8_t(Wide ? A >> 8 : A));
        }
        Hook(Work.data(), iecsGray);
        break;
    }
    case TKind::Grey8:
        for (int32_t x = 0; x < Count; ++x) {
            const uint8_t G = White0 ? uint8_t(255 - S[x]) : S[x];
            if (Format == ie8g)
                D[x] = G;
            else
                D[3 * x] = D[3 * x + 1] = D[3 * x + 2] = G;
        }
        break;
    case TKind::Cmyk8:
    case TKind::Cmyk16:
        Work.resize(size_t(Count) * 4);
        for (int32_t x = 0; x < Count; ++x) {
            for (int32_t k = 0; k < 4; ++k) {
                const int64_t i = int64_t(x) * Spp + k;
                Work[size_t(4 * x + k)] = Kind == TKind::Cmyk8 ? uint8_t(255 - S[i]) : uint8_t((Word(i) >> 8) ^ 255);
            }
            if (Spp >= 5 && !P.ExtraSamples.empty() && x < Visible) {
                const int64_t i = int64_t(x) * Spp + 4;
                PutAlpha(Y, X0 + x, Kind == TKind::Cmyk8 ? S[i] : uint8_t(Word(i) >> 8));
            }
        }
        if (Format == ieCMYK)
            std::memcpy(D, Work.data(), Work.size());
        else
            Hook(Work.data(), iecsCMYK);
        break;
    case TKind::Lab8:
        Hook(S, iecsCIELab);
        break;
    case TKind::YCbCr8:
        if (P.YCbCrSubsampling[0] == 1) {
            Hook(S, iecsYCbCr);
        } else {
            Work.resize(size_t(Count) * 3 + 6);
            for (int32_t x = 0; x < Count; x += 2) {
                const uint8_t* U = S + int64_t(x / 2) * 4;
                const uint8_t Pair[6] = {U[0], U[2], U[3], U[1], U[2], U[3]};
                std::memcpy(Work.data() + 3 * int64_t(x), Pair, 6);
            }
            Hook(Work.data(), iecsYCbCr);
        }
        break;
    default:
        break;
    }
}

void TPageDecoder::DecodeBlock(const uint32_t* Offsets, const uint32_t* Counts, int32_t X0, int32_t Y0,
                               int32_t BlockWidth, int32_t Rows, bool OnlyBlock)
{
    if (P.Compression == 7) {
        DecodeJpegBlock(Offsets, Counts, X0, Y0, BlockWidth, Rows, OnlyBlock);
        return;
    }
    const int32_t Spp = P.SamplesPerPixel, Bps = P.BitsPerSample;
    const int32_t Planes = Planar ? std::min(Spp, MaxPlanes) : 1;
    if (Planar && Spp > MaxPlanes) {
        IEProgressAbort(Progress);
        return;
    }
    const int32_t RowSamples = Planar ? 1 : Spp;
    int64_t RowBytes = (int64_t(BlockWidth) * RowSamples * Bps + 7) / 8;
    if (Kind == TKind::YCbCr8 && P.YCbCrSubsampling[0] == 2)
        RowBytes = (int64_t(BlockWidth) + 1) / 2 * 4;

    std::vector<TPlane> Plane;
    Plane.resize(size_t(Planes));
    for (int32_t p = 0; p < Planes; ++p) {
        TPlane& Pl = Plane[size_t(p)];
        Pl.Offset = Ifd.Base + Offsets[p];
        const int64_t Left = std::max<int64_t>(Ifd.StreamSize - Pl.Offset, 0);
        Pl.Size = Counts[p] == 0 ? Left : std::min<int64_t>(Counts[p], Left);
        if (P.Compression == 1) {
            Pl.Size = std::min<int64_t>(std::max<int64_t>(Pl.Size, RowBytes * Rows), Left);
        } else {
            if (!IESeekChecked(Ifd.Stream, Pl.Offset) || !IEReadBlockChecked(Ifd.Stream, Pl.Size, Pl.Data))
                Pl.Short = true;
            Pl.Size = int64_t(Pl.Data.size());
            // Data in reversed bit order: made plain once for the coders that
            // do not take the fill order themselves.
            if (P.FillOrder == 2 && (P.Compression == 8 || P.Compression == 32946 || P.Compression == 32773))
                ReverseAll(Pl.Data.data(), Pl.Size);
            // LZW as written before TIFF 5 (codes in reversed bit order)
            // cannot be told from damage; it is refused.
            if (P.Compression == 5 && Pl.Size >= 2) {
                const uint8_t B0 = P.FillOrder == 2 ? Reversed8(Pl.Data[0]) : Pl.Data[0];
                const uint8_t B1 = P.FillOrder == 2 ? Reversed8(Pl.Data[1]) : Pl.Data[1];
                if (B0 == 0 && (B1 & 1)) {
                    IEProgressAbort(Progress);
                    return;
                }
            }
        }
        Pl.Data.resize(size_t(Pl.Size) + 8, 0);  // slack; Size still bounds every read
        Pl.RefLine.assign(size_t(RowBytes), 0xFF);
        Pl.RefChanges.Reset();
    }

    const int64_t PixelBytes = Format == ie1g ? 0 : BytesPerPixel(Format);
    Dest.assign(size_t(Format == ie1g ? RowBytes : int64_t(BlockWidth) * PixelBytes + 8), 0);
    std::vector<std::vector<uint8_t>> RowBuf(size_t(Planes), std::vector<uint8_t>(size_t(RowBytes) + 8, 0));
    const int64_t SampleBytes = Bps == 16 ? 2 : 1;
    Samples.assign(size_t(int64_t(BlockWidth) * Spp * SampleBytes + 16), 0);
    bool Failed = false;

    for (int32_t r = 0; r < Rows && !Failed && !IEProgressAborting(Progress); ++r) {
        const int32_t Y = Y0 + r;
        bool RowHadData = false;
        for (int32_t p = 0; p < Planes && !Failed; ++p) {
            uint8_t* Row = RowBuf[size_t(p)].data();
            bool HadData = false;
            if (!DecompressRow(Plane[size_t(p)], r, Rows, Row, RowBytes, BlockWidth, HadData)) {
                Failed = true;
                break;
            }
            RowHadData = RowHadData || HadData;
            if (Bps == 16 && !P.LittleEndian)
                for (int64_t i = 0; i + 1 < RowBytes; i += 2)
                    std::swap(Row[i], Row[i + 1]);
            if (Bps == 8 || Bps == 16)
                UndoPredictor(Row, BlockWidth, RowSamples);
        }
        if (Failed)
            break;
        if (Y >= Height)
            continue;
        if (RowHadData)
            ++P.RowsDecoded;
        const uint8_t* S = RowBuf[0].data();
        if (Kind == TKind::Bilevel) {
            const bool Ccitt = P.Compression >= 2 && P.Compression <= 4;
            // ie1g keeps 1 = white; the fax coders deliver that for
            // WhiteIsZero data and its opposite for BlackIsZero.
            const bool Invert = Ccitt ? P.Photometric == 1 : P.Photometric == 0;
            for (int64_t i = 0; i < RowBytes; ++i)
                Dest[size_t(i)] = Invert ? uint8_t(~S[i]) : S[i];
            const int32_t Visible = std::min(BlockWidth, Width - X0);
            std::memcpy(Bmp->GetScanline(Y) + X0 / 8, Dest.data(), size_t((Visible + 7) / 8));
            StepProgress();
            continue;
        }
        if (Planar) {
            // Planes interleaved into one row of whole samples.
            for (int32_t x = 0; x < BlockWidth; ++x)
                for (int32_t p = 0; p < Planes; ++p)
                    std::memcpy(Samples.data() + (int64_t(x) * Spp + p) * SampleBytes,
                                RowBuf[size_t(p)].data() + int64_t(x) * SampleBytes, size_t(SampleBytes));
            S = Samples.data();
        } else if (Bps < 8) {
            const int64_t N = int64_t(BlockWidth) * Spp;
            const int32_t Max = (1 << Bps) - 1;
            const bool Grey = P.Photometric == 0 || P.Photometric == 1;
            for (int64_t i = 0; i < N; ++i) {
                const int64_t Bit = i * Bps;
                const uint32_t Pair = uint32_t(S[Bit / 8]) << 8 | S[Bit / 8 + 1];
                const uint32_t V = (Pair >> (16 - Bps - Bit % 8)) & uint32_t(Max);
                Samples[size_t(i)] = Grey ? uint8_t(V * 255 / uint32_t(Max)) : uint8_t(V);
            }
            S = Samples.data();
        }
        ConvertRow(S, BlockWidth, Y, X0);
        if (X0 < Width) {
            const int32_t Visible = std::min(BlockWidth, Width - X0);
            std::memcpy(Bmp->GetScanline(Y) + int64_t(X0) * PixelBytes, Dest.data(), size_t(Visible * PixelBytes));
        }
        StepProgress();
    }
    bool Short = false;
    for (TPlane& Pl : Plane) {
        if (Pl.Lzw)
            P.LzwDecompress(nullptr, 0, 0, Pl.Lzw, P.FillOrder);
        Short = Short || Pl.Short;
    }
    // A failed row ends the page; data that end early keep the rows they
    // held (the rest zero) but the page is not whole.
    if (Failed || (Short && P.Compression != 1) ||
        (Short && P.Compression == 1 && Plane[0].Offset + RowBytes * Rows > Ifd.StreamSize))
        IEProgressAbort(Progress);
}

void TPageDecoder::DecodeJpegBlock(const uint32_t* Offsets, const uint32_t* Counts, int32_t X0, int32_t Y0,
                                   int32_t BlockWidth, int32_t Rows, bool OnlyBlock)
{
    (void)BlockWidth;
    (void)Rows;
    const int64_t Offset = Ifd.Base + Offsets[0];
    const int64_t Left = std::max<int64_t>(Ifd.StreamSize - Offset, 0);
    const int64_t Size = Counts[0] == 0 ? Left : std::min<int64_t>(Counts[0], Left);
    std::vector<uint8_t> Data;
    if (!IESeekChecked(Ifd.Stream, Offset) || !IEReadBlockChecked(Ifd.Stream, Size, Data)) {
        IEProgressAbort(Progress);
        return;
    }
    TMemoryStream Strip;
    Strip.Write(Data.data(), int64_t(Data.size()));
    Strip.SetPosition(0);
    std::unique_ptr<TMemoryStream> Tables;
    if (!P.JPEGTables.empty()) {
        Tables = std::make_unique<TMemoryStream>();
        Tables->Write(P.JPEGTables.data(), int64_t(P.JPEGTables.size()));
        Tables->SetPosition(0);
    }
    // RGB data coded without the YCbCr transform come out as they are:
    // the decoder is kept from transforming samples it would take for
    // YCbCr; data that say RGB it decodes as RGB itself.
    const bool NoConversion = P.Photometric == 2 && P.SamplesPerPixel == 3 &&
                              JpegTakenForYCbCr(P.JPEGTables, Data);
    TIEBitmap Temp;
    TIOParamsVals& Params = *P.Params;
    const int32_t DpiX = Params.DpiX(), DpiY = Params.DpiY(), W = Params.Width, H = Params.Height,
                  OW = Params.OriginalWidth, OH = Params.OriginalHeight, Count = Params.ImageCount();
    TIEProgressRecord Inner;
    Inner.Aborting = Progress.Aborting;
    int32_t Decoded = 0;
    try {
        Decoded = JpegDecodeStream(&Strip, Tables.get(), &Temp, Params, OnlyBlock ? Progress : Inner, false,
                                   NoConversion, false, true, false, true, -1, Format != ie24RGB);
    } catch (...) {
        if (!Tables || IsProgramFailure(std::current_exception())) {
            Params.SetDpiX(DpiX);
            Params.SetDpiY(DpiY);
            throw;
        }
        // With shared tables a damaged block is one bad block, not a bad page.
        IEProgressAbort(Progress);
    }
    Params.SetDpiX(DpiX);
    Params.SetDpiY(DpiY);
    Params.Width = W;
    Params.Height = H;
    Params.OriginalWidth = OW;
    Params.OriginalHeight = OH;
    Params.SetImageCount(Count);
    if (!OnlyBlock)
        StepProgress();
    // A block that failed keeps the rows decoded before the failure.
    const int32_t Good = IEProgressAborting(Progress) ? std::clamp(Decoded, 0, Temp.GetHeight()) : Temp.GetHeight();
    if (Temp.IsEmpty() || Good == 0)
        return;
    if (NoConversion && Temp.GetPixelFormat() == ie24RGB)
        for (int32_t y = 0; y < Good; ++y)
            SwapRBRow24(Temp.GetScanline(y), Temp.GetWidth());
    if (Temp.GetPixelFormat() != Format && !Temp.SetPixelFormat(Format)) {
        IEProgressAbort(Progress);
        return;
    }
    const int32_t CopyW = std::min(Temp.GetWidth(), Width - X0);
    const int32_t CopyH = std::min(Good, Height - Y0);
    if (CopyW > 0 && CopyH > 0) {
        Temp.CopyRectTo(Bmp, 0, 0, X0, Y0, CopyW, CopyH);
        P.RowsDecoded += CopyH;
    }
}

}  // namespace

void TiffReadStrips(const TTiffIfd& Ifd, TTIFFVars& P, TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    TPageDecoder Decoder(Ifd, P, Bitmap, Progress);
    if (!Decoder.Prepare())
        return;
    const int32_t Height = Bitmap->GetHeight(), Width = Bitmap->GetWidth();
    const int32_t Rps = std::max(P.RowsPerStrip, 1);
    const bool Planar = P.PlanarConfiguration == 2 && P.SamplesPerPixel > 1;
    if (P.PlanarConfiguration != 1 && P.PlanarConfiguration != 2) {
        IEProgressAbort(Progress);
        return;
    }
    const int64_t Planes = Planar ? P.SamplesPerPixel : 1;
    const int64_t Strips = int64_t(P.StripOffsets.size()) / Planes;
    const bool OnlyOne = Strips == 1;
    for (int64_t s = 0; s < Strips && !IEProgressAborting(Progress); ++s) {
        const int64_t Y = s * Rps;
        if (Y >= Height)
            break;
        uint32_t Offsets[MaxPlanes] = {}, Counts[MaxPlanes] = {};
        for (int64_t p = 0; p < Planes && p < MaxPlanes; ++p) {
            const size_t Index = size_t(p * Strips + s);
            Offsets[p] = P.StripOffsets[Index];
            Counts[p] = Index < P.StripByteCounts.size() ? P.StripByteCounts[Index] : 0;
        }
        Decoder.DecodeBlock(Offsets, Counts, 0, int32_t(Y), Width, int32_t(std::min<int64_t>(Rps, Height - Y)),
                            OnlyOne);
    }
    // A strip table too short for the page leaves rows that no data hold.
    if (Strips * Rps < Height)
        IEProgressAbort(Progress);
}

void TiffReadTiles(const TTiffIfd& Ifd, TTIFFVars& P, TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    TPageDecoder Decoder(Ifd, P, Bitmap, Progress);
    if (P.TileWidth <= 0 || P.TileLength <= 0) {
        IEProgressAbort(Progress);
        return;
    }
    if (!Decoder.Prepare())
        return;
    // A tile is decoded whole: its size is held to what the file can
    // expand to, like the page's.
    const double TileBytes = double(P.TileWidth) * double(P.TileLength) * double(std::max(P.SamplesPerPixel, 1)) *
                             double(std::max(P.BitsPerSample, 1)) / 8.0;
    const double MaxTileBytes = double(std::max<int64_t>(Ifd.StreamSize, 0) + (int64_t(1) << 20)) * 4096.0;
    if (P.TileWidth > (1 << 16) || P.TileLength > (1 << 16) || TileBytes > MaxTileBytes ||
        (Bitmap->GetPixelFormat() == ie1g && P.TileWidth % 8 != 0) ||
        (P.PlanarConfiguration != 1 && P.PlanarConfiguration != 2)) {
        IEProgressAbort(Progress);
        return;
    }
    const std::vector<uint32_t>& Offs = P.TileOffsets.empty() ? P.StripOffsets : P.TileOffsets;
    const std::vector<uint32_t>& Cnts = P.TileOffsets.empty() ? P.StripByteCounts : P.TileByteCounts;
    const bool Planar = P.PlanarConfiguration == 2 && P.SamplesPerPixel > 1;
    const int64_t Planes = Planar ? P.SamplesPerPixel : 1;
    const int64_t PerPlane = int64_t(Offs.size()) / Planes;
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    const int32_t TileIndex = P.Params ? P.Params->TiffTileIndex : -1;
    if (TileIndex < 0)
        IEProgressBegin(Progress, (int64_t(Width) + P.TileWidth - 1) / P.TileWidth * Height);
    // A tile table too short for the page (or for the tile asked for)
    // leaves rows that no data hold.
    const int64_t Across = (int64_t(Width) + P.TileWidth - 1) / P.TileWidth;
    const int64_t Down = (int64_t(Height) + P.TileLength - 1) / P.TileLength;
    const bool TableShort = TileIndex >= 0 ? PerPlane <= TileIndex : PerPlane < Across * Down;
    int64_t x = 0, y = 0;
    for (int64_t t = std::max(TileIndex, 0); t < PerPlane && !IEProgressAborting(Progress); ++t) {
        if (y >= Height)
            break;
        uint32_t Offsets[MaxPlanes] = {}, Counts[MaxPlanes] = {};
        for (int64_t p = 0; p < Planes && p < MaxPlanes; ++p) {
            const size_t Index = size_t(p * PerPlane + t);
            Offsets[p] = Offs[Index];
            Counts[p] = Index < Cnts.size() ? Cnts[Index] : 0;
        }
        Decoder.DecodeBlock(Offsets, Counts, int32_t(x), int32_t(y), P.TileWidth, P.TileLength,
                            PerPlane == 1 || TileIndex >= 0);
        if (TileIndex >= 0)
            break;
        x += P.TileWidth;
        if (x >= Width) {
            x = 0;
            y += P.TileLength;
        }
    }
    if (TableShort)
        IEProgressAbort(Progress);
}

namespace {

// Copies Count bytes at Offset (from the base) of the file to Target; false
// when they are not all inside the stream.
bool CopyFileBytes(const TTiffIfd& Ifd, int64_t Offset, int64_t Count, TMemoryStream& Target)
{
    if (Count <= 0)
        return true;
    std::vector<uint8_t> Block;
    if (Count > Ifd.StreamSize || !IESeekChecked(Ifd.Stream, Ifd.Base + Offset) ||
        !IEReadBlockChecked(Ifd.Stream, Count, Block))
        return false;
    Target.Write(Block.data(), int64_t(Block.size()));
    return true;
}

int32_t DecodeJpegStream(TMemoryStream& Source, TIEBitmap& Into, TTIFFVars& P, TIEProgressRecord& Progress,
                         int32_t MaxRows)
{
    Source.SetPosition(0);
    TIOParamsVals& Params = *P.Params;
    const int32_t DpiX = Params.DpiX(), DpiY = Params.DpiY(), W = Params.Width, H = Params.Height,
                  OW = Params.OriginalWidth, OH = Params.OriginalHeight, Count = Params.ImageCount();
    int32_t Rows = 0;
    try {
        Rows = JpegDecodeStream(&Source, nullptr, &Into, Params, Progress, false, false, false, false, false, true,
                                MaxRows, false);
    } catch (...) {
        IEAbortUnlessProgramFailure(Progress);
    }
    Params.SetDpiX(DpiX);
    Params.SetDpiY(DpiY);
    Params.Width = W;
    Params.Height = H;
    Params.OriginalWidth = OW;
    Params.OriginalHeight = OH;
    Params.SetImageCount(Count);
    return Rows;
}

}  // namespace

void TiffReadOldJpeg(const TTiffIfd& Ifd, TTIFFVars& P, TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    if (!P.StripByteCounts.empty() && !P.StripOffsets.empty()) {
        // One JPEG stream per strip: the shared header (the interchange
        // format block, or the first strip's first segment) in front of
        // each later strip.
        if (!IEAllocateChecked(Bitmap, P.ImageWidth, P.ImageLength, ie24RGB, Progress))
            return;
        const int32_t Rps = std::max(P.RowsPerStrip, 1);
        const size_t Strips = std::min(P.StripOffsets.size(), P.StripByteCounts.size());
        for (size_t r = 0; r < Strips && !IEProgressAborting(Progress); ++r) {
            const int64_t Y = int64_t(r) * Rps;
            if (Y >= P.ImageLength)
                break;
            TMemoryStream Jpeg;
            bool Whole = true;
            if (P.JPEGInterchangeFormatLength > 0)
                Whole = CopyFileBytes(Ifd, P.JPEGInterchangeFormat, P.JPEGInterchangeFormatLength, Jpeg);
            if (r > 0 && Whole) {
                // The first strip opens with the start-of-scan segment (as
                // our writer lays it out): its marker, its length L, then
                // L - 2 bytes; later strips hold only their scan data.
                uint8_t Length[2];
                Whole = Ifd.ReadAt(int64_t(P.StripOffsets[0]) + 2, Length, 2) &&
                        CopyFileBytes(Ifd, P.StripOffsets[0], (Length[0] << 8 | Length[1]) + 2, Jpeg);
            }
            const int64_t Left = std::max<int64_t>(Ifd.StreamSize - Ifd.Base - P.StripOffsets[r], 0);
            if (!Whole || !CopyFileBytes(Ifd, P.StripOffsets[r], std::min<int64_t>(P.StripByteCounts[r], Left), Jpeg)) {
                IEProgressAbort(Progress);
                break;
            }
            TIEBitmap Strip;
            TIEProgressRecord Inner;
            bool InnerAbort = false;
            Inner.Aborting = &InnerAbort;
            const int32_t Rows = DecodeJpegStream(Jpeg, Strip, P, Strips == 1 ? Progress : Inner, Rps);
            // A strip that gave most of its rows counts as read.
            if (Rows <= Rps / 2 && (InnerAbort || IEProgressAborting(Progress)))
                IEProgressAbort(Progress);
            else if (Strips == 1 && Rows > Rps / 2 && Progress.Aborting)
                *Progress.Aborting = false;
            // The rows the strip gave are kept, also when it failed.
            if (Strip.IsEmpty() || (Strip.GetPixelFormat() != ie24RGB && !Strip.SetPixelFormat(ie24RGB)))
                break;
            const int32_t CopyW = std::min(Strip.GetWidth(), P.ImageWidth);
            const int32_t CopyH = int32_t(std::min<int64_t>(std::min(Strip.GetHeight(), Rows), P.ImageLength - Y));
            if (CopyW > 0 && CopyH > 0) {
                Strip.CopyRectTo(Bitmap, 0, 0, 0, int32_t(Y), CopyW, CopyH);
                P.RowsDecoded += CopyH;
            }
            if (IEProgressAborting(Progress))
                break;
            IEProgressReport(Progress, int32_t(double(r) / double(Strips) * 100.0));
        }
        if (int64_t(Strips) * Rps < P.ImageLength)
            IEProgressAbort(Progress);
        return;
    }
    // One JPEG stream for the whole page.
    const int64_t Start = P.JPEGInterchangeFormat != 0 ? P.JPEGInterchangeFormat
                                                       : (P.StripOffsets.empty() ? 0 : P.StripOffsets[0]);
    if (Start <= 0 || !IESeekChecked(Ifd.Stream, Ifd.Base + Start)) {
        IEProgressAbort(Progress);
        return;
    }
    const int64_t Length = JpegStreamLength(Ifd.Stream);
    TMemoryStream Jpeg;
    if (Length <= 0 || !CopyFileBytes(Ifd, Start, Length, Jpeg)) {
        IEProgressAbort(Progress);
        return;
    }
    P.RowsDecoded += DecodeJpegStream(Jpeg, *Bitmap, P, Progress, -1);
}
