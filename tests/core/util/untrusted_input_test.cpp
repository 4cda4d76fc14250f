// The checks every reader makes before it trusts a number from a file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
#include "core/mask/iemask.h"
#include "core/storage/tempfile_storage.h"
#include "core/util/untrusted_input.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

namespace {

// Says it holds Claimed bytes but delivers only Real ones.
class TLyingStream : public TStream {
public:
    TLyingStream(int64_t Claimed, int64_t Real) : FClaimed(Claimed), FReal(Real) {}
    int64_t Read(void* Buffer, int64_t Count) override
    {
        // The delivery is cut to what is left of FReal and never goes below zero, even when a seek
        // has put the position beyond it. With FReal 10, a request for 1000 bytes at position 0
        // returns 10 and the next one returns 0.
        const int64_t N = std::max<int64_t>(0, std::min(Count, FReal - FPosition));
        std::fill_n(static_cast<uint8_t*>(Buffer), N, 0xAB);
        FPosition += N;
        // Keeps the size of the request, not of the delivery, so a test can see how large a piece
        // the reader was ready to take at once.
        MostAsked = std::max(MostAsked, Count);
        return N;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, int Origin) override
    {
        // A seek from the end counts from FClaimed, so code that finds the size by seeking there
        // gets the claim and not the real length.
        FPosition = Origin == soFromBeginning ? Offset : Origin == soFromCurrent ? FPosition + Offset : FClaimed + Offset;
        return FPosition;
    }
    int64_t MostAsked = 0;

private:
    int64_t FClaimed, FReal, FPosition = 0;
};

// Fills the caller's stream with Size bytes of value 7 and returns its address; the caller keeps
// ownership. The position is set last because writing moves it.
TMemoryStream* StreamOf(TMemoryStream& S, int64_t Size, int64_t Position)
{
    std::vector<uint8_t> Bytes(size_t(Size), 7);
    if (Size)
        S.WriteBuffer(Bytes.data(), Size);
    S.SetPosition(Position);
    return &S;
}

}  // namespace

// Rows are padded to four bytes, and the cap is inclusive. For 3 x 2 at 24 bits a row has 9 bytes,
// padded to 12, so two rows make 24. For 5 x 5 at 8 bits a row takes 8, which makes 40: accepted
// with cap 40, refused as -1 with cap 39.
TEST(UntrustedInput, CheckedImageBytes)
{
    struct {
        int64_t W, H, Bits, Cap, Expected;
    } Cases[] = {
        {1, 1, 1, 100, 4},
        {3, 2, 24, 100, 24},
        {33, 1, 1, 100, 8},
        {5, 5, 8, 40, 40},
        {5, 5, 8, 39, -1},
        {0, 5, 8, 100, -1},
        {5, -1, 8, 100, -1},
        {5, 5, 0, 100, -1},
        {INT64_MAX, 1, 8, IEMaxBitmapBytes, -1},
        {1, INT64_MAX, 8, IEMaxBitmapBytes, -1},
        {INT32_MAX, INT32_MAX, 32, IEMaxBitmapBytes, -1},
        {65536, 65536, 32, IEMaxBitmapBytes, 65536LL * 65536 * 4},
        {1 << 30, 1 << 30, 65535, IEMaxBitmapBytes, -1},
    };
    // The cases with huge sides would overflow 64 bits if simply multiplied: INT32_MAX squared
    // times 4 bytes is near 2^64. They must come out as -1, not as a small wrapped number that
    // passes the cap.
    for (auto& C : Cases)
        EXPECT_EQ(IECheckedImageBytes(C.W, C.H, C.Bits, C.Cap), C.Expected) << C.W << " x " << C.H << " x " << C.Bits;
}

TEST(UntrustedInput, AllocationFailureIsTheAbortFlagAndAnEmptyBitmap)
{
    bool Aborted = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    TIEBitmap B(4, 4, ie24RGB);
    // The width is above INT32_MAX. B held a 4 x 4 picture before, so the empty bitmap expected
    // below shows that a refusal also drops the old content.
    EXPECT_FALSE(IEAllocateChecked(&B, 3000000000LL, 2, ie24RGB, Progress));
    EXPECT_TRUE(Aborted);
    EXPECT_TRUE(B.IsEmpty());

    // The flag is cleared by hand before a call, so that a true one comes from that call and a
    // false one shows that success leaves it alone.
    Aborted = false;
    // A row of 100 pixels takes 300 bytes, so the picture needs 30000, far above the 1000 given as
    // the last argument.
    EXPECT_FALSE(IEAllocateChecked(&B, 100, 100, ie24RGB, Progress, 1000));
    EXPECT_TRUE(Aborted);

    Aborted = false;
    EXPECT_TRUE(IEAllocateChecked(&B, 7, 3, ie8p, Progress));
    EXPECT_FALSE(Aborted);
    EXPECT_EQ(B.GetWidth(), 7);
    EXPECT_EQ(B.GetPixelFormat(), ie8p);

    TIEMask Mask;
    EXPECT_FALSE(IEAllocateMaskChecked(&Mask, INT32_MAX, INT32_MAX, 8, Progress));
    EXPECT_TRUE(Aborted);
    EXPECT_EQ(Mask.GetWidth(), 0);
    Aborted = false;
    EXPECT_TRUE(IEAllocateMaskChecked(&Mask, 9, 2, 8, Progress));
    EXPECT_FALSE(Aborted);
    EXPECT_EQ(Mask.GetHeight(), 2);

    // Without an abort flag the answer alone tells.
    TIEProgressRecord NoFlag;
    EXPECT_FALSE(IEAllocateChecked(&B, 0, 1, ie24RGB, NoFlag));
}

// Storage refused for a picture of a size in range (no memory block, no
// segments, no temporary file; a platform bitmap the machine has no memory
// for) is the program's want, raised; a size out of range, or a format the
// platform bitmap cannot hold, stays the file's, the abort flag alone.
TEST(UntrustedInput, StorageRefusedForASizeInRangeIsTheProgramsFailure)
{
    // Both switches are process-wide, so their values are kept here and put back once the cases
    // without storage are done.
    const bool Segmented = SegmentedAllocation, Fallback = TempFileFallback;
    SegmentedAllocation = TempFileFallback = false;
    bool Aborted = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    TIEBitmap B;
    // With the two switches off, these settings leave the bitmap no way to get storage. The 40 x
    // 30 picture needs only 3600 bytes, so the refusal cannot come from its size.
    B.MinFileSize = INT64_MAX;
    B.AllocatorKind = NoBlockAllocator;
    EXPECT_THROW(IEAllocateChecked(&B, 40, 30, ie24RGB, Progress), std::bad_alloc);
    EXPECT_TRUE(Aborted);
    EXPECT_TRUE(B.IsEmpty());
    Aborted = false;
    // Storage is still refused here, yet nothing is thrown: the size has to be judged before
    // storage is asked for.
    EXPECT_FALSE(IEAllocateChecked(&B, 3000000000LL, 2, ie24RGB, Progress));
    EXPECT_TRUE(Aborted);
    SegmentedAllocation = Segmented;
    TempFileFallback = Fallback;

    TIEBitmap Platform;
    Platform.SetLocation(ieTBitmap);
    Aborted = false;
    EXPECT_FALSE(IEAllocateChecked(&Platform, 40, 30, ieRGB48, Progress));
    EXPECT_TRUE(Aborted);
    // 60 GB, within the largest picture's bound.
    const int64_t Huge = int64_t(200000) * 100000 * 3;
    // A machine with this much memory could really satisfy the request, so the case runs only
    // where physical memory is smaller.
    if (PhysicalMemorySize(true) < Huge) {
        Aborted = false;
        EXPECT_THROW(IEAllocateChecked(&Platform, 200000, 100000, ie24RGB, Progress), std::bad_alloc);
        EXPECT_TRUE(Aborted);
        EXPECT_TRUE(Platform.IsEmpty());
    }
}

TEST(UntrustedInput, CountsAreCheckedAgainstWhatTheStreamHolds)
{
    TMemoryStream M;
    TStream* S = StreamOf(M, 100, 60);
    EXPECT_EQ(IEStreamRemaining(S), 40);
    EXPECT_TRUE(IEStreamHolds(S, 40));
    EXPECT_FALSE(IEStreamHolds(S, 41));
    EXPECT_FALSE(IEStreamHolds(S, -1));

    uint8_t Buffer[64] = {};
    // One byte more than the 40 left fails as a whole: neither the position nor the buffer may
    // change, so a caller can still try something else.
    EXPECT_FALSE(IEReadChecked(S, Buffer, 41));
    EXPECT_EQ(S->GetPosition(), 60);  // nothing was read
    EXPECT_EQ(Buffer[0], 0);
    EXPECT_TRUE(IEReadChecked(S, Buffer, 40));
    EXPECT_EQ(Buffer[39], 7);
    EXPECT_EQ(IEStreamRemaining(S), 0);

    // The end itself is a valid target, since a reader may stop there; one byte beyond it is
    // refused and the position stays.
    EXPECT_TRUE(IESeekChecked(S, 100));
    EXPECT_FALSE(IESeekChecked(S, 101));
    EXPECT_FALSE(IESeekChecked(S, -1));
    EXPECT_EQ(S->GetPosition(), 100);
    EXPECT_TRUE(IESeekChecked(S, 3));
    EXPECT_EQ(IEStreamRemaining(S), 97);

    std::vector<uint8_t> Block;
    // From position 3 there are 97 bytes left, so 98 must be refused before the block is sized.
    EXPECT_FALSE(IEReadBlockChecked(S, 98, Block));
    EXPECT_TRUE(Block.empty());
    EXPECT_EQ(S->GetPosition(), 3);
    EXPECT_TRUE(IEReadBlockChecked(S, 97, Block));
    EXPECT_EQ(Block.size(), 97u);
}

TEST(UntrustedInput, AStreamThatLiesCostsOnlyWhatItDelivers)
{
    // It claims a terabyte and delivers ten bytes.
    TLyingStream S(int64_t(1) << 40, 10);
    std::vector<uint8_t> Block;
    // Half a terabyte is within the claim, so a check against the stream's size passes and only
    // the reading itself can find the shortage.
    EXPECT_FALSE(IEReadBlockChecked(&S, int64_t(1) << 39, Block));
    EXPECT_EQ(Block.size(), 10u);
    // The reader has to go in pieces of at most 1 MiB and let the block grow with the data, or the
    // false claim would cost memory in advance.
    EXPECT_LE(S.MostAsked, int64_t(1) << 20);
    EXPECT_LT(Block.capacity(), size_t(4) << 20);
}

// A stream's own error is the data's (false), but a failure of the
// program's own under the stream says nothing of the data: each bounded
// helper raises it, so that no reader takes it for a short file.
TEST(UntrustedInput, TheBoundedHelpersPassTheProgramsOwnFailureOn)
{
    struct TRaising : TMemoryStream {
        std::function<void()> Raise;
        int64_t Read(void*, int64_t) override
        {
            Raise();
            return 0;
        }
        int64_t Seek(int64_t Offset, int Origin) override
        {
            // Only a seek to a positive absolute offset raises. Seeks relative to the end or the
            // current position, and the return to 0, still work, so the failure comes from the
            // step under test.
            if (Origin == soFromBeginning && Offset > 0)
                Raise();
            return TMemoryStream::Seek(Offset, Origin);
        }
    };
    const struct {
        const char* Name;
        std::function<void()> Raise;
        bool Program;
    } Failures[] = {
        {"memory run out", [] { throw std::bad_alloc(); }, true},
        {"a temporary store that fails", [] { throw EProgramFailure("No space left on device"); }, true},
        {"a read error", [] { throw EReadError(); }, false},
    };
    for (const auto& F : Failures) {
        SCOPED_TRACE(F.Name);
        TRaising S;
        // Raise is still empty at this point, and calling an empty std::function throws, so the
        // stream is filled and rewound to 0 before the failure is set.
        StreamOf(S, 100, 0);
        S.Raise = F.Raise;
        uint8_t Buffer[8];
        std::vector<uint8_t> Block;
        const std::function<bool()> Calls[] = {
            [&] { return IEReadChecked(&S, Buffer, 8); },
            [&] { return IEReadBlockChecked(&S, 8, Block); },
            [&] { return IESeekChecked(&S, 8); },
        };
        for (const auto& Call : Calls) {
            if (F.Program) {
                EXPECT_THROW(Call(), std::exception);
            } else {
                EXPECT_FALSE(Call());
            }
        }
    }
}

TEST(UntrustedInput, BoundedBytesNeverReadPastTheEnd)
{
    const uint8_t Data[] = {1, 2, 3};
    TIEBoundedBytes In(Data, 3);
    uint8_t V = 0;
    EXPECT_TRUE(In.Take(V));
    EXPECT_EQ(V, 1);
    // Two bytes are left after the first Take, so a block of three gives null and consumes
    // nothing.
    EXPECT_EQ(In.TakeBlock(3), nullptr);
    EXPECT_EQ(In.Remaining(), 2);
    const uint8_t* Rest = In.TakeBlock(2);
    ASSERT_NE(Rest, nullptr);
    EXPECT_EQ(Rest[1], 3);
    EXPECT_FALSE(In.Take(V));
    // A failed Take leaves the caller's variable as it was.
    EXPECT_EQ(V, 1);
    // A negative length counts as an empty range.
    EXPECT_EQ(TIEBoundedBytes(Data, -5).Remaining(), 0);
}
