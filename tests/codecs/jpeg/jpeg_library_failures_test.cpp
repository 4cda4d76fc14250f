// libjpeg's own memory running out, and the program's own failures raised by
// the stream under the writer, are no fault of the picture: the reader and
// the writer raise them to the caller (std::bad_alloc, or the failure as the
// stream raised it) rather than take them for a damaged file or a failed
// write.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "platform/system/exceptions.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/codecs/reader_program_failures.h"
#include "tests/helper_process.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/platform/system/scratch_dir.h"

using namespace jpegtest;

namespace {

// A progressive 8000 x 8000 grey picture: the library buffers every
// coefficient of it, 128 MB in one block, before the first row.
constexpr int32_t HugeSide = 8000;

struct TLibraryOutcome {
    int Raised = -1;
    int ProgramFailure = -1;
    int Aborting = -1;
};

// Runs the helper in a process of its own whose allocations are held to
// 48 MB a block (under the sanitizer's allocator) or 48 MB beyond what it
// holds (without it); reads its report.
TLibraryOutcome RunUnderAMemoryLimit(const std::string& Mode, const std::string& File)
{
    ScratchDir Scratch;
    const char* Asan = std::getenv("ASAN_OPTIONS");
    const int Status = helper_process::Run(
        "JpegLibraryFailures.DISABLED_UnderAMemoryLimit",
        {"QUIRE_JPEG_MODE=" + Mode, "QUIRE_JPEG_FILE=" + File, "QUIRE_JPEG_REPORT=" + Scratch / "report.txt",
         std::string("ASAN_OPTIONS=") + (Asan && *Asan ? std::string(Asan) + ":" : "") +
             "allocator_may_return_null=1:max_allocation_size_mb=48"});
    EXPECT_EQ(Status, 0);
    TLibraryOutcome Out;
    std::ifstream Report(Scratch / "report.txt");
    Report >> Out.Raised >> Out.ProgramFailure >> Out.Aborting;
    return Out;
}

// A memory stream whose CallToFail-th write (from 1) raises through Raise.
class TRaisingJpegTarget : public TMemoryStream {
public:
    int64_t CallToFail = 0;
    std::function<void()> Raise;
    int64_t Writes = 0;

    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (++Writes == CallToFail)
            Raise();
        return TMemoryStream::Write(Buffer, Count);
    }
};

}  // namespace

// The helper: reads QUIRE_JPEG_FILE, or writes a picture of the huge size
// as a progressive JPEG, once the limit holds; reports what reached it.
TEST(JpegLibraryFailures, DISABLED_UnderAMemoryLimit)
{
    const char* Mode = std::getenv("QUIRE_JPEG_MODE");
    const char* ReportFile = std::getenv("QUIRE_JPEG_REPORT");
    ASSERT_TRUE(Mode && ReportFile);
    const bool Writing = std::string(Mode) == "write";
    Bytes Data;
    TIEBitmap Picture;
    if (Writing) {
        // Its pixels in a temporary file: what runs out is the library's
        // memory, not the picture's.
        Picture.MinFileSize = 0;
        ASSERT_TRUE(Picture.Allocate(HugeSide, HugeSide, ie24RGB));
    } else {
        const char* File = std::getenv("QUIRE_JPEG_FILE");
        ASSERT_TRUE(File);
        Data = peer::ReadFileBytes(File);
    }
#ifndef __SANITIZE_ADDRESS__
    // Without the sanitizer's allocator, the system refuses the memory.
    const rlim_t Limit = rlim_t(claim_probe::StatusKb("self", "VmData") + 48 * 1024) * 1024;
    const rlimit Cap = {Limit, Limit};
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &Cap), 0);
#endif
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    TIOParamsVals Params(nullptr);
    std::exception_ptr Raised;
    try {
        if (Writing) {
            Params.JpegProgressive = true;
            TMemoryStream Out;
            JpegEncodeStream(&Out, &Picture, Params, Progress);
        } else {
            TIEBitmap Bitmap;
            TIEMemStream In(Data.data(), int64_t(Data.size()));
            JpegDecodeStream(&In, nullptr, &Bitmap, Params, Progress, false, false, true, false, true, true, -1,
                             false);
        }
    } catch (...) {
        Raised = std::current_exception();
    }
    std::ofstream(ReportFile) << (Raised ? 1 : 0) << ' ' << (IsProgramFailure(Raised) ? 1 : 0) << ' '
                              << (Aborting ? 1 : 0) << '\n';
}

TEST(JpegLibraryFailures, TheLibraryRunningOutOfMemoryIsTheProgramsFailure)
{
    ScratchDir Scratch;
    const Bytes Flat = RawJpeg(HugeSide, HugeSide, 1, JCS_GRAYSCALE, false,
                               Bytes(size_t(HugeSide) * size_t(HugeSide), 200), false, true);
    ASSERT_TRUE(peer::WriteFileBytes(Scratch / "progressive.jpg", Flat));
    for (const char* Mode : {"read", "write"}) {
        SCOPED_TRACE(Mode);
        const TLibraryOutcome Out = RunUnderAMemoryLimit(Mode, Scratch / "progressive.jpg");
        EXPECT_EQ(Out.Raised, 1);
        EXPECT_EQ(Out.ProgramFailure, 1);
        EXPECT_EQ(Out.Aborting, 1);
    }
}

TEST(JpegLibraryFailures, TheProgramsOwnRaisedByTheStreamUnderTheWriterReachTheCaller)
{
    const int32_t Side = 400;
    TIEBitmap Picture(Side, Side, ie24RGB);
    const Bytes Texture = TexturedSamples(Side, Side, 3);
    for (int32_t Y = 0; Y < Side; ++Y)
        std::memcpy(Picture.GetScanline(Y), Texture.data() + size_t(Y) * Side * 3, size_t(Side) * 3);
    const auto Write = [&](int64_t CallToFail, const std::function<void()>& Raise, int64_t* Writes) {
        TRaisingJpegTarget Out;
        Out.CallToFail = CallToFail;
        Out.Raise = Raise;
        TIOParamsVals Params(nullptr);
        Params.JpegQuality = 95;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        std::exception_ptr Raised;
        try {
            JpegEncodeStream(&Out, &Picture, Params, Progress);
        } catch (...) {
            Raised = std::current_exception();
        }
        if (Writes)
            *Writes = Out.Writes;
        return std::make_pair(Raised, Aborting);
    };
    int64_t Writes = 0;
    const auto Plain = Write(0, {}, &Writes);
    ASSERT_FALSE(Plain.first);
    ASSERT_FALSE(Plain.second);
    ASSERT_GE(Writes, 2);
    const auto Failures =
        readerfailures::StreamFailures({"a write error of the stream", [] { throw EWriteError("disk full"); }, false});
    // The first buffer, emptied while the rows go in, and the last, at the
    // finish.
    for (const int64_t Call : {int64_t(1), Writes}) {
        for (const auto& F : Failures) {
            SCOPED_TRACE(std::string(F.Name) + ", write " + std::to_string(Call));
            const auto [Raised, Aborting] = Write(Call, F.Raise, nullptr);
            EXPECT_TRUE(Aborting);
            EXPECT_EQ(Raised != nullptr, F.Program);
            EXPECT_EQ(IsProgramFailure(Raised), F.Program);
        }
    }
}
