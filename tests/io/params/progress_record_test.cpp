/*
 * Drives a progress record through begin, step, report and abort, checking the percentages passed
 * to its callback and the flag it shares with its caller.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/params/progress_record.h"

namespace {

struct Reporter : TObject {};

}  // namespace

TEST(TIEProgressRecord, StepsReportTruncatedPercentToTheSender)
{
    Reporter Sender;
    std::vector<int32_t> Seen;
    TIEProgressRecord Progress;
    Progress.Sender = &Sender;
    Progress.OnProgress = [&](TObject* From, int32_t Percent) {
        EXPECT_EQ(From, &Sender);
        Seen.push_back(Percent);
    };
    // A stale non-zero count makes the check after begin prove that it resets the counter.
    Progress.Counter = 7;
    IEProgressBegin(Progress, 3);
    EXPECT_EQ(Progress.Counter, 0);
    for (int i = 0; i < 3; ++i)
        IEProgressStep(Progress);
    // Two of three units is 66.67 percent, so rounding instead of truncating would give 67 and
    // fail here.
    EXPECT_EQ(Seen, (std::vector<int32_t>{33, 66, 100}));
}

TEST(TIEProgressRecord, NoUnitsAndNoCallbackAreHarmless)
{
    TIEProgressRecord Progress;
    IEProgressBegin(Progress, 0);
    // Zero units must give a zero share, not the infinity of a floating-point division by zero.
    EXPECT_EQ(Progress.PerUnit, 0.0);
    IEProgressStep(Progress);  // no callback set: nothing is called
    IEProgressReport(Progress, 50);
    // The step counts even without a callback, while the direct report leaves the counter alone.
    EXPECT_EQ(Progress.Counter, 1);
}

TEST(TIEProgressRecord, AbortFlagIsTheCallers)
{
    TIEProgressRecord Progress;
    EXPECT_FALSE(IEProgressAborting(Progress));
    IEProgressAbort(Progress);  // no flag to set
    bool Aborting = false;
    // The record holds only a pointer, so the caller's bool must outlive its use.
    Progress.Aborting = &Aborting;
    EXPECT_FALSE(IEProgressAborting(Progress));
    IEProgressAbort(Progress);
    EXPECT_TRUE(Aborting);
    EXPECT_TRUE(IEProgressAborting(Progress));
}
