// Quarter turns, half turns and flips: exact pixel moves in every pixel
// format, judged against ImageMagick's -rotate, -flip and -flop, on bitmaps
// in memory and in temporary files.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "processing/geometry/geometry_test_support.h"
#include "processing/geometry/geometry_routines.h"

using namespace geotest;

namespace {

struct TMove {
    const char* Name;
    std::function<bool(TIEBitmap*)> Ours;
    const char* Peer;
    bool SwapsSides;
};

// Positive angles turn counter-clockwise here and clockwise in ImageMagick.
const TMove Moves[] = {
    {"TurnCcw", [](TIEBitmap* B) { return TurnBitmap(B, 1); }, "-rotate 270", true},
    {"TurnHalf", [](TIEBitmap* B) { return TurnBitmap(B, 2); }, "-rotate 180", false},
    {"TurnCw", [](TIEBitmap* B) { return TurnBitmap(B, -1); }, "-rotate 90", true},
    {"AnyAngle90", [](TIEBitmap* B) { return RotateAnyAngle(B, true, nullptr, {}, 0xFFFFFF, 90); }, "-rotate 270",
     true},
    {"AnyAngleMinus90", [](TIEBitmap* B) { return RotateAnyAngle(B, true, nullptr, {}, 0, -90); }, "-rotate 90",
     true},
    {"AnyAngle540", [](TIEBitmap* B) { return RotateAnyAngle(B, false, nullptr, {}, 0, 540); }, "-rotate 180",
     false},
    {"Nearest270", [](TIEBitmap* B) { return RotateNearest(B, 270, 0, nullptr, {}); }, "-rotate 90", true},
    {"FlipVertical", [](TIEBitmap* B) { return FlipVertical(B); }, "-flip", false},
    {"FlipHorizontal", [](TIEBitmap* B) { return FlipHorizontal(B); }, "-flop", false},
};

const TIEPixelFormat AllFormats[] = {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab, ie32RGB};

class ExactMoves : public testing::TestWithParam<std::tuple<TIEPixelFormat, TStorage>> {};

TEST_P(ExactMoves, MatchImageMagick)
{
    REQUIRE_PEER_TOOL("convert");
    const auto [Format, Storage] = GetParam();
    // 37 x 23: rows of 1-bit pixels end inside a byte, and the turn's bands
    // of 32 rows end short.
    for (const TMove& M : Moves) {
        SCOPED_TRACE(M.Name);
        auto B = MakePicture(37, 23, Format, Storage);
        ASSERT_TRUE(B);
        const TPeerResult Expected = RunPeer(*B, M.Peer);
        ASSERT_TRUE(Expected.Ok);
        ASSERT_TRUE(M.Ours(B.get()));
        EXPECT_EQ(B->GetPixelFormat(), Format);
        EXPECT_EQ(B->GetWidth(), M.SwapsSides ? 23 : 37);
        EXPECT_EQ(B->GetHeight(), M.SwapsSides ? 37 : 23);
        if (Expected.Width >= 0) {
            EXPECT_EQ(Expected.Width, B->GetWidth());
            EXPECT_EQ(Expected.Height, B->GetHeight());
        }
        EXPECT_TRUE(PeerSamples(*B) == Expected.Samples);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExactMoves,
                         testing::Combine(testing::ValuesIn(AllFormats),
                                          testing::Values(TStorage::Block, TStorage::File)),
                         [](const auto& Info) {
                             return std::string(FormatName(std::get<0>(Info.param))) +
                                    StorageName(std::get<1>(Info.param));
                         });

// A turn into a new bitmap leaves the source alone and takes its palette.
TEST(TurnInto, LeavesSourceAndCarriesPalette)
{
    auto A = MakePicture(9, 5, ie8p);
    auto Copy = MakePicture(9, 5, ie8p);
    TIEBitmap Target;
    ASSERT_TRUE(TurnInto(A.get(), &Target, 1));
    EXPECT_EQ(PeerSamples(*A), PeerSamples(*Copy));
    ASSERT_EQ(Target.GetWidth(), 5);
    ASSERT_EQ(Target.GetHeight(), 9);
    // The top-right pixel lands top-left; colours through the palette.
    EXPECT_TRUE(Target.GetPixelAsRGB(0, 0) == A->GetPixelAsRGB(8, 0));
    EXPECT_FALSE(TurnInto(A.get(), A.get(), 1));
}

// Flips carry the alpha channel with the picture; turns in place keep the
// alpha channel at the picture's size for the caller to turn.
TEST(Flips, MirrorTheAlphaChannel)
{
    auto B = MakePicture(6, 4, ie24RGB);
    B->SetAlpha(0, 0, 10);
    B->SetAlpha(5, 3, 20);
    ASSERT_TRUE(FlipHorizontal(B.get()));
    EXPECT_EQ(B->GetAlpha(5, 0), 10);
    EXPECT_EQ(B->GetAlpha(0, 3), 20);
    ASSERT_TRUE(FlipVertical(B.get()));
    EXPECT_EQ(B->GetAlpha(5, 3), 10);
    EXPECT_EQ(B->GetAlpha(0, 0), 20);
    ASSERT_TRUE(TurnBitmap(B.get(), 1));
    EXPECT_EQ(B->GetAlphaChannel()->GetWidth(), 4);
    EXPECT_EQ(B->GetAlphaChannel()->GetHeight(), 6);
}

}  // namespace
