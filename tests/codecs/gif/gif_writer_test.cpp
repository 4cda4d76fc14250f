// GIF writer: what it writes for each kind of picture, read back by our
// reader, and its failures.

#include <gtest/gtest.h>

#include "core/params/lzw_slots.h"
#include "tests/codecs/gif/gif_test_support.h"

namespace {

using namespace giftest;

// Writes small generated bitmaps through GifEncodeStream, then checks the result both by decoding
// it again and by looking at fixed byte offsets in the file. EncodeGif ties the caller's flag to
// the progress record, so a failure shows up in that flag and not in the returned bytes. Picture
// supplies the input, and ShortStream stands in as the target when a write has to come up short.
Bytes EncodeGif(TIEBitmap& B, TIOParamsVals& P, bool& Aborting, TStream* Target = nullptr)
{
    TMemoryStream S;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    GifEncodeStream(Target ? Target : &S, &B, P, Progress);
    // The bytes come from the local stream, so a caller that passes its own Target gets an empty
    // result and has only the flag to check.
    const auto* Data = static_cast<const uint8_t*>(S.Memory());
    return Bytes(Data, Data + S.GetSize());
}

// A picture of Colors distinct colours in a pattern.
std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int32_t Colors)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    const auto Palette = DistinctPalette(Colors);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // The index wraps only when the sum reaches Colors. At 37 x 19 the largest sum is 36 *
            // 3 + 18 * 5 = 198, so tables of 200 and 256 are not used to the end.
            const Rgb C = Palette[size_t((x * 3 + y * 5) % Colors)];
            B->SetPixelRGB(x, y, (uint32_t(C.r) << 16) | (uint32_t(C.g) << 8) | C.b);
        }
    return B;
}

TEST(GifWriter, PicturesOfFewColoursComeBackExactly)
{
    const struct {
        int32_t Colors;
        int32_t Bits;
        bool Interlaced;
    } Cases[] = {{2, 1, false}, {4, 2, true}, {16, 4, false}, {200, 8, true}, {256, 8, false}};
    for (const auto& Case : Cases) {
        auto B = Picture(37, 19, Case.Colors);
        TIOParamsVals P(nullptr);
        P.BitsPerSample = Case.Bits;
        P.GifInterlaced = Case.Interlaced;
        bool Aborting = false;
        const Bytes File = EncodeGif(*B, P, Aborting);
        ASSERT_FALSE(Aborting);
        Decoded D = DecodeGif(File);
        EXPECT_FALSE(D.Aborting);
        EXPECT_EQ(D.Params->BitsPerSample, Case.Bits);
        EXPECT_EQ(D.Params->GifInterlaced, Case.Interlaced);
        EXPECT_EQ(RgbOf(*D.Bitmap), RgbOf(*B)) << Case.Colors << " colours";
    }
}

TEST(GifWriter, BilevelAndPalettePicturesKeepTheirPixels)
{
    TIEBitmap Bilevel(21, 5, ie1g);
    // Pixels are packed eight to a byte, leftmost in the high bit: x = 9 sets 0x40 in byte 1 of
    // row 4.
    for (int32_t x = 0; x < 21; x += 3)
        Bilevel.GetScanline(x % 5)[x / 8] |= uint8_t(0x80 >> (x % 8));
    TIOParamsVals P(nullptr);
    P.BitsPerSample = 1;
    bool Aborting = false;
    Decoded D = DecodeGif(EncodeGif(Bilevel, P, Aborting));
    ASSERT_EQ(D.Bitmap->GetPixelFormat(), ie1g);
    EXPECT_EQ(RgbOf(*D.Bitmap), RgbOf(Bilevel));

    // A palette picture whose indices pass the table asked for is reduced
    // from its colours, not written with indices the file lacks.
    TIEBitmap Indexed(8, 2, ie8p);
    for (int32_t i = 0; i < 16; ++i) {
        Indexed.SetPaletteEntry(200 + i % 4, uint32_t(0x102030 * (i % 4 + 1)));
        Indexed.GetScanline(i / 8)[i % 8] = uint8_t(200 + i % 4);
    }
    // Two bits give four entries, so indices 200 to 203 cannot be stored as they are, yet the four
    // colours they name just fit and come back unchanged.
    P.BitsPerSample = 2;
    Decoded FromIndexed = DecodeGif(EncodeGif(Indexed, P, Aborting));
    EXPECT_FALSE(Aborting);
    EXPECT_EQ(RgbOf(*FromIndexed.Bitmap), RgbOf(Indexed));
}

TEST(GifWriter, AlphaTakesTheLastIndex)
{
    auto B = Picture(10, 6, 200);
    // Marks one pixel in each column, with alpha 128 in even columns and 0 in odd ones.
    for (int32_t x = 0; x < 10; ++x)
        B->SetAlpha(x, x % 6, x % 2 ? 0 : 128);
    TIOParamsVals P(nullptr);
    P.BitsPerSample = 8;
    bool Aborting = false;
    const Bytes File = EncodeGif(*B, P, Aborting);
    ASSERT_FALSE(Aborting);
    Decoded D = DecodeGif(File);
    EXPECT_TRUE(D.Params->GifFlagTranspColor);
    ASSERT_TRUE(D.Bitmap->HasAlphaChannel());
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // GIF has no partial transparency, so alpha 128 must read back as 0 just like alpha 0.
            const bool Transparent = B->GetAlpha(x, y) != 255;
            EXPECT_EQ(D.Bitmap->GetAlpha(x, y), Transparent ? 0 : 255) << x << "," << y;
            if (!Transparent) {
                EXPECT_EQ(D.Bitmap->GetPixelRGB(x, y), B->GetPixelRGB(x, y));
            }
        }
    // The graphic control extension names index 255.
    const size_t Control = 13 + 256 * 3;
    // The offset skips the 13 bytes of signature and screen descriptor and a full 256-entry table,
    // so it holds only while the extension directly follows the table.
    EXPECT_EQ(File[Control + 1], 0xF9);
    EXPECT_EQ(File[Control + 6], 255);
}

TEST(GifWriter, HeaderFieldsFromTheParameters)
{
    auto B = Picture(4, 3, 4);
    TIOParamsVals P(nullptr);
    P.BitsPerSample = 24;  // held to 8
    P.GifVersion = "GIF87a";
    P.GifDelayTime = 300;
    P.GifAction = 1;
    P.GifXPos = 7;
    // A GIF data sub-block holds at most 255 bytes, so 600 characters come back as 255 + 255 + 90,
    // and the empty comment is dropped.
    P.GifComments = {"", "short", std::string(600, 'c')};
    bool Aborting = false;
    const Bytes File = EncodeGif(*B, P, Aborting);
    ASSERT_FALSE(Aborting);
    EXPECT_EQ(std::string(File.begin(), File.begin() + 6), "GIF87a");
    // 0xF7 sets the global table flag and a size field of 7, meaning 2^8 = 256 entries even though
    // the picture has four colours.
    EXPECT_EQ(File[10], 0xF7);
    Decoded D = DecodeGif(File);
    EXPECT_EQ(D.Params->GifVersion, "GIF87a");
    EXPECT_EQ(D.Params->GifDelayTime, 300);
    EXPECT_EQ(D.Params->GifAction, 1);
    EXPECT_EQ(D.Params->GifXPos, 7);
    EXPECT_EQ(D.Params->GifComments,
              (TIEStringList{"short", std::string(255, 'c'), std::string(255, 'c'), std::string(90, 'c')}));
    EXPECT_EQ(File.back(), 0x3B);
}

// Accepts Limit bytes, then no more.
class ShortStream : public TMemoryStream {
public:
    explicit ShortStream(int64_t Limit) : FLimit(Limit) {}
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        // With a limit of 100 and 90 bytes held, a write of 20 stores 10; once full, Room stays at
        // 0.
        const int64_t Room = std::max<int64_t>(0, FLimit - GetSize());
        return TMemoryStream::Write(Buffer, std::min(Count, Room));
    }

private:
    int64_t FLimit;
};

TEST(GifWriter, ShortWritesAndAMissingEncoderSetTheAbortFlag)
{
    auto B = Picture(64, 64, 256);
    // The limits stop the output at different depths: 5 falls inside the six-byte signature, and
    // the third lies 30 bytes past a 256-entry table. The whole file must exceed 2000 bytes for
    // the last one to cut anything.
    for (int64_t Limit : {5, 100, 13 + 768 + 30, 2000}) {
        TIOParamsVals P(nullptr);
        bool Aborting = false;
        ShortStream S(Limit);
        EncodeGif(*B, P, Aborting, &S);
        EXPECT_TRUE(Aborting) << Limit;
    }

    TIOParamsVals P(nullptr);
    // Both the parameter's own encoder and the global default are cleared, so neither can supply
    // one.
    P.GifLzwCompress = nullptr;
    const TGifLzwCompressProc Saved = DefGifLzwCompress;
    DefGifLzwCompress = nullptr;
    bool Aborting = false;
    const Bytes File = EncodeGif(*B, P, Aborting);
    // The default is global to the process, so it is put back before the checks for the tests that
    // run later.
    DefGifLzwCompress = Saved;
    EXPECT_TRUE(Aborting);
    // The output must not end in the trailer byte, which would mark it as a finished file.
    EXPECT_NE(File.back(), 0x3B);
}

}  // namespace
