// The bitmap's pixel formats and row layout: row lengths, the bytes each
// format stores, the row order of each storage, and a new bitmap's state.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

// Before its first allocation a bitmap reports ieFile as its location and has a reallocation
// pending. The first Allocate picks the real storage and clears that request, so the location
// means nothing about the pixels until then.
TEST(BitmapDefaults, NewBitmapThenSmallAllocationGoesToMemory)
{
    TIEBitmap B;
    EXPECT_EQ(B.GetLocation(), ieFile);
    EXPECT_EQ(B.AccessMode, 3);
    EXPECT_EQ(B.GetRowAlignment(), 32);
    EXPECT_EQ(B.AllocatorKind, 2);
    EXPECT_EQ(B.BilevelMode, 1);
    EXPECT_EQ(B.PaletteUsed, 256);
    EXPECT_TRUE(TBitmapProbe::NeedsReallocOf(B));
    EXPECT_TRUE(B.IsEmpty());
    EXPECT_EQ(B.GetPixelFormat(), ieEmptyFormat);

    ASSERT_TRUE(B.Allocate(100, 100, ie24RGB));
    EXPECT_EQ(B.GetLocation(), ieMemory);
    // 100 pixels x 24 bits = 2400 bits, already a multiple of the 32-bit alignment, so the row is
    // 300 bytes with no padding.
    EXPECT_EQ(B.GetRowLen(), 300);
    EXPECT_EQ(B.GetBitCount(), 24);
    EXPECT_EQ(B.GetChannelCount(), 3);
    EXPECT_FALSE(TBitmapProbe::NeedsReallocOf(B));
}

TEST(BitmapDefaults, MinFileSizeComesFromTheOverride)
{
    {
        // The override has to be in place when B is constructed, since MinFileSize is read
        // straight after construction. The inner block ends the override's scope before Default is
        // built.
        TMinFileSizeOverrideScope Scope(12345);
        TIEBitmap B;
        EXPECT_EQ(B.MinFileSize, 12345);
    }
    TIEBitmap Default;
    // Physical memory / 1.3 (or 32 MB when it cannot be read).
    EXPECT_GE(Default.MinFileSize, 33554432);
}

// Alignment is in bits, RowLen in bytes. The expected length is Width x BitCount rounded up to a
// multiple of Alignment, then divided by 8: ieRGB48 at width 3 gives 144 bits, rounded up to 160,
// so 20 bytes; ie8g at width 5 and alignment 16 gives 40, rounded up to 48, so 6 bytes.
struct TRowLenCase {
    TIEPixelFormat Format;
    int32_t Width;
    int32_t Alignment;
    int32_t RowLen;
    int32_t BitCount;
    int32_t Channels;
};

TEST(BitmapLayout, RowLengthFollowsFormatWidthAndAlignment)
{
    const TRowLenCase Cases[] = {
        {ie1g, 1, 32, 4, 1, 1},       {ie1g, 33, 32, 8, 1, 1},      {ie1g, 9, 8, 2, 1, 1},
        {ie8p, 3, 32, 4, 8, 1},       {ie8g, 4, 32, 4, 8, 1},       {ie8g, 5, 16, 6, 8, 1},
        {ie16g, 3, 32, 8, 16, 1},     {ie24RGB, 3, 32, 12, 24, 3},  {ie24RGB, 3, 8, 9, 24, 3},
        {ie32f, 3, 32, 12, 32, 1},    {ieCMYK, 2, 32, 8, 32, 4},    {ieRGB48, 3, 32, 20, 48, 3},
        {ieCIELab, 5, 32, 16, 24, 3}, {ie32RGB, 7, 32, 28, 32, 4},  {ie32RGB, 1, 64, 8, 32, 4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(C.Format) << " width " << C.Width << " align "
                                        << C.Alignment);
        TIEBitmap B;
        // Set while the bitmap is still empty, so Allocate lays the rows out with this alignment
        // from the start.
        B.SetRowAlignment(C.Alignment);
        ASSERT_TRUE(B.Allocate(C.Width, 2, C.Format));
        EXPECT_EQ(B.GetRowLen(), C.RowLen);
        EXPECT_EQ(B.GetBitCount(), C.BitCount);
        EXPECT_EQ(B.GetChannelCount(), C.Channels);
        // Among these formats ie8p alone has a palette, and it gets the full 256 entries at
        // allocation, however few are used.
        EXPECT_EQ(B.GetPaletteCount(), C.Format == ie8p ? 256 : 0);
    }
}

TEST(BitmapLayout, NewPixelsPaletteAndPaddingAreZero)
{
    for (TStorage S : {TStorage::Block, TStorage::Segments, TStorage::File}) {
        SCOPED_TRACE(StorageName(S));
        TIEBitmap B;
        ASSERT_TRUE(AllocateIn(B, S, 5, 3, ie8p));  // RowLen 8: three padding bytes
        for (int32_t Y = 0; Y < 3; ++Y) {
            const uint8_t* Row = B.GetScanline(Y);
            // Runs to the row length and not to the width, because the raw record copies rows
            // together with their padding: stray bytes there would make equal pictures save
            // differently.
            for (int X = 0; X < B.GetRowLen(); ++X)
                EXPECT_EQ(Row[X], 0) << "row " << Y << " byte " << X;
        }
        for (int I = 0; I < 256; ++I)
            EXPECT_EQ(TRGBToPacked(B.GetPaletteEntry(I)), 0u);
    }
}

// The bytes each pixel format stores for one pixel at column 1, written
// through the accessors and read back raw.
TEST(BitmapLayout, ByteLayoutOfEveryPixelFormat)
{
    struct TCase {
        TIEPixelFormat Format;
        void (*Write)(TIEBitmap&);
        std::vector<uint8_t> Bytes;  // at byte offset Column x bytes-per-pixel
        int32_t PixelBytes;
    };
    // Multi-byte values are stored low byte first. A packed 0x112233 therefore lies as blue,
    // green, red (33 22 11), while ieRGB48 keeps red first and swaps only inside each channel:
    // 0x0102 becomes 02 01. The float 1.0 is 0x3F800000, hence 00 00 80 3F.
    const TCase Cases[] = {
        {ie8p, [](TIEBitmap& B) { B.SetPixel8(1, 0, 0xAB); }, {0xAB}, 1},
        {ie8g, [](TIEBitmap& B) { B.SetPixel8(1, 0, 0x7F); }, {0x7F}, 1},
        {ie16g, [](TIEBitmap& B) { B.SetPixel16(1, 0, 0x1234); }, {0x34, 0x12}, 2},
        {ie24RGB, [](TIEBitmap& B) { B.SetPixelRGB(1, 0, 0x112233); }, {0x33, 0x22, 0x11}, 3},
        {ie32f, [](TIEBitmap& B) { B.SetPixel32f(1, 0, 1.0f); }, {0x00, 0x00, 0x80, 0x3F}, 4},
        {ieCMYK, [](TIEBitmap& B) { B.SetPixel32(1, 0, 0x44332211); }, {0x11, 0x22, 0x33, 0x44}, 4},
        {ieRGB48, [](TIEBitmap& B) { B.SetPixelRGB48(1, 0, TRGB48{0x0102, 0x0304, 0x0506}); },
         {0x02, 0x01, 0x04, 0x03, 0x06, 0x05}, 6},
        {ieCIELab, [](TIEBitmap& B) { B.SetPixelRGB(1, 0, 0x80FF10); }, {0x10, 0xFF, 0x80}, 3},
        {ie32RGB, [](TIEBitmap& B) { B.SetPixel32(1, 0, int32_t(0xFF102030)); }, {0x30, 0x20, 0x10, 0xFF}, 4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(C.Format));
        TIEBitmap B;
        // Three pixels in one row, so column 1 has a neighbour on either side; a write at a wrong
        // offset or width shows in the bytes compared below.
        ASSERT_TRUE(B.Allocate(3, 1, C.Format));
        C.Write(B);
        const uint8_t* Row = B.GetScanline(0);
        EXPECT_EQ(std::vector<uint8_t>(Row + C.PixelBytes, Row + C.PixelBytes + C.Bytes.size()), C.Bytes);
        // Neighbours untouched.
        for (int32_t I = 0; I < C.PixelBytes; ++I)
            EXPECT_EQ(Row[I], 0);
    }
}

TEST(BitmapLayout, OneBitPixelsAreMostSignificantFirstAndSetMeansWhite)
{
    TIEBitmap B;
    ASSERT_TRUE(B.Allocate(10, 1, ie1g));
    uint8_t* Row = B.GetScanline(0);
    // The leftmost pixel is the top bit of its byte: pixel X sits in byte X / 8 under mask 0x80 >>
    // (X % 8). Pixel 9 is therefore byte 1, mask 0x40.
    Row[0] = 0x80 | 0x01;  // pixels 0 and 7
    Row[1] = 0x40;         // pixel 9
    for (int32_t X = 0; X < 10; ++X) {
        const bool Set = X == 0 || X == 7 || X == 9;
        EXPECT_EQ(TRGBToPacked(B.GetPixelAsRGB(X, 0)), Set ? 0xFFFFFFu : 0u) << "pixel " << X;
    }
}

TEST(BitmapLayout, PixelAsRgbOfEveryFormat)
{
    struct TCase {
        TIEPixelFormat Format;
        void (*Write)(TIEBitmap&);
        uint32_t Packed;  // 0x00RRGGBB
    };
    // Wider channels are cut to their high byte, not rounded: 0x1234 gives 0x12, and 0x00FF in
    // ieRGB48 gives 0. The float 0.5 becomes 127 (0x7F), because 0.5 x 255 = 127.5 is rounded
    // down.
    const TCase Cases[] = {
        {ie8p, [](TIEBitmap& B) { B.SetPaletteEntry(5, 0x123456); B.SetPixel8(0, 0, 5); }, 0x123456},
        {ie8g, [](TIEBitmap& B) { B.SetPixel8(0, 0, 0x42); }, 0x424242},
        {ie16g, [](TIEBitmap& B) { B.SetPixel16(0, 0, 0x1234); }, 0x121212},
        {ie24RGB, [](TIEBitmap& B) { B.SetPixelRGB(0, 0, 0xA1B2C3); }, 0xA1B2C3},
        {ie32f, [](TIEBitmap& B) { B.SetPixel32f(0, 0, 0.5f); }, 0x7F7F7F},
        {ieRGB48, [](TIEBitmap& B) { B.SetPixelRGB48(0, 0, TRGB48{0xFF00, 0x0100, 0x00FF}); }, 0xFF0100},
        {ie32RGB, [](TIEBitmap& B) { B.SetPixel32(0, 0, 0x00102030); }, 0x102030},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(C.Format));
        TIEBitmap B;
        ASSERT_TRUE(B.Allocate(2, 2, C.Format));
        C.Write(B);
        EXPECT_EQ(TRGBToPacked(B.GetPixelAsRGB(0, 0)), C.Packed);
    }
}

TEST(BitmapLayout, CmykAndLabPixelsUseTheColourConversions)
{
    TIEBitmap Cmyk(2, 1, ieCMYK);
    TIEBitmap Lab(2, 1, ieCIELab);
    // The expected colours come from the conversion functions themselves, so this checks which
    // conversion is used and in which byte order, not the colour arithmetic. The low byte of
    // 0x030201 is the first Lab component, hence TCIELab{1, 2, 3}.
    Cmyk.SetPixel32(0, 0, 0x01020304);
    Lab.SetPixelRGB(0, 0, 0x030201);
    EXPECT_EQ(Cmyk.GetPixelAsRGB(0, 0), CmykToRgb(0x01020304));
    EXPECT_EQ(Lab.GetPixelAsRGB(0, 0), CIELabToRGB(TCIELab{1, 2, 3}));

    // clRed is a platform colour with red in its low byte, whereas the conversions below take
    // 0xRRGGBB. Fill has to swap the order, or red would be converted as blue.
    Cmyk.Fill(double(clRed));
    Lab.Fill(double(clRed));
    EXPECT_EQ(Cmyk.GetPixel32(1, 0), RgbToCmyk(0xFF0000));
    const TCIELab Red = RGBToCIELab(0xFF0000);
    // A Lab pixel takes three bytes, so offset 3 is the second pixel; this shows that Fill went
    // beyond the first.
    EXPECT_EQ(std::memcmp(Lab.GetScanline(0) + 3, &Red, 3), 0);
    // Fill keeps Full in step with the colour: cleared by red, set again by white.
    EXPECT_FALSE(Cmyk.Full);
    Cmyk.Fill(double(clWhite));
    EXPECT_TRUE(Cmyk.Full);
}

TEST(BitmapLayout, SingleBlockIsBottomUpAnd64ByteAligned)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::Block, 10, 5, ie24RGB));
    uint8_t* Block = TBitmapProbe::AlignedBlockOf(B);
    ASSERT_NE(Block, nullptr);
    // Rows are 240 bits rounded up to 256, so 32 bytes. With five rows, row 0 starts 4 x 32 = 128
    // bytes into the block and row 4 at its start; stepping down one row moves back in memory.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % 64, 0u);
    // Row 0 is the last RowLen bytes of the block.
    EXPECT_EQ(B.GetScanline(0), Block + 4 * B.GetRowLen());
    EXPECT_EQ(B.GetScanline(4), Block);
    EXPECT_EQ(B.GetScanline(1) - B.GetScanline(2), B.GetRowLen());
}

TEST(BitmapLayout, SegmentsAreFirstRowFirst)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::Segments, 10, 10, ie8g));
    EXPECT_EQ(B.GetSegmentCount(), 4);
    // Four segments of up to three rows hold rows 0-2, 3-5, 6-8 and 9. The pointer differences
    // below stay within rows 0 to 2, since rows of different segments need not be adjacent.
    EXPECT_EQ(B.GetRowsPerSegment(), 3);  // ceiling(10 / 4)
    EXPECT_EQ(B.GetScanline(1) - B.GetScanline(0), B.GetRowLen());
    EXPECT_EQ(B.GetScanline(2) - B.GetScanline(0), 2 * B.GetRowLen());
    // The pattern covers all ten rows, so it also crosses the segment borders that the pointer
    // checks leave out.
    FillPattern(B, 3);
    EXPECT_EQ(FirstRowOffPattern(B, 3), -1);
}

TEST(BitmapLayout, FileKeepsTheFirstRowFirst)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::File, 4, 3, ie8g));
    ASSERT_EQ(B.GetLocation(), ieFile);
    FillPattern(B, 9);
    // The bitmap's own row mappings are given up first, so the bytes are then read from the file
    // buffer itself and not through GetScanline.
    B.UnmapAllRows();
    TIEFileBuffer* Store = TBitmapProbe::FileBufferOf(B);
    uint8_t* Bytes = Store->Map(ieaRead, 0, 3 * B.GetRowLen());
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 4; ++X)
            EXPECT_EQ(Bytes[Y * B.GetRowLen() + X], PatternByte(X, Y, 9));
    Store->Unmap(Bytes);
}

TEST(BitmapLayout, WrappedTopDownBufferRunsFirstRowFirst)
{
    std::vector<uint8_t> Buffer(4 * 4, 0);  // 4 rows of 4 bytes (3 pixels + padding)
    for (size_t I = 0; I < Buffer.size(); ++I)
        Buffer[I] = uint8_t(I);
    // The last argument of WrapMemory chooses the row order. Each byte holds its own offset, so
    // pixel (1, 1) of the top-down view must read 1 x 4 + 1 = 5. With false the same buffer is
    // read upwards: row 3 at offset 0, row 0 at offset 12.
    TIEBitmap B;
    B.WrapMemory(Buffer.data(), 3, 4, ie8g, true, true);
    EXPECT_EQ(B.GetLocation(), ieMemory);
    EXPECT_EQ(B.GetScanline(0), Buffer.data());
    EXPECT_EQ(B.GetScanline(3), Buffer.data() + 12);
    EXPECT_EQ(B.GetPixel8(1, 1), 5);

    TIEBitmap Bottom;
    Bottom.WrapMemory(Buffer.data(), 3, 4, ie8g, true, false);
    EXPECT_EQ(Bottom.GetScanline(3), Buffer.data());
    EXPECT_EQ(Bottom.GetScanline(0), Buffer.data() + 12);

    // Freeing a wrapped bitmap leaves the caller's buffer alone (ASan would
    // report a free of it); a later allocation owns its own block again.
    ASSERT_TRUE(B.Allocate(3, 4, ie8g));
    // Allocate drops the wrapped layout even though size and format are the same: the new block is
    // bottom-up again.
    EXPECT_FALSE(B.GetTopDown());
    EXPECT_NE(B.GetScanline(0), Buffer.data());
}
