// DiscardPixels: the bitmap's pixels stop counting before a new picture is
// read into it. Whatever the storage and whatever size comes next, the next
// allocation gives zero pixels; until it happens the bitmap says so.

#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

namespace {

bool AllZero(TIEBitmap& B)
{
    const int64_t Bytes = PixelBytes(B);
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        for (int64_t X = 0; X < Bytes; ++X)
            if (Row[X] != 0)
                return false;
    }
    return true;
}

TEST(BitmapDiscardPixels, TheNextAllocationIsBlankInEveryStorage)
{
    const struct {
        int32_t W, H;
        TIEPixelFormat Format;
    } Next[] = {
        {37, 21, ie24RGB},  // the same size and format: storage kept
        {40, 21, ie24RGB},  // another size
        {37, 21, ie8g},     // another format
    };
    for (TStorage S : {TStorage::Block, TStorage::Segments, TStorage::File, TStorage::Platform})
        for (const auto& N : Next) {
            SCOPED_TRACE(testing::Message() << StorageName(S) << ", next " << N.W << " x " << N.H);
            TIEBitmap B;
            ASSERT_TRUE(AllocateIn(B, S, 37, 21, ie24RGB));
            FillPattern(B, 5);
            B.SetAlpha(3, 4, 9);
            B.DiscardPixels();
            EXPECT_TRUE(B.PixelsDiscarded());
            ASSERT_TRUE(B.Allocate(N.W, N.H, N.Format));
            EXPECT_FALSE(B.PixelsDiscarded());
            EXPECT_TRUE(AllZero(B));
            EXPECT_FALSE(B.HasAlphaChannel());
        }
}

TEST(BitmapDiscardPixels, APlatformBitmapOfTheSameSizeIsClearedInItsOwnMemory)
{
    // A run of like pictures read into a view must not allocate and fault
    // in a new platform bitmap for each.
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::Platform, 64, 48, ie24RGB));
    FillPattern(B, 7);
    const uint8_t* First = B.GetScanline(0);
    const uint8_t* Last = B.GetScanline(47);
    B.DiscardPixels();
    ASSERT_TRUE(B.Allocate(64, 48, ie24RGB));
    EXPECT_EQ(B.GetScanline(0), First);
    EXPECT_EQ(B.GetScanline(47), Last);
    EXPECT_TRUE(AllZero(B));

    // A platform bitmap of its caller's, which the bitmap wraps, the same.
    TBitmap Theirs;
    Theirs.SetPixelFormat(pf24bit);
    Theirs.SetSize(64, 48);
    TIEBitmap Wrapping;
    Wrapping.WrapVclBitmap(&Theirs, true);
    ASSERT_TRUE(Wrapping.Allocate(64, 48, ie24RGB));  // the first picture read into it
    FillPattern(Wrapping, 9);
    const uint8_t* Row = Theirs.ScanLine(10);
    Wrapping.DiscardPixels();
    ASSERT_TRUE(Wrapping.Allocate(64, 48, ie24RGB));
    EXPECT_EQ(Theirs.ScanLine(10), Row);
    EXPECT_TRUE(AllZero(Wrapping));
}

TEST(BitmapDiscardPixels, WithoutItTheSameAllocationKeepsThePicture)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::Block, 16, 9, ie24RGB));
    FillPattern(B, 3);
    ASSERT_TRUE(B.Allocate(16, 9, ie24RGB));
    EXPECT_EQ(FirstRowOffPattern(B, 3), -1);

    // Discarded, then written again by a copy: the copy's pixels count.
    TIEBitmap Source;
    ASSERT_TRUE(Source.Allocate(16, 9, ie24RGB));
    FillPattern(Source, 8);
    B.DiscardPixels();
    B.Assign(&Source);
    EXPECT_FALSE(B.PixelsDiscarded());
    EXPECT_EQ(FirstRowOffPattern(B, 8), -1);

    B.DiscardPixels();
    B.FreeImage(true);
    EXPECT_FALSE(B.PixelsDiscarded());
}

TEST(BitmapDiscardPixels, APalettePictureStartsBlankToo)
{
    TIEBitmap B;
    ASSERT_TRUE(B.Allocate(8, 4, ie8p));
    FillPattern(B, 2);
    B.DiscardPixels();
    ASSERT_TRUE(B.Allocate(8, 4, ie8p));
    EXPECT_TRUE(AllZero(B));
}

}  // namespace
