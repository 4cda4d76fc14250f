#pragma once

// A picture format that tests register to have decodes in flight: its read
// goes on, reporting progress, until the work is told to stop, or until a
// guard of a minute passes, so that a stop that does not reach the read
// fails the test instead of hanging it. Files start with "SLOW".
//
// Its isolated twin (IsolatedInfo, files starting with "HANG") decodes in
// the decoding program, with a job that never ends by itself: only the
// stop (which kills the program) or the same guard ends it.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "codecs/common/isolated_decode.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/registry/format_registry.h"
#include "platform/system/streams.h"

namespace slow_format {

constexpr int32_t FileType = 1007;
constexpr int32_t IsolatedFileType = 1008;

// How long a read that nothing stops goes on. A test that shows a stop
// reaching the reads bounds its wait well below this: on a busy machine a
// stop may take seconds, a stop that never came takes the whole guard.
constexpr std::chrono::seconds Guard{60};

// Reads started, reads ended, and reads the guard ended.
struct TCounts {
    std::atomic<int> Started{0}, Ended{0}, GuardExpired{0};
};
inline TCounts Counts;
inline TCounts IsolatedCounts;

inline bool HasMagic(TStream* Stream, const char* Magic)
{
    char Head[4] = {};
    return Stream->Read(Head, 4) == 4 && std::string(Head, 4) == Magic;
}

inline bool Try(TStream* Stream, int32_t)
{
    return HasMagic(Stream, "SLOW");
}

inline bool TryIsolated(TStream* Stream, int32_t)
{
    return HasMagic(Stream, "HANG");
}

// Every slow picture is 64 x 48; true when its pixels are asked for.
inline bool StartRead(TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly, TCounts& Reads)
{
    Params.Width = 64;
    Params.Height = 48;
    if (ParamsOnly)
        return false;
    Bitmap->Allocate(64, 48, ie24RGB);
    Reads.Started.fetch_add(1);
    return true;
}

inline void Read(TStream*, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly, TIEProgressRecord& Progress)
{
    if (!StartRead(Bitmap, Params, ParamsOnly, Counts))
        return;
    const auto Until = std::chrono::steady_clock::now() + Guard;
    while (!IEProgressAborting(Progress)) {
        if (std::chrono::steady_clock::now() > Until) {
            Counts.GuardExpired.fetch_add(1);
            break;
        }
        IEProgressReport(Progress, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Counts.Ended.fetch_add(1);
}

// The decoding program's job that sleeps until it is killed, limited to
// the same minute; it reports no progress, only the stop kills it.
inline void ReadIsolated(TStream*, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                         TIEProgressRecord& Progress)
{
    if (!StartRead(Bitmap, Params, ParamsOnly, IsolatedCounts))
        return;
    TSharedFile Input, Output;
    TDecodeJob Job;
    Job.Args = {"check", "hang"};
    Job.Input = &Input;
    Job.Output = &Output;
    Job.LimitMs = std::chrono::milliseconds(Guard).count();
    Job.MemoryBytes = int64_t(256) << 20;
    Job.Cancel = Progress.Cancel;
    if (RunDecodeJob(Job) == TIsolatedEnd::TimedOut)
        IsolatedCounts.GuardExpired.fetch_add(1);
    IsolatedCounts.Ended.fetch_add(1);
}

inline TIEFileFormatInfo MakeInfo(int32_t Type, const char* Name, const char* Extension, TIEReadFormatProc Reader,
                                  TIETryFormatFunc Tester)
{
    TIEFileFormatInfo Info;
    Info.FileType = Type;
    Info.FullName = Name;
    Info.Extensions = Extension;
    Info.ReadFunction = Reader;
    Info.TryFunction = Tester;
    return Info;
}

inline TIEFileFormatInfo Info()
{
    return MakeInfo(FileType, "Slow picture", "SLOW", Read, Try);
}

inline TIEFileFormatInfo IsolatedInfo()
{
    return MakeInfo(IsolatedFileType, "Slow isolated picture", "HANG", ReadIsolated, TryIsolated);
}

// Waits (up to a minute) until Reads counts more starts than Before; false
// when none came.
inline bool WaitForReadsBeyond(const TCounts& Reads, int Before)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Reads.Started.load() == Before && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Reads.Started.load() > Before;
}

// Waits (up to a minute) until a read has started; false when none did.
inline bool WaitForARead()
{
    return WaitForReadsBeyond(Counts, 0);
}

}  // namespace slow_format
