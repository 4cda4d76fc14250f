// The isolated decode: a body run in a child process hands back only what
// it wrote into the shared buffer and whether it finished; a crash, a hang
// or a failure of the body ends the child and is told apart, and the test
// process (the parent) goes on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "codecs/common/isolated_decode.h"

namespace {

// Generous against a loaded machine; only the hang case waits it out.
constexpr int64_t Limit = 20000;

}  // namespace

TEST(IsolatedDecode, WhatTheChildWritesTheParentReads)
{
    TSharedBuffer Buffer(100000);
    ASSERT_TRUE(Buffer.Valid());
    ASSERT_EQ(Buffer.Size(), 100000u);
    int Seed = 7;  // seen by the child as the parent had it
    const TIsolatedEnd End = RunIsolatedCall(Buffer, Limit, [&](uint8_t* Data, size_t Bytes) {
        for (size_t I = 0; I < Bytes; ++I)
            Data[I] = uint8_t(I * Seed + (I >> 8));
        Seed = 0;  // the child's copy only
        return true;
    });
    ASSERT_EQ(End, TIsolatedEnd::Finished);
    EXPECT_EQ(Seed, 7);
    size_t Wrong = 0;
    for (size_t I = 0; I < Buffer.Size(); ++I)
        Wrong += Buffer.Data()[I] != uint8_t(I * 7 + (I >> 8));
    EXPECT_EQ(Wrong, 0u);
}

// Every way a child can end but finishing; the buffer's bytes are then the
// caller's to take or leave, and the process lives on.
TEST(IsolatedDecode, CrashesFailuresAndHangsAreToldApart)
{
    const struct {
        const char* Name;
        bool (*Body)(uint8_t*, size_t, void*);
        int64_t Limit;
        TIsolatedEnd Expected;
    } Cases[] = {
        // Not null: a sanitizer would catch that itself and exit.
        {"wild write", [](uint8_t*, size_t, void*) {
             volatile uintptr_t Wild = 16;
             *reinterpret_cast<volatile int*>(Wild) = 1;
             return true;
         }, Limit, TIsolatedEnd::Crashed},
        {"abort", [](uint8_t*, size_t, void*) -> bool { std::abort(); }, Limit, TIsolatedEnd::Crashed},
        {"killed by its own signal", [](uint8_t*, size_t, void*) {
             raise(SIGBUS);
             return true;
         }, Limit, TIsolatedEnd::Crashed},
        {"body says no", [](uint8_t*, size_t, void*) { return false; }, Limit, TIsolatedEnd::Failed},
        {"body throws", [](uint8_t*, size_t, void*) -> bool { throw 1; }, Limit, TIsolatedEnd::Failed},
        // A sanitizer's report ends the child with a status like this one,
        // after the body but before the done word.
        {"exit 0 without finishing", [](uint8_t*, size_t, void*) -> bool { _exit(0); }, Limit,
         TIsolatedEnd::Failed},
        {"exit 1", [](uint8_t*, size_t, void*) -> bool { _exit(1); }, Limit, TIsolatedEnd::Failed},
        {"hang", [](uint8_t*, size_t, void*) {
             for (;;)
                 pause();
             return true;
         }, 300, TIsolatedEnd::TimedOut},
        {"busy hang", [](uint8_t*, size_t, void*) {
             static volatile uint64_t Spins = 0;
             for (;;)
                 Spins = Spins + 1;
             return true;
         }, 300, TIsolatedEnd::TimedOut},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSharedBuffer Buffer(64);
        ASSERT_TRUE(Buffer.Valid());
        EXPECT_EQ(RunIsolated(Buffer, C.Limit, C.Body, nullptr), C.Expected);
    }
}

// The buffer's rows the child finished before it crashed stay readable: a
// reader keeps them as the partial picture.
TEST(IsolatedDecode, WritesBeforeACrashStay)
{
    TSharedBuffer Buffer(4096);
    ASSERT_TRUE(Buffer.Valid());
    const TIsolatedEnd End = RunIsolatedCall(Buffer, Limit, [](uint8_t* Data, size_t Bytes) {
        std::memset(Data, 0xAB, Bytes / 2);
        raise(SIGSEGV);
        return true;
    });
    EXPECT_EQ(End, TIsolatedEnd::Crashed);
    EXPECT_EQ(Buffer.Data()[0], 0xAB);
    EXPECT_EQ(Buffer.Data()[2047], 0xAB);
    EXPECT_EQ(Buffer.Data()[2048], 0);
}

// The user stopping a load: another thread sets the flag while the child
// runs, and the wait ends long before the limit.
TEST(IsolatedDecode, TheCancelFlagKillsTheChild)
{
    TSharedBuffer Buffer(64);
    ASSERT_TRUE(Buffer.Valid());
    std::atomic<bool> Cancel{false};
    std::thread Stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Cancel = true;
    });
    const TIsolatedEnd End = RunIsolatedCall(
        Buffer, 600000,
        [](uint8_t*, size_t) {
            for (;;)
                pause();
            return true;
        },
        &Cancel);
    Stopper.join();
    EXPECT_EQ(End, TIsolatedEnd::Cancelled);
}

// A buffer that cannot be mapped runs nothing.
TEST(IsolatedDecode, NoBufferNoChild)
{
    TSharedBuffer Huge(SIZE_MAX - 16);
    EXPECT_FALSE(Huge.Valid());
    EXPECT_EQ(Huge.Data(), nullptr);
    bool Ran = false;
    EXPECT_EQ(RunIsolatedCall(Huge, Limit, [&](uint8_t*, size_t) { return Ran = true; }), TIsolatedEnd::NotRun);
}

// The limit a decode gets grows with the picture and never falls below a
// few seconds.
TEST(IsolatedDecode, LimitGrowsWithThePicture)
{
    EXPECT_GE(IsolatedDecodeLimitMs(0), 5000);
    EXPECT_GE(IsolatedDecodeLimitMs(-5), 5000);
    EXPECT_GT(IsolatedDecodeLimitMs(100000000), IsolatedDecodeLimitMs(1000000));
    EXPECT_GT(IsolatedDecodeLimitMs(INT64_MAX), 0);
}
