// A video in the grid: one record per frame, and a frame's cell fetches
// that frame through the file's frame loader with the clip's frame time as
// its delay (test clips made by ffmpeg).

#include <gtest/gtest.h>

#include "tests/io/video/video_clips.h"
#include "tests/views/grid/grid_records_test_support.h"

using gridtest::TTestGrid;
using videotest::TClipFolder;

TEST(GridVideoFrames, EveryFrameOfAClipLoadsWithItsFrameTime)
{
    REQUIRE_PEER_TOOL("ffmpeg", "ffprobe");
    ASSERT_TRUE(TClipFolder::Get().Ready()) << "ffmpeg could not make the test clips";
    for (const char* Name : {"bgr24.avi", "clip.mpg"}) {
        const std::string File = TClipFolder::Get() / Name;
        TTestGrid Grid;
        Grid.FillFromFile(File);
        ASSERT_GE(Grid.GetImageCount(), 12) << Name;
        for (int32_t I : {0, 7, 3}) {
            EXPECT_TRUE(Grid.RequestImage(I)) << Name << " frame " << I;
            EXPECT_TRUE(Grid.HasStoredImage(I)) << Name << " frame " << I;
            EXPECT_EQ(Grid.GetImageDelayTime(I), 40) << Name << " frame " << I;
        }
        const auto First = Grid.Stored(0), Later = Grid.Stored(7);
        ASSERT_TRUE(First && Later);
        EXPECT_EQ(First->GetWidth(), 64);
        // testsrc moves: frame 7 is not frame 0 again.
        bool Differs = false;
        for (int32_t Y = 0; Y < First->GetHeight() && !Differs; ++Y)
            for (int32_t X = 0; X < First->GetWidth() && !Differs; ++X)
                Differs = !(First->GetPixelAsRGB(X, Y) == Later->GetPixelAsRGB(X, Y));
        EXPECT_TRUE(Differs) << Name;
    }
}
