// The readers that guard every library call of theirs (PSD, camera raw)
// against any exception still tell a failure of the program's own (memory
// run out, a decoding program or a thread not to be had) from a broken
// file: the first reaches the caller as it came, the second is the abort
// flag. The failure is raised from the reader's progress report, the one
// point every read passes through.

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/psd/psdfilt.h"
#include "codecs/raw/ieraw.h"
#include "platform/system/exceptions.h"
#include "platform/system/thread_start.h"
#include "tests/codecs/psd/psd_test_support.h"
#include "tests/codecs/raw/raw_test_support.h"

namespace {

struct TReader {
    const char* Name;
    std::vector<uint8_t> File;
    std::function<void(TStream*, TIEBitmap*, TIOParamsVals&, TIEProgressRecord&)> Read;
};

std::vector<TReader> Readers()
{
    psdtest::TDoc Doc;
    Doc.Width = 9;
    Doc.Height = 6;
    for (int c = 0; c < 3; ++c)
        Doc.Planes.push_back(psdtest::Plane(9, 6, [c](int32_t x, int32_t y) { return x * 20 + y * 7 + c * 50; }));
    return {
        {"PSD", psdtest::BuildPsd(Doc),
         [](TStream* S, TIEBitmap* B, TIOParamsVals& P, TIEProgressRecord& R) {
             PsdDecodeStream(S, B, P, R, false, nullptr);
         }},
        {"camera raw", rawtest::MakeDng(rawtest::TDngSpec{}),
         [](TStream* S, TIEBitmap* B, TIOParamsVals& P, TIEProgressRecord& R) { RawDecodeStream(S, B, P, R, false); }},
    };
}

struct TOutcome {
    bool Aborted = false;
    std::exception_ptr Raised;
    bool Picture = false;
};

// Reader on its file, its first progress report raising Failure (none:
// nothing raised).
TOutcome ReadWith(const TReader& Reader, const std::function<void()>& Failure)
{
    TOutcome Out;
    TMemoryStream Stream;
    Stream.Write(Reader.File.data(), int64_t(Reader.File.size()));
    Stream.SetPosition(0);
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    TIEProgressRecord Progress;
    Progress.Aborting = &Out.Aborted;
    if (Failure)
        Progress.OnProgress = [&](TObject*, int32_t) { Failure(); };
    try {
        Reader.Read(&Stream, &Bitmap, Params, Progress);
    } catch (...) {
        Out.Raised = std::current_exception();
    }
    Out.Picture = !Bitmap.IsEmpty();
    return Out;
}

TEST(ReaderProgramFailures, TheProgramsOwnFailurePassesAndBadDataIsTheAbortFlag)
{
    const struct {
        const char* Name;
        std::function<void()> Raise;
        bool Program;
    } Failures[] = {
        {"memory run out", [] { throw std::bad_alloc(); }, true},
        {"a part of the program missing", [] { throw EProgramFailure("no decoding program"); }, true},
        {"no thread to be had", [] { throw EThreadUnavailable(EAGAIN); }, true},
        {"a library's error", [] { throw Exception("broken"); }, false},
        {"a standard error", [] { throw std::runtime_error("broken"); }, false},
        {"an array length from the file", [] { throw std::bad_array_new_length(); }, false},
    };
    for (const TReader& Reader : Readers()) {
        const TOutcome Plain = ReadWith(Reader, {});
        ASSERT_FALSE(Plain.Aborted) << Reader.Name;
        ASSERT_FALSE(Plain.Raised) << Reader.Name;
        ASSERT_TRUE(Plain.Picture) << Reader.Name;
        for (const auto& F : Failures) {
            SCOPED_TRACE(std::string(Reader.Name) + ", " + F.Name);
            const TOutcome Out = ReadWith(Reader, F.Raise);
            if (F.Program) {
                ASSERT_TRUE(Out.Raised);
                EXPECT_TRUE(IsProgramFailure(Out.Raised));
            } else {
                EXPECT_FALSE(Out.Raised);
                EXPECT_TRUE(Out.Aborted);
            }
        }
    }
}

}  // namespace
