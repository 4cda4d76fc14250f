// The PNG writer: the layout it chooses from the parameters and the
// picture, the chunks it writes, and pictures that come back as they went.

#include <gtest/gtest.h>

#include <functional>

#include "core/convert/pixel_helpers.h"
#include "tests/codecs/png/png_test_support.h"

using namespace pngtest;

namespace {

// A picture of exactly Colours distinct colours (Colours <= 256).
std::unique_ptr<TIEBitmap> FewColours(int32_t W, int32_t H, int32_t Colours)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            // Colours follow each other in reading order, so pixel X of the first row has colour X
            // while X < Colours. All of them occur only if W * H is at least Colours.
            const int32_t I = (X + Y * W) % Colours;
            B->SetPixelRGB(X, Y, uint32_t((I * 53 % 256) << 16 | (I * 11 % 256) << 8 | (255 - I)));
        }
    return B;
}

std::unique_ptr<TIEBitmap> GreyRamp(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            // The same value in all three bytes makes the pixel grey. It wraps at 256 in the 23 x
            // 17 pictures, while an 8 x 8 one ends at 7 * 9 + 7 * 17 = 182.
            const uint32_t V = uint32_t((X * 9 + Y * 17) % 256);
            B->SetPixelRGB(X, Y, V << 16 | V << 8 | V);
        }
    return B;
}

std::unique_ptr<TIEBitmap> Bilevel(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie1g);
    // The leftmost pixel is the high bit of its byte: X = 10 is bit 0x20 of byte 1. In row 0
    // columns 0 and 2 of every five are set.
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            if ((X * 3 + Y) % 5 < 2)
                B->GetScanline(Y)[X / 8] |= uint8_t(0x80 >> (X % 8));
    return B;
}

// Compares through GetPixelAsRGB, so the two bitmaps may differ in pixel format. Alpha is not
// compared, and pictures of different size are unequal before any pixel is read.
bool SameRgb(TIEBitmap& A, TIEBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
        for (int32_t X = 0; X < A.GetWidth(); ++X)
            if (!(A.GetPixelAsRGB(X, Y) == B.GetPixelAsRGB(X, Y)))
                return false;
    return true;
}

}  // namespace

// Colour type and depth from SamplesPerPixel, BitsPerSample, the picture
// and the mask; every layout reads back as the picture it was.
TEST(PngWriter, LayoutFollowsTheParametersAndThePicture)
{
    struct Case {
        const char* Name;
        // A function, not a bitmap, so that every run starts from a fresh picture.
        std::function<std::unique_ptr<TIEBitmap>()> Picture;
        // What the parameters ask for; ColorType and Depth below are what the file must have,
        // which may differ.
        int32_t Samples, Bits;
        bool Mask;
        int ColorType, Depth;
        bool SameBack;  // reads back pixel for pixel
    };
    // The request does not always win: few colours asked at 16 bits still give an 8-bit palette,
    // and a bilevel picture asked as three samples of 1 bit gives 1-bit grey. SameBack is false
    // where the trip changes colours, as when two colours turn into black and white or CMYK is
    // converted.
    const Case Cases[] = {
        {"colour as RGB", [] { return TestPicture(23, 17); }, 3, 8, false, PNG_COLOR_TYPE_RGB, 8, true},
        {"colour with a mask", [] { return TestPicture(23, 17); }, 3, 8, true, PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"few colours as a palette", [] { return FewColours(23, 17, 40); }, 1, 8, false, PNG_COLOR_TYPE_PALETTE, 8, true},
        {"few colours, 16 bits asked", [] { return FewColours(23, 17, 40); }, 1, 16, false, PNG_COLOR_TYPE_PALETTE, 8, true},
        {"grey picture as grey", [] { return GreyRamp(23, 17); }, 1, 8, false, PNG_COLOR_TYPE_GRAY, 8, true},
        {"grey picture as 16-bit grey", [] { return GreyRamp(23, 17); }, 1, 16, false, PNG_COLOR_TYPE_GRAY, 16, true},
        {"ie8g as grey", [] {
             auto B = GreyRamp(23, 17);
             B->SetPixelFormat(ie8g);
             return B;
         }, 1, 8, false, PNG_COLOR_TYPE_GRAY, 8, true},
        {"two colours as 1 bit", [] { return FewColours(23, 17, 2); }, 1, 1, false, PNG_COLOR_TYPE_GRAY, 1, false},
        {"bilevel as 1 bit, RGB asked", [] { return Bilevel(23, 17); }, 3, 1, false,
         PNG_COLOR_TYPE_GRAY, 1, true},
        {"bilevel as RGB", [] { return Bilevel(23, 17); }, 3, 8, false, PNG_COLOR_TYPE_RGB, 8,
         true},
        {"CMYK as RGB", [] {
             auto B = TestPicture(23, 17);
             B->SetPixelFormat(ieCMYK);
             return B;
         }, 3, 8, false, PNG_COLOR_TYPE_RGB, 8, false},
        {"48-bit as a palette", [] {
             auto B = FewColours(23, 17, 30);
             B->SetPixelFormat(ieRGB48);
             return B;
         }, 1, 8, false, PNG_COLOR_TYPE_PALETTE, 8, true},
    };
    for (bool Interlaced : {false, true})
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + (Interlaced ? ", interlaced" : ""));
            auto Picture = C.Picture();
            // Kept to show that the writer does not convert the caller's bitmap in place on its
            // way to the file's layout.
            const TIEPixelFormat Before = Picture->GetPixelFormat();
            // Built for every case but handed over only where the case wants one. Its values run
            // through partial alphas too, not just 0 and 255.
            auto Mask = MakeMask(23, 17, [](int32_t X, int32_t Y) { return (X * 11 + Y * 3) % 256; });
            TIOParamsVals Params(nullptr);
            Params.SamplesPerPixel = C.Samples;
            Params.BitsPerSample = C.Bits;
            Params.PngInterlaced = Interlaced;
            // Starts true, so the assertion below passes only if Encode has stored a false flag.
            bool Aborting = true;
            const Bytes File = Encode(*Picture, Params, C.Mask ? Mask.get() : nullptr, &Aborting);
            ASSERT_FALSE(Aborting);
            const Header H = ReadIhdr(File);
            EXPECT_EQ(H.ColorType, C.ColorType);
            EXPECT_EQ(H.Depth, C.Depth);
            EXPECT_EQ(H.Interlace, Interlaced ? 1 : 0);
            EXPECT_EQ(Picture->GetPixelFormat(), Before);  // the caller's bitmap stays

            const Decoded D = Decode(File);
            ASSERT_FALSE(D.Aborting);
            if (C.SameBack) {
                EXPECT_TRUE(SameRgb(*Picture, *D.Bitmap));
            }
            // Checks both directions: a mask must come back as alpha, and without one the reader
            // must not invent an alpha channel.
            EXPECT_EQ(D.Bitmap->HasAlphaChannel(), C.Mask);
            if (C.Mask) {
                for (int32_t Y = 0; Y < 17; ++Y)
                    for (int32_t X = 0; X < 23; ++X)
                        ASSERT_EQ(D.Bitmap->GetAlphaChannel()->GetPixel8(X, Y), Mask->GetScanline(Y)[X]);
            }
        }
}

// Two colours at 1 bit: the darker black, the lighter white.
TEST(PngWriter, TwoColoursBecomeBlackAndWhite)
{
    auto B = FewColours(19, 7, 2);
    // The first row begins with colour 0 and then colour 1, so these two pixels are the two
    // colours of the picture.
    const TRGB First = B->GetPixelRGB(0, 0), Second = B->GetPixelRGB(1, 0);
    TIOParamsVals Params(nullptr);
    Params.BitsPerSample = 1;
    const Decoded D = Decode(Encode(*B, Params));
    ASSERT_EQ(D.Bitmap->GetPixelFormat(), ie1g);
    // The channel sums are 255 for the first colour and 0x35 + 0x0B + 0xFE = 318 for the second,
    // so the first is expected black and the second white.
    const bool FirstDarker = First.r + First.g + First.b < Second.r + Second.g + Second.b;
    EXPECT_EQ(D.Bitmap->GetPixelAsRGB(0, 0).r, FirstDarker ? 0 : 255);
    EXPECT_EQ(D.Bitmap->GetPixelAsRGB(1, 0).r, FirstDarker ? 255 : 0);
}

// Depths a palette or grey picture cannot have become 8, in the parameters
// too.
TEST(PngWriter, OddSampleDepthsBecomeEight)
{
    for (int32_t Bits : {2, 4, 5, 12}) {
        // Twelve colours would fit a 4-bit palette, yet 8 is expected for that request as well.
        auto B = FewColours(9, 9, 12);
        TIOParamsVals Params(nullptr);
        Params.SamplesPerPixel = 1;
        Params.BitsPerSample = Bits;
        const Bytes File = Encode(*B, Params);
        EXPECT_EQ(ReadIhdr(File).ColorType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(ReadIhdr(File).Depth, 8);
        // The writer puts the depth it used back into the caller's parameters, which is why Encode
        // takes them by non-const reference.
        EXPECT_EQ(Params.BitsPerSample, 8);
    }
}

// A palette with transparency: entry 0 is the background and the only
// transparent one; every pixel not wholly opaque takes it.
TEST(PngWriter, PaletteWithAlphaGivesTransparentEntryZero)
{
    auto B = TestPicture(31, 13);
    // Three bands: columns 0 to 9 wholly transparent, 10 to 19 half, and 20 to 30 opaque.
    auto Mask = MakeMask(31, 13, [](int32_t X, int32_t) { return X < 10 ? 0 : X < 20 ? 128 : 255; });
    TIOParamsVals Params(nullptr);
    Params.SamplesPerPixel = 1;
    // TRGB lists blue first, so this is red 3, green 2, blue 1, while PLTE stores red first.
    Params.PngBackground = TRGB{1, 2, 3};
    const Bytes File = Encode(*B, Params, Mask.get());
    const auto C = Chunks(File);
    ASSERT_NE(FindChunk(C, "PLTE"), nullptr);
    // All 256 entries are written, 768 bytes.
    EXPECT_EQ(FindChunk(C, "PLTE")->Length, 256u * 3);
    const Bytes Plte = ChunkData(File, *FindChunk(C, "PLTE"));
    EXPECT_EQ(Plte[0], 3);  // red, green, blue of the background
    EXPECT_EQ(Plte[1], 2);
    EXPECT_EQ(Plte[2], 1);
    ASSERT_NE(FindChunk(C, "tRNS"), nullptr);
    // A single zero byte makes entry 0 transparent and leaves all later entries opaque. The bKGD
    // byte below is a palette index, also 0.
    EXPECT_EQ(ChunkData(File, *FindChunk(C, "tRNS")), Bytes{0});
    ASSERT_NE(FindChunk(C, "bKGD"), nullptr);
    EXPECT_EQ(ChunkData(File, *FindChunk(C, "bKGD")), Bytes{0});

    // The native format keeps the palette indexes, which the RGB decode further down no longer
    // shows.
    const Decoded Native = Decode(File, true);
    ASSERT_EQ(Native.Bitmap->GetPixelFormat(), ie8p);
    for (int32_t Y = 0; Y < 13; ++Y)
        for (int32_t X = 0; X < 31; ++X) {
            const uint8_t Index = Native.Bitmap->GetPixel8(X, Y);
            // The half-transparent band must land on entry 0 as well, and no opaque pixel may,
            // since it would vanish on reading.
            if (X < 20)
                ASSERT_EQ(Index, 0) << X;
            else
                ASSERT_NE(Index, 0) << X;
        }
    const Decoded Rgb = Decode(File);
    ASSERT_TRUE(Rgb.Bitmap->HasAlphaChannel());
    // Column 15 had a mask value of 128 and comes back as 0: a palette written this way keeps no
    // partial alpha.
    EXPECT_EQ(Rgb.Bitmap->GetAlphaChannel()->GetPixel8(15, 5), 0);
    EXPECT_EQ(Rgb.Bitmap->GetAlphaChannel()->GetPixel8(25, 5), 255);
}

// Every bit of a 16-bit grey picture is written.
TEST(PngWriter, SixteenBitGreyKeepsEveryBit)
{
    TIEBitmap B(17, 5, ie16g);
    // The largest value is 16 * 3851 + 4 * 257 + 1 = 62645, so nothing wraps. The low bytes vary,
    // as in 3852 = 0x0F0C at X = 1, Y = 0, so losing them would show.
    for (int32_t Y = 0; Y < 5; ++Y)
        for (int32_t X = 0; X < 17; ++X)
            B.SetPixel16(X, Y, uint16_t(X * 3851 + Y * 257 + 1));
    TIOParamsVals Params(nullptr);
    Params.SamplesPerPixel = 1;
    Params.BitsPerSample = 16;
    const Bytes File = Encode(B, Params);
    EXPECT_EQ(ReadIhdr(File).ColorType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(ReadIhdr(File).Depth, 16);
    // Read in the native format so that whole 16-bit samples are compared.
    const Decoded D = Decode(File, true);
    ASSERT_EQ(D.Bitmap->GetPixelFormat(), ie16g);
    for (int32_t Y = 0; Y < 5; ++Y)
        for (int32_t X = 0; X < 17; ++X)
            ASSERT_EQ(D.Bitmap->GetPixel16(X, Y), B.GetPixel16(X, Y));
}

TEST(PngWriter, ResolutionTextsAndBackgroundTravel)
{
    auto B = TestPicture(8, 8);
    TIOParamsVals Params(nullptr);
    Params.SetDpiX(300);
    Params.SetDpiY(72);
    Params.PngBackground = TRGB{30, 20, 10};
    // Only Title and Author survive. The empty key, the key of 80 characters (PNG allows 79) and
    // the key of spaces are dropped, and so is the last key, which has no value to go with it.
    Params.PngTextKeys = {"Title", "", std::string(80, 'k'), "Author", "   ", "Extra key"};
    Params.PngTextValues = {"Picture", "no key", "too long", "Someone", "spaces only"};
    const Bytes File = Encode(*B, Params);
    const auto C = Chunks(File);
    ASSERT_NE(FindChunk(C, "pHYs"), nullptr);
    const Bytes Phys = ChunkData(File, *FindChunk(C, "pHYs"));
    // pHYs counts pixels per metre: 300 / 0.0254 rounds to 11811 and 72 / 0.0254 = 2834.6 rounds
    // up to 2835. Both round back to the original dpi on reading.
    EXPECT_EQ(Be32(&Phys[0]), 11811u);
    EXPECT_EQ(Be32(&Phys[4]), 2835u);
    EXPECT_EQ(Phys[8], 1);
    // Every chunk before the image data.
    size_t FirstIdat = 0;
    // Index 0 can stand for not found yet, because the first chunk of a PNG is IHDR.
    for (size_t i = 0; i < C.size(); ++i)
        if (C[i].Type == "IDAT" && FirstIdat == 0)
            FirstIdat = i;
    // From the first IDAT on only image data and the end chunk may follow, so texts, resolution
    // and background all lie before it.
    for (size_t i = FirstIdat; i < C.size(); ++i)
        EXPECT_TRUE(C[i].Type == "IDAT" || C[i].Type == "IEND") << C[i].Type;

    const Decoded D = Decode(File);
    ASSERT_FALSE(D.Aborting);
    EXPECT_EQ(D.Params->DpiX(), 300);
    EXPECT_EQ(D.Params->DpiY(), 72);
    EXPECT_EQ(D.Params->PngBackground.r, 10);
    EXPECT_EQ(D.Params->PngBackground.g, 20);
    EXPECT_EQ(D.Params->PngBackground.b, 30);
    EXPECT_EQ(D.Params->PngTextKeys, (std::vector<std::string>{"Title", "Author"}));
    EXPECT_EQ(D.Params->PngTextValues, (std::vector<std::string>{"Picture", "Someone"}));
}

// The background of a 16-bit grey picture at 16 bits, of a palette as the
// index of its colour.
TEST(PngWriter, BackgroundFollowsTheLayout)
{
    {
        auto B = GreyRamp(8, 8);
        TIOParamsVals Params(nullptr);
        Params.SamplesPerPixel = 1;
        Params.BitsPerSample = 16;
        // Not a colour of this picture, whose greys stop at 182; a grey layout stores the value
        // itself and needs no matching pixel.
        Params.PngBackground = TRGB{200, 200, 200};
        const Bytes File = Encode(*B, Params);
        const auto C = Chunks(File);
        ASSERT_NE(FindChunk(C, "bKGD"), nullptr);
        // The 8-bit 200 is spread to 16 bits as 200 * 257 = 51400, which is the byte 200 twice.
        EXPECT_EQ(ChunkData(File, *FindChunk(C, "bKGD")), (Bytes{200, 200}));
        EXPECT_EQ(Decode(File).Params->PngBackground.r, 200);
    }
    {
        auto B = FewColours(8, 8, 5);
        // Colour 2 of the picture, expected at palette entry 2.
        const TRGB Third = B->GetPixelRGB(2, 0);
        TIOParamsVals Params(nullptr);
        Params.SamplesPerPixel = 1;
        Params.PngBackground = Third;
        const Bytes File = Encode(*B, Params);
        const auto C = Chunks(File);
        ASSERT_NE(FindChunk(C, "bKGD"), nullptr);
        EXPECT_EQ(ChunkData(File, *FindChunk(C, "bKGD")), Bytes{2});
        EXPECT_TRUE(Decode(File).Params->PngBackground == Third);
        // A colour the exact palette lacks: no chunk rather than a wrong one.
        Params.PngBackground = TRGB{1, 1, 1};
        // The chunk list is a temporary, so the pointer may only be compared within this
        // expression, not kept.
        EXPECT_EQ(FindChunk(Chunks(Encode(*B, Params)), "bKGD"), nullptr);
    }
}

// One row filter for all rows, or the library's choice.
TEST(PngWriter, RowFilterFollowsPngFilter)
{
    auto B = TestPicture(40, 12);
    for (uint8_t Filter : {0, 1, 2}) {
        TIOParamsVals Params(nullptr);
        Params.PngFilter = Filter;
        const Bytes Data = InflatedImageData(Encode(*B, Params));
        // Each of the 12 rows is one filter byte and 40 * 3 sample bytes, 1452 in all. The size
        // also proves that the picture went out as plain 8-bit RGB, which the row offsets below
        // depend on.
        ASSERT_EQ(Data.size(), size_t(12) * (40 * 3 + 1));
        // The parameter is not the PNG filter number: 0 stands for None (0), 1 for Sub (1) and 2
        // for Paeth (4).
        const uint8_t Expected = Filter == 0 ? 0 : Filter == 1 ? 1 : 4;
        for (size_t Row = 0; Row < 12; ++Row)
            ASSERT_EQ(Data[Row * (40 * 3 + 1)], Expected) << int(Filter) << " row " << Row;
    }
}

TEST(PngWriter, CompressionLevelChangesTheSize)
{
    // Six colours repeating in reading order make data that compress well.
    auto B = FewColours(200, 100, 6);
    TIOParamsVals Params(nullptr);
    Params.PngCompression = 0;
    const size_t Stored = Encode(*B, Params).size();
    Params.PngCompression = 9;
    const size_t Packed = Encode(*B, Params).size();
    // The samples alone are 60000 bytes; at level 0 they are stored as they are, with the filter
    // bytes and chunk framing on top.
    EXPECT_GT(Stored, size_t(200 * 100 * 3));
    EXPECT_LT(Packed, Stored / 2);
}

namespace {

// A stream that takes Capacity bytes and then refuses, or raises.
class ShortStream : public TMemoryStream {
public:
    ShortStream(int64_t Capacity, bool Raise) : FCapacity(Capacity), FRaise(Raise) {}
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        // A write that would pass the capacity is refused whole: with 190 of 200 bytes used, a
        // write of 20 stores nothing. The count goes by the stream's size, so it holds for writes
        // at the end.
        if (GetSize() + Count > FCapacity) {
            if (FRaise)
                throw EWriteError("disk full");
            return 0;
        }
        return TMemoryStream::Write(Buffer, Count);
    }

private:
    int64_t FCapacity;
    bool FRaise;
};

}  // namespace

// A stream that fills up sets the flag and ends the rows; no exception.
TEST(PngWriter, ShortWriteSetsTheFlag)
{
    auto B = TestPicture(300, 300);
    // A short count and an exception from the stream must look the same to the caller.
    for (bool Raise : {false, true}) {
        // 200 bytes hold the signature and the header, but not the 270000 bytes of samples, which
        // level 0 leaves uncompressed. The failure thus comes after writing has begun.
        ShortStream Out(200, Raise);
        TIOParamsVals Params(nullptr);
        Params.PngCompression = 0;
        bool Aborting = false;
        int32_t Reports = 0;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Progress.OnProgress = [&](TObject*, int32_t) { ++Reports; };
        EXPECT_NO_THROW(PngEncodeStream(&Out, B.get(), Params, Progress, nullptr));
        EXPECT_TRUE(Aborting);
        // Fewer reports than the picture has rows show that the writer stopped early instead of
        // running through the rest.
        EXPECT_LT(Reports, 300);
    }
}

TEST(PngWriter, EmptyPictureSetsTheFlag)
{
    TIEBitmap Empty;
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    // Not even the signature is written for a bitmap without pixels, and the flag is the only sign
    // of failure.
    EXPECT_TRUE(Encode(Empty, Params, nullptr, &Aborting).empty());
    EXPECT_TRUE(Aborting);
}
