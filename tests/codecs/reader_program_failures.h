#pragma once

// For the readers that guard every library call of theirs against any
// exception (PSD, camera raw): a failure of the program's own (memory run
// out, a decoding program or a thread not to be had) still reaches the
// caller as it came, while any other failure is the abort flag. The
// failure is raised from the reader's progress report, the one point every
// read passes through.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "platform/system/thread_start.h"

namespace readerfailures {

using TRead = std::function<void(TStream*, TIEBitmap*, TIOParamsVals&, TIEProgressRecord&)>;

struct TOutcome {
    bool Aborted = false;
    std::exception_ptr Raised;
    bool Picture = false;
};

// Read on File, its progress reports raising through Failure (none: nothing
// raised).
inline TOutcome ReadWith(const std::vector<uint8_t>& File, const TRead& Read, const std::function<void()>& Failure)
{
    TOutcome Out;
    TMemoryStream Stream;
    Stream.Write(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    TIEProgressRecord Progress;
    Progress.Aborting = &Out.Aborted;
    if (Failure)
        Progress.OnProgress = [&](TObject*, int32_t) { Failure(); };
    try {
        Read(&Stream, &Bitmap, Params, Progress);
    } catch (...) {
        Out.Raised = std::current_exception();
    }
    Out.Picture = !Bitmap.IsEmpty();
    return Out;
}

// Read on a good File: whole without a failure; each of the program's own
// failures raised on, every other one the abort flag.
inline void ExpectTheProgramsOwnFailuresPass(const std::vector<uint8_t>& File, const TRead& Read)
{
    const TOutcome Plain = ReadWith(File, Read, {});
    ASSERT_FALSE(Plain.Aborted);
    ASSERT_FALSE(Plain.Raised);
    ASSERT_TRUE(Plain.Picture);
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
    for (const auto& F : Failures) {
        SCOPED_TRACE(F.Name);
        const TOutcome Out = ReadWith(File, Read, F.Raise);
        if (F.Program) {
            ASSERT_TRUE(Out.Raised);
            EXPECT_TRUE(IsProgramFailure(Out.Raised));
        } else {
            EXPECT_FALSE(Out.Raised);
            EXPECT_TRUE(Out.Aborted);
        }
    }
}

// A failure a stream raises, and whether it is the program's own.
struct TRaisedFailure {
    const char* Name;
    std::function<void()> Raise;
    bool Program;
};

// What a stream under a reader or writer may raise: the program's own
// failures (memory run out, a temporary store that fails) and the stream's
// own error, Stream, which is the data's or the target's.
inline std::vector<TRaisedFailure> StreamFailures(TRaisedFailure Stream)
{
    return {
        {"memory run out", [] { throw std::bad_alloc(); }, true},
        {"a temporary store that fails", [] { throw EProgramFailure("No space left on device"); }, true},
        std::move(Stream),
    };
}

// A memory stream whose CallToFail-th read or write (each kind counted
// from 1; 0: none) raises through Raise; counts the calls of either kind.
// The bytes a read is to find are written before CallToFail is set.
class TRaisingStream : public TMemoryStream {
public:
    int64_t CallToFail = 0;
    std::function<void()> Raise;
    int64_t Reads = 0;
    int64_t Writes = 0;

    int64_t Read(void* Buffer, int64_t Count) override
    {
        if (++Reads == CallToFail)
            Raise();
        return TMemoryStream::Read(Buffer, Count);
    }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (++Writes == CallToFail)
            Raise();
        return TMemoryStream::Write(Buffer, Count);
    }
};

// Read on a good File whose stream raises at its first, middle and last
// read: each of the program's own failures reaches the caller (the C
// library the reader runs the stream under included), any other failure
// is the abort flag.
inline void ExpectTheProgramsOwnFailuresFromTheStreamPass(const std::vector<uint8_t>& File, const TRead& Read)
{
    const auto ReadFailing = [&](int64_t CallToFail, const std::function<void()>& Raise, int64_t* Reads) {
        TOutcome Out;
        TRaisingStream Stream;
        Stream.Write(File.data(), int64_t(File.size()));
        Stream.SetPosition(0);
        Stream.CallToFail = CallToFail;
        Stream.Raise = Raise;
        TIEBitmap Bitmap;
        TIOParamsVals Params(nullptr);
        TIEProgressRecord Progress;
        Progress.Aborting = &Out.Aborted;
        try {
            Read(&Stream, &Bitmap, Params, Progress);
        } catch (...) {
            Out.Raised = std::current_exception();
        }
        if (Reads)
            *Reads = Stream.Reads;
        return Out;
    };
    int64_t Reads = 0;
    const TOutcome Plain = ReadFailing(0, {}, &Reads);
    ASSERT_FALSE(Plain.Aborted);
    ASSERT_FALSE(Plain.Raised);
    ASSERT_GE(Reads, 1);
    for (const int64_t Call : {int64_t(1), (Reads + 1) / 2, Reads}) {
        for (const auto& F : StreamFailures({"a read error", [] { throw EReadError(); }, false})) {
            SCOPED_TRACE(std::string(F.Name) + ", read " + std::to_string(Call));
            const TOutcome Out = ReadFailing(Call, F.Raise, nullptr);
            if (!F.Program) {
                EXPECT_TRUE(Out.Aborted);
            }
            EXPECT_EQ(Out.Raised != nullptr, F.Program);
            EXPECT_EQ(IsProgramFailure(Out.Raised), F.Program);
        }
    }
}

}  // namespace readerfailures
