#pragma once

// While a TFreshDecoders lives, no decoding program is kept waiting (one
// that becomes idle is ended at once): each job runs in a program started
// for it, under this process's limits and environment as they are then, and
// none started meanwhile outlives it. With a sanitizer's quarantine of
// freed blocks held small in those programs, their resident memory is what
// the decode holds.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "codecs/common/decode_launch.h"

namespace fresh_decoders {

inline bool WaitFor(const std::function<bool()>& Done)
{
    for (int I = 0; I < 3000; ++I) {
        if (Done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Done();
}

}  // namespace fresh_decoders

class TFreshDecoders {
public:
    TFreshDecoders()
    {
        const char* Asan = std::getenv("ASAN_OPTIONS");
        FHadAsan = Asan != nullptr;
        FAsan = FHadAsan ? Asan : "";
        const std::string Small = (FAsan.empty() ? "" : FAsan + ":") + "quarantine_size_mb=8";
        setenv("ASAN_OPTIONS", Small.c_str(), 1);
        SetDecoderIdleLimitMs(0);
        EXPECT_TRUE(fresh_decoders::WaitFor([] { return IdleDecoderPids().empty(); }));
    }
    ~TFreshDecoders()
    {
        EXPECT_TRUE(
            fresh_decoders::WaitFor([] { return IdleDecoderPids().empty() && !DecoderStartsPending(); }));
        SetDecoderIdleLimitMs(15000);
        if (FHadAsan)
            setenv("ASAN_OPTIONS", FAsan.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }
    TFreshDecoders(const TFreshDecoders&) = delete;
    TFreshDecoders& operator=(const TFreshDecoders&) = delete;

private:
    bool FHadAsan = false;
    std::string FAsan;
};
