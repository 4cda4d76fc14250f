// The PNG picture as the forms use it: size, pixels, bitmaps in and out,
// drawing on a canvas, copies, files and the picture-class registry.

#include <gtest/gtest.h>

#include "png_test_support.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/controls/picture_classes.h"

using namespace pngtest;

namespace {

// A 4 x 3 RGBA picture: pixel (x, y) is red 60x, green 80y, blue 200, alpha
// from the table (row by row).
Bytes Rgba4x3(const uint8_t Alpha[12])
{
    // Each row is a filter byte 0 and 4 x 4 sample bytes, 17 in all, so the three rows inflate to
    // 51 bytes, as a 4 x 3 header of depth 8 and colour type 6 requires.
    Bytes Rows;
    for (int y = 0; y < 3; ++y) {
        Rows.push_back(0);
        for (int x = 0; x < 4; ++x)
            Rows.insert(Rows.end(), {uint8_t(60 * x), uint8_t(80 * y), 200, Alpha[y * 4 + x]});
    }
    return Cat({Signature, Ihdr(4, 3, 8, 6), Chunk("IDAT", Deflate(Rows)), Chunk("IEND", {})});
}

TEST(PngObject, SizeCannotBeSetAndAnEmptyPictureHasNoHeader)
{
    TPNGObject P;
    EXPECT_TRUE(P.Empty());
    EXPECT_EQ(P.Width(), 0);
    EXPECT_THROW(P.Header(), EPNGHeaderNotPresent);
    // Unlike Header(), reading a pixel of an empty picture does not throw; it answers 0.
    EXPECT_EQ(P.GetPixel(0, 0), 0);
    Load(P, GreyPng(5, 4, GreyRows(5, 4)));
    EXPECT_EQ(P.Width(), 5);
    EXPECT_EQ(P.Height(), 4);
    // Caught by hand because the message text is checked as well as the type; FAIL() ends the test
    // if SetWidth returns normally.
    try {
        P.SetWidth(10);
        FAIL();
    } catch (const EPngError& e) {
        EXPECT_EQ(e.Message(), "The \"Portable Network Graphics\" image can not be resize by changing width and "
                               "height properties. Try assigning the image from a bitmap.");
    }
    EXPECT_THROW(P.SetHeight(10), EPngError);
    EXPECT_EQ(P.Width(), 5);
}

TEST(PngObject, PixelsAreReadAndSetInEveryStoredLayout)
{
    // Grey 1, 2 and 4 bits, a palette of 4 bits and RGB: set a pixel, read
    // it and its neighbours back, write the picture and read it again.
    const struct {
        const char* Name;
        uint8_t ColorType, Depth;
        // Want differs from Set where the layout cannot hold the colour. Grey 0xA8 in 2 bits is
        // stored as level 2, which reads back as 2 * 85 = 170 = 0xAA; 0x10 in 4 bits is level 1,
        // read back as 17 = 0x11. TColor keeps red in its low byte, so 0x0000FE is a near red that
        // lands on the palette's pure red.
        TColor Set, Want;
    } Cases[] = {
        {"grey 1 bit", 0, 1, 0xF0F0F0, 0xFFFFFF},
        {"grey 2 bits", 0, 2, 0xA8A8A8, 0xAAAAAA},
        {"grey 4 bits", 0, 4, 0x101010, 0x111111},
        {"grey 8 bits", 0, 8, 0x7B7B7B, 0x7B7B7B},
        {"palette 4 bits", 3, 4, 0x0000FE, 0x0000FF},
        {"RGB", 2, 8, 0x123456, 0x123456},
    };
    for (const auto& c : Cases) {
        const uint32_t W = 9, H = 3;
        Bytes Plte, Rows;
        // Entries 0 to 2 are black, red and green. The zeroed rows therefore start as black here
        // too, which lets the neighbour checks expect 0 in every case.
        if (c.ColorType == 3)
            Plte = Chunk("PLTE", {0, 0, 0, 255, 0, 0, 0, 255, 0});
        // Packed rows round up to whole bytes: 9 pixels take 2 bytes at 1 bit, 3 at 2 bits and 5
        // at 4 bits. RGB takes 27.
        const int64_t RowBytes = c.ColorType == 2 ? W * 3 : (int64_t(W) * c.Depth + 7) / 8;
        for (uint32_t y = 0; y < H; ++y) {
            Rows.push_back(0);
            Rows.insert(Rows.end(), size_t(RowBytes), 0);
        }
        TPNGObject P;
        Load(P, Cat({Signature, Ihdr(W, H, c.Depth, c.ColorType), Plte, Chunk("IDAT", Deflate(Rows)),
                     Chunk("IEND", {})}));
        P.SetPixel(5, 1, c.Set);
        // Columns -1 and 9 lie just outside the 9 pixel row and must be ignored without an error.
        // At 1 bit the row's second byte has spare bits after column 8, so a missing range check
        // could go unnoticed in the stored data; GetPixel(9, 1) must still answer 0.
        P.SetPixel(-1, 1, c.Set);
        P.SetPixel(9, 1, c.Set);
        EXPECT_EQ(P.GetPixel(5, 1), c.Want) << c.Name;
        EXPECT_EQ(P.GetPixel(4, 1), 0) << c.Name;
        EXPECT_EQ(P.GetPixel(6, 1), 0) << c.Name;
        EXPECT_EQ(P.GetPixel(5, 0), 0) << c.Name;
        EXPECT_EQ(P.GetPixel(9, 1), 0) << c.Name;
        TPNGObject Back;
        Load(Back, Save(P));
        EXPECT_EQ(Back.GetPixel(5, 1), c.Want) << c.Name;
        // Decoding with libpng as well catches a mistake that the class's own reader and writer
        // share and would cancel out.
        const TPeerImage Peer = DecodeWithLibpng(Save(P));
        ASSERT_TRUE(Peer.Ok) << c.Name;
        EXPECT_EQ(Peer.At(5, 1)[0], c.Want & 0xFF) << c.Name;
        EXPECT_EQ(Peer.At(5, 1)[2], (c.Want >> 16) & 0xFF) << c.Name;
    }
}

TEST(PngObject, BitmapsAssignedBecomePalettesOrRgb)
{
    const struct {
        const char* Name;
        TPixelFormat Format;
        uint8_t ColorType, Depth;
        int32_t PaletteCount;
    } Cases[] = {
        {"1 bit", pf1bit, 3, 1, 2},
        {"256 colours", pf8bit, 3, 8, 256},
        {"16 bits", pf16bit, 2, 8, 0},
        {"24 bits", pf24bit, 2, 8, 0},
        {"32 bits", pf32bit, 2, 8, 0},
    };
    for (const auto& c : Cases) {
        // Red with a blue block: paletted bitmaps get the two colours as
        // entries 0 and 1 and their indexes written directly.
        TBitmap B;
        // Paletted bitmaps take their final format now, since their indexes are written straight
        // into the scan lines. The others are painted at 24 bits and converted afterwards.
        B.SetPixelFormat(c.PaletteCount ? c.Format : pf24bit);
        B.SetSize(7, 5);
        // Half-open like the TRect{2, 1, 4, 3} filled below, so both ways of drawing give the same
        // 2 x 2 block at columns 2 and 3, rows 1 and 2.
        auto Inside = [](int x, int y) { return x >= 2 && x < 4 && y >= 1 && y < 3; };
        if (c.PaletteCount) {
            const TPaletteEntry Entries[2] = {{248, 0, 0, 0}, {0, 0, 248, 0}};
            B.SetPaletteEntries(0, 2, Entries);
            for (int y = 0; y < 5; ++y) {
                // At 1 bit the leftmost pixel is the highest bit: x = 2 and 3 set 0x20 and 0x10.
                // Pixels outside the block are cleared explicitly, so the row's earlier contents
                // do not matter.
                uint8_t* Row = B.ScanLine(y);
                for (int x = 0; x < 7; ++x)
                    if (c.Format == pf8bit)
                        Row[x] = Inside(x, y);
                    else if (Inside(x, y))
                        Row[x >> 3] |= uint8_t(0x80 >> (x & 7));
                    else
                        Row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
            }
        } else {
            B.Canvas()->Brush()->SetColor(0x0000F8);
            B.Canvas()->FillRect(TRect{0, 0, 7, 5});
            B.Canvas()->Brush()->SetColor(0xF80000);
            B.Canvas()->FillRect(TRect{2, 1, 4, 3});
            B.SetPixelFormat(c.Format);
        }
        TPNGObject P;
        // Pixel (0, 0) lies outside the block, so red becomes the transparent colour.
        P.AssignBitmap(B, true, B.Canvas()->Pixels(0, 0));
        ASSERT_FALSE(P.Empty()) << c.Name;
        EXPECT_EQ(P.Header()->ColorType, c.ColorType) << c.Name;
        EXPECT_EQ(P.Header()->BitDepth, c.Depth) << c.Name;
        if (c.PaletteCount) {
            // The 8-bit case expects 256 entries although only two were set: the palette's size
            // follows the bitmap's format, not the colours used.
            EXPECT_EQ(P.Chunks.FirstChunkOfClass<TChunkPLTE>()->Count, c.PaletteCount) << c.Name;
        }
        EXPECT_EQ(P.TransparencyMode(), ptmBit) << c.Name;
        EXPECT_EQ(P.TransparentColor(), B.Canvas()->Pixels(0, 0)) << c.Name;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(P.GetPixel(x, y), B.Canvas()->Pixels(x, y)) << c.Name << " " << x << "," << y;
        std::vector<std::string> Types;
        for (const auto& ch : ChunksOf(Save(P)))
            Types.push_back(ch.Type);
        // The order matters: PNG wants tRNS after PLTE and before the first IDAT.
        const std::vector<std::string> Want = c.PaletteCount
                                                  ? std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}
                                                  : std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"};
        EXPECT_EQ(Types, Want) << c.Name;
        // Assigning the bitmap itself takes its own transparency settings.
        B.SetTransparentColor(B.Canvas()->Pixels(0, 0));
        B.SetTransparent(true);
        TPNGObject FromBitmap;
        FromBitmap.Assign(B);
        // Comparing whole files covers pixels, palette and transparency at once.
        EXPECT_EQ(Save(FromBitmap), Save(P)) << c.Name;
        TBitmap Out;
        P.AssignTo(Out);
        EXPECT_EQ(Out.Width(), 7);
        EXPECT_TRUE(Out.Transparent()) << c.Name;
        EXPECT_EQ(Out.Canvas()->Pixels(3, 2), P.GetPixel(3, 2)) << c.Name;
    }
}

TEST(PngObject, DrawingBlendsByAlphaAndLeavesTheKeyColourOut)
{
    // Stretched to twice its size over white: alpha 0 leaves white, 255
    // covers, 128 mixes as (s a + (255 - a) d + 255) / 256.
    const uint8_t Alpha[12] = {0, 255, 128, 64, 255, 255, 255, 255, 10, 20, 30, 40};
    TPNGObject P;
    Load(P, Rgba4x3(Alpha));
    TBitmap Surface;
    Surface.SetPixelFormat(pf24bit);
    Surface.SetSize(12, 8);
    Surface.Canvas()->Brush()->SetColor(clWhite);
    Surface.Canvas()->FillRect(TRect{0, 0, 12, 8});
    // The target is 8 x 6, so source pixel (x, y) fills the 2 x 2 block starting at (2 + 2x, 1 +
    // 2y). Surface pixel (5, 2) thus comes from source (1, 0).
    P.Draw(*Surface.Canvas(), TRect{2, 1, 10, 7});
    // Adding 255 before the shift keeps both ends exact: alpha 255 gives s and alpha 0 gives 255.
    // For s = 120 and a = 128 it is (15360 + 32385 + 255) >> 8 = 187.
    auto Mix = [](int s, int a) { return (s * a + (255 - a) * 255 + 255) >> 8; };
    EXPECT_EQ(Surface.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(Surface.Canvas()->Pixels(2, 1), clWhite);          // (0, 0), alpha 0
    EXPECT_EQ(Surface.Canvas()->Pixels(5, 2), TColor(60 | 0 << 8 | 200 << 16));  // (1, 0), 255
    const TColor Half = Surface.Canvas()->Pixels(6, 1);                          // (2, 0), 128
    EXPECT_EQ(Half & 0xFF, Mix(120, 128));
    EXPECT_EQ((Half >> 16) & 0xFF, Mix(200, 128));
    EXPECT_EQ(Surface.Canvas()->Pixels(10, 1), clWhite);  // right of the rectangle

    // A grey picture with a key: the key's pixels show the background.
    Bytes Rows;
    for (int y = 0; y < 2; ++y)
        Rows.insert(Rows.end(), {0, 10, 200, 10});
    TPNGObject K;
    // A grey key is a 16-bit value, high byte first, so {0, 10} names sample 10, the outer two
    // pixels of each row.
    Load(K, Cat({Signature, Ihdr(3, 2, 8, 0), Chunk("tRNS", {0, 10}), Chunk("IDAT", Deflate(Rows)),
                 Chunk("IEND", {})}));
    // Wipes the first drawing with the brush, still white, so white at the key's pixels can only
    // be the background.
    Surface.Canvas()->FillRect(TRect{0, 0, 12, 8});
    K.Draw(*Surface.Canvas(), TRect{0, 0, 3, 2});
    EXPECT_EQ(Surface.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(Surface.Canvas()->Pixels(1, 0), TColor(0xC8C8C8));
    EXPECT_EQ(Surface.Canvas()->Pixels(2, 1), clWhite);
}

TEST(PngObject, CopiesAreWholeAndIndependent)
{
    const uint8_t Alpha[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TPNGObject P;
    Load(P, Rgba4x3(Alpha));
    P.SetDeflateLevel(3);
    P.SetFilterSet({pfPaeth});
    auto Copy = P.Clone();
    // C only borrows the object; Copy owns it and must outlive the uses of C.
    auto* C = dynamic_cast<TPNGObject*>(Copy.get());
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->DeflateLevel(), 3);
    // The deflate level and filter set shape the compressed bytes, so equal files speak for the
    // settings as well as the pixels.
    EXPECT_EQ(Save(*C), Save(P));
    C->SetPixel(0, 0, clWhite);
    EXPECT_NE(P.GetPixel(0, 0), clWhite);
    P.Assign(nullptr);
    EXPECT_TRUE(P.Empty());
}

TEST(PngObject, RegisteredForPngFilesAndReadFromThem)
{
    TScratch Scratch;
    // The upper-case extension checks that loading matches it to the registered "png" regardless
    // of case.
    const std::string File = Scratch.Dir + "/picture.PNG";
    WriteFile(File, GreyPng(5, 4, GreyRows(5, 4)));
    RegisterPngPictureClass();
    TGraphicFileFormat Format;
    ASSERT_TRUE(FindGraphicFileFormat(".png", &Format));
    EXPECT_EQ(Format.Description, "Portable Network Graphics");
    TPicture Picture;
    LoadPictureFromFile(Picture, File);
    auto* Png = dynamic_cast<TPNGObject*>(Picture.Graphic());
    ASSERT_NE(Png, nullptr);
    EXPECT_EQ(Png->Width(), 5);
    // GreyRows gives (1 + 3 * 1) * 7 = 28 = 0x1C at (1, 1).
    EXPECT_EQ(Png->GetPixel(1, 1), TColor(0x1C1C1C));

    // A broken file leaves the picture as it was.
    WriteFile(File, Bytes(Signature));
    EXPECT_THROW(LoadPictureFromFile(Picture, File), EPngUnexpectedEnd);
    EXPECT_EQ(Picture.Width(), 5);

    UnregisterPngPictureClass();
    EXPECT_FALSE(FindGraphicFileFormat("png"));
    // The file still holds only a signature, yet the error is now EInvalidGraphic: without a
    // registered class the load stops before any PNG parsing.
    EXPECT_THROW(LoadPictureFromFile(Picture, File), EInvalidGraphic);
}

TEST(PngObject, FilesAreWrittenWholeOrNotAtAll)
{
    TScratch Scratch;
    const std::string File = Scratch.Dir + "/out.png";
    TPNGObject P;
    Load(P, GreyPng(5, 4, GreyRows(5, 4)));
    P.SaveToFile(File);
    TPNGObject Back;
    Back.LoadFromFile(File);
    EXPECT_EQ(Save(Back), Save(P));
    // An empty picture writes only the signature; a picture whose image
    // data cannot be made leaves the old file in place.
    TPNGObject Broken;
    // An image data chunk with no IHDR beside it makes the save throw. The chunk list takes
    // ownership of the chunk, which is built with its picture as owner.
    Broken.Chunks.Add(std::make_unique<TChunkIDAT>(&Broken));
    EXPECT_THROW(Broken.SaveToFile(File), EPNGHeaderNotPresent);
    EXPECT_EQ(ReadFile(File), Save(P));
    // The failed save must not leave a partial file beside the target either.
    EXPECT_FALSE(std::filesystem::exists(File + ".part"));
}

} // namespace
