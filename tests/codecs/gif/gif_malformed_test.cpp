// Broken GIF files: cut short at every kind of place, sizes out of range,
// codes past the table, endless extension chains. None may crash, loop or
// leak; a broken wanted frame sets the abort flag and keeps what it decoded.

#include <gtest/gtest.h>

#include "tests/codecs/gif/gif_test_support.h"

namespace {

using namespace giftest;

const std::vector<Rgb> Four = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};

Bytes Pattern(int32_t W, int32_t H)
{
    Bytes B(size_t(W) * H);
    for (size_t i = 0; i < B.size(); ++i)
        B[i] = uint8_t((i * 13 / 7) % 4);
    return B;
}

TEST(GifMalformed, TruncatedAnywhereSetsTheFlagOrReadsWhatIsWhole)
{
    const Bytes Good = GifBuilder(40, 30, Four)
                           .Control(0, 5, true, 3)
                           .Comment("note")
                           .Frame(0, 0, 40, 30, Pattern(40, 30), 2)
                           .Done();
    ASSERT_FALSE(DecodeGif(Good).Aborting);
    const size_t FrameStart = 13 + 12 + 8 + 8;  // header, table, control, comment
    for (size_t Cut = 0; Cut < Good.size() - 1; ++Cut) {
        const Bytes Part(Good.begin(), Good.begin() + long(Cut));
        Decoded D = DecodeGif(Part);
        if (Cut >= FrameStart + 2 && Cut <= Good.size() - 2) {
            // Cut inside the frame: a fault, and the rows decoded stay.
            EXPECT_TRUE(D.Aborting) << "cut at " << Cut;
        }
        if (Cut <= 13 + 12) {
            EXPECT_TRUE(D.Aborting) << "cut at " << Cut;
            EXPECT_TRUE(D.Bitmap->IsEmpty()) << "cut at " << Cut;
        }
    }
    // Cut in the last data sub-block: the first rows are there.
    const Bytes Part(Good.begin(), Good.end() - 6);
    Decoded D = DecodeGif(Part);
    EXPECT_TRUE(D.Aborting);
    ASSERT_EQ(D.Bitmap->GetWidth(), 40);
    EXPECT_EQ(D.Bitmap->GetPixelRGB(0, 0), (TRGB{0, 0, 255}));
}

TEST(GifMalformed, FramesLargerThanTheirDataAreRefusedBeforeAllocation)
{
    // 65535 x 65535 pixels from a few bytes of data; and a frame whose
    // width passes 65,000 with less than 2,000 bytes following.
    for (auto [W, H] : {std::pair{65535, 65535}, {65535, 1}, {20000, 20000}}) {
        const Bytes File = GifBuilder(W, H, Four).RawFrame(0, 0, W, H, {2, 2, 0x4C, 0x01, 0}).Done();
        Decoded D = DecodeGif(File);
        EXPECT_TRUE(D.Aborting) << W << "x" << H;
        EXPECT_TRUE(D.Bitmap->IsEmpty());
        // The parameters alone are fine.
        EXPECT_FALSE(DecodeGif(File, 0, true).Aborting);
    }
}

TEST(GifMalformed, BadImageDataSetsTheFlag)
{
    const struct {
        const char* What;
        Bytes Data;
    } Cases[] = {
        // Clear, 1, then code 30 while the next free code is 7.
        {"code past the table", {2, 3, 0x4C, 0xF0, 0x01, 0}},
        {"code size 0", {0, 2, 0x4C, 0x01, 0}},
        {"code size 11", {11, 2, 0x4C, 0x01, 0}},
        {"no data at all", {}},
    };
    for (const auto& Case : Cases) {
        Decoded D = DecodeGif(GifBuilder(4, 4, Four).RawFrame(0, 0, 4, 4, Case.Data).Unfinished());
        EXPECT_TRUE(D.Aborting) << Case.What;
    }
}

TEST(GifMalformed, ZeroSizedFrameAndMissingTablesEndQuietly)
{
    Decoded Empty = DecodeGif(GifBuilder(4, 4, Four).RawFrame(0, 0, 0, 0, {2, 0}).Done());
    EXPECT_TRUE(Empty.Aborting);
    EXPECT_TRUE(Empty.Bitmap->IsEmpty());
    // No colour table anywhere: every index is black, nothing goes wrong.
    Decoded Dark = DecodeGif(GifBuilder(3, 1, {}).Frame(0, 0, 3, 1, Bytes{0, 1, 3}, 2).Done());
    EXPECT_EQ(RgbOf(*Dark.Bitmap), Bytes(9, 0));
}

TEST(GifMalformed, ExtensionChainsAndJunkEndAtTheEndOfTheData)
{
    // Thousands of extensions, a sub-block running past the end, stray bytes.
    GifBuilder Builder(2, 2, Four);
    for (int32_t i = 0; i < 5000; ++i)
        Builder.Raw({0x21, 0x01, 3, 1, 2, 3, 0});
    Builder.Raw({0x17, 0x99, 0x00});
    Decoded Chain = DecodeGif(Builder.Raw({0x21, 0xFE, 200, 'a'}).Unfinished());
    EXPECT_EQ(Chain.FrameCount, 0);
    EXPECT_TRUE(Chain.Bitmap->IsEmpty());

    // A graphic control extension that claims more than the file has.
    Decoded Control = DecodeGif(GifBuilder(2, 2, Four).Raw({0x21, 0xF9, 200, 1, 2}).Unfinished());
    EXPECT_EQ(Control.FrameCount, 0);
}

TEST(GifMalformed, NotAGif)
{
    for (const Bytes& File : {Bytes{}, Bytes{'G', 'I'}, Bytes{'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        Decoded D = DecodeGif(File);
        EXPECT_TRUE(D.Aborting);
        EXPECT_EQ(D.FrameCount, 0);
    }
}

}  // namespace
