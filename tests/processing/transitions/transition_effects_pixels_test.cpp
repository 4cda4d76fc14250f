// The block-transfer effects drawn into real 24-bit frames: nothing of the
// new picture shows at 0 percent and the whole of it at 100 (on odd and
// tiny sizes too), the frame's content moved onto itself without smearing,
// and the blits' own copies and stretches (cut to both pictures, averaged
// when shrinking, repeated when growing, mirrored, the same on every core).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "processing/transitions/transition_effects_blits.h"
#include "processing/transitions/transition_effects_blocks.h"
#include "tests/processing/transitions/transition_effects_test_pictures.h"

namespace {

std::vector<int32_t> BlockEntries()
{
    std::vector<int32_t> Entries;
    for (int32_t E = 0; E < 214; ++E)
        if (IsBlockTransferEntry(E))
            Entries.push_back(E);
    return Entries;
}

bool IsBuildUp(int32_t Entry)
{
    return Entry >= EffectEntryOf(iettBuildUpFromLeft) && Entry <= EffectEntryOf(iettBuildUpFromBottom);
}

void Draw(TTransitionPictures& P, int32_t Entry, int32_t Percent)
{
    TFrameBlits Blits(*P.Frame, *P.From, *P.To);
    DrawBlockTransferEffect(Entry, Blits, Rect(0, 0, P.Frame->Width(), P.Frame->Height()), Percent);
}

const TSize Sizes[] = {{1, 1}, {2, 3}, {7, 5}, {5, 9}, {8, 8}, {41, 23}};

TEST(BlockTransferEffectPixels, AtTheEndTheFrameIsTheNewPicture)
{
    for (const TSize& Size : Sizes)
        for (const int32_t Entry : BlockEntries()) {
            TTransitionPictures P(Size.cx, Size.cy);
            Draw(P, Entry, 100);
            if (Entry == EffectEntryOf(iettPageFlipEffect2)) {
                // The turned page's edge lies on the left border.
                for (int32_t Y = 0; Y < Size.cy; ++Y)
                    EXPECT_EQ(PixelAt(*P.Frame, 0, Y), (TPixel{0, 0, 0})) << Y;
                auto Expected = CodedPicture(Size.cx, Size.cy, ToTag);
                for (int32_t Y = 0; Y < Size.cy; ++Y)
                    std::memset(Expected->ScanLine(Y), 0, 3);
                EXPECT_EQ(FirstDifference(*P.Frame, *Expected), "")
                    << "entry " << Entry << " at " << Size.cx << " x " << Size.cy;
                continue;
            }
            EXPECT_EQ(FirstDifference(*P.Frame, *P.To), "")
                << "entry " << Entry << " at " << Size.cx << " x " << Size.cy;
        }
}

TEST(BlockTransferEffectPixels, AtTheStartNothingOfTheNewPictureShows)
{
    // The build-ups fill the frame with a stretched strip from the start;
    // the reverse page flip with an edge draws its edge on the left border.
    for (const TSize& Size : Sizes)
        for (const int32_t Entry : BlockEntries()) {
            if (IsBuildUp(Entry))
                continue;
            TTransitionPictures P(Size.cx, Size.cy);
            Draw(P, Entry, 0);
            if (Entry == ReversePageFlip2Entry)
                for (int32_t Y = 0; Y < Size.cy; ++Y)
                    std::memset(P.From->ScanLine(Y), 0, 3);
            EXPECT_EQ(FirstDifference(*P.Frame, *P.From), "")
                << "entry " << Entry << " at " << Size.cx << " x " << Size.cy;
        }
}

TEST(BlockTransferEffectPixels, BuildUpsShowOnlyTheNewPictureFromTheStart)
{
    for (int32_t Entry = EffectEntryOf(iettBuildUpFromLeft); Entry <= EffectEntryOf(iettBuildUpFromBottom); ++Entry)
        for (const int32_t Percent : {0, 30, 70}) {
            TTransitionPictures P(40, 30);
            Draw(P, Entry, Percent);
            for (int32_t Y = 0; Y < 30; ++Y)
                for (int32_t X = 0; X < 40; ++X)
                    ASSERT_EQ(PixelAt(*P.Frame, X, Y).R, ToTag) << Entry << " at " << Percent << ": " << X << ", " << Y;
        }
}

TEST(BlockTransferEffectPixels, APushMovesTheFramesOwnContentWithoutSmearing)
{
    // Half way on 40 x 10 (w = 20): the old picture's right half moves to
    // the left half, the new picture's left half enters on the right; then
    // the other way round.
    TTransitionPictures P(40, 10);
    Draw(P, EffectEntryOf(iettPushLeftAndSlideOut), 50);
    for (int32_t X = 0; X < 40; ++X) {
        const TPixel Expected = X < 20 ? TPixel{uint8_t(X + 20), 4, FromTag} : TPixel{uint8_t(X - 20), 4, ToTag};
        EXPECT_EQ(PixelAt(*P.Frame, X, 4), Expected) << X;
    }
    TTransitionPictures Q(40, 10);
    Draw(Q, EffectEntryOf(iettPushDownAndSlideOut), 50);  // h = 5
    for (int32_t Y = 0; Y < 10; ++Y) {
        const TPixel Expected = Y < 5 ? TPixel{7, uint8_t(Y + 5), ToTag} : TPixel{7, uint8_t(Y - 5), FromTag};
        EXPECT_EQ(PixelAt(*Q.Frame, 7, Y), Expected) << Y;
    }
}

TEST(BlockTransferEffectPixels, ASqueezeShrinksTheFramesOwnContent)
{
    // 40 x 10 at half way: the whole old picture squeezed into 20 columns,
    // two columns averaged into one (blue 2x and 2x + 1 round to 2x + 1).
    TTransitionPictures P(40, 10);
    Draw(P, EffectEntryOf(iettPushAndSqueezeRight), 50);
    for (int32_t X = 0; X < 40; ++X) {
        const TPixel Expected = X < 20 ? TPixel{uint8_t(X + 20), 3, ToTag}
                                       : TPixel{uint8_t(2 * (X - 20) + 1), 3, FromTag};
        EXPECT_EQ(PixelAt(*P.Frame, X, 3), Expected) << X;
    }
}

// ------------------------------------------------------------------ blits

TEST(FrameBlits, CopiesAreCutToTheSourcePictureAndToTheFrame)
{
    TTransitionPictures P(10, 8);
    TFrameBlits Blits(*P.Frame, *P.From, *P.To);
    // Source reaching left of the picture, destination reaching past the
    // right edge: only To's (0..1, 2..3) lands, at (8..9, 5..6).
    Blits.Copy(TTransitionPicture::To, Rect(-3, 2, 2, 4), 5, 5);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 10; ++X) {
            const bool Inside = X >= 8 && Y >= 5 && Y < 7;
            const TPixel Expected = Inside ? TPixel{uint8_t(X - 8), uint8_t(Y - 3), ToTag}
                                           : TPixel{uint8_t(X), uint8_t(Y), FromTag};
            EXPECT_EQ(PixelAt(*P.Frame, X, Y), Expected) << X << ", " << Y;
        }
}

TEST(FrameBlits, StretchesRepeatWhenGrowingAverageWhenShrinkingAndMirror)
{
    struct TStretchCase {
        TRect Source, Dest;
        bool FlipV, FlipH;
        // Expected blue and green of frame pixel (x, y) inside Dest.
        int32_t (*Blue)(int32_t X);
        int32_t (*Green)(int32_t Y);
    };
    const TStretchCase Cases[] = {
        // 4 x 2 grown three times: every pixel repeated 3 x 3.
        {Rect(2, 1, 6, 3), Rect(0, 0, 12, 6), false, false, [](int32_t X) { return 2 + X / 3; },
         [](int32_t Y) { return 1 + Y / 3; }},
        // 12 x 6 halved: 2 x 2 blocks averaged (2x, 2x + 1 round up).
        {Rect(0, 0, 12, 6), Rect(1, 1, 7, 4), false, false, [](int32_t X) { return 2 * (X - 1) + 1; },
         [](int32_t Y) { return 2 * (Y - 1) + 1; }},
        // Unscaled, mirrored both ways.
        {Rect(0, 0, 12, 6), Rect(0, 0, 12, 6), true, true, [](int32_t X) { return 11 - X; },
         [](int32_t Y) { return 5 - Y; }},
        // Source reaching beyond the picture: the part inside fills Dest.
        {Rect(8, 0, 20, 6), Rect(0, 0, 8, 6), false, false, [](int32_t X) { return 8 + X / 2; },
         [](int32_t Y) { return Y; }},
    };
    for (const TStretchCase& Case : Cases) {
        TTransitionPictures P(12, 6);
        TFrameBlits Blits(*P.Frame, *P.From, *P.To);
        Blits.Stretch(TTransitionPicture::To, Case.Source, Case.Dest, Case.FlipV, Case.FlipH);
        for (int32_t Y = 0; Y < 6; ++Y)
            for (int32_t X = 0; X < 12; ++X) {
                const bool Inside = PtInRect(Case.Dest, Point(X, Y));
                const TPixel Expected = Inside ? TPixel{uint8_t(Case.Blue(X)), uint8_t(Case.Green(Y)), ToTag}
                                               : TPixel{uint8_t(X), uint8_t(Y), FromTag};
                ASSERT_EQ(PixelAt(*P.Frame, X, Y), Expected)
                    << X << ", " << Y << " of " << Case.Source << " -> " << Case.Dest;
            }
    }
}

TEST(FrameBlits, EmptyOrInvertedRectanglesAndOtherPixelFormatsDrawNothing)
{
    TTransitionPictures P(6, 4);
    TFrameBlits Blits(*P.Frame, *P.From, *P.To);
    Blits.Stretch(TTransitionPicture::To, Rect(0, 0, 6, 4), Rect(5, 0, 4, 4));
    Blits.Stretch(TTransitionPicture::To, Rect(3, 0, 3, 4), Rect(0, 0, 6, 4));
    Blits.Copy(TTransitionPicture::To, Rect(4, 0, 2, 4), 0, 0);
    Blits.VerticalLine(6, 0, 4);
    Blits.VerticalLine(-1, 0, 4);
    EXPECT_EQ(FirstDifference(*P.Frame, *P.From), "");

    // A 32-bit new picture is not read; a 32-bit frame is not written.
    auto Wide = CodedPicture(6, 4, ToTag);
    Wide->SetPixelFormat(pf32bit);
    TFrameBlits FromWide(*P.Frame, *P.From, *Wide);
    FromWide.Copy(TTransitionPicture::To, Rect(0, 0, 6, 4), 0, 0);
    EXPECT_EQ(FirstDifference(*P.Frame, *P.From), "");
    TFrameBlits IntoWide(*Wide, *P.From, *P.To);
    IntoWide.Stretch(TTransitionPicture::From, Rect(0, 0, 6, 4), Rect(0, 0, 6, 4));
    IntoWide.VerticalLine(2, 0, 4);
}

TEST(FrameBlits, ALargeStretchSplitOverTheCoresGivesEveryRowItsOwnPixels)
{
    // 1920 x 1080 of 2 x 2 blocks, each block one colour from its block
    // number, halved: every pixel of the result must be its block's colour
    // (a slice drawing another slice's rows, or reading a wrong row, shows).
    const int32_t W = 1920, H = 1080;
    TTransitionPictures P(W, H);
    auto BlockColour = [](int32_t BX, int32_t BY) {
        const uint32_t N = uint32_t(BY) * 960u + uint32_t(BX);
        return TPixel{uint8_t(N), uint8_t(N >> 8), uint8_t(N >> 16)};
    };
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = P.To->ScanLine(Y);
        for (int32_t X = 0; X < W; ++X) {
            const TPixel C = BlockColour(X / 2, Y / 2);
            Row[3 * X] = C.B;
            Row[3 * X + 1] = C.G;
            Row[3 * X + 2] = C.R;
        }
    }
    TFrameBlits Blits(*P.Frame, *P.From, *P.To);
    Blits.Stretch(TTransitionPicture::To, Rect(0, 0, W, H), Rect(0, 0, W / 2, H / 2));
    for (int32_t Y = 0; Y < H / 2; ++Y)
        for (int32_t X = 0; X < W / 2; ++X)
            ASSERT_EQ(PixelAt(*P.Frame, X, Y), BlockColour(X, Y)) << X << ", " << Y;
    // Grown back over the whole frame: each block colour repeated 2 x 2.
    Blits.Stretch(TTransitionPicture::Frame, Rect(0, 0, W / 2, H / 2), Rect(0, 0, W, H));
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            ASSERT_EQ(PixelAt(*P.Frame, X, Y), BlockColour(X / 2, Y / 2)) << X << ", " << Y;
}

}  // namespace
