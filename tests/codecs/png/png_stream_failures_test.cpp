// The stream under the PNG reader and writer is called by libpng from inside
// its own frames. A failure of the program's own that the stream raises
// there (memory run out, a temporary store that fails) reaches the caller
// as it was raised, the read's abort flag set; any other failure of the
// stream is the abort flag alone, as a file cut short is.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/system/exceptions.h"
#include "tests/codecs/png/png_test_support.h"
#include "tests/codecs/reader_program_failures.h"

using namespace pngtest;

namespace {

struct TStreamOutcome {
    std::exception_ptr Raised;
    bool Aborting = false;
};

TStreamOutcome ReadThrough(const Bytes& File, int64_t CallToFail, const std::function<void()>& Raise,
                           int64_t* Reads = nullptr)
{
    readerfailures::TRaisingStream In;
    In.Write(File.data(), int64_t(File.size()));
    In.SetPosition(0);
    In.CallToFail = CallToFail;
    In.Raise = Raise;
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    TStreamOutcome Out;
    TIEProgressRecord Progress;
    Progress.Aborting = &Out.Aborting;
    try {
        PngDecodeStream(&In, &Bitmap, Params, Progress, false);
    } catch (...) {
        Out.Raised = std::current_exception();
    }
    if (Reads)
        *Reads = In.Reads;
    return Out;
}

TStreamOutcome WriteThrough(TIEBitmap& Picture, int64_t CallToFail, const std::function<void()>& Raise,
                            int64_t* Writes = nullptr)
{
    readerfailures::TRaisingStream Out;
    Out.CallToFail = CallToFail;
    Out.Raise = Raise;
    TIOParamsVals Params(nullptr);
    Params.PngCompression = 0;  // every row's bytes go out as they come
    TStreamOutcome Result;
    TIEProgressRecord Progress;
    Progress.Aborting = &Result.Aborting;
    try {
        PngEncodeStream(&Out, &Picture, Params, Progress, nullptr);
    } catch (...) {
        Result.Raised = std::current_exception();
    }
    if (Writes)
        *Writes = Out.Writes;
    return Result;
}

// Interlaced with alpha, varied enough that its image data take many reads.
Bytes StreamTestPng()
{
    PngSpec S;
    S.Width = 300;
    S.Height = 200;
    S.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    S.Interlaced = true;
    S.Rows = PackRows(S.Width, S.Height, 8, 4,
                      [](uint32_t X, uint32_t Y, int C) { return (X * 7u + Y * 13u + uint32_t(C) * 5u) * 31u % 256u; });
    return MakePng(S);
}

// A stream's failures, and a bad array length, which libpng's callers
// raise for what the data ask and is no failure of the program's.
std::vector<readerfailures::TRaisedFailure> PngStreamFailures()
{
    auto Failures = readerfailures::StreamFailures(
        {"a read or write error of the stream", [] { throw EReadError("I/O error"); }, false});
    Failures.push_back({"an array length from the data", [] { throw std::bad_array_new_length(); }, false});
    return Failures;
}

}  // namespace

TEST(PngStreamFailures, TheProgramsOwnRaisedByTheStreamUnderTheReaderReachTheCaller)
{
    const Bytes File = StreamTestPng();
    int64_t Reads = 0;
    const TStreamOutcome Plain = ReadThrough(File, 0, {}, &Reads);
    ASSERT_FALSE(Plain.Raised);
    ASSERT_FALSE(Plain.Aborting);
    ASSERT_GT(Reads, 6);
    // The signature, the header chunk, and image data halfway and at the end.
    for (const int64_t Call : {int64_t(1), int64_t(3), Reads / 2, Reads - 1}) {
        for (const auto& F : PngStreamFailures()) {
            SCOPED_TRACE(std::string(F.Name) + ", read " + std::to_string(Call));
            const TStreamOutcome Out = ReadThrough(File, Call, F.Raise);
            EXPECT_TRUE(Out.Aborting);
            EXPECT_EQ(Out.Raised != nullptr, F.Program);
            EXPECT_EQ(IsProgramFailure(Out.Raised), F.Program);
        }
    }
}

TEST(PngStreamFailures, TheProgramsOwnRaisedByTheStreamUnderTheWriterReachTheCaller)
{
    auto Picture = TestPicture(300, 200);
    int64_t Writes = 0;
    const TStreamOutcome Plain = WriteThrough(*Picture, 0, {}, &Writes);
    ASSERT_FALSE(Plain.Raised);
    ASSERT_FALSE(Plain.Aborting);
    ASSERT_GT(Writes, 4);
    for (const int64_t Call : {int64_t(1), Writes / 2, Writes}) {
        for (const auto& F : PngStreamFailures()) {
            SCOPED_TRACE(std::string(F.Name) + ", write " + std::to_string(Call));
            const TStreamOutcome Out = WriteThrough(*Picture, Call, F.Raise);
            EXPECT_TRUE(Out.Aborting);
            EXPECT_EQ(Out.Raised != nullptr, F.Program);
            EXPECT_EQ(IsProgramFailure(Out.Raised), F.Program);
        }
    }
}
