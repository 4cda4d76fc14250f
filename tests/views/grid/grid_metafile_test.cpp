// Metafiles in the thumbnail grid: drawn at the thumbnail's width, the
// height following the picture's aspect, instead of the placeholder; the
// grid's stop (clearing the list, closing) ends a large one's read.

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
        int DelayMs;
        bool Close;
    };
    const TCase Cases[] = {
        {"the list cleared early, in the conversion", 300, false},
        {"the list cleared later, in the parse or the drawing", 2500, false},
        {"the grid closed early, in the conversion", 300, true},
        {"the grid closed later, in the parse or the drawing", 2500, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Grid = std::make_unique<TTestGrid>();
        Grid->SetStoreType(ietThumb);
        Grid->SetThumbWidth(80);
        Grid->SetThumbHeight(80);
        Grid->SetImageFileName(Grid->AppendImage(), File);
        ASSERT_TRUE(Grid->QueueImageLoad(0));
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(C.DelayMs);
        while (std::chrono::steady_clock::now() < Until) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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
