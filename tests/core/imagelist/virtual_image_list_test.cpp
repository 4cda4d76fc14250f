// The virtual image list: pictures stored in one temporary-file buffer, a
// few of them in memory at a time; shared views; the reuse and growth of
// the store; the fall back to memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/imagelist/virtual_image_list.h"
#include "core/util/numeric_routines.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// Stores go to a scratch folder, and the folder setting is put back.
class VirtualImageListTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own Dir. The folder has
    // to be set here, before the test body constructs a list.
    void SetUp() override { IETempDirectory = Dir.Path(); }
    void TearDown() override { IETempDirectory.clear(); }
    ScratchDir Dir;
};

// The recipe MakePicture turns into a bitmap. Alpha separates 1 from 2 because the list treats
// them differently: a partly transparent channel is stored and read back, while a wholly opaque
// one comes back as no channel.
struct TShape {
    int32_t Width;
    int32_t Height;
    TIEPixelFormat Format;
    int Alpha;  // 0 none, 1 partly transparent, 2 wholly opaque
};

// Builds a picture whose content depends only on S and Seed, so two seeds of one shape can be told
// apart after a round trip. The checks here are EXPECT because ASSERT needs a function that
// returns void.
std::unique_ptr<TIEBitmap> MakePicture(const TShape& S, uint32_t Seed)
{
    auto B = std::make_unique<TIEBitmap>();
    EXPECT_TRUE(B->Allocate(S.Width, S.Height, S.Format));
    FillPattern(*B, Seed);
    // The multiplier steps all three low bytes from entry to entry, so swapped channels or shifted
    // entries show up. With Seed 4, entry 1 is 0x030507 + 4 = 0x03050B.
    if (S.Format == ie8p)
        for (int32_t i = 0; i < 256; ++i)
            B->SetPaletteEntry(i, uint32_t(i * 0x030507 + Seed));
    // The cast keeps the sum modulo 256. With Seed 4, pixel (4, 1) gets 12 + 7 + 4 = 23; with Seed
    // 11, pixel (63, 63) gets 641, which wraps to 129.
    if (S.Alpha == 1)
        for (int32_t Y = 0; Y < S.Height; ++Y)
            for (int32_t X = 0; X < S.Width; ++X)
                B->SetAlpha(X, Y, uint8_t(X * 3 + Y * 7 + Seed));
    if (S.Alpha == 2)
        B->GetAlphaChannel();  // created opaque, and marked so
    return B;
}

// The pixels, palette and (partly transparent) alpha of Expected.
void ExpectPicture(TIEBitmap& Got, TIEBitmap& Expected)
{
    // Shape and format come first because the loops below index Expected by the size of Got. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(Got.GetWidth(), Expected.GetWidth());
    ASSERT_EQ(Got.GetHeight(), Expected.GetHeight());
    ASSERT_EQ(Got.GetPixelFormat(), Expected.GetPixelFormat());
    const int64_t Bytes = PixelBytes(Got);
    for (int32_t Y = 0; Y < Got.GetHeight(); ++Y) {
        const uint8_t* P = Expected.GetScanline(Y);
        // Expected's row is copied before Got's is fetched, so the comparison does not depend on
        // the first pointer staying valid through a second GetScanline call.
        const std::vector<uint8_t> Row(P, P + Bytes);
        ASSERT_EQ(0, std::memcmp(Got.GetScanline(Y), Row.data(), size_t(Bytes))) << "row " << Y;
    }
    if (Expected.GetPixelFormat() == ie8p) {
        for (int32_t i = 0; i < 256; ++i)
            ASSERT_EQ(Got.GetPaletteEntry(i), Expected.GetPaletteEntry(i)) << "entry " << i;
    }
    // A channel marked Full counts as none, so Got must then have no alpha at all. The 12 x 12
    // ie8g shape, made with Alpha 2, takes this path.
    const bool Transparent = Expected.HasAlphaChannel() && !Expected.GetAlphaChannel()->Full;
    ASSERT_EQ(Got.HasAlphaChannel(), Transparent);
    if (Transparent) {
        for (int32_t Y = 0; Y < Got.GetHeight(); ++Y)
            for (int32_t X = 0; X < Got.GetWidth(); ++X)
                ASSERT_EQ(Got.GetAlpha(X, Y), Expected.GetAlpha(X, Y)) << X << "," << Y;
    }
}

// Mixes formats, alpha kinds and widths whose rows do not end on a 32-bit boundary: 17 pixels of
// ie24RGB take 51 bytes, padded to 52. A picture's seed is its index here plus one.
const TShape Shapes[] = {
    {17, 9, ie24RGB, 1}, {8, 8, ie8p, 0}, {33, 5, ie1g, 0},    {12, 12, ie8g, 2},  {7, 3, ie16g, 1},
    {9, 9, ie32f, 0},    {6, 4, ieCMYK, 1}, {5, 5, ieRGB48, 0}, {10, 2, ieCIELab, 0}, {4, 11, ie32RGB, 1},
    {64, 64, ie8p, 1},   {3, 1, ie24RGB, 2},
};

}  // namespace

// ------------------------------------------------------------------ storing

TEST_F(VirtualImageListTest, TwelvePicturesReadBackIdenticalWithFewInMemory)
{
    for (bool UseFile : {true, false}) {
        // Zero and a negative limit are valid settings and must behave alike; the bounds below
        // clamp with max(MaxMapped, 0).
        for (int32_t MaxMapped : {10, 3, 0, -5}) {
            SCOPED_TRACE(std::string(UseFile ? "file" : "memory") + ", MaxMapped " + std::to_string(MaxMapped));
            TIEVirtualImageList List("ILIST", UseFile);
            List.MaxMapped = MaxMapped;
            EXPECT_EQ(List.UsesFile(), UseFile);
            std::vector<std::unique_ptr<TIEBitmap>> Pictures;
            std::vector<TIEVirtualImage*> Handles;
            for (size_t i = 0; i < std::size(Shapes); ++i) {
                Pictures.push_back(MakePicture(Shapes[i], uint32_t(i + 1)));
                Handles.push_back(List.AddBitmap(Pictures.back().get()));
                ASSERT_NE(Handles.back(), nullptr);
                // The picture in use may stay mapped on top of the limit, hence the extra one: a
                // limit of 3 allows 4, while 0 and -5 allow 1. Even a limit of 10 allows only 11,
                // fewer than the twelve pictures.
                EXPECT_LE(List.MappedCount(), std::max(MaxMapped, 0) + 1);
            }
            // Twice round, so that every picture has left memory once.
            for (int Round = 0; Round < 2; ++Round) {
                for (size_t i = 0; i < Handles.size(); ++i) {
                    SCOPED_TRACE("picture " + std::to_string(i));
                    // A new bitmap for each copy, so nothing left from the previous picture can
                    // satisfy the comparison.
                    TIEBitmap Back;
                    ASSERT_TRUE(List.CopyToBitmap(Handles[i], &Back));
                    ExpectPicture(Back, *Pictures[i]);
                    EXPECT_LE(List.MappedCount(), std::max(MaxMapped, 0) + 1);
                    EXPECT_EQ(List.GetImageWidth(Handles[i]), Shapes[i].Width);
                    EXPECT_EQ(List.GetImagePixelFormat(Handles[i]), Shapes[i].Format);
                }
            }
        }
    }
}

TEST_F(VirtualImageListTest, AddressesForDrawingFollowTheBlockLayout)
{
    TIEVirtualImageList List("ICACHE", true);
    // Five one-byte pixels pad to 8 bytes a row, so row 2 starts at offset 0, row 1 at 8 and row 0
    // at 16. The comparisons below read 5 bytes and leave the padding out.
    auto Paletted = MakePicture({5, 3, ie8p, 1}, 4);
    auto Opaque = MakePicture({5, 3, ie24RGB, 2}, 5);
    TIEVirtualImage* P = List.AddBitmap(Paletted.get());
    TIEVirtualImage* O = List.AddBitmap(Opaque.get());
    ASSERT_TRUE(P && O);

    // Rows bottom first, 32-bit aligned: the block starts with the last row.
    const uint8_t* Bits = List.GetImageBits(P);
    ASSERT_NE(Bits, nullptr);
    EXPECT_EQ(0, std::memcmp(Bits, Paletted->GetScanline(2), 5));
    EXPECT_EQ(0, std::memcmp(Bits + 8, Paletted->GetScanline(1), 5));
    const TRGB* Palette = List.GetImagePalette(P);
    ASSERT_NE(Palette, nullptr);
    EXPECT_EQ(Palette[200], Paletted->GetPaletteEntry(200));
    const uint8_t* Alpha = List.GetImageAlphaBits(P);
    ASSERT_NE(Alpha, nullptr);
    // The alpha plane has the same bottom-first, 8-byte rows. Alpha[0] is pixel (0, 2), 14 + 4 =
    // 18, and Alpha[8 + 4] is pixel (4, 1), 12 + 7 + 4 = 23.
    EXPECT_EQ(Alpha[0], Paletted->GetAlpha(0, 2));
    EXPECT_EQ(Alpha[8 + 4], Paletted->GetAlpha(4, 1));

    // No palette outside ie8p; an opaque alpha needs no drawing and comes
    // back as none.
    EXPECT_EQ(List.GetImagePalette(O), nullptr);
    EXPECT_EQ(List.GetImageAlphaBits(O), nullptr);
    TIEBitmap Back;
    // Back gets an alpha channel beforehand, so the check after the copy shows that CopyToBitmap
    // removes a stale one rather than merely not adding one.
    Back.GetAlphaChannel();
    ASSERT_TRUE(List.CopyToBitmap(O, &Back));
    EXPECT_FALSE(Back.HasAlphaChannel());
    ExpectPicture(Back, *Opaque);

    // Handles the list never gave are ignored.
    TIEVirtualImage Stranger;
    // This handle is a valid object that did not come from AddBitmap. Lookups must answer null or
    // false for it, and Delete must leave both stored pictures in place.
    EXPECT_EQ(List.GetImageBits(&Stranger), nullptr);
    EXPECT_EQ(List.GetImageBits(nullptr), nullptr);
    EXPECT_FALSE(List.CopyToBitmap(&Stranger, &Back));
    List.Delete(&Stranger);
    EXPECT_EQ(List.ImageCount(), 2);
}

TEST_F(VirtualImageListTest, OriginalSizeIsTheCallersToKeep)
{
    TIEVirtualImageList List("ILIST", true);
    auto Picture = MakePicture({20, 10, ie24RGB, 0}, 1);
    TIEVirtualImage* H = List.AddBitmap(Picture.get());
    EXPECT_EQ(List.GetOriginalWidth(H), 20);
    EXPECT_EQ(List.GetOriginalHeight(H), 10);
    // The original size starts as the bitmap's own and is only a record kept with the handle.
    // Changing it must not touch the stored picture, whose width stays 20.
    List.SetOriginalWidth(H, 4000);
    List.SetOriginalHeight(H, 3000);
    EXPECT_EQ(List.GetOriginalWidth(H), 4000);
    EXPECT_EQ(List.GetOriginalHeight(H), 3000);
    EXPECT_EQ(List.GetImageWidth(H), 20);
}

// ------------------------------------------------------------------ updates

TEST_F(VirtualImageListTest, UpdatesKeepTheBlockOrMoveToANewOne)
{
    // One update from From to To; NewBlock tells whether the handle's Position must change.
    struct TCase {
        const char* Name;
        TShape From;
        TShape To;
        bool NewBlock;
    };
    const TCase Cases[] = {
        {"same shape", {9, 4, ie24RGB, 1}, {9, 4, ie24RGB, 1}, false},
        {"larger", {9, 4, ie24RGB, 0}, {30, 12, ie24RGB, 0}, true},
        {"alpha added", {9, 4, ie24RGB, 0}, {9, 4, ie24RGB, 1}, true},
        // Same depth, other format: the palette needs room, and the format
        // must be told.
        {"grey to palette", {16, 16, ie8g, 0}, {16, 16, ie8p, 1}, true},
        {"colour to Lab", {6, 6, ie24RGB, 0}, {6, 6, ieCIELab, 0}, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TIEVirtualImageList List("ILIST", true);
        auto First = MakePicture(Case.From, 1);
        auto Second = MakePicture(Case.To, 2);
        // Added after First, so an update that writes beyond its own block, or moves onto space in
        // use, can show up as damage here.
        auto Neighbour = MakePicture({8, 8, ie8g, 0}, 3);
        TIEVirtualImage* H = List.AddBitmap(First.get());
        TIEVirtualImage* N = List.AddBitmap(Neighbour.get());
        const int64_t Position = H->Position;
        // 999 matches no width in the table, so the check after the update can tell a kept value
        // from a reset one.
        List.SetOriginalWidth(H, 999);

        // H stays the valid handle even when its picture moves; only the Position behind it
        // changes.
        ASSERT_TRUE(List.UpdateFromBitmap(H, Second.get()));
        EXPECT_EQ(H->Position != Position, Case.NewBlock);
        // An update in place keeps the caller's original size, while a move to a new block resets
        // it to the new bitmap's: 30 in the "larger" case.
        EXPECT_EQ(List.GetOriginalWidth(H), Case.NewBlock ? Case.To.Width : 999);
        EXPECT_EQ(List.GetImagePixelFormat(H), Case.To.Format);
        TIEBitmap Back;
        ASSERT_TRUE(List.CopyToBitmap(H, &Back));
        ExpectPicture(Back, *Second);
        // The neighbour is untouched.
        ASSERT_TRUE(List.CopyToBitmap(N, &Back));
        ExpectPicture(Back, *Neighbour);
    }
}

TEST_F(VirtualImageListTest, ViewsAreSharedCountedAndWrittenBack)
{
    TIEVirtualImageList List("ILIST", true);
    auto Picture = MakePicture({10, 6, ie24RGB, 1}, 7);
    TIEVirtualImage* H = List.AddBitmap(Picture.get());

    TIEBitmap* View = List.GetBitmap(H);
    ASSERT_NE(View, nullptr);
    // The second call returns the same bitmap and counts another reference, so two releases are
    // needed before the view goes away.
    EXPECT_EQ(List.GetBitmap(H), View);
    ExpectPicture(*View, *Picture);
    // While a view is out, drawing reads the view.
    EXPECT_EQ(List.GetImageBits(H), View->GetScanline(5));

    // Enlarged and released with write-back: one reference is left.
    View->SetWidth(25);
    FillPattern(*View, 8);
    // Write-back happens at this release although another reference remains. The stored picture
    // takes the new width of 25 while the view stays out.
    List.ReleaseBitmap(View, true);
    EXPECT_TRUE(H->HasView);
    EXPECT_EQ(List.GetImageWidth(H), 25);
    // Releases by handle instead of by bitmap. This drops the last reference without writing, and
    // the width written earlier must survive.
    List.ReleaseBitmapOf(H, false);
    EXPECT_FALSE(H->HasView);
    EXPECT_EQ(List.GetImageWidth(H), 25);
    TIEBitmap Back;
    ASSERT_TRUE(List.CopyToBitmap(H, &Back));
    EXPECT_EQ(Back.GetWidth(), 25);
    // -1 means that no row departs from the pattern of seed 8, so the enlarged pixels reached the
    // store.
    EXPECT_EQ(FirstRowOffPattern(Back, 8), -1);

    // A release without write-back leaves the store alone; unknown bitmaps
    // are ignored.
    View = List.GetBitmap(H);
    // Seed 9 is painted into the view only. Finding seed 8 afterwards proves that the release
    // discarded the change.
    FillPattern(*View, 9);
    List.ReleaseBitmap(View, false);
    TIEBitmap Stranger;
    List.ReleaseBitmap(&Stranger, true);
    List.ReleaseBitmap(nullptr, true);
    ASSERT_TRUE(List.CopyToBitmap(H, &Back));
    EXPECT_EQ(FirstRowOffPattern(Back, 8), -1);

    // Deleting a picture takes its view along.
    List.GetBitmap(H);
    List.Delete(H);
    EXPECT_EQ(List.ImageCount(), 0);
}

// ------------------------------------------------------------------ the store

TEST_F(VirtualImageListTest, FreedBlocksAreReusedAndTheLastDeleteShrinksTheStore)
{
    TIEVirtualImageList List("ILIST", true);
    auto A = MakePicture({40, 40, ie24RGB, 0}, 1);
    auto B = MakePicture({20, 20, ie8p, 1}, 2);
    auto C = MakePicture({10, 10, ie8g, 0}, 3);
    TIEVirtualImage* HA = List.AddBitmap(A.get());
    TIEVirtualImage* HB = List.AddBitmap(B.get());
    TIEVirtualImage* HC = List.AddBitmap(C.get());
    // Copied out because HB must not be read once it has been deleted.
    const int64_t PositionB = HB->Position;

    List.Delete(HB);
    // The same shape as B needs the same room, so it fits the freed block exactly.
    auto B2 = MakePicture({20, 20, ie8p, 1}, 4);
    TIEVirtualImage* HB2 = List.AddBitmap(B2.get());
    EXPECT_EQ(HB2->Position, PositionB);

    // Neighbours freed in any order join into one block.
    List.Delete(HA);
    List.Delete(HB2);
    EXPECT_EQ(List.FreeBlockCount(), 1);
    // A's pixels took 40 rows of 120 bytes, 4,800 in all, and Big needs 50 x 120 = 6,000. It can
    // land at position 0 only if the blocks of A and B2 were joined.
    auto Big = MakePicture({40, 50, ie24RGB, 0}, 5);  // more than A alone
    TIEVirtualImage* HBig = List.AddBitmap(Big.get());
    EXPECT_EQ(HBig->Position, 0);
    TIEBitmap Back;
    ASSERT_TRUE(List.CopyToBitmap(HC, &Back));
    ExpectPicture(Back, *C);

    // A picture larger than a step makes the step its size plus the one
    // appended before it.
    const int64_t Before = List.StoreSize();
    auto Huge = MakePicture({400, 300, ie24RGB, 0}, 6);  // 360,000 bytes
    TIEVirtualImage* HHuge = List.AddBitmap(Huge.get());
    ASSERT_NE(HHuge, nullptr);
    // C is the last picture that was appended, since B2 and Big both went into freed blocks; that
    // is why its size enters the sum.
    EXPECT_EQ(List.GrowStep(), 360000 + HC->Size);
    EXPECT_EQ(List.StoreSize(), Before + List.GrowStep());
    ASSERT_TRUE(List.CopyToBitmap(HHuge, &Back));
    ExpectPicture(Back, *Huge);

    List.Delete(HC);
    List.Delete(HBig);
    List.Delete(HHuge);
    EXPECT_EQ(List.ImageCount(), 0);
    EXPECT_EQ(List.FreeBlockCount(), 0);
    // The step keeps its enlarged value after the last delete, and the emptied store shrinks to
    // one such step with no free blocks listed.
    EXPECT_EQ(List.StoreSize(), List.GrowStep());
    TIEVirtualImage* Again = List.AddBitmap(C.get());
    EXPECT_EQ(Again->Position, 0);
}

TEST_F(VirtualImageListTest, AFolderThatCannotBeWrittenFallsBackToMemory)
{
    // Even root cannot make a folder under a regular file.
    const std::string Plain = Dir / "plain";
    std::ofstream(Plain) << "x";
    // Set before the list is constructed, because UsesFile must already be false right after
    // construction.
    IETempDirectory = Plain + "/sub";

    TIEVirtualImageList List("ILIST", true);
    EXPECT_FALSE(List.UsesFile());
    // Four pictures against a limit of 1, so the limit on mapped pictures is exceeded in the
    // memory store as well.
    List.MaxMapped = 1;
    std::vector<std::unique_ptr<TIEBitmap>> Pictures;
    std::vector<TIEVirtualImage*> Handles;
    for (uint32_t i = 0; i < 4; ++i) {
        Pictures.push_back(MakePicture({100, 100, ie24RGB, 1}, i));
        Handles.push_back(List.AddBitmap(Pictures.back().get()));
        ASSERT_NE(Handles.back(), nullptr);
    }
    for (size_t i = 0; i < Handles.size(); ++i) {
        TIEBitmap Back;
        ASSERT_TRUE(List.CopyToBitmap(Handles[i], &Back));
        ExpectPicture(Back, *Pictures[i]);
    }
    for (TIEVirtualImage* H : Handles)
        List.Delete(H);
    // Emptied and filled again, still in memory.
    EXPECT_NE(List.AddBitmap(Pictures[0].get()), nullptr);
    EXPECT_FALSE(List.UsesFile());
}

// ------------------------------------------------------------------ empty pictures

TEST_F(VirtualImageListTest, AddImageGivesAZeroPictureEvenInAReusedBlock)
{
    const TShape Cases[] = {
        {9, 4, ie24RGB, 1},  // the alpha comes back as stored: all transparent
        {16, 3, ie8p, 0},    // the palette is stored zero as well
        {33, 2, ie1g, 0},
    };
    for (const TShape& S : Cases) {
        SCOPED_TRACE("format " + std::to_string(int(S.Format)));
        TIEVirtualImageList List("ILIST", true);
        // A patterned picture first, freed: the empty one takes its block,
        // and nothing of the old contents may show through.
        auto Old = MakePicture({S.Width, S.Height, S.Format, S.Alpha}, 11);
        TIEVirtualImage* OldHandle = List.AddBitmap(Old.get());
        ASSERT_NE(OldHandle, nullptr);
        auto Keep = MakePicture({4, 4, ie8g, 0}, 12);  // keeps the store from shrinking
        ASSERT_NE(List.AddBitmap(Keep.get()), nullptr);
        // The position is saved before the delete ends the handle's life. Comparing it with the
        // new handle's proves that the block was reused; without that, zero pixels could simply
        // come from untouched space.
        const int64_t OldPosition = OldHandle->Position;
        List.Delete(OldHandle);

        TIEVirtualImage* H = List.AddImage(S.Width, S.Height, S.Format, S.Alpha != 0);
        ASSERT_NE(H, nullptr);
        EXPECT_EQ(H->Position, OldPosition);
        EXPECT_EQ(List.GetImageWidth(H), S.Width);
        EXPECT_EQ(List.GetImageHeight(H), S.Height);
        EXPECT_EQ(List.GetImagePixelFormat(H), S.Format);
        EXPECT_EQ(List.GetOriginalWidth(H), S.Width);

        TIEBitmap Back;
        ASSERT_TRUE(List.CopyToBitmap(H, &Back));
        ASSERT_EQ(Back.GetWidth(), S.Width);
        ASSERT_EQ(Back.GetHeight(), S.Height);
        ASSERT_EQ(Back.GetPixelFormat(), S.Format);
        const int64_t Bytes = PixelBytes(Back);
        for (int32_t Y = 0; Y < S.Height; ++Y) {
            const uint8_t* Row = Back.GetScanline(Y);
            EXPECT_TRUE(std::all_of(Row, Row + Bytes, [](uint8_t B) { return B == 0; })) << "row " << Y;
        }
        if (S.Format == ie8p) {
            EXPECT_EQ(Back.GetPaletteEntry(255), (TRGB{0, 0, 0}));
        }
        // Zero alpha is transparent, not opaque, so the channel must come back here, unlike the
        // opaque channels that are dropped.
        ASSERT_EQ(Back.HasAlphaChannel(), S.Alpha != 0);
        if (S.Alpha) {
            for (int32_t Y = 0; Y < S.Height; ++Y)
                for (int32_t X = 0; X < S.Width; ++X)
                    ASSERT_EQ(Back.GetAlpha(X, Y), 0) << X << "," << Y;
        }
    }
}

TEST_F(VirtualImageListTest, AddImageRefusesShapesNoBlockCanHold)
{
    TIEVirtualImageList List("ILIST", true);
    // Each shape must be refused with and without alpha. For the last one, width x height x 3
    // bytes is about 1.38e19, beyond the signed 64-bit maximum of about 9.22e18, so a plain
    // int64_t product would overflow.
    const struct {
        int32_t Width, Height;
        TIEPixelFormat Format;
    } Cases[] = {
        {0, 5, ie24RGB},
        {5, -1, ie8g},
        {5, 5, ieEmptyFormat},
        {5, 5, TIEPixelFormat(IEPixelFormatCount)},
        {INT32_MAX, INT32_MAX, ie24RGB},  // far past the size limit
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(List.AddImage(C.Width, C.Height, C.Format, false), nullptr)
            << C.Width << " x " << C.Height << " format " << int(C.Format);
        EXPECT_EQ(List.AddImage(C.Width, C.Height, C.Format, true), nullptr);
    }
    // A refused call must leave no half-made entry behind in the list.
    EXPECT_EQ(List.ImageCount(), 0);
    // The list still works afterwards.
    EXPECT_NE(List.AddImage(3, 3, ie8g, false), nullptr);
}
