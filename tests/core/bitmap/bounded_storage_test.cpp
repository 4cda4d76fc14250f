// Bounded memory for pictures read and coded: inside a scope a bitmap above
// the bound goes to a temporary file whatever its own threshold, outside it
// the threshold alone decides; a large picture whose temporary file cannot
// be had is the program's failure, told with the system's reason, and
// never falls back to memory.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <optional>
#include <thread>

#include "core/bitmap/bounded_storage.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/progress_record.h"
#include "core/util/untrusted_input.h"
#include "platform/system/exceptions.h"
#include "platform/system/system_reasons.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

// A grey picture of Rows rows of 1 MiB: 65 rows pass the bound.
constexpr int32_t RowBytes = 1 << 20;
constexpr int32_t AboveBound = int32_t(IEBoundedMemoryBytes / RowBytes) + 1;

TIELocation LocationOfAllocation(int32_t Rows, int64_t MinFileSize)
{
    TIEBitmap B;
    B.MinFileSize = MinFileSize;
    EXPECT_TRUE(B.Allocate(RowBytes, Rows, ie8g));
    return B.GetLocation();
}

TEST(BoundedStorage, InsideAScopeOnlyBitmapsAboveTheBoundGoToAFile)
{
    struct TCase {
        const char* Name;
        bool Scope;
        int32_t Rows;
        int64_t MinFileSize;
        TIELocation Expected;
    };
    const TCase Cases[] = {
        {"outside, above the bound", false, AboveBound, INT64_MAX, ieMemory},
        {"inside, above the bound", true, AboveBound, INT64_MAX, ieFile},
        {"inside, below the bound", true, AboveBound - 2, INT64_MAX, ieMemory},
        // A lower threshold of the bitmap's own still applies.
        {"inside, a lower threshold", true, 2, RowBytes, ieFile},
        {"outside, a lower threshold", false, 2, RowBytes, ieFile},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.Scope) {
            const TIEBoundedStorageScope Bounded;
            EXPECT_EQ(LocationOfAllocation(C.Rows, C.MinFileSize), C.Expected);
        } else {
            EXPECT_EQ(LocationOfAllocation(C.Rows, C.MinFileSize), C.Expected);
        }
    }
}

TEST(BoundedStorage, AScopeHoldsOnItsOwnThreadUntilItEnds)
{
    {
        const TIEBoundedStorageScope Outer;
        {
            const TIEBoundedStorageScope Inner;
        }
        // The inner scope's end leaves the outer one in force.
        EXPECT_TRUE(IEBoundedStorageActive());
        bool OtherThread = true;
        std::thread([&] { OtherThread = IEBoundedStorageActive(); }).join();
        EXPECT_FALSE(OtherThread);
        // A picture moved to memory on request inside the scope stays in
        // its file.
        TIEBitmap B;
        B.MinFileSize = INT64_MAX;
        ASSERT_TRUE(B.Allocate(RowBytes, AboveBound, ie8g));
        FillPattern(B, 3);
        B.SetLocation(ieMemory);
        EXPECT_EQ(B.GetLocation(), ieFile);
        EXPECT_EQ(FirstRowOffPattern(B, 3), -1);
    }
    EXPECT_FALSE(IEBoundedStorageActive());
}

// The ways a temporary file cannot be had, each with the system's error.
struct TNoRoom {
    const char* Name;
    int Errno;
};

class NoRoomForALargePicture : public testing::TestWithParam<TNoRoom> {
protected:
    // Holds the condition while the test body runs.
    struct TCondition {
        explicit TCondition(int Errno)
        {
            if (Errno == EFBIG)
                Limit.emplace(rlim_t(1) << 20);
            else
                IETempDirectory = "/nonexistent-quirebind-folder/";
        }
        ~TCondition() { IETempDirectory = Saved; }
        std::string Saved = IETempDirectory;
        std::optional<pdftest::FileSizeLimit> Limit;
    };
};

TEST_P(NoRoomForALargePicture, IsTheProgramsFailureNeverMemory)
{
    const TNoRoom& C = GetParam();
    const std::string Reason = SystemReason(C.Errno);
    const TCondition Condition(C.Errno);
    const TIEBoundedStorageScope Bounded;

    // Allocate raises and leaves the bitmap empty.
    TIEBitmap B;
    std::exception_ptr Failure;
    try {
        B.Allocate(RowBytes, AboveBound, ie8g);
    } catch (...) {
        Failure = std::current_exception();
    }
    ASSERT_TRUE(Failure) << "the picture went to " << (B.GetLocation() == ieMemory ? "memory" : "a file");
    EXPECT_TRUE(IsProgramFailure(Failure));
    EXPECT_EQ(FailureReason(Failure), Reason);
    EXPECT_TRUE(B.IsEmpty());
    EXPECT_EQ(B.GetWidth(), 0);

    // The readers' checked allocation lets it through instead of taking it
    // for a bad file.
    TIEBitmap R;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    EXPECT_THROW(IEAllocateChecked(&R, RowBytes, AboveBound, ie8g, Progress), EProgramFailure);
    EXPECT_TRUE(R.IsEmpty());

    // A copy of a large picture meets the same end.
    TIEBitmap Source;
    Source.MinFileSize = INT64_MAX;
    {
        // Made outside the scope's reach: in memory.
        bool Made = false;
        std::thread([&] { Made = Source.Allocate(RowBytes, AboveBound, ie8g); }).join();
        ASSERT_TRUE(Made);
    }
    TIEBitmap Copy;
    EXPECT_THROW(Copy.Assign(&Source), EProgramFailure);
    EXPECT_TRUE(Copy.IsEmpty());

    // A picture within the bound that its threshold sends to a file that
    // cannot be had lives in memory, as before.
    TIEBitmap Small;
    Small.MinFileSize = 0;
    ASSERT_TRUE(Small.Allocate(RowBytes, 2, ie8g));
    EXPECT_EQ(Small.GetLocation(), ieMemory);
}

INSTANTIATE_TEST_SUITE_P(Storage, NoRoomForALargePicture,
                         testing::Values(TNoRoom{"FolderMissing", ENOENT}, TNoRoom{"FileSizeLimit", EFBIG}),
                         [](const testing::TestParamInfo<TNoRoom>& Info) { return std::string(Info.param.Name); });

}  // namespace
