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

// Reads started, reads ended, and reads the guard ended.
struct TCounts {
    std::atomic<int> Started{0}, Ended{0}, GuardExpired{0};
};
inline TCounts Counts;

inline bool Try(TStream* Stream, int32_t)
{
    char Magic[4] = {};
    return Stream->Read(Magic, 4) == 4 && std::string(Magic, 4) == "SLOW";
}

inline void Read(TStream*, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly, TIEProgressRecord& Progress)
{
    Params.Width = 64;
    Params.Height = 48;
    if (ParamsOnly)
        return;
    Bitmap->Allocate(64, 48, ie24RGB);
    Counts.Started.fetch_add(1);
    const auto Guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!IEProgressAborting(Progress)) {
        if (std::chrono::steady_clock::now() > Guard) {
            Counts.GuardExpired.fetch_add(1);
            break;
        }
        IEProgressReport(Progress, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Counts.Ended.fetch_add(1);
}

constexpr int32_t IsolatedFileType = 1008;

// Isolated reads started and ended, and those the guard ended.
inline TCounts IsolatedCounts;

inline bool TryIsolated(TStream* Stream, int32_t)
{
    char Magic[4] = {};
    return Stream->Read(Magic, 4) == 4 && std::string(Magic, 4) == "HANG";
}

inline void ReadIsolated(TStream*, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                         TIEProgressRecord& Progress)
{
    Params.Width = 64;
    Params.Height = 48;
    if (ParamsOnly)
        return;
    Bitmap->Allocate(64, 48, ie24RGB);
    IsolatedCounts.Started.fetch_add(1);
    TSharedFile Input, Output;
    TDecodeJob Job;
    Job.Args = {"check", "hang"};
    Job.Input = &Input;
    Job.Output = &Output;
    Job.LimitMs = 60000;
    Job.MemoryBytes = int64_t(256) << 20;
    Job.Cancel = Progress.Cancel;
    if (RunDecodeJob(Job) == TIsolatedEnd::TimedOut)
        IsolatedCounts.GuardExpired.fetch_add(1);
    IsolatedCounts.Ended.fetch_add(1);
}

inline TIEFileFormatInfo IsolatedInfo()
{
    TIEFileFormatInfo Info;
    Info.FileType = IsolatedFileType;
    Info.FullName = "Slow isolated picture";
    Info.Extensions = "HANG";
    Info.ReadFunction = ReadIsolated;
    Info.TryFunction = TryIsolated;
    return Info;
}

inline TIEFileFormatInfo Info()
{
    TIEFileFormatInfo Info;
    Info.FileType = FileType;
    Info.FullName = "Slow picture";
    Info.Extensions = "SLOW";
    Info.ReadFunction = Read;
    Info.TryFunction = Try;
    return Info;
}

// Waits (up to a minute) until a read has started; false when none did.
inline bool WaitForARead()
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Counts.Started.load() == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Counts.Started.load() > 0;
}

}  // namespace slow_format
