#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieimaging_annot.h"
#include "platform/system/exceptions.h"

namespace {

char* MallocText(const char* Text)
{
    auto* Block = static_cast<char*>(std::malloc(std::strlen(Text) + 1));
    std::strcpy(Block, Text);
    return Block;
}

}  // namespace

TEST(TIEImagingAnnot, AssignCopiesEveryMarkDeeply)
{
    auto* Parent = reinterpret_cast<TIOParamsVals*>(0x10);  // only kept, never used
    TIEImagingAnnot Source(nullptr);
    TIEImagingObject& Line = Source.AddObject();
    Line.Attributes[0] = 3;
    Line.PointCount = 2;
    Line.Points = static_cast<uint8_t*>(std::calloc(2, 8));
    Line.Points[8] = 42;
    TIEImagingObject& Note = Source.AddObject();
    Note.Attributes[0] = 7;
    Note.Text = MallocText("hello");
    TIEImagingObject& Picture = Source.AddObject();
    Picture.Attributes[0] = 1;
    Picture.Image = std::make_unique<TIEBitmap>(4, 3, ie8g);

    TIEImagingAnnot Dest(Parent);
    Dest.AddObject().Text = MallocText("old");
    Dest.Assign(&Source);

    EXPECT_EQ(Dest.Parent(), Parent);
    ASSERT_EQ(Dest.Count(), 3);
    EXPECT_EQ(Dest.GetObject(0).Attributes[0], 3);
    ASSERT_EQ(Dest.GetObject(0).PointCount, 2);
    EXPECT_NE(Dest.GetObject(0).Points, Line.Points);
    EXPECT_EQ(Dest.GetObject(0).Points[8], 42);
    EXPECT_NE(Dest.GetObject(1).Text, Note.Text);
    EXPECT_STREQ(Dest.GetObject(1).Text, "hello");
    ASSERT_TRUE(Dest.GetObject(2).Image);
    EXPECT_NE(Dest.GetObject(2).Image.get(), Picture.Image.get());
    EXPECT_EQ(Dest.GetObject(2).Image->GetWidth(), 4);
    EXPECT_EQ(Dest.GetObject(2).Image->GetPixelFormat(), ie8g);

    Dest.Assign(&Dest);
    Dest.Assign(nullptr);
    EXPECT_EQ(Dest.Count(), 3);
    Dest.Clear();
    EXPECT_EQ(Dest.Count(), 0);
    EXPECT_THROW(Dest.GetObject(0), EListError);
}
