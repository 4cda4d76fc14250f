// The preset frame pictures: built at start-up, real PNG pictures of the
// sizes and colour types their list gives.
#include <gtest/gtest.h>

#include <string>

#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"
#include "views/presets/iepresetim.h"
#include "views/startup/view_startup.h"

TEST(PresetImages, FourFramesWithTheirMarkedAreas)
{
    const auto& List = PresetImages();
    ASSERT_EQ(List.size(), 4u);
    // In list order, as left, top, right and bottom. Each area lies inside its picture: the first
    // ends at (140, 119) in one of 162 x 159.
    const TRect Areas[] = {{18, 29, 140, 119}, {13, 1, 95, 98}, {30, 14, 147, 92}, {17, 17, 131, 131}};
    for (size_t I = 0; I < 4; ++I) {
        EXPECT_EQ(List[I]->Area(), Areas[I]) << I;
        EXPECT_EQ(List[I]->FileType(), ioPNG);
        // A PNG signature alone takes 8 bytes, so there has to be more than that.
        EXPECT_GT(List[I]->DataSize(), 8);
    }
}

TEST(PresetImages, EachPassesPngcheckWithItsSizeAndColourType)
{
    REQUIRE_PEER_TOOL("pngcheck");
    const char* Expected[] = {"162 x 159 image, 32-bit RGB+alpha", "112 x 100 image, 24-bit RGB",
                              "163 x 108 image, 8-bit palette", "150 x 150 image, 8-bit palette"};
    const auto& List = PresetImages();
    ASSERT_EQ(List.size(), 4u);
    const ::ScratchDir Scratch;
    ASSERT_FALSE(Scratch.Path().empty());
    for (size_t I = 0; I < 4; ++I) {
        const std::string File = Scratch / ("preset_" + std::to_string(I) + ".png");
        ASSERT_TRUE(peer::WriteFileBytes(File, List[I]->Data(), size_t(List[I]->DataSize())));
        // Starts at -1 so that a status which was never filled in cannot pass for success.
        int Status = -1;
        const std::string Out = peer::RunTool("pngcheck -v " + File, &Status);
        EXPECT_EQ(Status, 0) << Out;
        EXPECT_NE(Out.find(Expected[I]), std::string::npos) << Out;
    }
}

TEST(PresetImages, ShutDownFreesTheListAndStartUpBuildsItAgain)
{
    DonePresetImages();
    EXPECT_TRUE(PresetImages().empty());
    // The list is shared by the whole process, so it has to be built again before this test ends,
    // or later tests would find it empty.
    InitPresetImages();
    EXPECT_EQ(PresetImages().size(), 4u);
}
