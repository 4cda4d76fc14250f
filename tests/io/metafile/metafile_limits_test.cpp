// What a metafile read costs: a stop reaches it in every phase (the
// conversion, the parse, the drawing) of a file of very many records, what
// a large read took is given back when it ends, and whatever a small
// file's header claims, the read ends or is refused in bounded time and
// memory, holding nothing afterwards.

#include <gtest/gtest.h>

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/bmp/bmp_layout.h"
#include "io/component/vevuzizio.h"
#include "io/registry/io_globals.h"
#include "platform/system/streams.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/peer_tools.h"

extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace {

using Clock = std::chrono::steady_clock;

// The processor time a thread's clock has counted, in milliseconds.
int64_t CpuMs(clockid_t Clock)
{
    timespec T{};
    clock_gettime(Clock, &T);
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;

bool UnderSanitizer()
{
    return &__sanitizer_get_current_allocated_bytes != nullptr;
}

// The bytes the heap holds in live blocks: the sanitizer's count where it
// replaces the allocator, else the C library's.
int64_t LiveHeapBytes()
{
    if (UnderSanitizer())
        return int64_t(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 Info = mallinfo2();
    return int64_t(Info.uordblks + Info.hblkhd);
}

// The process's anonymous resident memory (RssAnon), in bytes.
int64_t ResidentAnonBytes()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("RssAnon:", 0) == 0)
            return std::stoll(Line.substr(8)) * 1024;
    return 0;
}

// The largest live heap seen while Work runs, sampled from another thread.
int64_t PeakLiveHeapDuring(const std::function<void()>& Work)
{
    std::atomic<bool> Done{false};
    std::atomic<int64_t> Peak{LiveHeapBytes()};
    std::thread Sampler([&] {
        while (!Done.load()) {
            const int64_t Now = LiveHeapBytes();
            if (Now > Peak.load())
                Peak = Now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Work();
    Done = true;
    Sampler.join();
    return std::max(Peak.load(), LiveHeapBytes());
}

TMemoryStream* Holding(TMemoryStream& S, const std::vector<uint8_t>& Data)
{
    S.SetSize(0);
    S.WriteBuffer(Data.data(), int64_t(Data.size()));
    S.SetPosition(0);
    return &S;
}

// A 4000 x 4000 picture of Count translucent ellipses over the whole of
// it: converted in moments, drawn for hours.
std::vector<uint8_t> HeavyEmf(int Count)
{
    TEmf E;
    E.Brush(Rgb(200, 30, 30));
    for (int I = 0; I < Count; ++I)
        E.Ellipse(I % 50, I % 40, 3999 - I % 30, 3999 - I % 20);
    return E.File(4000, 4000);
}

std::vector<uint8_t> HeavyWmf(int Count)
{
    TWmf W;
    W.Window(0, 0, 4000, 4000).Brush(Rgb(30, 200, 30));
    for (int I = 0; I < Count; ++I)
        W.Ellipse(I % 50, I % 40, 3999 - I % 30, 3999 - I % 20);
    return W.File(96, 4000, 4000);
}

// Count small rectangles of changing colours over a 2000 x 2000 picture:
// tens of megabytes of SVG document once parsed.
std::vector<uint8_t> ManyRectanglesEmf(int Count)
{
    TEmf E;
    for (int I = 0; I < Count; ++I) {
        if (I % 100 == 0)
            E.Brush(Rgb(uint8_t(I), uint8_t(I >> 8), uint8_t(I >> 4)));
        const int X = (I * 37) % 1960, Y = (I * 53) % 1960;
        E.Rectangle(X, Y, X + 5 + I % 30, Y + 5 + I % 20);
    }
    return E.File(2000, 2000);
}

TEST(MetafileCost, AStopEndsTheReadOfAHugeMetafileInEveryPhase)
{
    const std::vector<uint8_t> Emf = HeavyEmf(30000), Wmf = HeavyWmf(30000);
    struct Case {
        const char* Name;
        const std::vector<uint8_t>& File;
        int DelayMs;
    };
    // Early: the conversion in the decoding program; later: the parse or
    // the drawing, which alone would take hours.
    const Case Cases[] = {{"EMF, stopped early", Emf, 150},
                          {"EMF, stopped later", Emf, 2500},
                          {"WMF, stopped early", Wmf, 150},
                          {"WMF, stopped later", Wmf, 2500}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(3, 3, ie24RGB);  // what an earlier read left
        TMemoryStream S;
        // The processor time of this thread, which reads, as the stop is
        // set and as the read returns: the clock of a busy machine would
        // say more about the machine than about the read.
        clockid_t Reading{};
        ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &Reading), 0);
        std::atomic<int64_t> CpuAtStop{-1};
        std::thread Stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(C.DelayMs));
            CpuAtStop = CpuMs(Reading);
            IO.RequestStop();
        });
        IO.LoadMetafileFromStream(Holding(S, C.File), -1, -1, true);
        const int64_t CpuAtReturn = CpuMs(Reading);
        Stopper.join();
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
        // Stopped, not refused for its drawing.
        EXPECT_FALSE(IO.Params->DrawingLimitReached);
        // The drawing would take the ten seconds its limit allows; a
        // piece of a few dozen ellipses on one band, with the sanitizers.
        EXPECT_LT(CpuAtReturn - CpuAtStop.load(), 3000);
    }
}

TEST(MetafileCost, WhatALargeReadTookIsGivenBack)
{
    const std::vector<uint8_t> Large = ManyRectanglesEmf(60000);
    pdftest::ScratchDir Dir;
    const std::string File = Dir / "many.emf";
    ASSERT_TRUE(peer::WriteFileBytes(File, Large));
    struct Road {
        const char* Name;
        std::function<void(TVevuzIzIO&)> Read;
    };
    const Road Roads[] = {
        {"a picture of the component", [&](TVevuzIzIO& IO) {
             TMemoryStream S;
             IO.LoadMetafileFromStream(Holding(S, Large), -1, -1, true);
         }},
        {"the registry's road, as a conversion reads", [&](TVevuzIzIO& IO) { IO.LoadFromFile(File); }},
    };
    // A small read first: what the first read of any metafile sets up for
    // good (the decoding program, the renderer's tables) is not counted.
    {
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        IO.LoadMetafileFromStream(Holding(S, ManyRectanglesEmf(50)), -1, -1, true);
        ASSERT_FALSE(IO.Aborting);
    }
    for (const Road& R : Roads) {
        SCOPED_TRACE(R.Name);
        const int64_t LiveBefore = LiveHeapBytes(), ResidentBefore = ResidentAnonBytes();
        int64_t Peak = 0;
        {
            TVevuzIzIO IO(nullptr);
            Peak = PeakLiveHeapDuring([&] { R.Read(IO); });
            ASSERT_FALSE(IO.Aborting);
            ASSERT_EQ(IO.IEBitmap->GetWidth(), 2000);
        }
        const int64_t Picture = int64_t(2000) * 2000 * 4;
        // The read took more than its picture (the SVG, held here while
        // the decoding program parses and draws it), and none of it is held
        // afterwards.
        EXPECT_GT(Peak - LiveBefore, Picture + (int64_t(4) << 20));
        EXPECT_LT(LiveHeapBytes() - LiveBefore, int64_t(4) << 20);
        // The heap's freed pages are back with the system too. A sanitizer's
        // allocator keeps freed blocks in quarantine, whatever the program
        // does: there only the live blocks above tell.
        if (!UnderSanitizer()) {
            EXPECT_LT(ResidentAnonBytes() - ResidentBefore, int64_t(24) << 20);
        }
    }
}

// A WMF that tells no size is as large as what it draws: for its
// parameters alone that is measured by a scan of its records, without the
// SVG of a conversion ever reaching this process, and it is the size the
// whole read then draws at.
TEST(MetafileCost, TheSizeOfABareWmfIsMeasuredWithoutItsDrawing)
{
    TWmf W;
    W.Brush(Rgb(10, 20, 30));
    for (int I = 0; I < 70000; ++I) {
        const int X = 7 + (I * 37) % 900, Y = 3 + (I * 53) % 500;
        W.Rectangle(X, Y, X + 10 + I % 13, Y + 4 + I % 7);
    }
    const std::vector<uint8_t> File = W.File();
    ASSERT_GT(File.size(), size_t(900) << 10);
    TVevuzIzIO Params(nullptr), Whole(nullptr);
    TMemoryStream S, T;
    const int64_t Before = LiveHeapBytes();
    const int64_t Peak = PeakLiveHeapDuring([&] { Params.ReadMetafileParams(Holding(S, File)); });
    ASSERT_FALSE(Params.Aborting);
    // The file and its copy in the stream; its SVG would be ten times more.
    EXPECT_LT(Peak - Before, int64_t(File.size()) * 3 + (int64_t(4) << 20));
    Whole.LoadMetafileFromStream(Holding(T, File), -1, -1, false);
    ASSERT_FALSE(Whole.Aborting);
    EXPECT_EQ(Params.Params->Width, Whole.IEBitmap->GetWidth());
    EXPECT_EQ(Params.Params->Height, Whole.IEBitmap->GetHeight());
    EXPECT_GE(Params.Params->Width, 900);
    EXPECT_GE(Params.Params->Height, 500);
}

// Small good files with one header field claiming far too much each: the
// read draws the picture the header tells (at most the size cap) or is
// refused, within a hang guard, with no more heap than the picture and a
// quarter of a gigabyte, and holds nothing afterwards.
TEST(MetafileCost, WhatAHeaderClaimsBoundsNothing)
{
    TEmf E;
    E.Brush(Rgb(0, 0, 255)).Rectangle(0, 0, 100, 50).Ellipse(100, 50, 199, 99);
    const std::vector<uint8_t> Emf = E.File(200, 100);
    TWmf W;
    W.Window(0, 0, 200, 100).Brush(Rgb(0, 0, 255)).Rectangle(0, 0, 100, 50).Ellipse(100, 50, 200, 100);
    const std::vector<uint8_t> Wmf = W.File(96, 200, 100);
    // A bare WMF without a window: its size is what it draws, measured.
    TWmf Bare;
    Bare.Brush(Rgb(0, 0, 255)).Rectangle(5, 5, 100, 50);
    const std::vector<uint8_t> BareWmf = Bare.File();
    // An EMF picture record whose bitmap claims 30000 x 30000 pixels of
    // which the file holds 16 bytes.
    TEmf Image;
    Image.Record(81, {0, 0, 99, 99, 0, 0, 0, 0, 30000, 30000, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100,
                      40, 30000, 30000, 1 | 24 << 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<uint8_t> HugeImage = Image.File(100, 100);

    auto Patched = [](std::vector<uint8_t> F, size_t At, uint32_t Value, int Bytes = 4) {
        if (Bytes == 4)
            BmpPut32(&F[At], Value);
        else
            BmpPut16(&F[At], uint16_t(Value));
        return F;
    };
    auto Bounds = [&](std::vector<uint8_t> F, size_t At) {
        for (const uint32_t V : {0x80000000u, 0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFFu}) {
            BmpPut32(&F[At], V);
            At += 4;
        }
        return F;
    };
    constexpr size_t Wmf0 = 22;  // the WMF header behind the placeable one
    const std::pair<const char*, std::vector<uint8_t>> Cases[] = {
        {"EMF bounds over the whole range", Bounds(Emf, 8)},
        {"EMF frame over the whole range", Bounds(Bounds(Emf, 24), 8)},
        {"EMF of four billion bytes", Patched(Emf, 48, 0xFFFFFFFF)},
        {"EMF of four billion records", Patched(Emf, 52, 0xFFFFFFFF)},
        {"EMF of 65535 handles", Patched(Emf, 56, 0xFFFF, 2)},
        {"EMF description past the end", Patched(Patched(Emf, 60, 0x7FFFFFFF), 64, 0x7FFFFFF0)},
        {"EMF of four billion palette entries", Patched(Emf, 68, 0xFFFFFFFF)},
        {"EMF first record past the end", Patched(Emf, 112, 0xFFFFFFF0)},
        {"EMF bitmap of 900 million pixels", HugeImage},
        {"WMF placeable box of 32767 inches", Patched(Patched(Wmf, 10, 0x7FFF, 2), 14, 1, 2)},
        {"WMF of four billion words", Patched(Wmf, Wmf0 + 6, 0xFFFFFFFF)},
        {"WMF of 65535 objects", Patched(Wmf, Wmf0 + 10, 0xFFFF, 2)},
        {"WMF largest record of four billion words", Patched(Wmf, Wmf0 + 12, 0xFFFFFFFF)},
        {"WMF first record past the end", Patched(Wmf, Wmf0 + 18, 0x7FFFFFF0)},
        {"bare WMF, its size measured, of four billion words", Patched(BareWmf, 6, 0xFFFFFFFF)},
        {"bare WMF, its size measured, largest record huge", Patched(BareWmf, 12, 0xFFFFFFFF)},
        {"bare WMF, its size measured, first record past the end", Patched(BareWmf, 18, 0x7FFFFFF0)},
    };
    // One read first, as in the program: what any read sets up for good is
    // not counted.
    {
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        IO.LoadMetafileFromStream(Holding(S, Emf), -1, -1, true);
        ASSERT_FALSE(IO.Aborting);
    }
    for (const auto& [Name, File] : Cases) {
        SCOPED_TRACE(Name);
        ASSERT_LT(File.size(), size_t(1) << 20);
        const int64_t Before = LiveHeapBytes();
        for (const bool ParamsOnly : {true, false}) {
            SCOPED_TRACE(ParamsOnly ? "the parameters" : "the picture");
            int64_t Peak = 0, Picture = 0;
            {
                auto IO = std::make_shared<TVevuzIzIO>(nullptr);
                auto Stream = std::make_shared<TMemoryStream>();
                Holding(*Stream, File);
                const Clock::time_point Start = Clock::now();
                clockid_t Reading{};
                ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &Reading), 0);
                const int64_t CpuBefore = CpuMs(Reading);
                Peak = PeakLiveHeapDuring([&] {
                    if (ParamsOnly)
                        IO->ReadMetafileParams(Stream.get());
                    else
                        IO->LoadMetafileFromStream(Stream.get(), -1, -1, true);
                });
                // What this thread did (the header, the drawing, the rows of
                // a picture at most at the size cap, some 16 s under the
                // sanitizers) is bounded by the cap and what the file holds,
                // whatever it claims, where a claim of 40000 pixels a side
                // drawn whole would take 25 times more; the decoding
                // program's jobs end at their own limits. The clock is only
                // a watchdog against a read that never ends.
                EXPECT_LT(CpuMs(Reading) - CpuBefore, 60000);
                EXPECT_LT(Clock::now() - Start, std::chrono::seconds(300));
                if (!ParamsOnly && !IO->Aborting) {
                    Picture = int64_t(IO->IEBitmap->GetWidth()) * IO->IEBitmap->GetHeight() * 4;
                    EXPECT_LE(IO->IEBitmap->GetWidth(), MetafileMaxSize);
                    EXPECT_LE(IO->IEBitmap->GetHeight(), MetafileMaxSize);
                }
                if (ParamsOnly && !IO->Aborting) {
                    EXPECT_GT(IO->Params->Width, 0);
                }
            }
            EXPECT_LT(Peak - Before, Picture + (int64_t(256) << 20));
            EXPECT_LT(LiveHeapBytes() - Before, int64_t(4) << 20);
        }
    }
}

// Small files claiming pictures past the size cap: the picture is drawn at
// the cap all the same, the colours where the records put them, with at
// most a quarter of a gigabyte more in this process; a file cut short costs
// the decoding program nothing, since no job is run for it.
TEST(MetafileCost, AHugeClaimIsDrawnWithinAQuarterGigabyte)
{
    auto Shapes = [](TWmf W) { return W.Brush(Rgb(200, 30, 30)).Rectangle(5, 5, 50, 30); };
    const std::vector<uint8_t> Emf = TEmf().Brush(Rgb(30, 200, 30)).Rectangle(5, 5, 50, 30).File(40000, 40000);
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        TRGB Inside;
    };
    const Case Cases[] = {
        {"WMF whose window is 32000 x 32000", Shapes(TWmf().Window(0, 0, 32000, 32000)).File(), {30, 30, 200}},
        {"placeable WMF of 32000 x 32000 inches", Shapes(TWmf()).Placed(1, 0, 0, 32000, 32000), {30, 30, 200}},
        {"EMF of 40000 x 40000", Emf, {30, 200, 30}},
    };
    // One read first: what any read sets up for good is not counted.
    {
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        IO.LoadMetafileFromStream(Holding(S, Shapes(TWmf().Window(0, 0, 60, 40)).File()), -1, -1, true);
        ASSERT_FALSE(IO.Aborting);
    }
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_LT(C.File.size(), size_t(1024));
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        Holding(S, C.File);
        // The process's peak; under a sanitizer the live heap's, since its
        // quarantine keeps every freed block (each row the temporary file
        // hands out) resident a while.
        claim_probe::ResetPeak();
        const int64_t Base = claim_probe::StatusKb("self", "VmRSS"), LiveBefore = LiveHeapBytes();
        const int64_t Peak = PeakLiveHeapDuring([&] { IO.LoadMetafileFromStream(&S, -1, -1, true); });
        const int64_t GrowthKb = UnderSanitizer() ? (Peak - LiveBefore) / 1024
                                                  : claim_probe::StatusKb("self", "VmHWM") - Base;
        ASSERT_FALSE(IO.Aborting);
        TIEBitmap& B = *IO.IEBitmap;
        ASSERT_EQ(B.GetWidth(), MetafileMaxSize);
        ASSERT_EQ(B.GetHeight(), MetafileMaxSize);
        EXPECT_LE(GrowthKb, 256 * 1024);
        // The shape covers about (1..12) x (1..7) at the cap; the rest is
        // untouched.
        const TRGB In = B.GetPixelAsRGB(6, 4);
        EXPECT_EQ(int(In.r), int(C.Inside.r));
        EXPECT_EQ(int(In.g), int(C.Inside.g));
        EXPECT_EQ(int(In.b), int(C.Inside.b));
        EXPECT_EQ(B.GetAlpha(6, 4), 255);
        for (const int32_t At : {20, 4000, MetafileMaxSize - 1})
            EXPECT_EQ(B.GetAlpha(At, At), 0) << At;
    }
    for (const auto& [Name, Good] : {std::pair<const char*, std::vector<uint8_t>>{"WMF", Shapes(TWmf().Window(0, 0, 61, 47)).File()},
                                     {"EMF", TEmf().Brush(Rgb(30, 200, 30)).Rectangle(5, 5, 50, 30).File(61, 47)}}) {
        SCOPED_TRACE(std::string(Name) + " cut at 60%");
        pdftest::ScratchDir Dir;
        const std::string File = Dir / (std::string("cut.") + (Name[0] == 'W' ? "wmf" : "emf"));
        ASSERT_TRUE(peer::WriteFileBytes(File, std::vector<uint8_t>(Good.begin(), Good.begin() + int64_t(Good.size() * 6 / 10))));
        TVevuzIzIO IO(nullptr);
        claim_probe::TChildSampler Children;
        IO.LoadMetafile(File, 80, -1, true);
        Children.Stop();
        EXPECT_TRUE(IO.Aborting);
        EXPECT_LE(Children.GrowthKb(), 16 * 1024);
    }
}

}  // namespace
