/*
 * Checks how scroll bar requests reach the platform by swapping its function tables for recorders.
 * A test calls the functions under test, and the recorders append their arguments, with the name
 * of the table they were reached through, to the shared list Calls. The fixture saves both tables
 * and empties the list before a test, then restores the tables after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/geometry/scroll_bar_calls.h"

namespace {

// What reached the platform, and through which table.
struct Call {
    // Flag holds the redraw argument of an info call and the show argument of a show call. What a
    // call does not carry stays zero or false.
    std::string Table, What;
    int32_t Bar = 0;
    SCROLLINFO Info;
    uint32_t Arrows = 0;
    bool Flag = false;
};
std::vector<Call> Calls;

// The table's name is a template argument, so one template yields a separate recorder for each
// table.
template <const char* Table>
int32_t RecordInfo(TWinControl*, int32_t Bar, const SCROLLINFO& Info, bool Redraw)
{
    Calls.push_back({Table, "info", Bar, Info, 0, Redraw});
    return Info.nPos;
}
template <const char* Table>
bool RecordEnable(TWinControl*, int32_t Bar, uint32_t Arrows)
{
    Calls.push_back({Table, "enable", Bar, {}, Arrows, false});
    return true;
}
template <const char* Table>
bool RecordShow(TWinControl*, int32_t Bar, bool Show)
{
    Calls.push_back({Table, "show", Bar, {}, 0, Show});
    return true;
}

// A template argument needs an array with static storage and a name, so a string literal could not
// be passed directly.
constexpr char kStandard[] = "standard";
constexpr char kFlat[] = "flat";

// Puts recorders in the slots for one test and the platform's own back after.
class ScrollBarCalls : public testing::Test {
protected:
    // The flat table keeps the platform's own entries until a test calls InstallFlat.
    void SetUp() override
    {
        SavedStandard = StandardScrollBarFunctions();
        SavedFlat = FlatScrollBarFunctions();
        StandardScrollBarFunctions() = {RecordInfo<kStandard>, RecordEnable<kStandard>, RecordShow<kStandard>};
        Calls.clear();
    }
    void TearDown() override
    {
        StandardScrollBarFunctions() = SavedStandard;
        FlatScrollBarFunctions() = SavedFlat;
    }
    void InstallFlat() { FlatScrollBarFunctions() = {RecordInfo<kFlat>, RecordEnable<kFlat>, RecordShow<kFlat>}; }
    TScrollBarFunctions SavedStandard, SavedFlat;
};

TEST_F(ScrollBarCalls, RecordsCarryOnlyWhatTheirMaskNames)
{
    SetScrollBarState(nullptr, SB_VERT, 0, 500, 100, 42, true, false);
    SetScrollBarRange(nullptr, SB_HORZ, -5, 65535, false, false);
    SetScrollBarPosition(nullptr, SB_VERT, 7, true, false);
    ASSERT_EQ(Calls.size(), 3u);
    for (const Call& C : Calls)
        EXPECT_EQ(C.Info.cbSize, 28u);
    const SCROLLINFO& State = Calls[0].Info;
    // 7 is range 1, page 2 and position 4 together. The other two calls carry 1 and 4 alone, and
    // the fields checked outside their mask must be zero.
    EXPECT_EQ(State.fMask, 7u);
    EXPECT_EQ(State.nMin, 0);
    EXPECT_EQ(State.nMax, 500);
    EXPECT_EQ(State.nPage, 100u);
    EXPECT_EQ(State.nPos, 42);
    EXPECT_EQ(Calls[0].Bar, SB_VERT);
    EXPECT_TRUE(Calls[0].Flag);
    const SCROLLINFO& Range = Calls[1].Info;
    EXPECT_EQ(Range.fMask, 1u);
    EXPECT_EQ(Range.nMin, -5);
    EXPECT_EQ(Range.nMax, 65535);
    EXPECT_EQ(Range.nPage, 0u);
    EXPECT_EQ(Range.nPos, 0);
    EXPECT_FALSE(Calls[1].Flag);
    const SCROLLINFO& Pos = Calls[2].Info;
    EXPECT_EQ(Pos.fMask, 4u);
    EXPECT_EQ(Pos.nPos, 7);
    EXPECT_EQ(Pos.nMax, 0);
}

TEST_F(ScrollBarCalls, FlatGoesToTheFlatBarsWhenTheyExist)
{
    // None on this platform: the standard bars serve.
    SetScrollBarPosition(nullptr, SB_HORZ, 3, true, true);
    EnableScrollBarFlat(nullptr, SB_HORZ, ESB_DISABLE_BOTH, true);
    ShowScrollBarFlat(nullptr, SB_BOTH, false, true);
    ASSERT_EQ(Calls.size(), 3u);
    for (const Call& C : Calls)
        EXPECT_EQ(C.Table, kStandard);
    EXPECT_EQ(Calls[1].Arrows, ESB_DISABLE_BOTH);
    EXPECT_EQ(Calls[2].Bar, SB_BOTH);

    Calls.clear();
    InstallFlat();
    SetScrollBarPosition(nullptr, SB_HORZ, 3, true, true);
    EnableScrollBarFlat(nullptr, SB_HORZ, ESB_ENABLE_BOTH, true);
    ShowScrollBarFlat(nullptr, SB_VERT, true, true);
    // The last argument declines flat bars for this call, so it goes to the standard table
    // although a flat one is installed.
    ShowScrollBarFlat(nullptr, SB_VERT, true, false);
    ASSERT_EQ(Calls.size(), 4u);
    EXPECT_EQ(Calls[0].Table, kFlat);
    EXPECT_EQ(Calls[1].Table, kFlat);
    EXPECT_EQ(Calls[2].Table, kFlat);
    EXPECT_TRUE(Calls[2].Flag);
    EXPECT_EQ(Calls[3].Table, kStandard);
}

}  // namespace
