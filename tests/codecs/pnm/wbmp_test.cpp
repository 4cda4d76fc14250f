// The WBMP reader, writer and probe on hand-made files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/streams/iestreams.h"
#include "tests/codecs/pnm/pnm_test_support.h"

namespace {

using namespace pnmtest;

// A WBMP of Width x Height whose rows are all Fill.
Bytes Wbmp(const Bytes& SizeBytes, int32_t RowBytes, int32_t Height, uint8_t Fill)
{
    // The type and the fixed header byte, both 0; the size follows as multi-byte integers.
    Bytes File = {0, 0};
    File.insert(File.end(), SizeBytes.begin(), SizeBytes.end());
    File.insert(File.end(), size_t(RowBytes) * size_t(Height), Fill);
    return File;
}

}  // namespace

TEST(WbmpCodec, MultiByteIntegers)
{
    // Each byte carries seven bits, highest group first, and a set top bit says that another byte
    // follows. 0x82, 0x2C is 2 x 128 + 44 = 300. Four bytes reach 2^28 - 1 at most, and -1 reports
    // failure because no valid value is negative.
    const struct {
        Bytes In;
        int32_t Value;
    } Cases[] = {
        {{0x00}, 0}, {{0x7F}, 127}, {{0x81, 0x00}, 128}, {{0x82, 0x2C}, 300},
        {{0xFF, 0xFF, 0xFF, 0x7F}, (1 << 28) - 1},
        {{0x81, 0x80, 0x80, 0x80, 0x00}, -1},  // a fifth byte would be needed
        {{0x81}, -1},                          // the stream ends first
        {{}, -1},
    };
    for (const auto& C : Cases) {
        TIEMemStream Stream(C.In.data(), int64_t(C.In.size()));
        EXPECT_EQ(WbmpReadInt(&Stream), C.Value);
    }
}

TEST(WbmpCodec, ReadsAWidthOfTwoBytes)
{
    // 300 pixels: 38 bytes a row; the first pixel black, the rest white.
    Bytes File = Wbmp({0x82, 0x2C, 0x02}, 38, 2, 0xFF);
    // Clears the top bit of the first row, which is pixel 0.
    File[5] = 0x7F;  // after the five header bytes
    auto D = Decode(File, TCodec::Wbmp);
    EXPECT_FALSE(D->Aborted);
    EXPECT_EQ(D->Bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(D->Params.Width, 300);
    EXPECT_EQ(D->Params.Height, 2);
    EXPECT_EQ(D->Params.BitsPerSample, 1);
    EXPECT_EQ(D->Bitmap.GetPixelAsRGB(0, 0).r, 0);
    EXPECT_EQ(D->Bitmap.GetPixelAsRGB(1, 0).r, 255);
    // The last real pixel: 299 = 37 x 8 + 3, so it lies in the last byte of its row, followed by
    // four padding bits.
    EXPECT_EQ(D->Bitmap.GetPixelAsRGB(299, 1).r, 255);
    EXPECT_EQ(D->EndPosition, int64_t(File.size()));
}

TEST(WbmpCodec, BrokenFilesSetTheAbortFlag)
{
    const struct {
        const char* Name;
        Bytes File;
        // Whether a bitmap is expected despite the failure. Only a sound header with enough data
        // to begin on gets one; the huge size over two bytes must not.
        bool Allocated;
    } Cases[] = {
        {"type 1", {1, 0, 2, 2, 0, 0}, false},
        {"an extension header", {0, 0x80, 2, 2, 0, 0}, false},
        {"width 0", {0, 0, 0, 2, 0, 0}, false},
        {"height 0", {0, 0, 2, 0}, false},
        {"no height", {0, 0, 2}, false},
        {"huge over a few bytes", {0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, false},
        {"rows cut short", {0, 0, 16, 3, 0xFF, 0xFF, 0xF0}, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = Decode(C.File, TCodec::Wbmp);
        EXPECT_TRUE(D->Aborted);
        EXPECT_EQ(D->Bitmap.IsEmpty(), !C.Allocated);
    }
    // What came stays, the rest is zero.
    auto Cut = Decode({0, 0, 16, 3, 0xFF, 0xFF, 0xF0}, TCodec::Wbmp);
    // A row of 16 pixels takes two bytes, so the three bytes fill row 0 and half of row 1.
    EXPECT_EQ(Cut->Bitmap.GetScanline(0)[1], 0xFF);
    EXPECT_EQ(Cut->Bitmap.GetScanline(1)[0], 0xF0);
    EXPECT_EQ(Cut->Bitmap.GetScanline(1)[1], 0);
    EXPECT_EQ(Cut->Bitmap.GetScanline(2)[0], 0);
}

TEST(WbmpCodec, WritesSmallPicturesWholeAndCutsLargeOnes)
{
    TIEBitmap Small(10, 2, ie1g);
    Small.GetScanline(0)[0] = 0xAA;
    Small.GetScanline(0)[1] = 0xC0;
    TIOParamsVals Params(nullptr);
    bool Aborted = true;
    // The bits go out unchanged, since a 1 is white both in WBMP and in ie1g; the PBM writer has
    // to turn them over.
    EXPECT_EQ(Encode(Small, Params, TCodec::Wbmp, &Aborted), (Bytes{0, 0, 10, 2, 0xAA, 0xC0, 0, 0}));
    EXPECT_FALSE(Aborted);

    // 300 x 100 in colour: a bilevel copy of its top-left 255 x 85 pixels;
    // the caller's bitmap stays as it was.
    auto Colour = ColourPicture(300, 100);
    // A cut is reported in one place only: in Cropped when the caller passes it, and otherwise
    // through the abort flag, although the file is complete and decodes.
    for (bool Report : {false, true}) {
        SCOPED_TRACE(Report);
        bool Cropped = false;
        Aborted = false;
        const Bytes File = Encode(*Colour, Params, TCodec::Wbmp, &Aborted, Report ? &Cropped : nullptr);
        EXPECT_EQ(Report ? Cropped : Aborted, true);
        EXPECT_EQ(Report ? Aborted : Cropped, false);
        EXPECT_EQ(Colour->GetWidth(), 300);
        EXPECT_EQ(Colour->GetPixelFormat(), ie24RGB);
        auto Back = Decode(File, TCodec::Wbmp);
        EXPECT_FALSE(Back->Aborted);
        EXPECT_EQ(Back->Bitmap.GetWidth(), 255);
        // The height shrinks in proportion to the width: 100 x 255 / 300 = 85.
        EXPECT_EQ(Back->Bitmap.GetHeight(), 85);
        TIEBitmap Bits;
        // The expected bits come from converting a full copy, so the cut must not change how a
        // pixel turns black or white. Every seventh column of every twelfth row is compared.
        Bits.Assign(Colour.get());
        ASSERT_TRUE(Bits.SetPixelFormat(ie1g));
        for (int32_t Y = 0; Y < 85; Y += 12)
            for (int32_t X = 0; X < 255; X += 7)
                EXPECT_EQ(Back->Bitmap.GetPixelAsRGB(X, Y).r, Bits.GetPixelAsRGB(X, Y).r) << X << "," << Y;
    }
    // Taller than wide: the height becomes 255.
    TIEBitmap Tall(40, 600, ie1g);
    const Bytes File = Encode(Tall, Params, TCodec::Wbmp, &Aborted);
    EXPECT_TRUE(Aborted);
    // The width becomes 40 x 255 / 600 = 17 and fits one byte. 255 is above 127 and needs two:
    // 0x81, 0x7F is 128 + 127.
    EXPECT_EQ(Bytes(File.begin(), File.begin() + 5), (Bytes{0, 0, 17, 0x81, 0x7F}));
}

TEST(WbmpCodec, TheProbeWantsTheSizeToMatch)
{
    // Two zero bytes are a weak mark, so the length has to agree as well: 4 header bytes and 2
    // rows of 2 bytes make 8, and both 7 and 9 are refused. The last case has the right length but
    // the wrong type.
    const struct {
        Bytes File;
        bool Is;
    } Cases[] = {
        {{0, 0, 10, 2, 0xAA, 0xC0, 0, 0}, true},
        {{0, 0, 10, 2, 0xAA, 0xC0, 0}, false},
        {{0, 0, 10, 2, 0xAA, 0xC0, 0, 0, 0}, false},
        {{0, 0, 0, 0}, false},
        {{1, 0, 1, 1, 0}, false},
    };
    for (const auto& C : Cases) {
        TIEMemStream Stream(C.File.data(), int64_t(C.File.size()));
        EXPECT_EQ(WbmpIsFormat(&Stream), C.Is);
        EXPECT_EQ(Stream.GetPosition(), 0);
    }
}
