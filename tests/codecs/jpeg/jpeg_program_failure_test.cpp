// The reader tells the program's own failures from the file's. Memory that
// runs out or storage the program cannot have (IsProgramFailure), raised by
// the bitmap's rows, its allocation, the stream or a progress handler, goes
// to the caller as it was raised, also from inside the library's frames; any
// other failure there ends the read with the abort flag, as bad data does.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "platform/system/exceptions.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"

using namespace jpegtest;

namespace {

// A bitmap whose storage fails: its allocation, or its rows from FailFrom on.
class TFailingBitmap : public TIEBitmap {
public:
    std::function<void()> Raise;
    bool FailAllocation = false;
    int32_t FailFrom = -1;

    bool Allocate(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat) override
    {
        if (FailAllocation)
            Raise();
        return TIEBitmap::Allocate(Width, Height, PixelFormat);
    }
    uint8_t* GetScanline(int32_t Row) override
    {
        if (FailFrom >= 0 && Row >= FailFrom)
            Raise();
        return TIEBitmap::GetScanline(Row);
    }
};

// A stream over a block whose reads fail once they reach FailAt.
class TFailingStream : public TIEMemStream {
public:
    TFailingStream(const Bytes& Data, int64_t FailAt, std::function<void()> Raise)
        : TIEMemStream(Data.data(), int64_t(Data.size())), FFailAt(FailAt), FRaise(std::move(Raise))
    {
    }
    int64_t Read(void* Buffer, int64_t Count) override
    {
        if (GetPosition() + Count > FFailAt)
            FRaise();
        return TIEMemStream::Read(Buffer, Count);
    }

private:
    int64_t FFailAt;
    std::function<void()> FRaise;
};

enum class Where { Rows, Allocation, Stream, Progress };

struct Outcome {
    std::string Raised;  // what reached the caller, empty for nothing
    bool Aborting = false;
    int32_t Rows = 0;
    int64_t MinFileSize = 0;
};

// Reads Data with a failure raised at Where; MinFileSize is the bitmap's
// threshold before the read.
Outcome ReadFailing(const Bytes& Data, Where At, const std::function<void()>& Raise, int64_t MinFileSize)
{
    Outcome Result;
    TFailingBitmap Bitmap;
    Bitmap.MinFileSize = MinFileSize;
    Bitmap.Raise = Raise;
    Bitmap.FailAllocation = At == Where::Allocation;
    Bitmap.FailFrom = At == Where::Rows ? 40 : -1;
    // Past the first buffer the library's source fills, in the rows' data.
    TFailingStream Stream(Data, At == Where::Stream ? 100000 : INT64_MAX, Raise);
    TIOParamsVals Params(nullptr);
    TIEProgressRecord Progress;
    Progress.Aborting = &Result.Aborting;
    Progress.OnProgress = [&](TObject*, int32_t Percent) {
        if (At == Where::Progress && Percent >= 20)
            Raise();
    };
    try {
        Result.Rows = JpegDecodeStream(&Stream, nullptr, &Bitmap, Params, Progress, false, false, true, false, true,
                                       true, -1, false);
    } catch (const std::bad_alloc&) {
        Result.Raised = "bad_alloc";
    } catch (const EProgramFailure& E) {
        Result.Raised = E.what();
    }
    Result.MinFileSize = Bitmap.MinFileSize;
    return Result;
}

}  // namespace

TEST(JpegProgramFailures, TheProgramsOwnGoToTheCallerAndTheRestAreTheAbortFlag)
{
    constexpr int32_t Side = 512;
    // Textured, so that its data run well past the source's first buffer.
    const Bytes Photo = RawJpeg(Side, Side, 3, JCS_YCbCr, false, TexturedSamples(Side, Side, 3));
    ASSERT_GT(Photo.size(), 200000u);
    // A flat page claiming far more than its bytes: its bitmap is sent to a
    // temporary file, where a full folder fails the allocation.
    const Bytes Flat = RawJpeg(Side, Side, 1, JCS_GRAYSCALE, false, Bytes(size_t(Side) * Side, 200), true);
    const Bytes Page = ClaimingSize(Flat, 8000, 8000);

    const auto NoMemory = [] { throw std::bad_alloc(); };
    const auto NoSpace = [] { throw EProgramFailure("No space left on device"); };
    const auto BadRead = [] { throw EReadError(); };
    const auto Refused = [] { throw EInvalidOperation("not now"); };
    struct Case {
        const char* Name;
        const Bytes& Data;
        Where At;
        std::function<void()> Raise;
        std::string Expected;  // empty: the abort flag
    };
    const Case Cases[] = {
        {"memory ran out for a row", Photo, Where::Rows, NoMemory, "bad_alloc"},
        {"a row's storage failed", Photo, Where::Rows, NoSpace, "No space left on device"},
        {"a row could not be had otherwise", Photo, Where::Rows, Refused, ""},
        {"memory ran out in the stream", Photo, Where::Stream, NoMemory, "bad_alloc"},
        {"the stream's storage failed", Photo, Where::Stream, NoSpace, "No space left on device"},
        {"the stream could not be read", Photo, Where::Stream, BadRead, ""},
        {"memory ran out in a progress handler", Photo, Where::Progress, NoMemory, "bad_alloc"},
        {"a progress handler raised otherwise", Photo, Where::Progress, Refused, ""},
        {"no room for the bitmap in the temporary folder", Page, Where::Allocation, NoSpace,
         "No space left on device"},
    };
    constexpr int64_t Threshold = int64_t(1) << 30;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Outcome O = ReadFailing(C.Data, C.At, C.Raise, Threshold);
        EXPECT_EQ(O.Raised, C.Expected);
        if (C.Expected.empty()) {
            EXPECT_TRUE(O.Aborting);
            EXPECT_LT(O.Rows, Side);
        }
        // The reader's choice of a temporary file for a bitmap far beyond
        // its data lasts only for its allocation, whatever ends it.
        EXPECT_EQ(O.MinFileSize, Threshold);
    }
}
