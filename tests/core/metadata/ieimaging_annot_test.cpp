/*
 * Exercises TIEImagingAnnot, a list of marks that each hold an attribute block and optionally
 * points, text or an image. The tests build marks by hand, then either copy them with Assign or
 * turn them into one byte block with SaveToBuffer and read it back with LoadFromBuffer. The damage
 * tests cut or patch the saved block at byte offsets worked out from its layout, so they depend on
 * the field order that saving produces. Points and text are malloc blocks handed over to the
 * marks; the tests do not free them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieimaging_annot.h"
#include "platform/system/exceptions.h"

namespace {

// Uses malloc because the result goes into a mark's Text and is left to it; the extra byte holds
// the terminator, so "hello" takes 6.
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
    // Line, Note and Picture are references used again after further AddObject calls, so marks
    // must not move in memory when the list grows.
    TIEImagingObject& Line = Source.AddObject();
    Line.Attributes[0] = 3;
    Line.PointCount = 2;
    Line.Points = static_cast<uint8_t*>(std::calloc(2, 8));
    // Each point takes 8 bytes, so index 8 is the first byte of the second point; copying a single
    // point would miss the 42.
    Line.Points[8] = 42;
    TIEImagingObject& Note = Source.AddObject();
    Note.Attributes[0] = 7;
    Note.Text = MallocText("hello");
    TIEImagingObject& Picture = Source.AddObject();
    Picture.Attributes[0] = 1;
    Picture.Image = std::make_unique<TIEBitmap>(4, 3, ie8g);

    TIEImagingAnnot Dest(Parent);
    // Dest starts with a mark of its own, so the count of 3 below shows that Assign replaces old
    // marks; appending would give 4.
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

namespace {

void SetType(TIEImagingObject& Object, int32_t Type)
{
    for (int i = 0; i < 4; ++i)
        Object.Attributes[size_t(i)] = uint8_t(uint32_t(Type) >> (8 * i));
}

int32_t Le32At(const uint8_t* P)
{
    return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
}

std::vector<uint8_t> Saved(const TIEImagingAnnot& A)
{
    uint8_t* Data = nullptr;
    int32_t Length = -1;
    A.SaveToBuffer(Data, Length);
    // An empty list gives a null pointer, which becomes an empty range here. The buffer belongs to
    // the caller, so it is copied and then freed.
    std::vector<uint8_t> Bytes(Data, Data + (Data ? Length : 0));
    std::free(Data);
    return Bytes;
}

}  // namespace

TEST(TIEImagingAnnot, MarksRoundTripThroughTheBlock)
{
    TIEImagingAnnot Empty(nullptr);
    // Both outputs start with wrong values, so the test notices if saving an empty list leaves
    // either untouched.
    uint8_t* Data = reinterpret_cast<uint8_t*>(1);
    int32_t Length = 5;
    Empty.SaveToBuffer(Data, Length);
    EXPECT_EQ(Data, nullptr);
    EXPECT_EQ(Length, 0);

    TIEImagingAnnot Source(nullptr);
    TIEImagingObject& Stroke = Source.AddObject();
    SetType(Stroke, 4);
    for (size_t i = 4; i < Stroke.Attributes.size(); ++i)
        Stroke.Attributes[i] = uint8_t(i * 3);
    Stroke.PointCount = 3;
    Stroke.Points = static_cast<uint8_t*>(std::malloc(24));
    for (int i = 0; i < 24; ++i)
        Stroke.Points[i] = uint8_t(100 + i);
    TIEImagingObject& Note = Source.AddObject();
    SetType(Note, 7);
    Note.Attributes[48] = 100;  // font height
    Note.Text = MallocText("Approved, page 3");
    TIEImagingObject& Picture = Source.AddObject();
    SetType(Picture, 1);
    Picture.Image = std::make_unique<TIEBitmap>(5, 3, ie24RGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 15; ++x)
            Picture.Image->GetScanline(y)[x] = uint8_t(y * 40 + x);
    TIEImagingObject& Bare = Source.AddObject();
    SetType(Bare, 12);

    const std::vector<uint8_t> Block = Saved(Source);
    ASSERT_GT(Block.size(), 8u);
    EXPECT_EQ(Le32At(Block.data()), 0);
    EXPECT_EQ(Le32At(Block.data() + 4), 1);

    TIEImagingAnnot Read(nullptr);
    // Set beforehand so that the check after loading proves the flag is cleared.
    Read.UserChanged = true;
    Read.LoadFromBuffer(Block.data(), int32_t(Block.size()));
    EXPECT_FALSE(Read.UserChanged);
    ASSERT_EQ(Read.Count(), 4);
    const TIEImagingObject& S = Read.GetObject(0);
    EXPECT_EQ(S.Attributes, Stroke.Attributes);
    ASSERT_EQ(S.PointCount, 3);
    EXPECT_EQ(std::memcmp(S.Points, Stroke.Points, 24), 0);
    const TIEImagingObject& N = Read.GetObject(1);
    EXPECT_STREQ(N.Text, "Approved, page 3");
    // The height goes through the creation scale: 100 comes back as 97.
    EXPECT_EQ(Le32At(N.Attributes.data() + 48), 97);
    const TIEImagingObject& P = Read.GetObject(2);
    ASSERT_TRUE(P.Image);
    ASSERT_EQ(P.Image->GetWidth(), 5);
    ASSERT_EQ(P.Image->GetHeight(), 3);
    // Only the 15 pixel bytes of a row, 5 pixels of 3 bytes, are compared, not any padding behind
    // them.
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(P.Image->GetScanline(y), Picture.Image->GetScanline(y), 15), 0) << y;
    EXPECT_EQ(Le32At(Read.GetObject(3).Attributes.data()), 12);

    // Loading appends; an empty block changes nothing.
    Read.LoadFromBuffer(Block.data(), 0);
    EXPECT_EQ(Read.Count(), 4);
    Read.LoadFromBuffer(Block.data(), int32_t(Block.size()));
    EXPECT_EQ(Read.Count(), 8);
}

TEST(TIEImagingAnnot, DamagedBlocksAreReadAsFarAsTheyGo)
{
    TIEImagingAnnot Source(nullptr);
    TIEImagingObject& Line = Source.AddObject();
    SetType(Line, 3);
    Line.PointCount = 2;
    Line.Points = static_cast<uint8_t*>(std::calloc(2, 8));
    TIEImagingObject& Picture = Source.AddObject();
    SetType(Picture, 1);
    Picture.Image = std::make_unique<TIEBitmap>(64, 64, ie8g);
    const std::vector<uint8_t> Block = Saved(Source);
    // Every cut of the block reads without harm and never makes more marks.
    for (size_t Cut = 0; Cut <= Block.size(); Cut += 7) {
        TIEImagingAnnot Read(nullptr);
        Read.LoadFromBuffer(Block.data(), int32_t(Cut));
        EXPECT_LE(Read.Count(), 2);
    }
    // A first attribute record of type 0 makes no mark; a point count far
    // beyond the data keeps only the points that are there.
    std::vector<uint8_t> Zero = Block;
    // Skips the 8-byte head and two records of 22 bytes: 8 + 2 * 22 = 52. The assertion below
    // stops the test if the layout shifts.
    const size_t First = 8 + 2 * (8 + 12 + 2);
    ASSERT_EQ(Le32At(Zero.data() + First), 5);
    // The attributes begin 8 bytes into the record with the mark type, so clearing its low byte
    // turns 3 into 0.
    Zero[First + 8] = 0;
    std::vector<uint8_t> Points = Block;
    // 52 + 8 + 164 = 224 steps over the first mark's attribute record; the next record's name is
    // then expected at 232.
    const size_t AnoDat = First + 8 + 164;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(Points.data() + AnoDat + 8), 8), "OiAnoDat");
    // Byte 251 is the high byte of the little-endian point count, so 2 becomes 0x7F000002 while
    // the data still holds two points.
    Points[AnoDat + 20 + 4 + 3] = 0x7F;
    TIEImagingAnnot A(nullptr), B(nullptr);
    A.LoadFromBuffer(Zero.data(), int32_t(Zero.size()));
    ASSERT_EQ(A.Count(), 1);
    EXPECT_EQ(Le32At(A.GetObject(0).Attributes.data()), 1);
    B.LoadFromBuffer(Points.data(), int32_t(Points.size()));
    ASSERT_EQ(B.Count(), 2);
    EXPECT_EQ(B.GetObject(0).PointCount, 2);
}

TEST(TIEImagingAnnot, ExtremeTextHeightsAndScalesStayInRange)
{
    TIEImagingAnnot Source(nullptr);
    TIEImagingObject& Note = Source.AddObject();
    SetType(Note, 9);
    Note.Text = MallocText("x");
    // The two extremes no longer fit 32 bits once multiplied by 1000; -1 and 0 check the sign and
    // the zero.
    for (const int32_t Height : {INT32_MIN, INT32_MAX, -1, 0}) {
        for (int i = 0; i < 4; ++i)
            Note.Attributes[size_t(48 + i)] = uint8_t(uint32_t(Height) >> (8 * i));
        std::vector<uint8_t> Block = Saved(Source);
        // A creation scale of 1 in the file.
        const std::string Name = "OiAnText";
        const auto At = std::search(Block.begin(), Block.end(), Name.begin(), Name.end());
        ASSERT_NE(At, Block.end());
        // The scale lies 8 bytes into the data, which follows the 8-byte name and a 4-byte field,
        // so 20 bytes past the name's start.
        const size_t Scale = size_t(At - Block.begin()) + 12 + 8;
        Block[Scale] = 1;
        Block[Scale + 1] = Block[Scale + 2] = Block[Scale + 3] = 0;
        TIEImagingAnnot Read(nullptr);
        Read.LoadFromBuffer(Block.data(), int32_t(Block.size()));
        ASSERT_EQ(Read.Count(), 1);
        const int32_t Got = Le32At(Read.GetObject(0).Attributes.data() + 48);
        // 1000 times the height at scale 1, taken back to 7,500: the sign
        // stays and the value saturates instead of wrapping.
        EXPECT_TRUE(Height == 0 ? Got == 0 : (Got < 0) == (Height < 0)) << Height << " " << Got;
    }
}
