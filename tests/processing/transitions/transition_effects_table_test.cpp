// The effect table: its names and how transition types reach them (with
// the two page flips that make every later type draw the effect named for
// the type two before it), which entries
// have procedures, how the engine's call reaches them, and every effect
// run over a whole transition at full HD and on tiny frames.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "processing/transitions/transition_effects.h"
#include "processing/transitions/transition_effects_blocks.h"
#include "processing/transitions/transition_engine.h"
#include "processing/transitions/transition_regions.h"
#include "tests/processing/transitions/transition_effects_test_pictures.h"

namespace {

std::string_view NameDrawnFor(TIETransitionType Type)
{
    return TransitionEffectTable()[size_t(Type) - 1].Name;
}

TEST(TransitionEffectTable, NamesAreDistinctAndInTheirPlaces)
{
    const auto& Table = TransitionEffectTable();
    std::set<std::string_view> Seen;
    for (const TEffect& Effect : Table) {
        EXPECT_FALSE(Effect.Name.empty());
        EXPECT_TRUE(Seen.insert(Effect.Name).second) << Effect.Name;
    }
    EXPECT_EQ(Table[0].Name, "Cross Fade");
    EXPECT_EQ(Table[29].Name, "Expand In to Center");
    EXPECT_EQ(Table[137].Name, "Diagonal Sweep Counter-Clockwise");
    EXPECT_EQ(Table[187].Name, "Reverse Page Flip");
    EXPECT_EQ(Table[188].Name, "Reverse Page Flip 2");
    EXPECT_EQ(Table[213].Name, "Explosion Wipe In and Out");
}

TEST(TransitionEffectTable, TypesAfterThePageFlipsDrawTheEffectNamedForTheTypeTwoBefore)
{
    struct TCase {
        TIETransitionType Type;
        std::string_view Drawn;
    };
    const TCase Cases[] = {
        {iettCrossDissolve, "Cross Fade"},
        {iettExpandFromLeft, "Expand from Left"},
        {iettSweepClockwise, "Sweep Clockwise"},
        {iettTriangularWipeEffect, "Triangular Wipe"},
        {iettPageFlipEffect2, "Page Flip 2"},
        // From here on the table's two extra page flips come first.
        {iettZigzagWipeToHorizon, "Reverse Page Flip"},
        {iettZigzagWipeToVerticalCenter, "Reverse Page Flip 2"},
        {iettRandomHearts, "Zigzag Wipe To Horizon"},
        {iettHeartWipeOut, "Expanding Explosions"},
        {iettExplosionWipeInAndOut, "5 Pointed Star Wipe In and Out"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(NameDrawnFor(Case.Type), Case.Drawn) << int(Case.Type);
}

TEST(TransitionEffectTable, TheEnginesOwnEffectsHaveNoProcedureAndTheOthersDo)
{
    const auto& Table = TransitionEffectTable();
    for (int32_t E = 0; E < TransitionEffectCount; ++E) {
        if (E < 30)
            EXPECT_EQ(Table[size_t(E)].Proc, nullptr) << E;
        else
            EXPECT_NE(Table[size_t(E)].Proc, nullptr) << E << " " << Table[size_t(E)].Name;
        EXPECT_EQ(Table[size_t(E)].Flags[2], 0) << E;
        EXPECT_EQ(Table[size_t(E)].Flags[3], 0) << E;
    }
}

struct TCallPictures : TTransitionPictures {
    TTransitionRandom Random{1};
    TCallPictures(int32_t W, int32_t H) : TTransitionPictures(W, H) {}
    bool Draw(int32_t Entry, int32_t Percent)
    {
        const TTransitionCall Call{*Frame->Canvas(), *Frame, *From, *To,
                                   Rect(0, 0, Frame->Width(), Frame->Height()), 1, Percent, Random, 7};
        return DrawTableEffect(Entry, Call);
    }
};

TEST(TransitionEffectTable, TheEnginesCallDrawsOnlyEntriesWithAProcedure)
{
    for (const int32_t Entry : {-1, 0, 24, 29, 214, 1000}) {
        TCallPictures P(9, 7);
        EXPECT_FALSE(P.Draw(Entry, 50)) << Entry;
        EXPECT_EQ(FirstDifference(*P.Frame, *P.From), "") << Entry;
    }
    TCallPictures P(9, 7);
    EXPECT_TRUE(P.Draw(EffectEntryOf(iettWipeFromTopLeft), 100));
    EXPECT_EQ(FirstDifference(*P.Frame, *P.To), "");
}

TEST(TransitionEffectTable, APercentBeyondEitherEndDrawsAsThatEnd)
{
    for (const int32_t Entry : {30, 52, 61, 72, 151, 186}) {
        TCallPictures Below(13, 9), AtZero(13, 9), Above(13, 9), AtHundred(13, 9);
        Below.Draw(Entry, -3);
        AtZero.Draw(Entry, 0);
        Above.Draw(Entry, 250);
        AtHundred.Draw(Entry, 100);
        EXPECT_EQ(FirstDifference(*Below.Frame, *AtZero.Frame), "") << Entry;
        EXPECT_EQ(FirstDifference(*Above.Frame, *AtHundred.Frame), "") << Entry;
    }
}

// Frame after frame as a transition draws them (each frame over the last):
// the block transfers at full HD, every entry on frames down to one pixel.
// Every effect finishes and stays inside its pictures (the sanitizers
// watch); the region-clipped effects have their full-HD run with the
// engine.
TEST(TransitionEffectTable, EveryEffectRunsThroughATransitionOnLargeAndTinyFrames)
{
    struct TRun {
        TSize Size;
        std::vector<int32_t> Percents;
        bool BlockTransfersOnly;
    };
    const TRun Runs[] = {
        {{1920, 1080}, {0, 1, 25, 50, 51, 75, 99, 100}, true},
        {{8, 8}, {0, 1, 2, 13, 37, 50, 51, 63, 99, 100}, false},
        {{1, 1}, {0, 1, 50, 100}, false},
        {{3, 2}, {0, 1, 33, 50, 67, 99, 100}, false},
        {{2, 17}, {0, 5, 50, 95, 100}, false},
    };
    for (const TRun& Run : Runs) {
        TCallPictures P(Run.Size.cx, Run.Size.cy);
        for (int32_t Entry = 30; Entry < TransitionEffectCount; ++Entry) {
            if (Run.BlockTransfersOnly && !IsBlockTransferEntry(Entry))
                continue;
            for (const int32_t Percent : Run.Percents)
                EXPECT_TRUE(P.Draw(Entry, Percent)) << Entry << " at " << Percent;
        }
        EXPECT_EQ(P.Frame->Width(), Run.Size.cx);
        EXPECT_EQ(P.Frame->Height(), Run.Size.cy);
    }
}

}  // namespace
