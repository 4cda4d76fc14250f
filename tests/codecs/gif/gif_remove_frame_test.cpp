// Removing a frame from a GIF file, and counting frames.

#include <gtest/gtest.h>

#include "tests/codecs/gif/gif_test_support.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using namespace giftest;

// Runs GifRemoveFrame on files in a scratch directory and checks both its return value and the
// bytes left on disk. TwoFrames gives the common input, whose frames differ in delay and position
// so the one that remains can be told. The return value is the number of frames counted or left,
// or -1 when a damaged file is refused.
const std::vector<Rgb> Two = {{0, 0, 0}, {255, 255, 255}};

Bytes TwoFrames()
{
    return GifBuilder(4, 2, Two, 0, "GIF87a")
        .Control(1, 3, false, 0)
        .Frame(0, 0, 4, 2, Bytes{0, 1, 0, 1, 1, 0, 1, 0}, 1)
        .Comment("kept")
        .Control(2, 9, false, 0)
        .Frame(1, 0, 2, 2, Bytes{1, 1, 1, 1}, 1)
        .Done();
}

TEST(GifRemoveFrame, CountingLeavesTheFileAsItWas)
{
    ScratchDir Dir;
    const std::string Name = Dir / "two.gif";
    ASSERT_TRUE(peer::WriteFileBytes(Name, TwoFrames()));
    // Index -1 names no frame, so the call only counts.
    EXPECT_EQ(GifRemoveFrame(Name, -1, false), 2);
    EXPECT_EQ(peer::ReadFileBytes(Name), TwoFrames());
}

TEST(GifRemoveFrame, TheFirstFrameAndItsControlGo)
{
    REQUIRE_PEER_TOOL("gifsicle");
    ScratchDir Dir;
    const std::string Name = Dir / "two.gif";
    ASSERT_TRUE(peer::WriteFileBytes(Name, TwoFrames()));
    EXPECT_EQ(GifRemoveFrame(Name, 0, true), 1);
    const Bytes After = peer::ReadFileBytes(Name);
    Decoded D = DecodeGif(After);
    EXPECT_FALSE(D.Aborting);
    EXPECT_EQ(D.FrameCount, 1);
    // The file went in as GIF87a and comes out as GIF89a.
    EXPECT_EQ(D.Params->GifVersion, "GIF89a");
    // Delay 9 and position 1 belong to the second frame, now the first; the comment between the
    // two frames stays.
    EXPECT_EQ(D.Params->GifDelayTime, 9);
    EXPECT_EQ(D.Params->GifXPos, 1);
    EXPECT_EQ(D.Params->GifComments, TIEStringList{"kept"});
    int Status = -1;
    const std::string Info = peer::RunTool("gifsicle --info '" + Name + "'", &Status);
    EXPECT_EQ(Status, 0) << Info;
}

TEST(GifRemoveFrame, DamagedAndForeignFilesAreNeverReplaced)
{
    ScratchDir Dir;
    const Bytes Whole = TwoFrames();
    // Takes the trailer and the last four bytes of the second frame, so just one frame is whole:
    // counting gives 1, while removal gives -1 and leaves the file alone.
    const Bytes Cut(Whole.begin(), Whole.end() - 5);
    const std::string Name = Dir / "cut.gif";
    ASSERT_TRUE(peer::WriteFileBytes(Name, Cut));
    EXPECT_EQ(GifRemoveFrame(Name, -1, false), 1);
    EXPECT_EQ(GifRemoveFrame(Name, 0, true), -1);
    EXPECT_EQ(peer::ReadFileBytes(Name), Cut);

    const std::string Other = Dir / "other.gif";
    ASSERT_TRUE(peer::WriteFileBytes(Other, std::string("BM not a gif at all")));
    // A file without a GIF header counts as 0 frames, not as the -1 of a damaged GIF.
    EXPECT_EQ(GifRemoveFrame(Other, 0, true), 0);
    EXPECT_EQ(peer::ReadFileText(Other), "BM not a gif at all");
}

}  // namespace
