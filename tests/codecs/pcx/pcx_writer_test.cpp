// The PCX writer: its run-length coding, the layout it chooses for each
// depth asked for, pictures of every pixel format, and failing streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/codecs/pcx/pcx_test_support.h"

namespace {

using namespace pcxtest;

// Each case is checked in both directions: the coder must give exactly the listed bytes, and the
// decoder must then give the line back. A count byte is 0xC0 plus a length of at most 63, so 200
// equal bytes become three full runs (189) and one of 11, which is 0xCB. A lone byte below 0xC0
// stands for itself. From 0xC0 up it would read as a count, so even a single one needs 0xC1 before
// it.
TEST(PcxWriter, RunLengthCodingOfLines)
{
    const struct {
        const char* Name;
        Bytes Line;
        Bytes Coded;
    } Cases[] = {
        {"a run of 200", Bytes(200, 7), {0xFF, 7, 0xFF, 7, 0xFF, 7, 0xCB, 7}},
        {"63 and one more", Bytes(64, 9), {0xFF, 9, 9}},
        {"63 and a pair", Bytes(65, 9), {0xFF, 9, 0xC2, 9}},
        {"a high pair at the end", {5, 0xC7, 0xC7}, {5, 0xC2, 0xC7}},
        {"a single high byte", {200}, {0xC1, 200}},
        {"a single 0xC0", {0xC0}, {0xC1, 0xC0}},
        {"literals and a pair", {1, 2, 2, 191}, {1, 0xC2, 2, 191}},
        {"nothing", {}, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Bytes Out;
        PcxEncodeLine(C.Line.data(), int64_t(C.Line.size()), Out);
        EXPECT_EQ(Out, C.Coded);
        // And back.
        Bytes Back(C.Line.size() + 1, 0xEE);
        // Back is one byte longer than the line and filled with 0xEE, so the byte past the end
        // shows whether Fill wrote too far. The extra byte also gives the empty line a buffer to
        // point to.
        TPcxLineDecoder Decoder(Out.data(), int64_t(Out.size()), true);
        EXPECT_TRUE(Decoder.Fill(Back.data(), int64_t(C.Line.size())));
        EXPECT_TRUE(std::equal(C.Line.begin(), C.Line.end(), Back.begin()));
        EXPECT_EQ(Back.back(), 0xEE);
    }
}

TEST(PcxWriter, OddLinesGetAZeroByteAfterTheirCoding)
{
    // Three pixels: lines of 4 bytes, each plane three literals and a 0.
    TIEBitmap B(3, 1, ie24RGB);
    for (int32_t x = 0; x < 3; ++x) {
        uint8_t* P = B.GetScanline(0) + 3 * x;
        // Red lies at P[2] in an ie24RGB pixel and blue at P[0], while the file's planes run red,
        // green, blue. The 10s set here must therefore come first in the file.
        P[2] = uint8_t(10 + x), P[1] = uint8_t(20 + x), P[0] = uint8_t(30 + x);
    }
    TIOParamsVals Params(nullptr);
    bool Aborted = false;
    const Bytes File = SavePcx(B, Params, &Aborted);
    ASSERT_FALSE(Aborted);
    TPcxHeader H;
    PcxParseHeader(File.data(), H);
    EXPECT_EQ(H.BytesPerLine, 4);
    EXPECT_EQ(H.Planes, 3);
    EXPECT_EQ(H.PaletteInfo, 0);
    // These values are all below 0xC0 and no two neighbours are equal, so every byte codes as
    // itself and the planes can be read off directly. The fourth byte of each plane is the padding
    // that makes the line length even.
    EXPECT_EQ(Bytes(File.begin() + PcxHeaderSize, File.end()), Bytes({10, 11, 12, 0, 20, 21, 22, 0, 30, 31, 32, 0}));
}

// One depth asked for through the parameters, with the layout the header must then show.
// BitsPerSample and SamplesPerPixel are the request; Bits, Planes and BytesPerLine are the
// expected result, the last counted for one plane.
struct TDepthCase {
    const char* Name;
    int32_t BitsPerSample, SamplesPerPixel;
    int32_t Colors;  // of the picture; 0: many
    uint8_t Bits, Planes;
    int32_t BytesPerLine;  // for a 37-pixel line
};

// Line lengths are whole bytes rounded up to an even number: 37 pixels take 5 bytes at 1 bit and
// become 6, 19 at 4 bits and become 20, 37 at 8 bits and become 38.
const TDepthCase DepthCases[] = {
    {"1 bit, two colours", 1, 1, 2, 1, 1, 6},
    {"2 bits become 4", 2, 1, 4, 4, 1, 20},
    {"4 bits", 4, 1, 16, 4, 1, 20},
    {"8 bits", 8, 1, 200, 8, 1, 38},
    {"24 bits", 8, 3, 0, 8, 3, 38},
    {"48 bits become 24", 16, 3, 0, 8, 3, 38},
    {"four samples become three", 8, 4, 0, 8, 3, 38},
};

// The palette cases use pictures with no more colours than the layout holds, so the pixels must
// come back exactly and not just closely.
TEST(PcxWriter, EachDepthReadsBackAsThePicture)
{
    for (const TDepthCase& C : DepthCases) {
        for (uint8_t Compression : {1, 0}) {
            SCOPED_TRACE(std::string(C.Name) + (Compression ? ", coded" : ", plain"));
            auto Pic = Picture(37, 9, C.Colors);
            TIOParamsVals Params(nullptr);
            Params.BitsPerSample = C.BitsPerSample;
            Params.SamplesPerPixel = C.SamplesPerPixel;
            Params.PcxCompression = Compression;
            // The two resolutions differ so that swapped fields would show.
            Params.SetDpiX(120);
            Params.SetDpiY(240);
            bool Aborted = false;
            const Bytes File = SavePcx(*Pic, Params, &Aborted);
            ASSERT_FALSE(Aborted);
            // The writer changes the caller's parameters: a request for four samples must have
            // come down to three by the time it returns.
            EXPECT_LE(Params.SamplesPerPixel, 3);
            TPcxHeader H;
            PcxParseHeader(File.data(), H);
            EXPECT_EQ(H.BitsPerPixel, C.Bits);
            EXPECT_EQ(H.Planes, C.Planes);
            EXPECT_EQ(H.BytesPerLine, C.BytesPerLine);
            EXPECT_EQ(H.Encoding, Compression);
            // The header keeps the last column and row, not the size: 37 by 9 gives 36 and 8.
            EXPECT_EQ(H.XMax, 36);
            EXPECT_EQ(H.YMax, 8);
            EXPECT_EQ(H.HRes, 120);
            EXPECT_EQ(H.VRes, 240);
            if (C.Bits == 8 && C.Planes == 1) {
                // The 256-colour palette ends the file: 768 bytes of RGB with the marker byte just
                // before them, hence 769 from the end.
                EXPECT_EQ(File[File.size() - 769], PcxPaletteMarker);
            }

            auto L = LoadPcx(File);
            EXPECT_FALSE(L->Aborted);
            EXPECT_EQ(RgbBytes(L->Bitmap), RgbBytes(*Pic));
        }
    }
}

TEST(PcxWriter, PicturesOfEveryPixelFormatAreWritten)
{
    auto Colour = Picture(21, 5);
    for (TIEPixelFormat Format : {ie1g, ie8g, ie16g, ie8p, ie32RGB, ieCMYK, ieRGB48, ieCIELab, ie32f}) {
        SCOPED_TRACE(int(Format));
        TIEBitmap B(21, 5, Format);
        B.ConvertPixelFormat(Colour.get());
        TIEBitmap Expected(21, 5, ie24RGB);
        // Expected comes from B, not from Colour, because converting to grey, bilevel or CMYK may
        // already have changed the pixels. The writer answers only for what B holds.
        Expected.ConvertPixelFormat(&B);
        // Bilevel pictures as such; everything else in colour.
        TIOParamsVals Params(nullptr);
        Params.BitsPerSample = Format == ie1g ? 1 : 8;
        Params.SamplesPerPixel = Format == ie1g ? 1 : 3;
        bool Aborted = false;
        const Bytes File = SavePcx(B, Params, &Aborted);
        ASSERT_FALSE(Aborted);
        auto L = LoadPcx(File);
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(L->Bitmap.GetPixelFormat(), Format == ie1g ? ie1g : ie24RGB);
        EXPECT_EQ(RgbBytes(L->Bitmap), RgbBytes(Expected));
    }
}

// With more colours than one bit can hold, the writer must give the same pixels as the bitmap's
// own conversion to ie1g.
TEST(PcxWriter, ManyColoursAsOneBitBecomeBlackAndWhite)
{
    auto Pic = Picture(19, 4);
    TIOParamsVals Params(nullptr);
    Params.BitsPerSample = 1;
    Params.SamplesPerPixel = 1;
    const Bytes File = SavePcx(*Pic, Params);
    TIEBitmap Bilevel(19, 4, ie1g);
    Bilevel.ConvertPixelFormat(Pic.get());
    auto L = LoadPcx(File);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(RgbBytes(L->Bitmap), RgbBytes(Bilevel));
}

// A memory stream that takes at most FLimit bytes in total. The write that crosses the limit is
// cut short and returns the smaller count; later ones return 0. With a limit of 100, a first write
// of 128 bytes stores 100.
class ShortStream : public TMemoryStream {
public:
    explicit ShortStream(int64_t Limit) : FLimit(Limit) {}
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        const int64_t Room = std::max<int64_t>(0, FLimit - GetSize());
        return TMemoryStream::Write(Buffer, std::min(Count, Room));
    }

private:
    int64_t FLimit;
};

TEST(PcxWriter, AShortWriteStopsTheWriter)
{
    // Rows go out in large writes: a picture of many of them.
    constexpr int32_t Rows = 400;
    auto Pic = Picture(600, Rows, 200);
    // The limits fail the writer at different points: at its first byte, inside the header,
    // shortly after the header, and further into the rows.
    for (int64_t Limit : {int64_t(0), int64_t(100), PcxHeaderSize + 45, int64_t(700)}) {
        SCOPED_TRACE(Limit);
        ShortStream S(Limit);
        TIOParamsVals Params(nullptr);
        Params.SamplesPerPixel = 1;
        bool Aborted = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborted;
        int32_t Reports = 0;
        Progress.OnProgress = [&](TObject*, int32_t) { ++Reports; };
        PcxEncodeStream(&S, Pic.get(), Params, Progress);
        EXPECT_TRUE(Aborted);
        // It stopped at the next write: far fewer rows than the picture has.
        EXPECT_LT(Reports, Rows / 2);
    }
}

TEST(PcxWriter, PicturesTheHeaderCannotDescribeAreRefused)
{
    // 70000 does not fit the 16-bit XMax. 65535 does, as 65534, but its line rounded up to even is
    // 65536 bytes, one more than the 16-bit BytesPerLine can hold.
    for (int32_t Width : {70000, 65535}) {
        TIEBitmap B(Width, 1, ie24RGB);
        TIOParamsVals Params(nullptr);
        bool Aborted = false;
        const Bytes File = SavePcx(B, Params, &Aborted);
        EXPECT_TRUE(Aborted) << Width;
        // Refusal must come before the header is written, so the stream stays empty.
        EXPECT_TRUE(File.empty());
    }
    TIEBitmap Empty;
    TIOParamsVals Params(nullptr);
    bool Aborted = false;
    EXPECT_TRUE(SavePcx(Empty, Params, &Aborted).empty());
    EXPECT_TRUE(Aborted);
}

}  // namespace

namespace {

// FNV-1a, 64 bits: enough to tell two files apart.
uint64_t FileSum(const Bytes& File)
{
    // The order of bytes counts, and the product wraps at 64 bits by design.
    uint64_t Sum = 0xCBF29CE484222325ull;
    for (uint8_t B : File)
        Sum = (Sum ^ B) * 0x100000001B3ull;
    return Sum;
}

// Flat spans longer than one run, spans of pairs, and noise whose bytes
// often have the top two bits set; an ie1g picture gets its raw row bytes,
// the bits past the width included.
std::unique_ptr<TIEBitmap> RunsAndNoise(int32_t W, int32_t H, TIEPixelFormat Format)
{
    // A fixed seed makes the same picture on every run. The stored sums depend on it, on the
    // constants below and on the order in which Next is called.
    uint32_t Seed = 12345;
    const auto Next = [&] {
        Seed = Seed * 1664525u + 1013904223u;
        return uint8_t(Seed >> 24);
    };
    auto B = std::make_unique<TIEBitmap>(W, H, Format);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* Row = B->GetScanline(y);
        if (Format == ie1g) {
            for (int32_t i = 0; i < (W + 7) / 8; ++i)
                Row[i] = (y % 3 == 0) ? uint8_t(0xFF) : Next();
            continue;
        }
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* P = Row + 3 * x;
            // Flat spans are 70 pixels wide, more than the 63 one run can hold, and start five
            // pixels earlier on each row.
            if ((x + y * 5) % 150 < 70) {
                P[0] = 0xC4, P[1] = uint8_t(y * 9), P[2] = 0x30;
            } else if ((x / 2) % 3 == 0) {
                P[0] = P[1] = P[2] = uint8_t(x * 13);
            } else {
                // The comma operators fix the order of the three calls; as arguments of one
                // function call they could run in any order and change the sums.
                P[0] = Next(), P[1] = Next(), P[2] = Next();
            }
        }
    }
    return B;
}

TEST(PcxWriter, EachLayoutIsWrittenByteForByteAsBefore)
{
    // Sums of the files these layouts were written as, over pictures one,
    // nine, 131 and 4001 pixels wide (odd, so that every line is padded;
    // the widest in many writes), coded and plain. Readers of files we
    // wrote before rely on them.
    const struct {
        const char* Name;
        int32_t BitsPerSample, SamplesPerPixel;
        TIEPixelFormat Format;
        int32_t Colors;  // 2: the picture is cut down to two colours
        uint64_t Coded, Plain;
    } Cases[] = {
        {"24 bits", 8, 3, ie24RGB, 0,
         0x295DFA99C30E6586ull, 0xAEE8AB7F5DC7234Bull},
        {"24 bits from grey", 8, 3, ie8g, 0,
         0x5DC5E74C96FEE357ull, 0x3794587086C57882ull},
        {"8 bits", 8, 1, ie24RGB, 0,
         0x1215C5F9247C0A41ull, 0x470331243736179Full},
        {"4 bits", 4, 1, ie24RGB, 0,
         0xF5038F42BCA76BE3ull, 0xC058F72B79534E8Aull},
        {"1 bit from ie1g", 1, 1, ie1g, 0,
         0x81338A3BD740B1BEull, 0x3CE2AD38BF2B1BDEull},
        {"1 bit, two colours", 1, 1, ie24RGB, 2,
         0x279A3FA2D06AD1CBull, 0xD3D9844758B33766ull},
        {"1 bit, many colours", 1, 1, ie24RGB, 0,
         0xFF6C69DACBE37D54ull, 0x8429378198D1A06Eull},
    };
    for (const auto& C : Cases) {
        for (uint8_t Compression : {1, 0}) {
            SCOPED_TRACE(std::string(C.Name) + (Compression ? ", coded" : ", plain"));
            // Files of all four sizes are joined before summing, so each case needs one sum for
            // coded and one for plain, and the order of sizes matters.
            Bytes All;
            for (const auto& [Width, Height] : {std::pair{1, 7}, {9, 7}, {131, 7}, {4001, 150}}) {
                auto Pic = RunsAndNoise(Width, Height, C.Format == ie1g ? ie1g : ie24RGB);
                if (C.Colors == 2)
                    for (int32_t y = 0; y < Height; ++y)
                        for (int32_t x = 0; x < Width; ++x) {
                            uint8_t* P = Pic->GetScanline(y) + 3 * x;
                            // P[0] is read before it is overwritten. Only two colours can result:
                            // 0xE0, 0x70, 0x77 and 0x21, 0x10, 0x77.
                            const uint8_t V = P[0] > 0x80 ? 0xE0 : 0x21;
                            P[0] = V, P[1] = uint8_t(V / 2), P[2] = 0x77;
                        }
                TIEBitmap Source(Width, Height, C.Format);
                if (C.Format != Pic->GetPixelFormat())
                    Source.ConvertPixelFormat(Pic.get());
                // When the formats agree, Pic itself is written, so the stray bits past the width
                // of an ie1g row reach the writer untouched by a conversion.
                TIEBitmap& Written = C.Format != Pic->GetPixelFormat() ? Source : *Pic;
                TIOParamsVals Params(nullptr);
                Params.BitsPerSample = C.BitsPerSample;
                Params.SamplesPerPixel = C.SamplesPerPixel;
                Params.PcxCompression = Compression;
                bool Aborted = false;
                const Bytes File = SavePcx(Written, Params, &Aborted);
                ASSERT_FALSE(Aborted) << Width;
                All.insert(All.end(), File.begin(), File.end());
            }
            // A changed sum need not mean changed run coding: the 8-bit and 4-bit cases and the
            // 1-bit one of many colours also depend on how colours are reduced.
            EXPECT_EQ(FileSum(All), Compression ? C.Coded : C.Plain);
        }
    }
}

}  // namespace
