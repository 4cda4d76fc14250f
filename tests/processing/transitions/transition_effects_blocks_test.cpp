// The block-transfer effects, each asked for one frame through a recorder:
// the rectangles they copy and stretch at a known percent on a frame of odd
// size (so that every halving leaves a remainder), the curl of the unrolls
// in its three phases and the page flips before and after the middle.

#include <gtest/gtest.h>

#include <vector>

#include "processing/transitions/transition_effects_blocks.h"
#include "tests/processing/transitions/transition_effects_test_pictures.h"

namespace {

// Checks the geometry of the block-transfer effects by comparing the requests they make, so no
// pixel is drawn or read here. Most tests pass a list of entry, percent and expected requests to
// ExpectCases, which gets each frame's requests through Record and compares them one by one in
// order. The last two tests deal with entries that must be refused and percents outside the range.
// C, S, L and B only shorten the expected values, and they have to build records exactly as
// TRecordingBlits does, because records are compared field by field.
constexpr auto From = TTransitionPicture::From;
constexpr auto To = TTransitionPicture::To;
constexpr auto Fr = TTransitionPicture::Frame;

// The destination takes its size from SourceRect, since a copy cannot scale. C(To, B(200, 0, 201,
// 51), 200, 0) therefore expects the destination (200, 0)-(401, 51).
TBlitRecord C(TTransitionPicture Source, const TRect& SourceRect, int32_t X, int32_t Y)
{
    return {TBlitRecord::Copy, Source, SourceRect, Bounds(X, Y, SourceRect.Width(), SourceRect.Height())};
}
// The flip arguments come in the order vertical, horizontal, so "false, true" in the unroll cases
// means mirrored left to right.
TBlitRecord S(TTransitionPicture Source, const TRect& SourceRect, const TRect& Dest, bool FlipV = false,
              bool FlipH = false)
{
    return {TBlitRecord::Stretch, Source, SourceRect, Dest, FlipV, FlipH};
}
// A line has no source picture, yet equality compares every field. Frame, the empty source and the
// zero-width destination must therefore match what TRecordingBlits::VerticalLine stores.
TBlitRecord L(int32_t X, int32_t Top, int32_t Bottom)
{
    return {TBlitRecord::Line, TTransitionPicture::Frame, {}, Rect(X, Top, X, Bottom)};
}
// Takes an origin and a size, while Rect takes the four edges: B(200, 0, 201, 101) is Rect(200, 0,
// 401, 101). Both forms appear in the cases below.
TRect B(int32_t X, int32_t Y, int32_t W, int32_t H)
{
    return Bounds(X, Y, W, H);
}

struct TCase {
    // Zero-based index into the effect table, not a transition type value.
    int32_t Entry;
    int32_t Percent;
    // The order is part of the expectation, because later requests draw over earlier ones and some
    // read the frame itself.
    std::vector<TBlitRecord> Expected;
};

// Each call uses a new recorder, so the result holds the requests of one frame only. The check
// inside is an EXPECT because an ASSERT returns without a value and cannot be used in a function
// that returns one.
std::vector<TBlitRecord> Record(int32_t Entry, const TRect& Frame, int32_t Percent)
{
    TRecordingBlits Recorder;
    EXPECT_TRUE(DrawBlockTransferEffect(Entry, Recorder, Frame, Percent)) << Entry;
    return Recorder.Records;
}

void ExpectCases(const TRect& Frame, const std::vector<TCase>& Cases)
{
    for (const TCase& Case : Cases) {
        const std::vector<TBlitRecord> Got = Record(Case.Entry, Frame, Case.Percent);
        // The sizes must agree before the loop indexes both lists. A mismatch leaves this function
        // at once, so the remaining cases of the same call are not checked.
        ASSERT_EQ(Got.size(), Case.Expected.size()) << "entry " << Case.Entry << " at " << Case.Percent;
        for (size_t I = 0; I < Got.size(); ++I)
            EXPECT_EQ(Got[I], Case.Expected[I]) << "entry " << Case.Entry << " at " << Case.Percent << ", request "
                                                << I;
    }
}

// 401 x 101 at half way: w = 201, h = 51; the halves of w and h are 100 and
// 101, 25 and 26; the frame's halves 200 and 201, 50 and 51.
const TRect Odd = Rect(0, 0, 401, 101);
const TRect Whole = Odd;

// The revealed size is rounded to the nearest pixel: half of 401 gives 201 and half of 101 gives
// 51. Effects growing from the far side start at what is left, 401 - 201 = 200, and the centred
// ones at half of that, 100 across or 25 down.
TEST(BlockTransferEffects, ExpandingPicturesStretchTheWholeNewPictureIntoTheGrowingRectangle)
{
    ExpectCases(Odd, {
                         {30, 50, {S(To, Whole, B(0, 0, 201, 101))}},
                         {31, 50, {S(To, Whole, B(200, 0, 201, 101))}},
                         {32, 50, {S(To, Whole, B(0, 0, 401, 51))}},
                         {33, 50, {S(To, Whole, B(0, 50, 401, 51))}},
                         {34, 50, {S(To, Whole, B(0, 0, 201, 51))}},
                         {35, 50, {S(To, Whole, B(200, 0, 201, 51))}},
                         {36, 50, {S(To, Whole, B(0, 50, 201, 51))}},
                         {37, 50, {S(To, Whole, B(200, 50, 201, 51))}},
                         {46, 50, {S(To, Whole, B(0, 25, 401, 51))}},
                         {47, 50, {S(To, Whole, B(100, 0, 201, 101))}},
                     });
}

// The destination exceeds the frame by the part not yet revealed, once for an edge or corner and
// twice for the centre. With 401 - 201 = 200 columns left, entry 38 stretches over 401 + 200 = 601
// columns from -200, and entry 42 over 401 + 2 * 200 = 801. The overhang shrinks as the percent
// rises.
TEST(BlockTransferEffects, MagnifiedPartsStretchAGrowingPartOverMoreThanTheFrame)
{
    ExpectCases(Odd, {
                         {38, 50, {S(To, B(200, 0, 201, 101), B(-200, 0, 601, 101))}},
                         {39, 50, {S(To, B(0, 0, 201, 101), B(0, 0, 601, 101))}},
                         {40, 50, {S(To, B(0, 50, 401, 51), B(0, -50, 401, 151))}},
                         {41, 50, {S(To, B(0, 0, 401, 51), B(0, 0, 401, 151))}},
                         {42, 50, {S(To, B(100, 0, 201, 101), B(-200, 0, 801, 101))}},
                         {43, 50, {S(To, B(0, 25, 401, 51), B(0, -50, 401, 201))}},
                         {68, 50, {S(To, B(0, 0, 201, 51), B(0, 0, 601, 151))}},
                         {69, 50, {S(To, B(200, 0, 201, 51), B(-200, 0, 601, 151))}},
                         {70, 50, {S(To, B(0, 50, 201, 51), B(0, -50, 601, 151))}},
                         {71, 50, {S(To, B(200, 50, 201, 51), B(-200, -50, 601, 151))}},
                         {72, 50, {S(To, B(100, 25, 201, 51), B(-200, -50, 801, 201))}},
                     });
}

// The revealed 201 columns split into 100 and 101, and the far piece ends on the frame's edge: 401
// - 101 = 300. In entry 75 each quarter slides in along one axis, so the top left one stands at
// 100 - 200 = -100 and the top right one at 25 - 50 = -25.
TEST(BlockTransferEffects, HalvesAndQuartersTogetherAlwaysMakeTheWholeLength)
{
    // The far piece takes what the near one (length div 2) leaves, so on an
    // odd size no column or row is left out.
    ExpectCases(Odd, {
                         {44,
                          50,
                          {S(To, B(0, 0, 200, 101), B(0, 0, 100, 101)),
                           S(To, B(200, 0, 201, 101), B(300, 0, 101, 101))}},
                         {45,
                          50,
                          {S(To, B(0, 0, 401, 50), B(0, 0, 401, 25)),
                           S(To, B(0, 50, 401, 51), B(0, 75, 401, 26))}},
                         {74,
                          50,
                          {S(To, B(0, 0, 200, 50), B(0, 0, 100, 25)), S(To, B(0, 50, 200, 51), B(0, 75, 100, 26)),
                           S(To, B(200, 50, 201, 51), B(300, 75, 101, 26)),
                           S(To, B(200, 0, 201, 50), B(300, 0, 101, 25))}},
                         {52, 50, {C(To, B(0, 0, 401, 25), 0, 0), C(To, B(0, 75, 401, 26), 0, 75)}},
                         {54, 50, {C(To, B(0, 0, 100, 101), 0, 0), C(To, B(300, 0, 101, 101), 300, 0)}},
                         {73,
                          50,
                          {C(To, B(0, 0, 100, 25), 0, 0), C(To, B(0, 75, 100, 26), 0, 75),
                           C(To, B(300, 75, 101, 26), 300, 75), C(To, B(300, 0, 101, 25), 300, 0)}},
                         {75,
                          50,
                          {C(To, B(0, 0, 200, 50), -100, 0), C(To, B(200, 0, 201, 50), 200, -25),
                           C(To, B(200, 50, 201, 51), 300, 50), C(To, B(0, 50, 200, 51), 0, 75)}},
                     });
}

// Source and destination offsets are equal in each request, which keeps the picture still while
// its visible part grows. The slides below keep the whole source and change only the destination.
TEST(BlockTransferEffects, WipesCopyPartsOfTheNewPictureInPlace)
{
    ExpectCases(Odd, {
                         {48, 50, {C(To, B(0, 0, 201, 51), 0, 0)}},
                         {49, 50, {C(To, B(200, 0, 201, 51), 200, 0)}},
                         {50, 50, {C(To, B(0, 50, 201, 51), 0, 50)}},
                         {51, 50, {C(To, B(200, 50, 201, 51), 200, 50)}},
                         {53, 50, {C(To, B(0, 25, 401, 51), 0, 25)}},
                         {55, 50, {C(To, B(100, 0, 201, 101), 100, 0)}},
                     });
}

// The strip is a tenth of the frame, 401 div 10 = 40 columns or 101 div 10 = 10 rows, taken from
// just beyond the revealed edge. At 95 percent 381 columns are revealed and only 20 remain, so a
// strip of 40 would reach outside the picture.
TEST(BlockTransferEffects, BuildUpsFillTheRestWithAStretchedStripNextToTheRevealedPart)
{
    ExpectCases(Odd, {
                         {56, 50, {C(To, B(200, 0, 201, 101), 200, 0), S(To, B(160, 0, 40, 101), B(0, 0, 200, 101))}},
                         {57, 50, {C(To, B(0, 0, 201, 101), 0, 0), S(To, B(201, 0, 40, 101), B(201, 0, 200, 101))}},
                         {58, 50, {C(To, B(0, 50, 401, 51), 0, 50), S(To, B(0, 40, 401, 10), B(0, 0, 401, 50))}},
                         {59, 50, {C(To, B(0, 0, 401, 51), 0, 0), S(To, B(0, 51, 401, 10), B(0, 51, 401, 50))}},
                         // Near the end the strip is what is left, not a tenth.
                         {57, 95, {C(To, B(0, 0, 381, 101), 0, 0), S(To, B(381, 0, 20, 101), B(381, 0, 20, 101))}},
                     });
}

// The curl lies directly beyond the revealed edge and shows, mirrored, the equally wide strip
// after it. Entry 60 at 10 percent reveals 40 columns, so the curl is 20 wide: columns 60 to 80
// land on 40 to 60. At 90 percent 40 columns are left, and halving them again gives 20, so curl
// and source together end exactly at 401.
TEST(BlockTransferEffects, UnrollsMirrorTheStripBeyondTheCurlThenCopyTheRevealedPart)
{
    // The curl is half the revealed part at the start, a tenth of the
    // frame in the middle and half of what is left at the end (the larger
    // half when the unroll runs from the far side).
    ExpectCases(Odd, {
                         {60,
                          10,
                          {S(To, Rect(60, 0, 80, 101), Rect(40, 0, 60, 101), false, true),
                           C(To, B(0, 0, 40, 101), 0, 0)}},
                         {60,
                          50,
                          {S(To, Rect(241, 0, 281, 101), Rect(201, 0, 241, 101), false, true),
                           C(To, B(0, 0, 201, 101), 0, 0)}},
                         {60,
                          90,
                          {S(To, Rect(381, 0, 401, 101), Rect(361, 0, 381, 101), false, true),
                           C(To, B(0, 0, 361, 101), 0, 0)}},
                         {61,
                          50,
                          {S(To, Rect(120, 0, 160, 101), Rect(160, 0, 200, 101), false, true),
                           C(To, B(200, 0, 201, 101), 200, 0)}},
                         {61,
                          93,
                          {S(To, Rect(0, 0, 14, 101), Rect(14, 0, 28, 101), false, true),
                           C(To, B(28, 0, 373, 101), 28, 0)}},
                         {62,
                          50,
                          {S(To, Rect(0, 61, 401, 71), Rect(0, 51, 401, 61), true, false),
                           C(To, B(0, 0, 401, 51), 0, 0)}},
                         {63,
                          50,
                          {S(To, Rect(0, 30, 401, 40), Rect(0, 40, 401, 50), true, false),
                           C(To, B(0, 50, 401, 51), 0, 50)}},
                     });
}

// The offset is the part still hidden: 201 - 401 = -200 when entering from the left and 401 - 201
// = 200 from the right. The source stays whole, and what lies outside the frame is left for the
// blits to cut.
TEST(BlockTransferEffects, SlidesCopyTheNewPictureToAMovingPlace)
{
    ExpectCases(Odd, {
                         {64, 50, {C(To, Whole, -200, 0)}},
                         {65, 50, {C(To, Whole, 200, 0)}},
                         {66, 50, {C(To, Whole, 0, -50)}},
                         {67, 50, {C(To, Whole, 0, 50)}},
                     });
}

// The first request reads the frame itself, so it must come before the new picture is copied in.
// In entry 150 the copy covers columns 200 to 400, which would overwrite the columns from 201 on
// that still have to move left.
TEST(BlockTransferEffects, PushesAndSqueezesMoveTheFrameAsideAndBringInTheNewPicture)
{
    ExpectCases(Odd, {
                         {150, 50, {C(Fr, B(201, 0, 200, 101), 0, 0), C(To, B(0, 0, 201, 101), 200, 0)}},
                         {151, 50, {C(Fr, B(0, 0, 200, 101), 201, 0), C(To, B(200, 0, 201, 101), 0, 0)}},
                         {152, 50, {C(Fr, B(0, 51, 401, 50), 0, 0), C(To, B(0, 0, 401, 51), 0, 50)}},
                         {153, 50, {C(Fr, B(0, 0, 401, 50), 0, 51), C(To, B(0, 50, 401, 51), 0, 0)}},
                         {154, 50, {S(Fr, Whole, B(0, 0, 200, 101)), C(To, B(0, 0, 201, 101), 200, 0)}},
                         {155, 50, {S(Fr, Whole, B(201, 0, 200, 101)), C(To, B(200, 0, 201, 101), 0, 0)}},
                         {156, 50, {S(Fr, Whole, B(0, 0, 401, 50)), C(To, B(0, 0, 401, 51), 0, 50)}},
                         {157, 50, {S(Fr, Whole, B(0, 51, 401, 50)), C(To, B(0, 50, 401, 51), 0, 0)}},
                     });
}

// The new half that the turning page uncovers is copied first, and the narrowed page is stretched
// over the frame next. The entries with an edge line draw it last, at the page's moving edge,
// where the stretch could otherwise cover it.
TEST(BlockTransferEffects, PageFlipsTurnTheOldHalfAwayThenTheNewHalfIn)
{
    // The fold lies at 401 div 2 = 200, so the right half is one column wider than the left.
    const TRect RightHalf = B(200, 0, 201, 101), LeftHalf = B(0, 0, 200, 101);
    ExpectCases(Odd, {
                         {185, 25, {C(To, RightHalf, 200, 0), S(From, RightHalf, B(200, 0, 100, 101))}},
                         {185, 75, {C(To, RightHalf, 200, 0), S(To, LeftHalf, B(100, 0, 100, 101))}},
                         {186, 25, {C(To, RightHalf, 200, 0), S(From, RightHalf, B(200, 0, 100, 101)), L(300, 0, 101)}},
                         {186, 75, {C(To, RightHalf, 200, 0), S(To, LeftHalf, B(100, 0, 100, 101)), L(100, 0, 101)}},
                         {187, 25, {C(To, LeftHalf, 0, 0), S(From, LeftHalf, B(100, 0, 100, 101))}},
                         {187, 75, {C(To, LeftHalf, 0, 0), S(To, RightHalf, B(200, 0, 100, 101))}},
                         {188, 25, {C(To, LeftHalf, 0, 0), S(From, LeftHalf, B(100, 0, 100, 101)), L(100, 0, 101)}},
                         {188, 75, {C(To, LeftHalf, 0, 0), S(To, RightHalf, B(200, 0, 100, 101)), L(300, 0, 101)}},
                         // Just past the middle of an odd width the reverse
                         // flip's old half has no width left: an empty stretch.
                         {188, 50, {C(To, LeftHalf, 0, 0), S(From, LeftHalf, B(201, 0, -1, 101)), L(201, 0, 101)}},
                     });
}

TEST(BlockTransferEffects, OnlyTheBlockTransferEntriesAreDrawnHere)
{
    // The drawn entries are 30 to 75, 150 to 157 and 185 to 188. The list takes the neighbours
    // just outside each range, both ends of the table (0 and 213) and one index beyond either end.
    for (const int32_t Entry : {-1, 0, 29, 76, 149, 158, 184, 189, 213, 214}) {
        TRecordingBlits Recorder;
        EXPECT_FALSE(DrawBlockTransferEffect(Entry, Recorder, Odd, 50)) << Entry;
        // Returning false is not enough: a refused entry must not have made any request before it
        // was turned down.
        EXPECT_TRUE(Recorder.Records.empty()) << Entry;
    }
}

TEST(BlockTransferEffects, APercentOutsideZeroToHundredDrawsAsTheNearestEnd)
{
    // One entry each from the expanding, wiping, sliding, pushing and page-flip groups. Whole
    // request lists are compared, so the rectangles at the ends need not be spelled out here.
    for (const int32_t Entry : {30, 48, 64, 150, 185}) {
        EXPECT_EQ(Record(Entry, Odd, -7), Record(Entry, Odd, 0)) << Entry;
        EXPECT_EQ(Record(Entry, Odd, 140), Record(Entry, Odd, 100)) << Entry;
    }
}

}  // namespace
