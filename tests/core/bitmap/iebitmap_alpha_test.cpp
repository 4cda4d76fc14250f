// The alpha channel (creation on first use, attach, merge on removal) and
// the whole-image tests.

#include <gtest/gtest.h>

#include "core/bitmap/iebitmap.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

// Checks that the alpha channel appears on first access, that the Full flags of owner and channel
// follow the alpha values, and that removing the channel can blend it into the colours. Attaching
// swaps channels without freeing the old one, so the order of release, attach and delete matters.
// The last tests cover scans of the whole image, which must look at pixels and not at row padding,
// and the greyscale check, whose rule depends on the pixel format.
TEST(BitmapAlpha, ReadingAlphaCreatesAnOpaqueChannel)
{
    TIEBitmap B(10, 10, ie24RGB);
    EXPECT_FALSE(B.HasAlphaChannel());
    EXPECT_EQ(B.GetAlpha(3, 3), 255);
    ASSERT_TRUE(B.HasAlphaChannel());
    TIEBitmap* Alpha = B.GetAlphaChannel();
    EXPECT_TRUE(Alpha->Full);
    EXPECT_TRUE(Alpha->IsAlphaChannel);
    EXPECT_EQ(Alpha->GetPixelFormat(), ie8g);
    EXPECT_EQ(Alpha->GetWidth(), 10);
    EXPECT_EQ(Alpha->GetHeight(), 10);
    // An alpha channel has none of its own.
    EXPECT_EQ(Alpha->GetAlphaChannel(), nullptr);
    // Although GetAlphaChannel gives null here, reading alpha from a channel still works and
    // reports opaque.
    EXPECT_EQ(Alpha->GetAlpha(3, 3), 255);
}

TEST(BitmapAlpha, SettingAlphaBelowOpaqueClearsFull)
{
    TIEBitmap B(4, 4, ie24RGB);
    // Set by hand so that the test can see who clears it: writing 255 leaves both flags set,
    // writing 254 clears the flag of the channel and of its owner.
    B.Full = true;
    B.SetAlpha(0, 0, 255);
    EXPECT_TRUE(B.GetAlphaChannel()->Full);
    EXPECT_TRUE(B.Full);
    B.SetAlpha(0, 0, 254);
    EXPECT_FALSE(B.GetAlphaChannel()->Full);
    EXPECT_FALSE(B.Full);
    EXPECT_EQ(B.GetAlpha(0, 0), 254);
    // SyncFull works the flag out from the pixels, so the single 254 keeps it false until that
    // pixel is 255 again.
    B.GetAlphaChannel()->SyncFull();
    EXPECT_FALSE(B.GetAlphaChannel()->Full);
    B.SetAlpha(0, 0, 255);
    B.GetAlphaChannel()->SyncFull();
    EXPECT_TRUE(B.GetAlphaChannel()->Full);
}

TEST(BitmapAlpha, PlatformBitmapOwnerGetsAMemoryChannel)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::Platform, 4, 4, ie24RGB));
    // The channel does not take over the storage of its owner: the colours are in a platform
    // bitmap, the alpha in plain memory.
    EXPECT_EQ(B.GetAlphaChannel()->GetLocation(), ieMemory);

    TIEBitmap Empty;
    // An owner without pixels still returns a channel object, itself empty, so callers have to
    // test IsEmpty and not only for null.
    TIEBitmap* Alpha = Empty.GetAlphaChannel();
    ASSERT_NE(Alpha, nullptr);
    EXPECT_TRUE(Alpha->IsEmpty());
}

TEST(BitmapAlpha, RemoveWithMergeBlendsTowardTheBackground)
{
    struct TCase {
        uint8_t Alpha;
        TColor Background;
        uint32_t Pixel;     // packed before
        uint32_t Expected;  // packed after
    };
    // Each channel becomes background + floor((pixel - background) * alpha / 256). Dividing by 256
    // means that alpha 255 is not exact above the background: 255 * 255 / 256 gives 254, or 0xFE.
    // TColor keeps red in the low byte and the packed pixels keep blue there, so clRed and
    // 0x0000FF are different colours.
    const TCase Cases[] = {
        {128, clBlack, 0xFFFFFF, 0x7F7F7F},
        {0, clBlack, 0xFFFFFF, 0x000000},
        {255, clBlack, 0xFFFFFF, 0xFEFEFE},
        {255, clWhite, 0x000000, 0x000000},  // below the background: exact
        {128, clWhite, 0x000000, 0x7F7F7F},  // 255 + floor(-255 * 128 / 256)
        {64, clRed, 0x0000FF, 0xBF003F},     // red 0->255-64 (floor), blue 255->63
    };
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(testing::Message() << StorageName(S) << " alpha " << int(C.Alpha) << " pixel " << C.Pixel);
            TIEBitmap B;
            ASSERT_TRUE(AllocateIn(B, S, 3, 2, ie24RGB));
            for (int32_t Y = 0; Y < 2; ++Y)
                for (int32_t X = 0; X < 3; ++X) {
                    B.SetPixelRGB(X, Y, C.Pixel);
                    B.SetAlpha(X, Y, C.Alpha);
                }
            B.RemoveAlphaChannel(true, C.Background);
            EXPECT_FALSE(B.HasAlphaChannel());
            for (int32_t Y = 0; Y < 2; ++Y)
                for (int32_t X = 0; X < 3; ++X)
                    EXPECT_EQ(TRGBToPacked(B.GetPixelRGB(X, Y)), C.Expected) << X << "," << Y;
        }
    }
}

TEST(BitmapAlpha, RemoveFromOtherFormatsOnlyFrees)
{
    TIEBitmap B(3, 3, ie8g);
    B.Fill(200);
    // With alpha 0, a merge onto black would turn this pixel into 0; it stays 200 because ie8g is
    // not blended even when a merge is requested.
    B.SetAlpha(0, 0, 0);
    B.RemoveAlphaChannel(true, clBlack);
    EXPECT_FALSE(B.HasAlphaChannel());
    EXPECT_EQ(B.GetPixel8(0, 0), 200);
    B.RemoveAlphaChannel(true, clBlack);  // none: nothing
}

TEST(BitmapAlpha, AttachKeepsThePreviousChannelAlive)
{
    TIEBitmap B(4, 4, ie24RGB);
    B.SetAlpha(1, 1, 11);
    TIEBitmap* Previous = B.GetAlphaChannel();

    auto Temporary = TIEBitmap::CreateAlphaChannel(4, 4, ieMemory);
    Temporary->SetPixel8(1, 1, 99);
    // The smart pointer must let go before the attach, or both it and B would delete the channel.
    TIEBitmap* Attached = Temporary.release();  // B owns it now
    B.AttachAlphaChannel(Attached);
    EXPECT_EQ(B.GetAlphaChannel(), Attached);
    EXPECT_EQ(B.GetAlpha(1, 1), 99);
    // The previous channel is still there for the caller to attach again.
    EXPECT_EQ(Previous->GetPixel8(1, 1), 11);
    // Attaching the old channel again hands Attached back to the caller, who may delete it only
    // after this call; earlier, B would still point to it.
    B.AttachAlphaChannel(Previous);
    EXPECT_EQ(B.GetAlpha(1, 1), 11);
    delete Attached;

    // An alpha channel takes no alpha channel.
    TIEBitmap Other(4, 4, ie8g);
    // Other lives on the stack, so a channel that took ownership of it would later delete memory
    // that was never allocated with new.
    Previous->AttachAlphaChannel(&Other);
    EXPECT_EQ(Previous->GetAlphaChannel(), nullptr);
}

TEST(BitmapWholeImage, SyncFullAndIsAllZeroIgnoreThePadding)
{
    TIEBitmap B(3, 2, ie8g);  // RowLen 4: one padding byte per row
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 3; ++X)
            B.SetPixel8(X, Y, 255);
    // The padding byte is 0 while all pixels are 255, so a scan over the whole row length would
    // wrongly report the image as not full.
    EXPECT_EQ(B.GetScanline(0)[3], 0);
    B.SyncFull();
    EXPECT_TRUE(B.Full);
    B.SetPixel8(2, 1, 254);
    B.SyncFull();
    EXPECT_FALSE(B.Full);

    TIEBitmap Z(3, 2, ie8g);
    EXPECT_TRUE(Z.IsAllZero());
    Z.GetScanline(1)[3] = 1;  // padding
    EXPECT_TRUE(Z.IsAllZero());
    Z.SetPixel8(0, 1, 1);
    EXPECT_FALSE(Z.IsAllZero());
}

TEST(BitmapWholeImage, IsGrayscaleBitmap)
{
    // These formats count as greyscale whatever their pixels hold, even ieCMYK and ieCIELab filled
    // with a pattern.
    for (TIEPixelFormat F : {ie1g, ie16g, ieCMYK, ie8g, ie32f, ieCIELab}) {
        TIEBitmap B(4, 4, F);
        FillPattern(B, 3);
        EXPECT_TRUE(IsGrayscaleBitmap(&B)) << int(F);
    }

    TIEBitmap Rgb(4, 4, ie24RGB);
    Rgb.Fill(double(0x808080));
    EXPECT_TRUE(IsGrayscaleBitmap(&Rgb));
    // One step of difference in the very last pixel: the scan must compare exactly and reach the
    // end.
    Rgb.SetPixelRGB(3, 3, 0x808081);
    EXPECT_FALSE(IsGrayscaleBitmap(&Rgb));

    TIEBitmap Wide(2, 2, ie32RGB);
    // The fourth byte is left out of the comparison: 0xFF above three equal values is still grey.
    Wide.SetPixel32(1, 1, int32_t(0xFF050505));
    EXPECT_TRUE(IsGrayscaleBitmap(&Wide));
    Wide.SetPixel32(0, 1, 0x00050506);
    EXPECT_FALSE(IsGrayscaleBitmap(&Wide));

    TIEBitmap Deep(2, 2, ieRGB48);
    Deep.SetPixelRGB48(0, 0, TRGB48{0x1234, 0x1234, 0x1234});
    EXPECT_TRUE(IsGrayscaleBitmap(&Deep));
    // The samples differ only in their low byte, so comparing just the high bytes would miss it.
    Deep.SetPixelRGB48(1, 0, TRGB48{0x1234, 0x1234, 0x1235});
    EXPECT_FALSE(IsGrayscaleBitmap(&Deep));

    TIEBitmap Paletted(2, 2, ie8p);
    EXPECT_TRUE(IsGrayscaleBitmap(&Paletted));
    // No pixel was set to index 255, yet the answer changes: for ie8p the palette is what counts,
    // not the indices in use.
    Paletted.SetPaletteEntry(255, 0x010000);
    EXPECT_FALSE(IsGrayscaleBitmap(&Paletted));
}
