// The transition effect table: names, flags and the procedure of every
// entry. The block-transfer procedures are drawn here through TFrameBlits;
// the region-clipped ones come from their own unit.

#include <algorithm>
#include <utility>

#include "processing/transitions/transition_clipped_effects.h"
#include "processing/transitions/transition_effects.h"
#include "processing/transitions/transition_effects_blocks.h"
#include "processing/transitions/transition_regions.h"

namespace {

// The table has two entries that the transition types have no value for,
// "Reverse Page Flip" (187) and "Reverse Page Flip 2" (188). The engine
// still draws type t with entry t - 1, so types 188 and 189
// (iettZigzagWipeToHorizon, iettZigzagWipeToVerticalCenter) draw the two
// reverse page flips, every later type draws the effect named for the type
// two before it (iettRandomHearts draws "Zigzag Wipe To Horizon", up to
// iettExplosionWipeInAndOut drawing "5 Pointed Star Wipe In and Out"), and
// the last two entries are drawn for no type. Kept as it is: stored
// settings and dialogs pick effects by their type number.
constexpr std::string_view EffectNames[TransitionEffectCount] = {
    "Cross Fade",  // 0
    "Fade Out",  // 1
    "Fade In",  // 2
    "Fade Out then In",  // 3
    "Wipe Left to Right",  // 4
    "Wipe Left to Right 2",  // 5
    "Wipe Right to Left",  // 6
    "Wipe Right to Left 2",  // 7
    "Wipe Top to Bottom",  // 8
    "Wipe Top to Bottom 2",  // 9
    "Wipe Bottom to Top",  // 10
    "Wipe Bottom to Top 2",  // 11
    "Slide from Top Left",  // 12
    "Slide from Top Right",  // 13
    "Slide from Bottom Left",  // 14
    "Slide from Bottom Right",  // 15
    "Push Left to Right",  // 16
    "Slide Out Left to Right",  // 17
    "Push Right to Left",  // 18
    "Slide Out Right to Left",  // 19
    "Push Top to Bottom",  // 20
    "Slide Out Top to Bottom",  // 21
    "Push Bottom to Top",  // 22
    "Slide Out Bottom to Top",  // 23
    "Random Points",  // 24
    "Random Boxes",  // 25
    "Wipe Out from Center",  // 26
    "Wipe In to Center",  // 27
    "Expand Out from Center",  // 28
    "Expand In to Center",  // 29
    "Expand from Left",  // 30
    "Expand from Right",  // 31
    "Expand from Top",  // 32
    "Expand from Bottom",  // 33
    "Expand from Top Left",  // 34
    "Expand from Top Right",  // 35
    "Expand from Bottom Left",  // 36
    "Expand from Bottom Right",  // 37
    "Expand in from Left",  // 38
    "Expand in from Right",  // 39
    "Expand in from Top",  // 40
    "Expand in from Bottom",  // 41
    "Expand in to Vertical Center",  // 42
    "Expand in to Horizon",  // 43
    "Expand in from Sides",  // 44
    "Expand in from Top and Bottom",  // 45
    "Expand out from Horizon",  // 46
    "Expand out from Vertical Center",  // 47
    "Wipe from Top Left",  // 48
    "Wipe from Top Right",  // 49
    "Wipe from Bottom Left",  // 50
    "Wipe from Bottom Right",  // 51
    "Wipe in from Top and Bottom",  // 52
    "Wipe from Horizon",  // 53
    "Wipe in from Sides",  // 54
    "Wipe out from Vertical Center",  // 55
    "Build up from Left",  // 56
    "Build up from Right",  // 57
    "Build up from Top",  // 58
    "Build up from Bottom",  // 59
    "Unroll from Left",  // 60
    "Unroll from Right",  // 61
    "Unroll from Top",  // 62
    "Unroll from Bottom",  // 63
    "Slide in from Left",  // 64
    "Slide in from Right",  // 65
    "Slide in from Top",  // 66
    "Slide in from Bottom",  // 67
    "Shrink to Top Left",  // 68
    "Shrink to Top Right",  // 69
    "Shrink to Bottom Left",  // 70
    "Shrink to Bottom Right",  // 71
    "Shrink to Center",  // 72
    "Quarters Wipe in to Center",  // 73
    "Quarters Expand to Center",  // 74
    "Quarters Slide in to Center",  // 75
    "Curved Wipe from Left",  // 76
    "Curved Wipe from Right",  // 77
    "Curved Wipe from Top",  // 78
    "Curved Wipe from Bottom",  // 79
    "Curved Wipe from Top Left",  // 80
    "Curved Wipe from Top Right",  // 81
    "Curved Wipe from Bottom Left",  // 82
    "Curved Wipe from Bottom Right",  // 83
    "Bars in from Left",  // 84
    "Bars in from Right",  // 85
    "Bars from Top",  // 86
    "Bars from Bottom",  // 87
    "Bars Left then Right",  // 88
    "Bars Right then Left",  // 89
    "Bars Top then Bottom",  // 90
    "Bars Bottom then Top",  // 91
    "Bars from both Sides",  // 92
    "Bars from Top and Bottom",  // 93
    "Shredded from Left",  // 94
    "Shredded from Right",  // 95
    "Shredded from Top",  // 96
    "Shredded from Bottom",  // 97
    "Shredded from Top and Left",  // 98
    "Shredded from Top and Right",  // 99
    "Shredded from Bottom and Left",  // 100
    "Shredded from Bottom and Right",  // 101
    "Shredded from Horizon and Left",  // 102
    "Shredded from Horizon and Right",  // 103
    "Shredded from Top and Vertical Center",  // 104
    "Shredded from Bottom and Vertical Center",  // 105
    "Shredded from Center",  // 106
    "Shredded to Center",  // 107
    "Shredded in to Horizon",  // 108
    "Shredded in to Vertical Center",  // 109
    "Shredded out from Horizon",  // 110
    "Shredded out from Vertical Center",  // 111
    "Expanding Rectangles",  // 112
    "Expanding Triangles",  // 113
    "Expanding Circles",  // 114
    "Expanding Diamonds",  // 115
    "Circular Wipe from Center",  // 116
    "Circular Wipe to Center",  // 117
    "Crisscross Wipe from Top Left",  // 118
    "Crisscross Wipe from Top Right",  // 119
    "Crisscross Wipe from Bottom Left",  // 120
    "Crisscross Wipe from Bottom Right",  // 121
    "Crisscross Wipe Bounce from Top Left",  // 122
    "Crisscross Wipe Bounce from Top Right",  // 123
    "Crisscross Wipe Bounce from Bottom Left",  // 124
    "Crisscross Wipe Bounce from Bottom Right",  // 125
    "Crisscross Wipe from Left Right and Top",  // 126
    "Crisscross Wipe from Left Right and Bottom",  // 127
    "Crisscross Wipe from Left Top and Bottom",  // 128
    "Crisscross Wipe from Top Left Right and Bottom",  // 129
    "Crisscross Wipe from Right Top and Bottom",  // 130
    "Crisscross Wipe from Bottom Left Top Right",  // 131
    "Wipe diagonal from Top Left",  // 132
    "Wipe diagonal from Top Right",  // 133
    "Wipe diagonal from Bottom Left",  // 134
    "Wipe diagonal from Bottom Right",  // 135
    "Diagonal Sweep Clockwise",  // 136
    "Diagonal Sweep Counter-Clockwise",  // 137
    "Sweep Clockwise",  // 138
    "Sweep Counter-Clockwise",  // 139
    "Starburst Clockwise",  // 140
    "Starburst Counter-Clockwise",  // 141
    "Rotational Rectangle Clockwise",  // 142
    "Rotational Rectangle Counter-Clockwise",  // 143
    "Rotational Star Clockwise",  // 144
    "Rotational Star Counter-Clockwise",  // 145
    "Speckled Wipe from Left",  // 146
    "Speckled Wipe from Right",  // 147
    "Speckled Wipe from Top",  // 148
    "Speckled Wipe from Bottom",  // 149
    "Push Left and Slide out",  // 150
    "Push Right and Slide out",  // 151
    "Push up and Slide out",  // 152
    "Push down and Slide out",  // 153
    "Push and Squeeze Left",  // 154
    "Push and Squeeze Right",  // 155
    "Push and Squeeze up",  // 156
    "Push and Squeeze down",  // 157
    "Horizontal Blinds",  // 158
    "Vertical Blinds",  // 159
    "Uneven Blinds from Left",  // 160
    "Uneven Blinds from Right",  // 161
    "Uneven Blinds from Top",  // 162
    "Uneven Blinds from Bottom",  // 163
    "Rectangles from the Left",  // 164
    "Rectangles from the Right",  // 165
    "Rectangles from the Top",  // 166
    "Rectangles from the Bottom",  // 167
    "Spiralling Rectangle Clockwise",  // 168
    "Spiralling Rectangle Counter-Clockwise",  // 169
    "Arrow Wipe from Left",  // 170
    "Arrow Wipe from Right",  // 171
    "Arrow Wipe from Top",  // 172
    "Arrow Wipe from Bottom",  // 173
    "Horizontal Bow Tie Wipe",  // 174
    "Vertical Bow Tie Wipe",  // 175
    "Diagonal Cross from Center",  // 176
    "Diagonal Cross to Center",  // 177
    "Zigzag Wipe from Horizon",  // 178
    "Zigzag Wipe from Vertical Center",  // 179
    "Diamond Wipe from Center",  // 180
    "Diamond Wipe to Center",  // 181
    "Diamond Wipe In and Out",  // 182
    "Triangular Wipe",  // 183
    "Random Big Boxes",  // 184
    "Page Flip",  // 185
    "Page Flip 2",  // 186
    "Reverse Page Flip",  // 187
    "Reverse Page Flip 2",  // 188
    "Zigzag Wipe To Horizon",  // 189
    "Zigzag Wipe To Vertical Center",  // 190
    "Random Hearts",  // 191
    "Random 5 Pointed Stars",  // 192
    "Random 6 Pointed Stars",  // 193
    "Random Explosions",  // 194
    "Expanding Hearts",  // 195
    "Expanding 5 Pointed Stars",  // 196
    "Expanding 6 Pointed Stars",  // 197
    "Expanding Explosions",  // 198
    "Expanding Lightning Bolts",  // 199
    "Heart Wipe from Center",  // 200
    "Heart Wipe to Center",  // 201
    "5 Pointed Star Wipe from Center",  // 202
    "5 Pointed Star Wipe to Center",  // 203
    "6 Pointed Star Wipe from Center",  // 204
    "6 Pointed Star Wipe to Center",  // 205
    "Explosion Wipe from Center",  // 206
    "Explosion Wipe to Center",  // 207
    "Cross Wipe from Center",  // 208
    "Cross Wipe to Center",  // 209
    "Heart Wipe In and Out",  // 210
    "5 Pointed Star Wipe In and Out",  // 211
    "6 Pointed Star Wipe In and Out",  // 212
    "Explosion Wipe In and Out",  // 213
};

// The two flag bytes by runs of entries.
struct TFlagRun {
    // Both ends are inclusive and count table entries from 0, not transition types: the run {48,
    // 55} starts at "Wipe from Top Left", which is type 49.
    int32_t First, Last;
    // These become the first two of an entry's four flag bytes.
    uint8_t Kind, Mode;
};
// The runs follow one another without gap or overlap from 0 to the last entry, 213. An entry
// inserted in the table shifts every run behind it, and the names have to move by the same amount
// because both are indexed by entry.
constexpr TFlagRun FlagRuns[] = {
    {0, 0, 0, 1},       {1, 2, 17, 0},      {3, 3, 0, 0},       {4, 11, 1, 1},      {12, 15, 9, 0},
    {16, 16, 10, 0},    {17, 17, 9, 0},     {18, 18, 10, 0},    {19, 19, 9, 0},     {20, 20, 10, 0},
    {21, 21, 9, 0},     {22, 22, 10, 0},    {23, 23, 9, 0},     {24, 25, 14, 1},    {26, 27, 1, 1},
    {28, 47, 12, 0},    {48, 55, 1, 1},     {56, 59, 16, 0},    {60, 63, 2, 1},     {64, 67, 9, 0},
    {68, 72, 11, 0},    {73, 73, 1, 1},     {74, 74, 12, 0},    {75, 75, 9, 0},     {76, 83, 3, 1},
    {84, 93, 8, 1},     {94, 111, 7, 1},    {112, 115, 13, 1},  {116, 117, 5, 1},   {118, 131, 8, 1},
    {132, 135, 4, 1},   {136, 145, 15, 1},  {146, 149, 2, 1},   {150, 157, 10, 0},  {158, 163, 16, 1},
    {164, 167, 17, 1},  {168, 169, 15, 1},  {170, 175, 4, 1},   {176, 177, 5, 1},   {178, 179, 4, 1},
    {180, 181, 5, 1},   {182, 182, 6, 1},   {183, 183, 4, 1},   {184, 184, 14, 1},  {185, 188, 0, 0},
    {189, 190, 4, 1},   {191, 194, 14, 1},  {195, 199, 13, 1},  {200, 209, 5, 1},   {210, 213, 6, 1},
};

// The flags spread out to one element per entry, together with the tally that lets the compiler
// check the runs above.
struct TFlagTable {
    // The braces zero the array, so an entry that no run covers would carry four zero bytes. That
    // looks the same as the valid flags of entry 3, so missing coverage can't be seen from the
    // flags themselves.
    std::array<uint8_t, 4> Flags[TransitionEffectCount]{};
    // How many runs have written each entry; only the compile-time check below reads it.
    int32_t Runs[TransitionEffectCount]{};
};
// Expands the runs into one flag array per entry. It is evaluated while compiling, so a run that
// reaches past the end of the table is a compile error rather than a stray write.
constexpr TFlagTable MakeFlags()
{
    TFlagTable T;
    for (const TFlagRun& R : FlagRuns)
        for (int32_t E = R.First; E <= R.Last; ++E) {
            // A run fills two bytes and leaves the other two at 0: {28, 47, 12, 0} gives each of
            // the entries 28 to 47 the flags {12, 0, 0, 0}. If two runs overlapped, the later one
            // would win here.
            T.Flags[E] = {R.Kind, R.Mode, 0, 0};
            // Counted rather than marked, so that an overlap (2) can be told from correct coverage
            // (1) just as a gap (0) can.
            ++T.Runs[E];
        }
    return T;
}
constexpr TFlagTable Flags = MakeFlags();
// Looks for any tally other than 1. Widening {3, 3} to {3, 4}, for example, would count entry 4
// twice, since {4, 11} covers it as well, and the build would stop at the assertion below.
constexpr bool EveryEntryFlaggedOnce()
{
    for (int32_t Runs : Flags.Runs)
        if (Runs != 1)
            return false;
    return true;
}
// This proves coverage only. A wrong Kind or Mode in a run still compiles.
static_assert(EveryEntryFlaggedOnce(), "every entry takes its flags from exactly one run");

// One procedure per block-transfer entry: the pixels go straight into the
// frame's rows.
template <int32_t Entry>
void BlockTransferProc(const TTransitionCall& Call)
{
    // Made anew for every call, so nothing is carried from one frame to the next through this
    // object.
    TFrameBlits Blits(Call.Frame, Call.From, Call.To);
    // Entry is a template argument, which lets a plain function pointer stand for one particular
    // effect without carrying any data. The bool result is dropped because a table procedure
    // returns nothing.
    DrawBlockTransferEffect(Entry, Blits, Call.Rect, Call.Percent);
}

// Builds the array of block-transfer procedures from a pack of entry numbers. The position in the
// array is the entry number only because the caller passes the complete sequence from 0 upwards.
template <int32_t... Entries>
constexpr std::array<TTransitionProc, TransitionEffectCount> BlockTransferProcs(
    std::integer_sequence<int32_t, Entries...>)
{
    // The pack expands to one element per entry: entry 48, a block transfer, gets the address of
    // BlockTransferProc<48>, and an entry of another kind gets nullptr, which MakeTable takes as
    // the sign to look elsewhere.
    return {(IsBlockTransferEntry(Entries) ? &BlockTransferProc<Entries> : nullptr)...};
}

// Joins the three sources, names, flags and procedures, which are all indexed by the same entry
// number.
std::array<TEffect, TransitionEffectCount> MakeTable()
{
    // The sequence runs from 0 to TransitionEffectCount - 1. As Blocks is constexpr,
    // IsBlockTransferEntry has to stay usable at compile time.
    constexpr auto Blocks = BlockTransferProcs(std::make_integer_sequence<int32_t, TransitionEffectCount>{});
    std::array<TEffect, TransitionEffectCount> Table{};
    for (int32_t E = 0; E < TransitionEffectCount; ++E) {
        TTransitionProc Proc = Blocks[size_t(E)];
        // Block transfers take precedence, and the region-clipped lookup is asked only for the
        // entries they leave open. Should that give nullptr too, the entry keeps its name and
        // flags, and DrawTableEffect refuses to draw it.
        if (Proc == nullptr)
            Proc = RegionClippedProc(E);
        // The order of the braces is the order of TEffect's members: name, procedure, flags.
        Table[size_t(E)] = {EffectNames[E], Proc, Flags.Flags[E]};
    }
    return Table;
}

}  // namespace

// Gives out the one shared table, read-only, by a reference that stays valid until the program's
// static objects are destroyed.
const std::array<TEffect, TransitionEffectCount>& TransitionEffectTable()
{
    // Built on the first call and kept. The language guarantees that a function-local static is
    // initialised once even when several threads arrive together, and a later call just returns
    // it.
    static const std::array<TEffect, TransitionEffectCount> Table = MakeTable();
    return Table;
}

// Draws one frame of a table entry. Entry counts from 0, so the engine passes its type number less
// one. False means that nothing was drawn, because the number is outside the table or the entry
// has no procedure; true means that the procedure was called.
bool DrawTableEffect(int32_t Entry, const TTransitionCall& Call)
{
    // Tested before the cast to size_t below, which would turn -1 into a huge index.
    if (Entry < 0 || Entry >= TransitionEffectCount)
        return false;
    const TTransitionProc Proc = TransitionEffectTable()[size_t(Entry)].Proc;
    if (Proc == nullptr)
        return false;
    // The procedures are written for 0 to 100.
    if (Call.Percent < 0 || Call.Percent > 100) {
        // The caller's record is const, so the correction goes into a copy: 130 is drawn as 100
        // and -5 as 0, while the caller still sees its own value. A call already in range is
        // passed on without that copy.
        TTransitionCall Clamped = Call;
        Clamped.Percent = std::clamp(Call.Percent, 0, 100);
        Proc(Clamped);
    } else {
        Proc(Call);
    }
    return true;
}

// Gives the effect units the full size of Rect and the size scaled for Percent.
TEffectGeometry EffectGeometry(const TRect& Rect, int32_t Percent)
{
    const TPercentSize S = PercentSize(Rect, Percent);
    // The order matters to callers that unpack the result by position: DrawWipeEffect binds it as
    // W, H, w, h, so swapping two members here would still compile but draw the wrong areas.
    return {S.Width, S.Height, S.ScaledWidth, S.ScaledHeight};
}

// Draws a block-transfer entry through whichever Blits it is given, so it serves the table's
// procedures and also callers with a TTransitionBlits of their own. The result tells whether one
// of the effect families accepted the entry.
bool DrawBlockTransferEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& Rect, int32_t Percent)
{
    // Entries of the other kind are turned away before any family is asked.
    if (!IsBlockTransferEntry(Entry))
        return false;
    // Repeated here because a direct caller does not pass through the clamp in DrawTableEffect.
    Percent = std::clamp(Percent, 0, 100);
    // The families are asked in turn, and || stops at the first that returns true, so one call
    // never draws two of them. This relies on a family returning false without having drawn when
    // the entry isn't its own, as the default branch of DrawWipeEffect does. Entry 56, a build-up,
    // is handled there.
    return DrawExpandingEffect(Entry, Blits, Rect, Percent) || DrawWipeEffect(Entry, Blits, Rect, Percent) ||
           DrawSlideEffect(Entry, Blits, Rect, Percent);
}
