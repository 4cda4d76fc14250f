/*
 * Checks that start-up steps run in order for the first user of the library and that clean-up
 * steps run in reverse for the last. The rules on counting, failure and locking are tried on
 * private TStaticInit objects, whose steps come from a TTrace that records each call. The other
 * start-up tests use the one shared LibraryStaticInit and the global defaults it sets. They need
 * it started with a count of one on entry and must leave it so, because all tests of the program
 * share that state.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "codecs/ccitt/tifccitt.h"
#include "codecs/jpeg2000/jpeg2000_startup.h"
#include "core/convert/pixel_helpers.h"
#include "core/defaults/library_defaults.h"
#include "dialogs/words/iewords.h"
#include "imaging/startup/library_startup.h"
#include "io/registry/format_registry.h"
#include "processing/startup/proc_startup.h"
#include "core/defaults/view_defaults.h"
#include "views/startup/view_startup.h"

namespace {

// Steps that write their names into a trace; the step named in FailStart
// or FailCleanup raises instead.
struct TTrace {
    std::vector<std::string> Calls;
    std::string FailStart;
    std::string FailCleanup;

    // Steps are numbered from 1, as init1 and done1. The lambdas keep a pointer to this trace, so
    // it must outlive the TStaticInit that holds them and may not be moved. In return FailStart
    // and FailCleanup are read when a step runs and can be changed after the steps were built.
    std::vector<TStaticInitStep> Steps(int32_t Count)
    {
        std::vector<TStaticInitStep> Result;
        for (int32_t I = 1; I <= Count; ++I) {
            const std::string Start = "init" + std::to_string(I);
            const std::string Cleanup = "done" + std::to_string(I);
            Result.push_back({Start,
                              [this, Start] {
                                  // The throw comes before the call is recorded, so a failing step
                                  // leaves no name in Calls.
                                  if (Start == FailStart)
                                      throw std::runtime_error(Start);
                                  Calls.push_back(Start);
                              },
                              Cleanup, [this, Cleanup] {
                                  if (Cleanup == FailCleanup)
                                      throw std::runtime_error(Cleanup);
                                  Calls.push_back(Cleanup);
                              }});
        }
        return Result;
    }
    // Taking the list also empties it, so each check sees only the calls made since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(Calls, {}); }
};

const std::vector<std::string> ThreeStarts = {"init1", "init2", "init3"};
// Clean-up runs backwards, so a step can rely on the earlier ones until it has been undone itself.
const std::vector<std::string> ThreeCleanups = {"done3", "done2", "done1"};

TEST(LibraryStartup, ModuleStepsRunInTheirFixedOrder)
{
    using TProc = void (*)();
    // The exact pointer type matters for the target lookups below.
    const struct {
        const char* StartName;
        TProc Start;
        const char* CleanupName;
        TProc Cleanup;
    } Expected[] = {
        {"InitGdiPlusCanvas", InitGdiPlusCanvas, "DoneGdiPlusCanvas", DoneGdiPlusCanvas},
        {"InitImagingDefaults", InitImagingDefaults, "DoneImagingDefaults", DoneImagingDefaults},
        {"SetLibraryDefaults", SetLibraryDefaults, "ReleaseLibraryGlobals", ReleaseLibraryGlobals},
        {"FillWordTable", FillWordTable, "DoneWordTable", DoneWordTable},
        {"Jpeg2000StaticInit", Jpeg2000StaticInit, "Jpeg2000StaticCleanup", Jpeg2000StaticCleanup},
        {"InitVectorObjects", InitVectorObjects, "DoneVectorObjects", DoneVectorObjects},
        {"ConnectViewFiles", ConnectViewFiles, "DisconnectViewFiles", DisconnectViewFiles},
        {"VevuzIzIOStaticInit", VevuzIzIOStaticInit, "VevuzIzIOStaticCleanup", VevuzIzIOStaticCleanup},
        {"VevuzIzProcInit", VevuzIzProcInit, "VevuzIzProcDone", VevuzIzProcDone},
        {"InitImageView", InitImageView, "DoneImageView", DoneImageView},
        {"CcittBuildTrees", CcittBuildTrees, "CcittFreeTrees", CcittFreeTrees},
        {"InitTextControl", InitTextControl, "DoneTextControl", DoneTextControl},
        {"InitPresetImages", InitPresetImages, "DonePresetImages", DonePresetImages},
    };
    const std::vector<TStaticInitStep>& Steps = LibraryStaticInit().Steps();
    // The loop indexes Expected by the position in Steps, so differing lengths must stop the test
    // here.
    ASSERT_EQ(Steps.size(), std::size(Expected));
    for (size_t I = 0; I < Steps.size(); ++I) {
        SCOPED_TRACE(Expected[I].StartName);
        EXPECT_EQ(Steps[I].StartName, Expected[I].StartName);
        EXPECT_EQ(Steps[I].CleanupName, Expected[I].CleanupName);
        // Each name stands for the procedure that really runs at its place.
        const TProc* Start = Steps[I].Start.target<TProc>();
        // target gives null unless the std::function holds precisely a void (*)(). The steps must
        // therefore be registered as plain functions; wrapping one in a lambda would fail the
        // check that follows.
        const TProc* Cleanup = Steps[I].Cleanup.target<TProc>();
        ASSERT_TRUE(Start != nullptr && Cleanup != nullptr);
        EXPECT_EQ(*Start, Expected[I].Start);
        EXPECT_EQ(*Cleanup, Expected[I].Cleanup);
    }
}

// Follows one object through two users and back. Only the change from 0 to 1 runs the starts and
// only the change from 1 to 0 runs the clean-ups.
TEST(LibraryStartup, CountsUsersAndRunsStepsOnlyAtTheEnds)
{
    TTrace Trace;
    TStaticInit Init(Trace.Steps(3));
    EXPECT_EQ(Init.Marker(), "");
    // The lock does not exist before the first Ensure, and it is gone again after the last
    // Release.
    EXPECT_FALSE(Init.HasLock());

    Init.Ensure();
    EXPECT_EQ(Trace.Take(), ThreeStarts);
    EXPECT_EQ(Init.Marker(), "STATICINIT");
    EXPECT_EQ(Init.Count(), 1);

    Init.Ensure();
    EXPECT_TRUE(Trace.Take().empty());
    EXPECT_EQ(Init.Count(), 2);

    Init.Release();
    EXPECT_TRUE(Trace.Take().empty());
    EXPECT_EQ(Init.Count(), 1);

    Init.Release();
    EXPECT_EQ(Trace.Take(), ThreeCleanups);
    EXPECT_EQ(Init.Count(), 0);
    EXPECT_EQ(Init.Marker(), "");
    EXPECT_FALSE(Init.HasLock());

    // Started again from scratch: every step runs again.
    Init.Ensure();
    EXPECT_EQ(Trace.Take(), ThreeStarts);
    EXPECT_EQ(Init.Count(), 1);
    EXPECT_TRUE(Init.HasLock());
}

// Without a lock Release returns at once, so the count stays at 0. This differs from a surplus
// release while the lock exists, which takes the count below zero.
TEST(LibraryStartup, ReleaseBeforeAnyStartDoesNothing)
{
    TTrace Trace;
    TStaticInit Init(Trace.Steps(3));
    Init.Release();
    EXPECT_TRUE(Trace.Take().empty());
    EXPECT_EQ(Init.Count(), 0);
    EXPECT_EQ(Init.Marker(), "");
}

TEST(LibraryStartup, FailingStartUpPropagatesAndKeepsCountZero)
{
    TTrace Trace;
    Trace.FailStart = "init2";
    TStaticInit Init(Trace.Steps(3));
    EXPECT_THROW(Init.Ensure(), std::runtime_error);
    // The step before stays done; nothing is undone.
    EXPECT_EQ(Trace.Take(), std::vector<std::string>{"init1"});
    // The count goes up only after all steps have succeeded, while the marker is set before they
    // run and stays after a failure. The marker alone therefore does not prove a complete start.
    EXPECT_EQ(Init.Count(), 0);
    EXPECT_EQ(Init.Marker(), "STATICINIT");

    // The lock was left: a later call (here from another thread, which would
    // block on a lock still held) starts everything again.
    Trace.FailStart.clear();
    // init1 runs a second time here without its clean-up in between, so start-up steps must bear
    // being repeated.
    std::thread([&] { Init.Ensure(); }).join();
    EXPECT_EQ(Trace.Take(), ThreeStarts);
    EXPECT_EQ(Init.Count(), 1);
}

// The count falls before the clean-ups run, and the marker and lock go only after them. When done2
// raises, done1 is never reached, the count is already 0, and marker and lock remain.
TEST(LibraryStartup, FailingCleanupKeepsMarkerAndLock)
{
    TTrace Trace;
    Trace.FailCleanup = "done2";
    TStaticInit Init(Trace.Steps(3));
    Init.Ensure();
    Trace.Take();
    EXPECT_THROW(Init.Release(), std::runtime_error);
    EXPECT_EQ(Trace.Take(), std::vector<std::string>{"done3"});
    EXPECT_EQ(Init.Count(), 0);
    EXPECT_EQ(Init.Marker(), "STATICINIT");
    EXPECT_TRUE(Init.HasLock());

    // A surplus release while the lock exists counts below zero, runs nothing.
    Init.Release();
    EXPECT_TRUE(Trace.Take().empty());
    EXPECT_EQ(Init.Count(), -1);
}

// The test program has started the library (as main() does).
TEST(LibraryStartup, TestProgramRunsWithTheLibraryStarted)
{
    EXPECT_EQ(LibraryStaticInit().Marker(), "STATICINIT");
    // A count of one also shows that no earlier test has left an Ensure without its Release.
    EXPECT_EQ(LibraryStaticInit().Count(), 1);
    EXPECT_EQ(DefaultDpiX, 300);
    EXPECT_EQ(DefaultDpiY, 300);
    // With the start-up weights 21/71/8.
    EXPECT_EQ(LuminanceOf(MakeRGB(255, 0, 0)), 53);
    // The weights are percentages and the result is cut, not rounded: 255 * 21 / 100 = 53.55 gives
    // 53, 181.05 gives 181 and 20.4 gives 20.
    EXPECT_EQ(LuminanceOf(MakeRGB(0, 255, 0)), 181);
    EXPECT_EQ(LuminanceOf(MakeRGB(0, 0, 255)), 20);
}

TEST(LibraryStartup, SecondUserDoesNotResetDefaults)
{
    // Any value other than the default of 21 would do; if the second Ensure ran the steps again,
    // it would be lost.
    GrayWeightRed = 50;
    EnsureStaticInit();
    EXPECT_EQ(GrayWeightRed, 50);
    EXPECT_EQ(LibraryStaticInit().Count(), 2);
    ReleaseStaticInit();
    EXPECT_EQ(LibraryStaticInit().Count(), 1);
    // Put back by hand, because going from 2 to 1 users runs no step that would do it, and other
    // tests rely on the weight.
    GrayWeightRed = 21;
}

TEST(LibraryStartup, RestartAfterFullReleaseRestoresEveryDefault)
{
    // This is the release of the program's only user, so the library is really shut down until
    // EnsureStaticInit below starts it again for the tests that follow.
    ReleaseStaticInit();
    EXPECT_EQ(LibraryStaticInit().Count(), 0);
    EXPECT_EQ(LibraryStaticInit().Marker(), "");
    EXPECT_FALSE(LibraryStaticInit().HasLock());

    // Each value set here differs from its default, so one that the restart forgets to set shows
    // up below.
    GrayWeightRed = GrayWeightGreen = GrayWeightBlue = 1;
    PreviewsBackgroundStyle = 2;
    ProcessorCoreCountCache = 12;
    WindowsVersion = 0;
    IsWindowsNT = false;
    DialogPlacementHook = [](TWinControl*) {};
    MinFileSizeOverride = 4096;
    TempFileFallback = SegmentedAllocation = false;
    CosineRampTable[255] = 0;
    DefaultDpiX = DefaultDpiY = 72;

    EnsureStaticInit();
    EXPECT_EQ(LibraryStaticInit().Count(), 1);
    EXPECT_EQ(GrayWeightRed, 21);
    EXPECT_EQ(GrayWeightGreen, 71);
    EXPECT_EQ(GrayWeightBlue, 8);
    EXPECT_EQ(PreviewsBackgroundStyle, 0);
    EXPECT_EQ(ProcessorCoreCountCache, -1);
    EXPECT_EQ(WindowsVersion, 9);
    EXPECT_TRUE(IsWindowsNT);
    EXPECT_EQ(DialogPlacementHook, nullptr);
    EXPECT_EQ(MinFileSizeOverride, -1);
    EXPECT_TRUE(TempFileFallback);
    EXPECT_TRUE(SegmentedAllocation);
    EXPECT_EQ(MscmsLibrary, nullptr);
    EXPECT_EQ(CosineRampTable[255], 128);
    EXPECT_EQ(DefaultDpiX, 300);
    EXPECT_EQ(DefaultDpiY, 300);
}

TEST(LibraryDefaults, CosineRampRisesFromZeroTo128)
{
    // Building the table here makes the test independent of what others have written into it.
    BuildCosineRampTable();
    EXPECT_EQ(CosineRampTable[0], 0);
    EXPECT_EQ(CosineRampTable[255], 128);
    // The middle: 64 - 64 cos(pi / 2 + pi / 510) = 64.39.
    EXPECT_EQ(CosineRampTable[128], 64);
    // Equal neighbours are allowed because the entries are whole numbers and the curve is flat at
    // its ends: entry 1 would be about 0.005 and becomes 0 like entry 0.
    for (int32_t I = 1; I < 256; ++I)
        EXPECT_GE(CosineRampTable[I], CosineRampTable[I - 1]) << I;
}

TEST(LibraryDefaults, VersionText)
{
    // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses. The
    // text here has to change along with the version.
    EXPECT_STREQ(VevuzIzVersionText, "3.1.2");
}

}  // namespace
