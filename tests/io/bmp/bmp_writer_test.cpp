// The BMP writer: the headers it writes, the colour tables it chooses, the
// run-length layout, short writes, and what our reader makes of its files.

#include <gtest/gtest.h>

#include <vector>

#include "core/util/numeric_routines.h"
#include "tests/io/bmp/bmp_test_support.h"
#include "tests/full_stream.h"

namespace {

// A picture of Colors distinct colours (many when 0).
std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int32_t Colors)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // N stays below Colors, but a small picture may not reach each value: 5 x 3 with
            // Colors 12 has N from 0 to 8, nine colours.
            const int32_t N = Colors ? (x + 2 * y) % Colors : x * 31 + y * 17;
            // The factors are odd, so two different N below 256 differ in each channel. N = 0 is
            // black.
            B->SetPixelRGB(x, y, uint32_t((N * 53 % 256) << 16 | (N * 97 % 256) << 8 | (N * 151 % 256)));
        }
    return B;
}

struct TSaved {
    std::vector<uint8_t> Bytes;
    bool Aborted = false;
};

// Version selects the header: 1 for 40 bytes, 2 for the core header, 3 for 64 bytes. Bits and
// Samples together select the depth, so 8 and 3 mean true colour.
TSaved Save(TIEBitmap& B, int32_t Bits, int32_t Samples, uint8_t Version, uint8_t Compression,
            bool SaveAlpha = false, int32_t Dpi = 300)
{
    TIOParamsVals Params(nullptr);
    Params.BitsPerSample = Bits;
    Params.SamplesPerPixel = Samples;
    Params.BmpVersion = Version;
    Params.BmpCompression = Compression;
    Params.SetDpiX(Dpi);
    Params.SetDpiY(Dpi);
    TSaved S;
    S.Bytes = SaveBmpBytes(B, Params, SaveAlpha, &S.Aborted);
    return S;
}

}  // namespace

TEST(BmpWriter, WritesTheHeaderFieldsOfEachDepth)
{
    auto B = Picture(5, 3, 12);
    B->GetAlphaChannel();  // 32-bit output needs an alpha channel
    // The table is written at its full size for the depth, even though the picture has fewer than
    // 16 colours. The 32-bit case has no table at all.
    struct {
        int32_t Bits, Samples;
        uint16_t Depth;
        uint32_t Used, Important;
    } Cases[] = {
        {1, 1, 1, 2, 2}, {4, 1, 4, 16, 16}, {8, 1, 8, 256, 256}, {8, 3, 32, 0, 1},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Depth);
        const TSaved S = Save(*B, C.Bits, C.Samples, 1, 0);
        ASSERT_FALSE(S.Aborted);
        const uint8_t* P = S.Bytes.data();
        const uint32_t Table = C.Used * 4;
        EXPECT_EQ(BmpGet16(P), BmpSignature);
        EXPECT_EQ(BmpGet32(P + 2), S.Bytes.size());
        // 54 is the 14-byte file header plus the 40-byte info header; the table's 4-byte entries
        // come on top.
        EXPECT_EQ(BmpGet32(P + 10), 54 + Table);
        EXPECT_EQ(BmpGet32(P + 14), 40u);
        EXPECT_EQ(int32_t(BmpGet32(P + 18)), 5);
        EXPECT_EQ(int32_t(BmpGet32(P + 22)), 3);
        EXPECT_EQ(BmpGet16(P + 26), 1);
        EXPECT_EQ(BmpGet16(P + 28), C.Depth);
        EXPECT_EQ(BmpGet32(P + 30), 0u);
        EXPECT_EQ(BmpGet32(P + 34), S.Bytes.size() - 54 - Table);
        // Ties the image size to padded rows: at 4 bits, five pixels take 3 bytes, padded to 4, so
        // three rows make 12.
        EXPECT_EQ(BmpGet32(P + 34), BmpRowBytes(5, C.Depth) * 3);
        // 300 dots per inch / 0.0254 = 11811.02 pixels per metre.
        EXPECT_EQ(BmpGet32(P + 38), 11811u);
        EXPECT_EQ(BmpGet32(P + 42), 11811u);
        EXPECT_EQ(BmpGet32(P + 46), C.Used);
        EXPECT_EQ(BmpGet32(P + 50), C.Important);
    }
    // With the alpha channel gone, the same settings of 8 bits and 3 samples give 24 bits per
    // pixel and not 32.
    B->RemoveAlphaChannel(false, 0);
    const TSaved TrueColor = Save(*B, 8, 3, 1, 0);
    EXPECT_EQ(BmpGet16(&TrueColor.Bytes[28]), 24);
    // 2 to the power of 24, the number of colours a 24-bit pixel can hold.
    EXPECT_EQ(BmpGet32(&TrueColor.Bytes[50]), 16777216u);

    // The 64-byte header ends in 24 zero bytes; the core header has 16-bit
    // sizes and 3-byte colour table entries.
    const TSaved Os2 = Save(*B, 8, 3, 3, 0);
    EXPECT_EQ(BmpGet32(&Os2.Bytes[14]), 64u);
    // The 64-byte header ends at 14 + 64 = 78, and the common 40 bytes end at 54.
    EXPECT_EQ(std::vector<uint8_t>(Os2.Bytes.begin() + 54, Os2.Bytes.begin() + 78), std::vector<uint8_t>(24, 0));
    const TSaved Core = Save(*B, 4, 1, 2, 0);
    EXPECT_EQ(BmpGet32(&Core.Bytes[14]), 12u);
    EXPECT_EQ(BmpGet16(&Core.Bytes[18]), 5);
    EXPECT_EQ(BmpGet16(&Core.Bytes[20]), 3);
    EXPECT_EQ(BmpGet16(&Core.Bytes[24]), 4);
    // 14 + 12 = 26 bytes of headers, then 16 entries of 3 bytes, which puts the pixels at 74.
    EXPECT_EQ(BmpGet32(&Core.Bytes[10]), 26u + 16 * 3);
}

TEST(BmpWriter, RunLengthFilesEndEveryRowAndTheBitmap)
{
    auto B = Picture(7, 4, 3);
    const TSaved S = Save(*B, 4, 1, 1, 1);
    ASSERT_FALSE(S.Aborted);
    // The setting passed in is 1 for run-length coding; the writer turns it into the header's code
    // for the 4-bit depth.
    EXPECT_EQ(BmpGet32(&S.Bytes[30]), 2u);  // RLE4
    const size_t Start = BmpGet32(&S.Bytes[10]);
    EXPECT_EQ(BmpGet32(&S.Bytes[34]), S.Bytes.size() - Start);
    // Walk the commands: four ends of line, then the end of bitmap.
    int32_t Lines = 0;
    size_t i = Start;
    // Each command is at least two bytes, so both can be read as long as i + 1 is inside the file.
    while (i + 1 < S.Bytes.size()) {
        const uint8_t N = S.Bytes[i], V = S.Bytes[i + 1];
        i += 2;
        if (N == 0 && V == 0) {
            ++Lines;
        } else if (N == 0 && V == 1) {
            break;
        } else if (N == 0) {
            // V counts nibbles: five of them take 3 bytes, plus one to reach an even number, so i
            // moves on by 4. Without the pad the walk would take pixel data for commands.
            const size_t Bytes = (V + 1) / 2;
            i += Bytes + (Bytes & 1);
        }
    }
    EXPECT_EQ(Lines, 4);
    // Nothing may follow the end of bitmap code.
    EXPECT_EQ(i, S.Bytes.size());
    EXPECT_EQ(RgbBytes(LoadBmpBytes(S.Bytes)->Bitmap), RgbBytes(*B));

    // A core header has no compression: rows go out plain, with no end code.
    const TSaved Core = Save(*B, 8, 1, 2, 1);
    // 26 + 768 + 4 rows of 8 bytes = 826. A run-length file would hardly have this exact size.
    EXPECT_EQ(Core.Bytes.size(), 26u + 256 * 3 + BmpRowBytes(7, 8) * 4);
    EXPECT_EQ(RgbBytes(LoadBmpBytes(Core.Bytes)->Bitmap), RgbBytes(*B));
}

TEST(BmpWriter, ChoosesTheOneBitColourTable)
{
    // Two colours keep them, the darker first.
    auto Two = Picture(9, 2, 2);
    const TRGB Dark = Two->GetPixelRGB(0, 0), Light = Two->GetPixelRGB(1, 0);
    // Checks the premise first: N = 0 gives black and N = 1 gives the channel values 53, 97 and
    // 151, a sum of 0 against 301.
    ASSERT_LT(int(Dark.r) + Dark.g + Dark.b, int(Light.r) + Light.g + Light.b);
    TSaved S = Save(*Two, 1, 1, 1, 0);
    // Two entries of blue, green, red and a zero byte, right behind the 54 bytes of headers.
    EXPECT_EQ(std::vector<uint8_t>(S.Bytes.begin() + 54, S.Bytes.begin() + 62),
              (std::vector<uint8_t>{Dark.b, Dark.g, Dark.r, 0, Light.b, Light.g, Light.r, 0}));
    auto L = LoadBmpBytes(S.Bytes);
    EXPECT_EQ(L->Params.ColorMap[0], Dark);
    EXPECT_EQ(L->Params.ColorMap[1], Light);

    // Three colours become black and white.
    auto Three = Picture(9, 2, 3);
    S = Save(*Three, 1, 1, 1, 0);
    EXPECT_EQ(std::vector<uint8_t>(S.Bytes.begin() + 54, S.Bytes.begin() + 62),
              (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
    EXPECT_FALSE(LoadBmpBytes(S.Bytes)->Aborted);
}

TEST(BmpWriter, OurReaderReadsWhatItWrites)
{
    // The colour counts fit the tables, 100 in 256 and 16 in 16, so the round trip has to be exact
    // and needs no tolerance.
    struct {
        const char* Name;
        TIEPixelFormat Format;
        int32_t Bits, Samples;
        uint8_t Version, Compression;
        int32_t Colors;
    } Cases[] = {
        {"24-bit", ie24RGB, 8, 3, 1, 0, 0},
        {"8-bit RLE", ie24RGB, 8, 1, 1, 1, 100},
        {"4-bit core", ie24RGB, 4, 1, 2, 0, 16},
        {"8-bit from grey bytes", ie8g, 8, 1, 1, 0, 0},
        {"24-bit from grey words", ie16g, 8, 3, 1, 0, 0},
        {"8-bit from a palette", ie8p, 8, 1, 1, 1, 0},
        {"4-bit from a palette with high indices", ie8p, 4, 1, 1, 0, 0},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto B = Picture(11, 5, C.Colors);
        // Ten different indices fit a 4-bit table only if the writer renumbers them, since 200 to
        // 209 do not fit in a nibble.
        if (C.Format == ie8p) {
            // Indices 200 .. 209 over a palette whose entries differ.
            B = std::make_unique<TIEBitmap>(11, 5, ie8p);
            for (int32_t i = 0; i < 256; ++i)
                B->SetPaletteEntry(i, uint32_t(i * 0x010203));
            for (int32_t y = 0; y < 5; ++y)
                for (int32_t x = 0; x < 11; ++x)
                    B->GetScanline(y)[x] = uint8_t(200 + (x + y) % 10);
        } else if (C.Format != ie24RGB) {
            ASSERT_TRUE(B->SetPixelFormat(C.Format));
        }
        // Taken after the conversion to the case's format, so what grey loses against the colour
        // picture is not blamed on the writer, and before Save, so a change to the bitmap would be
        // noticed.
        const std::vector<uint8_t> Expected = RgbBytes(*B);
        const TSaved S = Save(*B, C.Bits, C.Samples, C.Version, C.Compression);
        ASSERT_FALSE(S.Aborted);
        auto L = LoadBmpBytes(S.Bytes);
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(RgbBytes(L->Bitmap), Expected);
        EXPECT_EQ(B->GetPixelFormat(), C.Format);  // the caller's bitmap is left as it was
    }
}

TEST(BmpWriter, ThirtyTwoBitAlphaIsWrittenOnlyWhenAsked)
{
    auto B = Picture(3, 2, 0);
    // The pixels not set here stay opaque, which the 255 read back at (1, 0) confirms.
    B->SetAlpha(0, 0, 7);
    B->SetAlpha(2, 1, 99);
    for (bool SaveAlpha : {true, false}) {
        const TSaved S = Save(*B, 8, 3, 1, 0, SaveAlpha);
        auto L = LoadBmpBytes(S.Bytes);
        // The colours must survive with and without the saved alpha.
        EXPECT_EQ(RgbBytes(L->Bitmap), RgbBytes(*B));
        if (SaveAlpha) {
            ASSERT_TRUE(L->Alpha);
            EXPECT_EQ(L->Alpha->GetPixel(0, 0), 7);
            EXPECT_EQ(L->Alpha->GetPixel(2, 1), 99);
            EXPECT_EQ(L->Alpha->GetPixel(1, 0), 255);
        } else {
            EXPECT_FALSE(L->Alpha);  // every fourth byte 255
        }
    }
}

TEST(BmpWriter, AShortWriteStopsAndLeavesTheHeadersIncomplete)
{
    auto B = Picture(20, 10, 0);
    // Rows are 60 bytes and need no padding. The limits fall inside the file header, right after
    // both headers, and 7 bytes into the fourth row.
    for (int64_t Room : {int64_t(5), int64_t(54), int64_t(54 + 60 * 3 + 7)}) {
        SCOPED_TRACE(Room);
        TFullStream Stream(Room);
        TIOParamsVals Params(nullptr);
        bool Aborted = false;
        int32_t Reports = 0;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborted;
        Progress.OnProgress = [&](TObject*, int32_t) { ++Reports; };
        BmpEncodeStream(&Stream, B.get(), Params, Progress, false);
        EXPECT_TRUE(Aborted);
        EXPECT_LE(Reports, 5);  // the rows after the failed one were skipped
        // With room for 5 bytes there is no whole file header to look at.
        if (Stream.GetSize() >= 14) {
            const auto* P = static_cast<const uint8_t*>(Stream.Memory());
            // The size and offset are filled in only once the rows are out, so zeros here mark a
            // file that was not finished.
            EXPECT_EQ(BmpGet32(P + 2), 0u);   // no file size
            EXPECT_EQ(BmpGet32(P + 10), 0u);  // no pixel offset
        }
    }
}

TEST(BmpWriter, RefusesWhatItCannotWrite)
{
    TIEBitmap Empty;
    // An empty bitmap has to be refused before the first byte is written, so no stray header is
    // left behind.
    TSaved S = Save(Empty, 8, 3, 1, 0);
    EXPECT_TRUE(S.Aborted);
    EXPECT_TRUE(S.Bytes.empty());

    // The core header's sizes are 16-bit.
    TIEBitmap Wide(70000, 1, ie1g);
    S = Save(Wide, 1, 1, 2, 0);
    EXPECT_TRUE(S.Aborted);
    EXPECT_TRUE(S.Bytes.empty());
}
