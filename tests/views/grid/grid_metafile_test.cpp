// Metafiles in the thumbnail grid: drawn at the thumbnail's width, the
// height following the picture's aspect, instead of the placeholder; the
// grid's stop (clearing the list, closing) ends a large one's read.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/metafile/metafile_reader.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "peer_tools.h"
#include "platform/system/scratch_dir.h"
#include "views/grid/grid_records_test_support.h"

using gridtest::TTestGrid;
using metafile_fixture::Rgb;

TEST(GridMetafiles, AMetafileIsDrawnAtTheThumbnailsWidth)
{
    ScratchDir Dir;
    TTestGrid Grid;
    Grid.SetStoreType(ietThumb);
    Grid.SetThumbWidth(80);
    Grid.SetThumbHeight(80);
    // 400 x 100 pictures: a blue WMF, a red EMF.
    metafile_fixture::TWmf Wmf;
    Wmf.Window(0, 0, 400, 100).Brush(Rgb(0, 0, 255)).Rectangle(0, 0, 400, 100);
    metafile_fixture::TEmf Emf;
    Emf.Brush(Rgb(255, 0, 0)).Rectangle(0, 0, 399, 99);
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "wide.wmf", Wmf.File(24, 100, 25)));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "wide.emf", Emf.File(400, 100)));
    for (const char* Name : {"wide.wmf", "wide.emf"}) {
        const int32_t i = Grid.AppendImage();
        ASSERT_TRUE(Grid.SetImageFromFile(i, Dir / Name)) << Name;
        EXPECT_EQ(Grid.GetImageWidth(i), 80) << Name;
        EXPECT_EQ(Grid.GetImageHeight(i), 20) << Name;
        EXPECT_EQ(Grid.GetMIO()->ParamsOfImage(i)->FileType, std::string(Name) == "wide.wmf" ? 9 : 10) << Name;
    }
}

namespace {

// The processor time of this whole process so far, in milliseconds.
int64_t ProcessCpuMs()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

// 400,000 small rectangles of changing colours: a read of many seconds,
// most of it the conversion at first and the parse of its SVG later,
// whatever the size it is drawn at.
std::vector<uint8_t> LargeEmf()
{
    metafile_fixture::TEmf E;
    for (int I = 0; I < 400000; ++I) {
        if (I % 100 == 0)
            E.Brush(Rgb(uint8_t(I), uint8_t(I >> 8), uint8_t(I >> 4)));
        const int X = (I * 37) % 1960, Y = (I * 53) % 1960;
        E.Rectangle(X, Y, X + 5 + I % 30, Y + 5 + I % 20);
    }
    return E.File(2000, 2000);
}

// The steps a metafile's read enters, as the reader tells them; a test
// waits for the one it means to stop in. The work in this process is held
// at its start until the stop reaches it: in a sanitizer's build it may
// refuse the drawing at once, before any stop could come.
class TReadSteps {
public:
    TReadSteps()
    {
        SetMetafileReadStepHook([this](TMetafileReadStep Step, const std::atomic<bool>* Cancel) {
            {
                const std::lock_guard<std::mutex> Guard(FLock);
                FEntered.push_back(Step);
                FChanged.notify_all();
            }
            if (Step != TMetafileReadStep::Drawing || Cancel == nullptr)
                return;
            // A watchdog only: the stop comes as soon as the test hears of
            // the step.
            const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!Cancel->load() && std::chrono::steady_clock::now() < Until)
                std::this_thread::yield();
        });
    }
    ~TReadSteps() { SetMetafileReadStepHook(nullptr); }
    TReadSteps(const TReadSteps&) = delete;
    TReadSteps& operator=(const TReadSteps&) = delete;

    // Waits until a read entered Step; false when none did for a long
    // while (a watchdog only: the step comes however busy the machine).
    bool WaitFor(TMetafileReadStep Step)
    {
        std::unique_lock<std::mutex> Guard(FLock);
        return FChanged.wait_for(Guard, std::chrono::seconds(120), [&] {
            return std::find(FEntered.begin(), FEntered.end(), Step) != FEntered.end();
        });
    }
    void Forget()
    {
        const std::lock_guard<std::mutex> Guard(FLock);
        FEntered.clear();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TMetafileReadStep> FEntered;
};

}  // namespace

// The grid's stop reaches a metafile's read in the background, in the
// decoding program and in this process alike: the read ends within a
// second of processor time (the clock of a busy machine would say more
// about the machine than about the read), where it would go on for many.
TEST(GridMetafiles, AStopFromTheGridEndsALargeMetafilesRead)
{
    ScratchDir Dir;
    const std::string File = Dir / "large.emf";
    ASSERT_TRUE(peer::WriteFileBytes(File, LargeEmf()));
    struct TCase {
        const char* Name;
        TMetafileReadStep Step;
        bool Close;
    };
    const TCase Cases[] = {
        {"the list cleared in the conversion", TMetafileReadStep::Converting, false},
        {"the list cleared in this process's part", TMetafileReadStep::Drawing, false},
        {"the grid closed in the conversion", TMetafileReadStep::Converting, true},
        {"the grid closed in this process's part", TMetafileReadStep::Drawing, true},
    };
    TReadSteps Steps;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Steps.Forget();
        auto Grid = std::make_unique<TTestGrid>();
        Grid->SetStoreType(ietThumb);
        Grid->SetThumbWidth(80);
        Grid->SetThumbHeight(80);
        Grid->SetImageFileName(Grid->AppendImage(), File);
        ASSERT_TRUE(Grid->QueueImageLoad(0));
        ASSERT_TRUE(Steps.WaitFor(C.Step)) << "the read never reached the step";
        ASSERT_EQ(Grid->RunningLoadCount(), 1) << "the read ended before the stop";
        const int64_t CpuAtStop = ProcessCpuMs();
        if (C.Close) {
            Grid.reset();
        } else {
            Grid->ClearImages();
            ASSERT_TRUE(gridtest::WaitForLoads(*Grid));
        }
        EXPECT_LT(ProcessCpuMs() - CpuAtStop, 1000);
    }
}
