// Burning the objects into the view's own picture, and loading a file of
// layers and objects.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/system/exceptions.h"
#include "tests/platform/system/scratch_dir.h"
#include "vect_draw_support.h"
#include "vect_test_support.h"
#include "views/layers/ielayer.h"

namespace {

// A TColor keeps red in its low byte, then green, then blue, so clRed (0x0000FF) asks for r = 255
// and g = b = 0. The match is exact, so a sampled pixel must lie clear of any smoothed edge.
bool IsColour(TIEBitmap& B, int32_t X, int32_t Y, TColor C)
{
    const TRGB P = B.GetPixelAsRGB(X, Y);
    return P.r == (C & 0xFF) && P.g == ((C >> 8) & 0xFF) && P.b == ((C >> 16) & 0xFF);
}

void WriteFile(const std::string& Path, const std::string& Bytes)
{
    // Binary mode keeps the block's bytes as they are, and opening truncates an existing file, so
    // one path can be rewritten with shorter content. The stream closes on return, before anything
    // loads the file.
    std::ofstream Out(Path, std::ios::binary);
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
}

}  // namespace

TEST(VectRenderToBitmap, ObjectsBecomePixelsOfTheViewsPictureAndStayObjects)
{
    for (bool Antialias : {false, true}) {
        SCOPED_TRACE(Antialias ? "antialiased" : "plain");
        auto View = vect_draw_test::OffscreenVect(80, 60, 40, 30);
        TVectObject Box = vect_draw_test::MakeObj(vokBox, 10, 5, 30, 20);
        Box.BrushStyle = bsSolid;
        Box.BrushColor = clRed;
        // With pen and brush alike, pixel (11, 6) must be red whether the outline or the filling
        // covers it.
        Box.PenColor = clRed;
        View->AddObjectFrom(Box);
        int ImageChanges = 0;
        // Attached after the object is added, so that only changes announced by the rendering are
        // counted.
        View->OnImageChange = [&](TObject*) { ++ImageChanges; };

        View->RenderObjectsToBitmap(Antialias);

        TIEBitmap& Picture = *View->GetIEBitmap();
        EXPECT_EQ(Picture.GetWidth(), 40);
        EXPECT_TRUE(IsColour(Picture, 20, 12, clRed)) << "inside the box";
        EXPECT_TRUE(IsColour(Picture, 11, 6, clRed)) << "just inside a corner";
        EXPECT_TRUE(IsColour(Picture, 3, 3, clWhite)) << "outside the box";
        EXPECT_TRUE(IsColour(Picture, 35, 25, clWhite)) << "outside the box";
        EXPECT_EQ(View->ObjectsCount(), 1);
        EXPECT_EQ(ImageChanges, 1);
    }
}

TEST(VectLoadAllFile, LayersAndObjectsComeBackFromAFile)
{
    using namespace vect_test;
    // Source is 20 pixels wide and the receiving view 32 by default, so a width of 20 after
    // loading can only come from the file.
    auto Source = MakeVect(20, 10);
    Source->AddLayer();
    Source->GetLayer(1)->PosX = 5;
    Source->AddObjectFrom(Common(vokEllipse, 1));
    Source->AddObjectFrom(Common(vokBox, 2));
    TMemoryStream Block;
    ASSERT_TRUE(Source->WriteAllBlock(Block, -1));
    const std::string Bytes = vect_test::Bytes(Block);
    const ::ScratchDir Scratch;
    ASSERT_FALSE(Scratch.Path().empty());
    const std::string Path = Scratch / "layers.all";
    WriteFile(Path, Bytes);

    auto Into = MakeVect();
    ASSERT_TRUE(Into->LoadAllFile(Path));
    EXPECT_EQ(Into->GetLayerCount(), 2);
    EXPECT_EQ(Into->GetLayer(1)->PosX, 5);
    EXPECT_EQ(Into->GetLayer(0)->Bitmap->GetWidth(), 20);
    ASSERT_EQ(Into->ObjectsCount(), 2);
    EXPECT_EQ(Into->GetObjRecord(0)->Kind, vokEllipse);
    EXPECT_EQ(Into->GetObjRecord(1)->Kind, vokBox);
    // Comparing the serialised objects also covers the stored fields that are not checked one by
    // one above.
    EXPECT_EQ(BlockOf(*Into), BlockOf(*Source));

    // No name: nothing to load; a missing file: the open fails loudly.
    EXPECT_FALSE(Into->LoadAllFile(""));
    EXPECT_THROW(Into->LoadAllFile(Path + ".missing"), EFOpenError);

    // A file cut short, anywhere, is refused and leaves the view as it was.
    for (size_t Keep : {size_t(0), size_t(3), Bytes.size() / 2, Bytes.size() - 1}) {
        WriteFile(Path, Bytes.substr(0, Keep));
        auto Other = MakeVect();
        // One object is present beforehand, so a refused load that had emptied the view would show
        // up in the block comparison.
        Other->AddObjectFrom(Common(vokLine, 3));
        const std::string Before = BlockOf(*Other);
        EXPECT_FALSE(Other->LoadAllFile(Path)) << "kept " << Keep << " bytes";
        EXPECT_EQ(Other->GetLayerCount(), 1);
        EXPECT_EQ(BlockOf(*Other), Before);
    }
    std::remove(Path.c_str());
}
