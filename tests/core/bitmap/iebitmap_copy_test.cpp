// Copies into a bitmap: Assign between every pair of storages, AssignImage,
// rectangle copies with clipping, fills, size changes and palettes.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/bitmap.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

namespace {

// Copies pictures between block, segmented, file and platform storage and checks that the target
// keeps its own storage while it takes over size, format, palette and pixels. FillPattern writes a
// pattern from a seed and FirstRowOffPattern returns -1 when all rows still match it, so both
// calls need the same seed. The rectangle and fill tests use pixel values that reveal a wrong
// offset, and they follow the Full flag, which must not stay set once other values are written.
// Resizing and format changes are checked for what they keep: the top-left content, the palette
// and the alpha channel.
const TStorage AllStorages[] = {TStorage::Block, TStorage::Segments, TStorage::File, TStorage::Platform};

}  // namespace

// Assign from each storage into each storage, for a bilevel, a paletted
// and a colour picture with an alpha channel.
TEST(BitmapAssign, BetweenEveryPairOfStorages)
{
    // All four fit a platform bitmap; other formats fall back to memory, as the next test shows,
    // and would fail the storage check here.
    const TIEPixelFormat Formats[] = {ie1g, ie8p, ie24RGB, ie32RGB};
    for (TStorage From : AllStorages) {
        for (TStorage To : AllStorages) {
            for (TIEPixelFormat Format : Formats) {
                SCOPED_TRACE(testing::Message() << StorageName(From) << " -> " << StorageName(To) << ", format "
                                                << int(Format));
                TIEBitmap Source;
                ASSERT_TRUE(AllocateIn(Source, From, 37, 11, Format));
                // Makes sure that the source really is in the requested storage; otherwise a
                // silent fallback would test the same pair twice.
                ASSERT_EQ(StorageOf(Source), From);
                FillPattern(Source, 7);
                if (Format == ie8p)
                    Source.SetPaletteEntry(200, 0x445566);
                // One pixel differs from opaque, so its neighbour (6, 6) can show that the alpha
                // was copied in place and not spread.
                Source.SetAlpha(5, 6, 123);
                Source.BilevelMode = 0;

                TIEBitmap Dest;
                // The location has to be chosen before Assign, because the target's own setting
                // and not that of the source decides where the pixels go.
                AimAt(Dest, To);
                Dest.Assign(&Source);
                EXPECT_EQ(StorageOf(Dest), To);
                EXPECT_EQ(Dest.GetWidth(), 37);
                EXPECT_EQ(Dest.GetHeight(), 11);
                EXPECT_EQ(Dest.GetPixelFormat(), Format);
                EXPECT_EQ(FirstRowOffPattern(Dest, 7), -1);
                EXPECT_EQ(Dest.BilevelMode, 0);
                ASSERT_TRUE(Dest.HasAlphaChannel());
                EXPECT_EQ(Dest.GetAlpha(5, 6), 123);
                EXPECT_EQ(Dest.GetAlpha(6, 6), 255);
                EXPECT_EQ(Dest.GetPaletteCount(), Format == ie8p ? 256 : 0);
                if (Format == ie8p) {
                    EXPECT_EQ(TRGBToPacked(Dest.GetPaletteEntry(200)), 0x445566u);
                }
                // The source is unchanged and still usable.
                EXPECT_EQ(FirstRowOffPattern(Source, 7), -1);
            }
        }
    }
}

TEST(BitmapAssign, FormatsAPlatformBitmapCannotHoldGoToMemory)
{
    for (TIEPixelFormat Format : {ie16g, ie32f, ieCMYK, ieRGB48, ieCIELab}) {
        SCOPED_TRACE(int(Format));
        TIEBitmap Source(9, 4, Format);
        FillPattern(Source, 2);
        TIEBitmap Dest;
        Dest.SetLocation(ieTBitmap);
        Dest.Assign(&Source);
        // The requested location gives way to the format: the pixels go to memory unconverted, and
        // the location reports that.
        EXPECT_EQ(Dest.GetLocation(), ieMemory);
        EXPECT_EQ(Dest.GetPixelFormat(), Format);
        EXPECT_EQ(FirstRowOffPattern(Dest, 2), -1);
    }
}

TEST(BitmapAssign, AlignmentAndEmptySourcesAndOtherClasses)
{
    TIEBitmap Source;
    // With 8-bit alignment, five 3-byte pixels take 15 bytes a row, where 32-bit alignment would
    // take 16. Assign carries the alignment over, so the row length of Dest tells which one it
    // uses.
    Source.SetRowAlignment(8);
    ASSERT_TRUE(Source.Allocate(5, 3, ie24RGB));
    FillPattern(Source, 1);
    TIEBitmap Dest(2, 2, ie8g);
    Dest.Assign(&Source);
    EXPECT_EQ(Dest.GetRowAlignment(), 8);
    EXPECT_EQ(Dest.GetRowLen(), 15);
    EXPECT_EQ(FirstRowOffPattern(Dest, 1), -1);

    // A copy of nothing is empty.
    TIEBitmap Empty;
    Dest.Assign(&Empty);
    EXPECT_TRUE(Dest.IsEmpty());

    // Any other class: nothing.
    TIEBitmap Kept(3, 3, ie8g);
    Kept.Fill(7);
    TObject Other;
    Kept.Assign(&Other);
    EXPECT_EQ(Kept.GetPixel8(2, 2), 7);
    // Assigning to itself must not free the pixels before they are read.
    Kept.Assign(&Kept);
    EXPECT_EQ(Kept.GetPixel8(2, 2), 7);
}

TEST(BitmapAssign, AssignRemovesAlphaAssignImageKeepsIt)
{
    TIEBitmap Source(4, 4, ie24RGB);
    FillPattern(Source, 3);

    TIEBitmap A(4, 4, ie24RGB);
    A.SetAlpha(0, 0, 10);
    // The source has no alpha, and Assign makes the target match it, so the existing channel goes.
    A.Assign(&Source);
    EXPECT_FALSE(A.HasAlphaChannel());

    // Size, format and alignment all differ from the source, which separates what AssignImage
    // replaces (size, format, pixels) from what it keeps (alignment, BilevelMode, alpha).
    TIEBitmap B(6, 2, ie8g);
    B.SetRowAlignment(16);
    B.BilevelMode = 0;
    B.SetAlpha(0, 0, 10);
    B.AssignImage(&Source);
    EXPECT_EQ(FirstRowOffPattern(B, 3), -1);
    EXPECT_EQ(B.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(B.GetRowAlignment(), 16);
    EXPECT_EQ(B.BilevelMode, 0);
    ASSERT_TRUE(B.HasAlphaChannel());
    EXPECT_EQ(B.GetAlpha(0, 0), 10);
    // The kept alpha channel follows the new size.
    EXPECT_EQ(B.GetAlphaChannel()->GetWidth(), 4);
    EXPECT_EQ(B.GetAlphaChannel()->GetHeight(), 4);

    // An empty source leaves AssignImage's target alone.
    TIEBitmap Empty;
    B.AssignImage(&Empty);
    EXPECT_EQ(B.GetWidth(), 4);
}

TEST(BitmapAssign, FromItsOwnAlphaChannel)
{
    // The source is part of the storage that the assignment replaces.
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        SCOPED_TRACE(StorageName(S));
        TIEBitmap B;
        ASSERT_TRUE(AllocateIn(B, S, 5, 4, ie24RGB));
        B.SetAlpha(2, 3, 7);
        // B owns the channel it is copying from. The pixels must be taken out before B drops its
        // old storage and channel, or the copy would read freed data.
        B.Assign(B.GetAlphaChannel());
        EXPECT_EQ(B.GetPixelFormat(), ie8g);
        EXPECT_EQ(B.GetWidth(), 5);
        EXPECT_EQ(B.GetPixel8(2, 3), 7);
        EXPECT_EQ(B.GetPixel8(0, 0), 255);
        EXPECT_FALSE(B.HasAlphaChannel());
    }
}

TEST(BitmapAssign, FileToFileWithDifferentRowLengthsCopiesRowByRow)
{
    TIEBitmap Source;
    Source.SetRowAlignment(8);
    ASSERT_TRUE(AllocateIn(Source, TStorage::File, 5, 7, ie24RGB));
    FillPattern(Source, 4);
    TIEBitmap Dest;
    ASSERT_TRUE(AllocateIn(Dest, TStorage::File, 1, 1, ie8g));
    // Copying the file as one block would shift each row by one more byte, so row 6 would start 6
    // bytes off.
    Dest.AssignImage(&Source);  // keeps its 32-bit rows: 16 bytes against 15
    EXPECT_EQ(Dest.GetLocation(), ieFile);
    EXPECT_EQ(Dest.GetRowLen(), 16);
    EXPECT_EQ(FirstRowOffPattern(Dest, 4), -1);
}

TEST(BitmapPalette, CopyPaletteTo)
{
    TIEBitmap Colour(2, 2, ie24RGB);
    TIEBitmap Paletted(2, 2, ie8p);
    Paletted.PaletteUsed = 16;
    // A source without palette takes the palette away from a target that has one and sets
    // PaletteUsed back to 256, dropping the 16. The target further down, which has no palette to
    // lose, keeps its 16.
    Colour.CopyPaletteTo(&Paletted);
    EXPECT_EQ(Paletted.GetPaletteCount(), 0);
    EXPECT_EQ(Paletted.GetPaletteBuffer(), nullptr);
    EXPECT_EQ(Paletted.PaletteUsed, 256);
    // Reading a pixel without a palette is safe.
    EXPECT_EQ(TRGBToPacked(Paletted.GetPixelAsRGB(0, 0)), 0u);

    TIEBitmap Source(2, 2, ie8p);
    Source.SetPaletteEntry(0, 0x0000FF);
    Source.PaletteUsed = 2;
    // The palette arrives with all 256 entries, while PaletteUsed carries over the 2 that the
    // source declares in use.
    Source.CopyPaletteTo(&Paletted);
    EXPECT_EQ(Paletted.GetPaletteCount(), 256);
    EXPECT_EQ(Paletted.PaletteUsed, 2);

    // A target that never had a palette keeps the colour count it was given,
    // also through a copy of a picture without palette: its conversion to a
    // palette later aims for that count.
    TIEBitmap Target(2, 2, ie24RGB);
    Target.PaletteUsed = 16;
    Colour.CopyPaletteTo(&Target);
    EXPECT_EQ(Target.PaletteUsed, 16);
    Target.Assign(&Colour);
    EXPECT_EQ(Target.PaletteUsed, 16);
    EXPECT_EQ(TRGBToPacked(Paletted.GetPaletteEntry(0)), 0x0000FFu);
    // Out of range: ignored and black.
    Paletted.SetPaletteEntry(256, 0xFFFFFF);
    Paletted.SetPaletteEntry(-1, 0xFFFFFF);
    EXPECT_EQ(TRGBToPacked(Paletted.GetPaletteEntry(256)), 0u);
}

// The first six numbers are the arguments of CopyRectTo, the last six the area that should result
// after clipping. With CopiedW 0 nothing is copied and the First values do not matter.
struct TRectCase {
    const char* Name;
    int32_t SrcX, SrcY, DestX, DestY, Width, Height;
    // Expected: destination pixel (X, Y) comes from source column/row, or
    // stays 0 when outside the copied area.
    int32_t FirstDestX, FirstDestY, FirstSrcX, FirstSrcY, CopiedW, CopiedH;
};

// Source 10 x 8 ie8g with pixel (x, y) = 100 + 10 y + x (fits a byte),
// destination 6 x 5 of zero.
TEST(BitmapCopyRect, ClippingTable)
{
    // Negative origins are not treated alike. DestX -3 with width 6 loses three columns, so source
    // columns 3 to 5 land at 0 to 2. SrcX -3 is only moved to 0 and keeps its width of 4. At the
    // far edges the smaller remainder wins: from column 4 of a 6-wide target two columns fit, and
    // from column 8 of a 10-wide source two are left.
    const TRectCase Cases[] = {
        {"inside", 1, 2, 1, 1, 3, 2, 1, 1, 1, 2, 3, 2},
        {"negative DestX shortens and shifts the source", 0, 0, -3, 0, 6, 2, 0, 0, 3, 0, 3, 2},
        {"negative DestY", 2, 1, 1, -2, 2, 5, 1, 0, 2, 3, 2, 3},
        {"negative SrcX moves the rectangle", -3, 0, 0, 0, 4, 1, 0, 0, 0, 0, 4, 1},
        {"clipped by the destination", 0, 0, 4, 3, 10, 10, 4, 3, 0, 0, 2, 2},
        {"clipped by the source", 8, 6, 0, 0, 10, 10, 0, 0, 8, 6, 2, 2},
        {"destination beyond the right edge", 0, 0, 6, 0, 3, 3, 0, 0, 0, 0, 0, 0},
        {"destination beyond the bottom", 0, 0, 0, 9, 3, 3, 0, 0, 0, 0, 0, 0},
        {"source beyond its width", 12, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0},
        {"zero width", 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0},
        {"fully left of the destination", 0, 0, -20, 0, 5, 5, 0, 0, 0, 0, 0, 0},
    };
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(testing::Message() << StorageName(S) << ": " << C.Name);
            TIEBitmap Source;
            ASSERT_TRUE(AllocateIn(Source, S, 10, 8, ie8g));
            // Values run from 100 to 179, so a copied pixel is never mistaken for the 0 of an
            // untouched one.
            for (int32_t Y = 0; Y < 8; ++Y)
                for (int32_t X = 0; X < 10; ++X)
                    Source.SetPixel8(X, Y, uint8_t(100 + 10 * Y + X));
            TIEBitmap Dest;
            ASSERT_TRUE(AllocateIn(Dest, S, 6, 5, ie8g));
            // Set against the zero pixels on purpose, to show whether the copy touches the flag.
            Dest.Full = true;
            Source.CopyRectTo(&Dest, C.SrcX, C.SrcY, C.DestX, C.DestY, C.Width, C.Height);
            for (int32_t Y = 0; Y < 5; ++Y) {
                for (int32_t X = 0; X < 6; ++X) {
                    const bool Inside = X >= C.FirstDestX && X < C.FirstDestX + C.CopiedW && Y >= C.FirstDestY &&
                                        Y < C.FirstDestY + C.CopiedH;
                    const int32_t Expected =
                        Inside ? 100 + 10 * (C.FirstSrcY + Y - C.FirstDestY) + (C.FirstSrcX + X - C.FirstDestX) : 0;
                    EXPECT_EQ(Dest.GetPixel8(X, Y), Expected) << "at " << X << "," << Y;
                }
            }
            // A copy that transfers pixels clears Full; one that is clipped away entirely must
            // leave it alone.
            EXPECT_EQ(Dest.Full, C.CopiedW == 0);
        }
    }
}

TEST(BitmapCopyRect, FormatPairs)
{
    // ie1g to ie1g at bit offsets.
    TIEBitmap Bits(16, 1, ie1g);
    Bits.GetScanline(0)[0] = 0b10110000;
    TIEBitmap BitsDest(16, 1, ie1g);
    BitsDest.GetScanline(0)[0] = 0b10000001;
    // Source bits 0 to 3 move to bits 3 to 6, so the copy has to shift within the byte and mask
    // off the bits around them.
    Bits.CopyRectTo(&BitsDest, 0, 0, 3, 0, 4, 1);
    EXPECT_EQ(BitsDest.GetScanline(0)[0], 0b10010111);  // bits 3-6 now 1011, the rest kept

    // ie1g into ie24RGB: set bits white, clear bits black.
    TIEBitmap Colour(4, 1, ie24RGB);
    Colour.Fill(0x808080);
    // Bits 1, 0, 1 go to pixels 1 to 3; the grey of pixel 0 lies outside the rectangle and must
    // stay.
    Bits.CopyRectTo(&Colour, 0, 0, 1, 0, 3, 1);
    EXPECT_EQ(TRGBToPacked(Colour.GetPixelRGB(0, 0)), 0x808080u);
    EXPECT_EQ(TRGBToPacked(Colour.GetPixelRGB(1, 0)), 0xFFFFFFu);
    EXPECT_EQ(TRGBToPacked(Colour.GetPixelRGB(2, 0)), 0u);
    EXPECT_EQ(TRGBToPacked(Colour.GetPixelRGB(3, 0)), 0xFFFFFFu);

    // ie8g into ie24RGB copies nothing.
    TIEBitmap Grey(4, 1, ie8g);
    Grey.Fill(9);
    // Had the grey been converted, pixel 0 would now read 0x090909.
    Grey.CopyRectTo(&Colour, 0, 0, 0, 0, 4, 1);
    EXPECT_EQ(TRGBToPacked(Colour.GetPixelRGB(0, 0)), 0x808080u);

    // Equal formats of every width, ie32RGB included.
    for (TIEPixelFormat F : {ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab, ie32RGB}) {
        SCOPED_TRACE(int(F));
        TIEBitmap A(5, 2, F);
        FillPattern(A, 1);
        TIEBitmap B(5, 2, F);
        A.CopyRectTo(&B, 0, 0, 0, 0, 5, 2);
        EXPECT_EQ(FirstRowOffPattern(B, 1), -1);
    }
}

TEST(BitmapCopyRect, WithinOneBitmapOverlapping)
{
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        SCOPED_TRACE(StorageName(S));
        TIEBitmap B;
        ASSERT_TRUE(AllocateIn(B, S, 8, 8, ie8g));
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                B.SetPixel8(X, Y, uint8_t(10 * Y + X));
        // The areas share columns and rows 2 to 4. Copying from the top would overwrite (2, 2)
        // with 0 before it is read, and (4, 4) would get 0 instead of 22.
        B.CopyRectTo(&B, 0, 0, 2, 2, 5, 5);
        for (int32_t Y = 0; Y < 5; ++Y)
            for (int32_t X = 0; X < 5; ++X)
                EXPECT_EQ(B.GetPixel8(X + 2, Y + 2), 10 * Y + X) << X << "," << Y;
        EXPECT_EQ(B.GetPixel8(0, 0), 0);
        // Column 1 lies left of the destination area, so it must keep its old value.
        EXPECT_EQ(B.GetPixel8(1, 7), 71);
    }
}

TEST(BitmapFill, EveryFormat)
{
    struct TCase {
        TIEPixelFormat Format;
        double Value;
        std::vector<uint8_t> Pixel;  // bytes of pixel 1
        bool Full;
    };
    // The value is read according to the format: a plain number for grey and float, a TColor for
    // the colour formats. 300.7 becomes 300 and its low byte is 300 - 256 = 44. ie24RGB stores
    // blue first but ieRGB48 red first, with each 8-bit sample doubled, so 2 becomes 0x0202 and
    // white reaches 0xFFFF. Full is expected only at the top value: 255, 65535, white or 1.0.
    const TCase Cases[] = {
        {ie8g, 255, {255}, true},
        {ie8g, 254, {254}, false},
        {ie8p, 300.7, {44}, false},  // low byte of the truncated value
        {ie16g, 65535, {0xFF, 0xFF}, true},
        {ie16g, 0x1234, {0x34, 0x12}, false},
        {ie24RGB, double(0x00FF8040), {0xFF, 0x80, 0x40}, false},  // TColor: red 0x40, blue 0xFF
        {ie24RGB, double(0xFFFFFF), {0xFF, 0xFF, 0xFF}, true},
        {ie32f, 0.25, {0x00, 0x00, 0x80, 0x3E}, false},
        {ie32f, 1.0, {0x00, 0x00, 0x80, 0x3F}, true},
        {ieRGB48, double(0x000102), {0x02, 0x02, 0x01, 0x01, 0x00, 0x00}, false},  // red 2, green 1
    };
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(testing::Message() << StorageName(S) << " format " << int(C.Format) << " value " << C.Value);
            TIEBitmap B;
            ASSERT_TRUE(AllocateIn(B, S, 3, 2, C.Format));
            B.Fill(C.Value);
            EXPECT_EQ(B.Full, C.Full);
            const int32_t Size = int32_t(C.Pixel.size());
            for (int32_t Y = 0; Y < 2; ++Y) {
                const uint8_t* Row = B.GetScanline(Y);
                // Looks at the second pixel, because a fill with the wrong pixel stride could
                // still get the first one right.
                EXPECT_EQ(std::vector<uint8_t>(Row + Size, Row + 2 * Size), C.Pixel) << "row " << Y;
            }
            EXPECT_EQ(B.AccessMode, 3);
        }
    }
}

TEST(BitmapFill, OneBitAndEightBitFillWholeRowsThirtyTwoBitKeepsTheFourthByte)
{
    TIEBitmap Bits(3, 2, ie1g);
    // Three pixels use only three bits, yet the whole row is set, unused bits and padding bytes
    // included.
    Bits.Fill(1);
    EXPECT_TRUE(Bits.Full);
    for (int32_t I = 0; I < Bits.GetRowLen(); ++I)
        EXPECT_EQ(Bits.GetScanline(1)[I], 0xFF);
    Bits.Fill(0);
    EXPECT_FALSE(Bits.Full);
    EXPECT_TRUE(Bits.IsAllZero());

    TIEBitmap Grey(3, 2, ie8g);  // RowLen 4
    Grey.Fill(7);
    // Index 3 is the padding byte after three pixels, and it takes the fill value as well.
    EXPECT_EQ(Grey.GetScanline(0)[3], 7);

    for (TStorage S : {TStorage::Block, TStorage::File}) {
        SCOPED_TRACE(StorageName(S));
        TIEBitmap Wide;
        ASSERT_TRUE(AllocateIn(Wide, S, 2, 3, ie32RGB));
        for (int32_t Y = 0; Y < 3; ++Y)
            for (int32_t X = 0; X < 2; ++X)
                Wide.SetPixel32(X, Y, int32_t(0xAA000000u + uint32_t(Y)));
        Wide.Fill(double(0x00332211));  // TColor: red 0x11, green 0x22, blue 0x33
        for (int32_t Y = 0; Y < 3; ++Y)
            for (int32_t X = 0; X < 2; ++X)
                EXPECT_EQ(uint32_t(Wide.GetPixel32(X, Y)), 0xAA112233u) << X << "," << Y;
    }
}

TEST(BitmapFill, FillRectClampsAndKeepsFullTruthful)
{
    TIEBitmap B(6, 4, ie8g);
    B.Fill(255);
    ASSERT_TRUE(B.Full);
    // An inverted rectangle is empty; its corners are not swapped. Since no pixel changes, Full
    // has to survive although the fill value is 0.
    B.FillRect(3, 2, 1, 3, 0);  // X2 < X1: nothing
    B.FillRect(0, 3, 5, 2, 0);  // Y2 < Y1: nothing
    EXPECT_TRUE(B.Full);
    // Y1 is raised to 0 and X2 lowered to 5, which leaves columns 4 and 5 of rows 0 and 1.
    B.FillRect(4, -5, 1000000, 1, 9);
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 6; ++X)
            EXPECT_EQ(B.GetPixel8(X, Y), X >= 4 && Y <= 1 ? 9 : 255) << X << "," << Y;
    EXPECT_FALSE(B.Full);

    TIEBitmap All(3, 3, ie24RGB);
    // The TColor 0x0000FF is red, which reads as 0xFF0000 in packed form.
    All.FillRect(-5, -5, 1000000, 1000000, double(0x0000FF));
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 3; ++X)
            EXPECT_EQ(TRGBToPacked(All.GetPixelRGB(X, Y)), 0xFF0000u);

    TIEBitmap Float(2, 1, ie32f);
    // FillRect cuts the value to a whole number even for floats, unlike Fill, which stores 0.25
    // unchanged.
    Float.FillRect(0, 0, 1, 0, 0.5);  // truncated: 0.0
    EXPECT_EQ(Float.GetPixel32f(1, 0), 0.0f);
    Float.FillRect(0, 0, 0, 0, 2.9);
    EXPECT_EQ(Float.GetPixel32f(0, 0), 2.0f);

    TIEBitmap Bits(10, 1, ie1g);
    // Both corners are inclusive: columns 2 to 4 are three bits, counted from the high end of the
    // byte.
    Bits.FillRect(2, 0, 4, 0, 1);
    EXPECT_EQ(Bits.GetScanline(0)[0], 0b00111000);
    Bits.FillRect(3, 0, 3, 0, 0);
    EXPECT_EQ(Bits.GetScanline(0)[0], 0b00101000);
}

TEST(BitmapSize, SetWidthAndHeightKeepTheTopLeft)
{
    for (TStorage S : AllStorages) {
        SCOPED_TRACE(StorageName(S));
        TIEBitmap B;
        ASSERT_TRUE(AllocateIn(B, S, 8, 8, ie24RGB));
        // Red holds the row and blue the column plus one, so no pixel is zero and new black area
        // stands out from old content.
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                B.SetPixelRGB(X, Y, uint32_t(0x010000 * Y + X + 1));
        B.SetAlpha(3, 3, 50);

        B.SetWidth(4);
        EXPECT_EQ(B.GetWidth(), 4);
        EXPECT_EQ(B.GetRowLen(), 12);
        // Growing again after the cut must not bring back the old columns: 4 to 15 have to be
        // zero, not leftovers in the buffer.
        B.SetWidth(16);
        B.SetHeight(5);
        EXPECT_EQ(B.GetWidth(), 16);
        EXPECT_EQ(B.GetHeight(), 5);
        for (int32_t Y = 0; Y < 5; ++Y) {
            for (int32_t X = 0; X < 16; ++X)
                EXPECT_EQ(TRGBToPacked(B.GetPixelRGB(X, Y)), X < 4 ? uint32_t(0x010000 * Y + X + 1) : 0u)
                    << X << "," << Y;
        }
        ASSERT_TRUE(B.HasAlphaChannel());
        EXPECT_EQ(B.GetAlphaChannel()->GetWidth(), 16);
        EXPECT_EQ(B.GetAlphaChannel()->GetHeight(), 5);
        // Pixel (3, 3) lies inside each size passed through (width 4, then height 5), so its alpha
        // has to survive all three changes.
        EXPECT_EQ(B.GetAlpha(3, 3), 50);
    }
}

TEST(BitmapSize, SetWidthKeepsThePaletteAndSettingBothSizesAllocates)
{
    TIEBitmap B(4, 4, ie8p);
    B.SetPaletteEntry(7, 0x778899);
    B.SetPixel8(1, 1, 7);
    B.SetWidth(6);
    // Read as a colour, this pixel needs both the moved index 7 and the kept palette entry to be
    // right.
    EXPECT_EQ(TRGBToPacked(B.GetPixelAsRGB(1, 1)), 0x778899u);

    TIEBitmap Fresh;
    ASSERT_TRUE(Fresh.SetPixelFormat(ie8g));
    // With a height of 0 there is nothing to allocate yet; the pixels come into being once both
    // sizes are set, here with rows of 5 bytes rounded up to 8.
    Fresh.SetWidth(5);
    EXPECT_TRUE(Fresh.IsEmpty());
    Fresh.SetHeight(3);
    EXPECT_FALSE(Fresh.IsEmpty());
    EXPECT_EQ(Fresh.GetRowLen(), 8);
    Fresh.SetPixel8(4, 2, 1);
}

TEST(BitmapFormat, SetPixelFormatConvertsInPlace)
{
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        SCOPED_TRACE(StorageName(S));
        TIEBitmap B;
        ASSERT_TRUE(AllocateIn(B, S, 3, 3, ie24RGB));
        B.Fill(double(clWhite));
        // One black pixel on white gives the two ends of the grey range, 0 and 255, and shows that
        // positions survive the conversion.
        B.SetPixelRGB(1, 2, 0);
        ASSERT_TRUE(B.SetPixelFormat(ie8g));
        EXPECT_EQ(B.GetPixelFormat(), ie8g);
        EXPECT_EQ(B.GetPixel8(0, 0), 255);
        EXPECT_EQ(B.GetPixel8(1, 2), 0);
        // Asking for the current format counts as success, not as a failed conversion.
        EXPECT_TRUE(B.SetPixelFormat(ie8g));
    }
}

TEST(BitmapFormat, CopyOfAPlatformBitmap)
{
    // Into the platform-bitmap location the TBitmap itself is copied.
    TBitmap Vcl;
    Vcl.SetPixelFormat(pf24bit);
    Vcl.SetSize(3, 2);
    // The first byte of the second row is enough to notice flipped rows, since the rest of the
    // bitmap is not written.
    Vcl.ScanLine(1)[0] = 0x5A;
    TIEBitmap Platform;
    Platform.SetLocation(ieTBitmap);
    Platform.Assign(&Vcl);
    EXPECT_EQ(Platform.GetWidth(), 3);
    EXPECT_EQ(Platform.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(Platform.GetScanline(1)[0], 0x5A);
    // The target must hold a TBitmap of its own; sharing the caller's would tie its pixels to an
    // object with another owner.
    EXPECT_NE(TBitmapProbe::VclBitmapOf(Platform), &Vcl);

    // Into memory or a file the pixels are copied row by row.
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        TIEBitmap B;
        AimAt(B, S);
        B.Assign(&Vcl);
        EXPECT_EQ(StorageOf(B), S);
        EXPECT_EQ(B.GetPixelFormat(), ie24RGB);
        EXPECT_EQ(B.GetScanline(1)[0], 0x5A);
    }
}
