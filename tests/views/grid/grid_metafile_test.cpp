// Metafiles in the thumbnail grid: drawn at the thumbnail's width, the
// height following the picture's aspect, instead of the placeholder.

#include <gtest/gtest.h>

#include <string>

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
