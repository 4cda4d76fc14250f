// Copies between the bitmap and the platform bitmap (each platform pixel
// format, into memory and into a temporary file) and between the bitmap and
// the selection mask.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/container_copies.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/graphics/bitmap.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

namespace {

// Builds small platform bitmaps and masks by writing raw scanlines or single pixels, copies them
// into a bitmap and compares format, size, palette and pixels. Most cases run once for memory and
// once for a temporary file: AimAt picks the storage before the copy, and StorageOf, where it is
// checked, shows that the copy kept that choice. The source's pixel format and palette decide the
// format of the result. Mask copies also carry the Full flag, while refused sources must leave the
// target as it was.
const TStorage CopyStorages[] = {TStorage::Block, TStorage::File};

// Stores the word low byte first, so pixel X fills bytes 2X and 2X + 1 whatever the byte order of
// the host: 0xF800 is written as 0x00, 0xF8. Nothing is range checked, so the bitmap must already
// have a 16-bit format and a size that contains (X, Y).
void PutWord(TBitmap& B, int32_t X, int32_t Y, uint16_t W)
{
    B.ScanLine(Y)[2 * X] = uint8_t(W & 0xFF);
    B.ScanLine(Y)[2 * X + 1] = uint8_t(W >> 8);
}

}  // namespace

// ---------------------------------------------------------------------------
// From the platform bitmap

TEST(CopyFromVclBitmap, MonochromeBecomesBilevelRowForRow)
{
    for (TStorage S : CopyStorages) {
        SCOPED_TRACE(StorageName(S));
        TBitmap V;
        V.SetPixelFormat(pf1bit);
        V.SetSize(21, 3);
        // The monochrome palette is what selects ie1g; a one-bit bitmap with other colours becomes
        // ie8p, as the next test shows.
        ASSERT_TRUE(V.Monochrome());
        // 21 pixels take three bytes, the last with three unused bits. The comparison below covers
        // whole bytes, so those bits must arrive too. Rows start with 0x5A, 0x6B and 0x7C, which
        // exposes flipped or repeated rows.
        for (int32_t Y = 0; Y < 3; ++Y)
            for (int32_t I = 0; I < 3; ++I)
                V.ScanLine(Y)[I] = uint8_t(0x5A + 17 * Y + I);
        TIEBitmap B;
        AimAt(B, S);
        ASSERT_TRUE(B.CopyFromVclBitmap(&V));
        EXPECT_EQ(StorageOf(B), S);
        ASSERT_EQ(B.GetPixelFormat(), ie1g);
        EXPECT_EQ(B.GetWidth(), 21);
        EXPECT_FALSE(B.Full);
        for (int32_t Y = 0; Y < 3; ++Y)
            EXPECT_EQ(std::memcmp(B.GetScanline(Y), V.ScanLine(Y), 3), 0) << Y;
    }
}

TEST(CopyFromVclBitmap, PalettedFormatsBecomeIndexedWithTheirColours)
{
    for (TStorage S : CopyStorages) {
        SCOPED_TRACE(StorageName(S));
        // Two colours that are not black and white: indices 0 and 1.
        TBitmap Two;
        Two.SetPixelFormat(pf1bit);
        Two.SetSize(10, 2);
        // Platform entries list red, green, blue, flags, while TRGB lists blue first, so {200, 0,
        // 0, 0} must come back as {0, 0, 200}.
        const TPaletteEntry RedBlue[2] = {{200, 0, 0, 0}, {0, 0, 150, 0}};
        Two.SetPaletteEntries(0, 2, RedBlue);
        ASSERT_FALSE(Two.Monochrome());
        Two.ScanLine(1)[0] = 0xA0;  // pixels 0 and 2 of row 1
        TIEBitmap B;
        AimAt(B, S);
        ASSERT_TRUE(B.CopyFromVclBitmap(&Two));
        ASSERT_EQ(B.GetPixelFormat(), ie8p);
        EXPECT_EQ(B.GetPaletteEntry(0), (TRGB{0, 0, 200}));
        EXPECT_EQ(B.GetPaletteEntry(1), (TRGB{150, 0, 0}));
        // Entries past the two source colours must be black in the table of the result.
        EXPECT_EQ(B.GetPaletteEntry(2), (TRGB{0, 0, 0}));
        const uint8_t Want[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(B.GetScanline(1), Want, 10), 0);
        EXPECT_EQ(B.GetPixel8(0, 0), 0);

        TBitmap Eight;
        Eight.SetPixelFormat(pf8bit);
        Eight.SetSize(5, 2);
        std::vector<TPaletteEntry> Table(256);
        // Entry 200 is red 200, green 55 and blue 100, with three different values so that swapped
        // channels show.
        for (int32_t I = 0; I < 256; ++I)
            Table[size_t(I)] = {uint8_t(I), uint8_t(255 - I), uint8_t(I / 2), 0};
        Eight.SetPaletteEntries(0, 256, Table.data());
        for (int32_t X = 0; X < 5; ++X)
            Eight.ScanLine(1)[X] = uint8_t(40 * X + 3);
        // B still holds the 10 x 2 picture from above, so this copy must also replace an existing
        // size and palette.
        ASSERT_TRUE(B.CopyFromVclBitmap(&Eight));
        ASSERT_EQ(B.GetPixelFormat(), ie8p);
        EXPECT_EQ(B.GetPaletteEntry(200), (TRGB{100, 55, 200}));
        for (int32_t X = 0; X < 5; ++X)
            EXPECT_EQ(B.GetPixel8(X, 1), 40 * X + 3);
    }
}

// Each 5- or 6-bit sample is shifted up to the top of its byte.
TEST(CopyFromVclBitmap, SixteenBitWordsBecomeColour)
{
    // Want is in blue, green, red order. Low bits are filled with zeros, not repeated: 31 << 3 is
    // 248 and 63 << 2 is 252, so white does not reach 255. 0x0821 has a one in each 565 field and
    // gives 8, 4, 8. The top bit of a 555 word carries no colour, so 0x8000 is black.
    struct TCase {
        TPixelFormat Format;
        uint16_t Word;
        TRGB Want;
    } Cases[] = {
        {pf16bit, 0xFFFF, {248, 252, 248}}, {pf16bit, 0xF800, {0, 0, 248}}, {pf16bit, 0x07E0, {0, 252, 0}},
        {pf16bit, 0x001F, {248, 0, 0}},     {pf16bit, 0x0821, {8, 4, 8}},   {pf15bit, 0x7FFF, {248, 248, 248}},
        {pf15bit, 0x7C00, {0, 0, 248}},     {pf15bit, 0x03E0, {0, 248, 0}}, {pf15bit, 0x001F, {248, 0, 0}},
        {pf15bit, 0x8000, {0, 0, 0}},
    };
    for (TStorage S : CopyStorages)
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(StorageName(S)) + (C.Format == pf16bit ? " 565 " : " 555 ") +
                         std::to_string(C.Word));
            TBitmap V;
            V.SetPixelFormat(C.Format);
            V.SetSize(3, 2);
            // The word goes into the last pixel of the last row, so a wrong row or pixel stride
            // would miss it; pixel (0, 0) must stay black.
            PutWord(V, 2, 1, C.Word);
            TIEBitmap B;
            AimAt(B, S);
            ASSERT_TRUE(B.CopyFromVclBitmap(&V));
            ASSERT_EQ(B.GetPixelFormat(), ie24RGB);
            EXPECT_EQ(B.GetPixelRGB(2, 1), C.Want);
            EXPECT_EQ(B.GetPixelRGB(0, 0), (TRGB{0, 0, 0}));
        }
}

TEST(CopyFromVclBitmap, TrueColourRowsAreCopied)
{
    for (TStorage S : CopyStorages)
        for (TPixelFormat F : {pf24bit, pf32bit}) {
            SCOPED_TRACE(std::string(StorageName(S)) + (F == pf24bit ? " 24" : " 32"));
            TBitmap V;
            V.SetPixelFormat(F);
            V.SetSize(7, 3);
            // Seven pixels of three or four bytes. Only these are compared, which leaves row
            // padding out but includes the fourth byte of each 32-bit pixel.
            const int32_t Bytes = F == pf24bit ? 21 : 28;
            for (int32_t Y = 0; Y < 3; ++Y)
                for (int32_t I = 0; I < Bytes; ++I)
                    V.ScanLine(Y)[I] = uint8_t(I * 9 + Y * 31 + 1);
            TIEBitmap B;
            AimAt(B, S);
            ASSERT_TRUE(B.CopyFromVclBitmap(&V));
            EXPECT_EQ(B.GetPixelFormat(), F == pf24bit ? ie24RGB : ie32RGB);
            for (int32_t Y = 0; Y < 3; ++Y)
                EXPECT_EQ(std::memcmp(B.GetScanline(Y), V.ScanLine(Y), size_t(Bytes)), 0) << Y;
        }
}

TEST(CopyFromVclBitmap, DeviceFormatsAndNothingLeaveTheBitmapAlone)
{
    // pfDevice and null both have to return false before anything of B is changed, hence the check
    // of the old size and fill afterwards.
    TBitmap V;
    V.SetPixelFormat(pfDevice);
    V.SetSize(4, 4);
    TIEBitmap B(2, 2, ie8g);
    B.Fill(7);
    EXPECT_FALSE(B.CopyFromVclBitmap(&V));
    EXPECT_FALSE(B.CopyFromVclBitmap(nullptr));
    EXPECT_EQ(B.GetWidth(), 2);
    EXPECT_EQ(B.GetPixel8(1, 1), 7);

    // Through Assign, the same copy.
    TBitmap Grey;
    Grey.SetPixelFormat(pf24bit);
    Grey.SetSize(3, 3);
    B.Assign(&Grey);
    EXPECT_EQ(B.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(B.GetWidth(), 3);
}

TEST(CopyFromVclBitmap, FourBitBytesHoldTwoIndicesHighNibbleFirst)
{
    // An odd count ends in the middle of a byte: 0xAB gives only its high nibble, 10. The output
    // array has exactly five elements, so writing the low nibble as well would run past its end.
    const uint8_t Packed[3] = {0x12, 0xF0, 0xAB};
    uint8_t Indices[5] = {};
    UnpackNibbleRow(Packed, Indices, 5);
    const uint8_t Want[5] = {1, 2, 15, 0, 10};
    EXPECT_EQ(std::memcmp(Indices, Want, 5), 0);
}

// ---------------------------------------------------------------------------
// Masks

TEST(MaskCopies, NoMaskMeansOpaque)
{
    // The 4 makes the overwrite visible: a null mask is not ignored but fills the bitmap with 255.
    TIEBitmap B(3, 2, ie8g);
    B.Fill(4);
    B.CopyFromMask(nullptr);
    EXPECT_EQ(B.GetPixel8(2, 1), 255);
    EXPECT_TRUE(B.Full);
}

// A mask and a bitmap copied both ways keep pixels, size and the full flag;
// the mask's box is rebuilt from the pixels.
TEST(MaskCopies, RoundTripOfBothDepths)
{
    // At one bit per pixel, 37 columns end inside the fifth byte, so the last column tests the
    // handling of a partial byte.
    for (int32_t Depth : {1, 8})
        for (TStorage S : CopyStorages)
            for (bool Full : {false, true}) {
                SCOPED_TRACE(std::to_string(Depth) + " bit " + StorageName(S) + (Full ? " full" : ""));
                TIEMask M;
                M.Allocate(37, 5, Depth);
                if (Full) {
                    M.Fill(255);
                } else {
                    // Two set pixels fix the expected box: columns 3 to 36 and rows 1 to 4. In the
                    // 8-bit case, 90 is a partial value that must survive without being rounded to
                    // 0 or 255.
                    M.SetPixel(3, 1, Depth == 1 ? 1 : 90);
                    M.SetPixel(36, 4, Depth == 1 ? 1 : 255);
                }
                TIEBitmap B;
                AimAt(B, S);
                B.CopyFromMask(&M);
                EXPECT_EQ(StorageOf(B), S);
                ASSERT_EQ(B.GetPixelFormat(), Depth == 1 ? ie1g : ie8g);
                ASSERT_EQ(B.GetWidth(), 37);
                ASSERT_EQ(B.GetHeight(), 5);
                EXPECT_EQ(B.Full, Full);

                TIEMask Back;
                B.CopyToMask(&Back);
                ASSERT_EQ(Back.GetBitsPerPixel(), Depth);
                EXPECT_EQ(Back.Full, Full);
                for (int32_t Y = 0; Y < 5; ++Y)
                    for (int32_t X = 0; X < 37; ++X)
                        ASSERT_EQ(Back.GetPixel(X, Y), M.GetPixel(X, Y)) << X << "," << Y;
                // The box edges are inclusive, so a full 37 x 5 mask gives 0, 0, 36, 4.
                const int32_t Box[4] = {Back.X1, Back.Y1, Back.X2, Back.Y2};
                const int32_t Want[4] = {Full ? 0 : 3, Full ? 0 : 1, 36, 4};
                EXPECT_EQ(std::vector<int32_t>(Box, Box + 4), std::vector<int32_t>(Want, Want + 4));
            }
}

TEST(MaskCopies, AlphaChannelThroughAMask)
{
    TIEBitmap B(4, 3, ie24RGB);
    // Setting one alpha creates the channel with 255 everywhere else, which is why (0, 0) reads
    // 255 in the mask and Full is false.
    B.SetAlpha(1, 2, 66);
    TIEMask M;
    B.GetAlphaChannel()->CopyToMask(&M);
    EXPECT_EQ(M.GetPixel(1, 2), 66);
    EXPECT_EQ(M.GetPixel(0, 0), 255);
    EXPECT_FALSE(M.Full);
    // Changed in the mask only, so the 5 read from the bitmap later proves that the copy back took
    // place.
    M.SetPixel(0, 0, 5);
    B.GetAlphaChannel()->CopyFromMask(&M);
    EXPECT_EQ(B.GetAlpha(0, 0), 5);
    EXPECT_EQ(B.GetAlpha(1, 2), 66);
}

TEST(MaskCopies, OtherFormatsAndDepthsCopyNothing)
{
    TIEMask M;
    M.Allocate(2, 2, 8);
    M.SetPixel(1, 1, 9);
    TIEBitmap Colour(5, 5, ie24RGB);
    // A colour bitmap has no mask form, so the mask must keep its own 2 x 2 size and its pixel
    // instead of being resized or cleared.
    Colour.CopyToMask(&M);
    EXPECT_EQ(M.GetWidth(), 2);
    EXPECT_EQ(M.GetPixel(1, 1), 9);

    TIEMask Odd;
    // Four bits is neither of the depths a bitmap accepts from a mask, which are 1 and 8.
    Odd.Allocate(3, 3, 4);
    TIEBitmap B(2, 2, ie8g);
    B.Fill(1);
    B.CopyFromMask(&Odd);
    EXPECT_EQ(B.GetWidth(), 2);
    EXPECT_EQ(B.GetPixel8(0, 0), 1);
}
