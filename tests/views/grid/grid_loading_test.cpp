// The thumbnail grid's loading: the synchronous road the program takes for
// every added file, thumbnails and their alpha, placeholders, frames of
// multi-frame files, releasing far pictures, background loading while the
// list changes under it, and one record for a file whatever the road.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "io/mio/vevuzizmio.h"
#include "io/registry/format_registry.h"
#include "peer_tools.h"
#include "platform/system/exceptions.h"
#include "platform/system/scratch_dir.h"
#include "views/grid/grid_records_test_support.h"

using gridtest::Solid;
using gridtest::TTestGrid;

namespace {

// True when every pixel of an ie24RGB bitmap is Color.
bool AllPixels(TIEBitmap& Bitmap, TRGB Color)
{
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            if (!(Bitmap.GetPixelRGB(x, y) == Color))
                return false;
    // A bitmap of zero width never enters the loops, so without this check an empty picture would
    // count as filled with Color and the tests would pass on nothing.
    return Bitmap.GetWidth() > 0;
}

// Makes the grid keep thumbnails fitted to the cell instead of the pictures as they come. Tests
// that expect cell-sized results call it before they store a picture; the frame tests leave it out
// and so find a 9 pixel wide picture stored 9 pixels wide.
void ThumbGrid(TTestGrid& Grid, int32_t Width = 80, int32_t Height = 80)
{
    Grid.SetStoreType(ietThumb);
    Grid.SetThumbWidth(Width);
    Grid.SetThumbHeight(Height);
}

}  // namespace

// ---------------------------------------------------------------------------
// The synchronous road

TEST(GridLoadingSync, FilesAreStoredFittedToTheCellWithTheirFullSizeAndParameters)
{
    struct TCase {
        const char* Name;
        int32_t Width, Height;
        int32_t StoredWidth, StoredHeight;
    };
    // The stored size follows from the smaller of the two ratios of cell to picture. For 400 x 200
    // these are 0.2 and 0.4, so 0.2 gives 80 x 40; for 40 x 160 they are 2 and 0.5, so 0.5 gives
    // 20 x 80.
    const TCase Cases[] = {
        {"wide.jpg", 400, 200, 80, 40},
        {"wide.png", 400, 200, 80, 40},
        {"small.bmp", 40, 20, 80, 40},  // enlarged to fit
        {"tall.bmp", 40, 160, 20, 80},
        {"exact.png", 80, 80, 80, 80},
    };
    ScratchDir Dir;
    TTestGrid Grid;
    ThumbGrid(Grid);
    for (const TCase& Case : Cases) {
        const std::string File = Dir / Case.Name;
        gridtest::SavePicture(*Solid(Case.Width, Case.Height, TRGB{40, 90, 200}), File);
        const int32_t i = Grid.AppendImage();
        ASSERT_TRUE(Grid.SetImageFromFile(i, File)) << Case.Name;
        EXPECT_EQ(Grid.GetImageWidth(i), Case.StoredWidth) << Case.Name;
        EXPECT_EQ(Grid.GetImageHeight(i), Case.StoredHeight) << Case.Name;
        // The size of the file's picture is recorded apart from the stored one, so shrinking or
        // enlarging to the cell must not change it.
        EXPECT_EQ(Grid.GetImageOriginalWidth(i), Case.Width) << Case.Name;
        EXPECT_EQ(Grid.GetImageOriginalHeight(i), Case.Height) << Case.Name;
        EXPECT_EQ(Grid.GetMIO()->ParamsOfImage(i)->FileName, File) << Case.Name;
    }
}

TEST(GridLoadingSync, AFileThatCannotBeReadStoresThePlaceholderAndStillPassesItsParameters)
{
    ScratchDir Dir;
    const std::string Good = Dir / "good.png";
    gridtest::SavePicture(*Solid(400, 200, TRGB{1, 2, 3}), Good);
    const std::string Junk = Dir / "junk.jpg";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a grid opens it.
    std::ofstream(Junk) << "this is not a picture";
    const std::string Truncated = Dir / "cut.png";
    {
        std::ifstream In(Good, std::ios::binary);
        std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        // A PNG begins with an 8-byte signature and a 25-byte header chunk, so 40 bytes keep the
        // picture's size but break off 7 bytes into the next chunk, before a usable row of pixels.
        std::ofstream(Truncated, std::ios::binary) << Bytes.substr(0, 40);
    }
    for (const std::string& Bad : {Dir / "missing.png", Junk, Truncated}) {
        TTestGrid Grid;
        ThumbGrid(Grid);
        Grid.AppendImage();
        Grid.AppendImage();
        // The good file is read first so that the grid's reader holds its name and its width of
        // 400 when the bad file follows. Without this step the checks on leftover parameters would
        // prove nothing.
        ASSERT_TRUE(Grid.SetImageFromFile(0, Good));
        EXPECT_FALSE(Grid.SetImageFromFile(1, Bad)) << Bad;
        EXPECT_EQ(Grid.GetImageWidth(1), 80) << Bad;
        EXPECT_EQ(Grid.GetImageHeight(1), 80) << Bad;
        // Nothing of the previous file passes for this one's.
        TIOParamsVals* Params = Grid.GetMIO()->ParamsOfImage(1);
        ASSERT_NE(Params, nullptr);
        // This holds for the cut PNG too, although its surviving header belongs to a picture 400
        // wide: a failed read must not leave that width in the record.
        EXPECT_NE(Params->OriginalWidth, 400) << Bad;
        EXPECT_NE(Params->FileName, Good) << Bad;
        // The failure on the second record must leave the first one's parameters alone.
        EXPECT_EQ(Grid.GetImageOriginalWidth(0), 400);
    }
}

TEST(GridLoadingSync, AnIndexOutsideTheListLoadsNothing)
{
    ScratchDir Dir;
    const std::string File = Dir / "a.bmp";
    gridtest::SavePicture(*Solid(4, 4, TRGB{9, 9, 9}), File);
    TTestGrid Grid;
    Grid.AppendImage();
    // With one image in the list 0 is the sole valid index, so 1 tests the position just past the
    // end and -1 the one before the start. The file itself is readable, so the refusal can come
    // only from the index.
    EXPECT_FALSE(Grid.SetImageFromFile(1, File));
    EXPECT_FALSE(Grid.SetImageFromFile(-1, File));
    EXPECT_EQ(Grid.GetImageCount(), 1);
    EXPECT_FALSE(Grid.HasStoredImage(0));
}

// ---------------------------------------------------------------------------
// Thumbnails

TEST(GridThumbnails, APictureWithAZeroSideGetsThePlaceholder)
{
    TTestGrid Grid;
    ThumbGrid(Grid, 50, 30);
    Grid.AppendImage();
    // A bitmap constructed without a size has no area to scale. MakeThumbnail answers null for it,
    // while the record still takes the cell's 50 x 30, so callers of MakeThumbnail have to expect
    // a null result.
    TIEBitmap Empty;
    Grid.StoreImageBitmap(0, &Empty);
    EXPECT_EQ(Grid.GetImageWidth(0), 50);
    EXPECT_EQ(Grid.GetImageHeight(0), 30);
    EXPECT_EQ(TVevuzIzMView::MakeThumbnail(&Empty, 50, 30), nullptr);
    Grid.StoreImageBitmap(0, nullptr);
    EXPECT_EQ(Grid.GetImageWidth(0), 50);
}

TEST(GridThumbnails, CutOutPixelsAreGreyedOnTheThumbnailNeverOnTheCallersPicture)
{
    // Left half red and opaque, right half green and fully transparent.
    auto Picture = Solid(40, 20, TRGB{0, 0, 255});
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool Cut = x >= 20;
            if (Cut)
                *Picture->PixelRGBPtr(x, y) = TRGB{0, 255, 0};
            Picture->SetAlpha(x, y, Cut ? 0 : 255);
        }
    TTestGrid Grid;
    ThumbGrid(Grid, 20, 20);
    Grid.AppendImage();
    Grid.StoreImageBitmap(0, Picture.get());
    // The caller's picture is as it was.
    EXPECT_EQ(Picture->GetPixelRGB(30, 10), (TRGB{0, 255, 0}));
    EXPECT_EQ(Picture->GetAlpha(30, 10), 0);
    std::unique_ptr<TIEBitmap> Stored = Grid.Stored(0);
    // A 40 x 20 picture fits a 20 x 20 cell at half its size, which gives 20 x 10 and puts the
    // seam between the opaque and the cut half at column 10 of the thumbnail.
    ASSERT_EQ(Stored->GetWidth(), 20);
    ASSERT_EQ(Stored->GetHeight(), 10);
    ASSERT_TRUE(Stored->HasAlphaChannel());
    // Column 17 of the thumbnail comes from around column 34 of the picture, inside the cut half,
    // and column 2 from around column 4. Both lie far from the seam, where scaling may mix the two
    // halves and exact values could not be expected.
    EXPECT_EQ(Stored->GetPixelRGB(17, 5), (TRGB{128, 128, 128}));
    EXPECT_EQ(Stored->GetAlpha(17, 5), 0);
    EXPECT_EQ(Stored->GetPixelRGB(2, 5), (TRGB{0, 0, 255}));
    EXPECT_EQ(Stored->GetAlpha(2, 5), 255);
    EXPECT_EQ(Grid.GetImageOriginalWidth(0), 40);
}

TEST(GridThumbnails, PicturesOfEveryKindBecomeTwentyFourBitThumbnails)
{
    struct TCase {
        TIEPixelFormat Format;
        int32_t Width, Height;
    };
    // The pixels are left unset because format and size are what is compared. The 2:1 pictures
    // become 80 x 40 whether they are shrunk from 160 or enlarged from 32, and the 1 x 1 picture
    // grows to the full 80 x 80.
    for (const TCase& Case : {TCase{ie1g, 160, 80}, TCase{ie8g, 160, 80}, TCase{ie8p, 32, 16},
                              TCase{ie32RGB, 160, 80}, TCase{ieRGB48, 160, 80}, TCase{ie24RGB, 1, 1}}) {
        TIEBitmap Picture(Case.Width, Case.Height, Case.Format);
        std::unique_ptr<TIEBitmap> Thumb = TVevuzIzMView::MakeThumbnail(&Picture, 80, 80);
        ASSERT_NE(Thumb, nullptr) << int(Case.Format);
        EXPECT_EQ(Thumb->GetPixelFormat(), ie24RGB);
        EXPECT_EQ(Thumb->GetWidth(), 80);
        EXPECT_EQ(Thumb->GetHeight(), Case.Width == Case.Height ? 80 : 40);
    }
}

// ---------------------------------------------------------------------------
// Placeholder

TEST(GridPlaceholder, TheApplicationsPlaceholderWinsAndTheDefaultIsNotABlankCell)
{
    TTestGrid Grid;
    ThumbGrid(Grid, 64, 64);
    Grid.AppendImage();
    Grid.SetImageFileName(0, "/nowhere/picture.png");
    TIEBitmap Default;
    // The bitmap is passed in empty, so the 64 x 64 found afterwards shows that DrawWrongImage
    // gives it the size of the cell.
    Grid.DrawWrongImage(&Default, 0);
    ASSERT_EQ(Default.GetWidth(), 64);
    ASSERT_EQ(Default.GetHeight(), 64);
    const TRGB Corner = Default.GetPixelRGB(0, 0);
    EXPECT_FALSE(AllPixels(Default, Corner)) << "an icon is drawn";

    // Starts at a value that is neither a list index nor the usual -1, so the later check for 0
    // proves that the handler was called with the right index.
    int32_t Seen = -2;
    Grid.OnWrongImage = [&](TObject*, TIEBitmap* Out, int32_t idx, bool& Handled) {
        Seen = idx;
        // The handler paints within the size it finds, so the bitmap must have its size before the
        // call. Were it still empty, nothing would be painted and AllPixels would return false.
        for (int32_t y = 0; y < Out->GetHeight(); ++y)
            for (int32_t x = 0; x < Out->GetWidth(); ++x)
                *Out->PixelRGBPtr(x, y) = TRGB{7, 8, 9};
        // Tells the grid that the picture is done. The default icon must then not be drawn over
        // it, which the check of each pixel below would reveal.
        Handled = true;
    };
    TIEBitmap Own;
    Grid.DrawWrongImage(&Own, 0);
    EXPECT_EQ(Seen, 0);
    EXPECT_TRUE(AllPixels(Own, TRGB{7, 8, 9}));
}

// ---------------------------------------------------------------------------
// Frames and fetching

TEST(GridFrames, AFrameOfAGifLoadsThroughItsFrameLoaderWithTenTimesItsDelay)
{
    REQUIRE_PEER_TOOL("convert");
    ScratchDir Dir;
    const std::string File = Dir / "anim.gif";
    // GIF delays count hundredths of a second, so 7 becomes the 70 milliseconds expected below.
    // The colours give each frame an identity: 0 is red, 1 lime, 2 blue and 3 white.
    ASSERT_TRUE(peer::RunQuiet("convert -delay 7 -size 12x10 xc:red xc:lime xc:blue xc:white '" + File + "'"));
    TTestGrid Grid;
    Grid.FillFromFile(File);
    ASSERT_EQ(Grid.GetImageCount(), 4);
    // The last frame is requested before the one ahead of it, so the loader must find a frame by
    // its own number and cannot rely on being called in rising order.
    EXPECT_TRUE(Grid.RequestImage(3));
    EXPECT_TRUE(Grid.RequestImage(2));
    EXPECT_EQ(Grid.GetImageDelayTime(3), 70);
    std::unique_ptr<TIEBitmap> Third = Grid.Stored(3);
    ASSERT_EQ(Third->GetWidth(), 12);
    const TRGB White = Third->GetPixelAsRGB(5, 5);
    EXPECT_GT(White.r, 240);
    EXPECT_GT(White.b, 240);
    const TRGB Blue = Grid.Stored(2)->GetPixelAsRGB(5, 5);
    EXPECT_GT(Blue.b, 240);
    EXPECT_LT(Blue.r, 16);
    // Frame 1 has not been requested yet, so the refusal is not owed to a picture already being
    // there.
    EXPECT_FALSE(Grid.QueueImageLoad(1)) << "frames are never queued";
}

TEST(GridFrames, IdRequestsSupplyPicturesAndOnlyRefetchablePicturesAreReleased)
{
    ScratchDir Dir;
    const std::string File = Dir / "x.bmp";
    gridtest::SavePicture(*Solid(6, 6, TRGB{5, 6, 7}), File);
    TTestGrid Grid;
    auto Supplied = Solid(9, 7, TRGB{1, 1, 1});
    // The handler hands out a bare pointer and the test keeps the ownership, so Supplied must stay
    // alive while the grid takes the picture, and the grid must not delete it.
    Grid.OnImageIDRequestEx = [&](TObject*, int32_t ID, TIEBitmap*& Bitmap) {
        if (ID == 42)
            Bitmap = Supplied.get();
    };
    // Forty records let cells 30 and 31 count as visible while the three records under test lie
    // far enough off to be released.
    for (int32_t i = 0; i < 40; ++i)
        Grid.AppendImage();
    // The three records differ in where their picture comes from: an ID to ask the handler with, a
    // file name to read, and a bitmap given directly with nothing to fetch it from again.
    Grid.SetImageID(0, 42);
    Grid.SetImageFileName(1, File);
    Grid.StoreImageBitmap(2, Solid(3, 3, TRGB{0, 0, 0}).get());
    EXPECT_TRUE(Grid.RequestImage(0));
    EXPECT_TRUE(Grid.RequestImage(1));
    EXPECT_EQ(Grid.GetImageWidth(0), 9);
    EXPECT_EQ(Grid.GetImageWidth(1), 6);
    // Cells 30 and 31 visible: everything up to 14 is far away.
    Grid.ReleaseFarImages(30, 31);
    EXPECT_FALSE(Grid.HasStoredImage(0));
    EXPECT_FALSE(Grid.HasStoredImage(1));
    EXPECT_TRUE(Grid.HasStoredImage(2)) << "a picture stored directly cannot be fetched again";
}

TEST(GridFrames, WithoutAPoolNothingIsQueued)
{
    TTestGrid Grid;
    Grid.AppendImage();
    Grid.SetImageFileName(0, "/nowhere/a.png");
    // The background tests queue loads without setting a pool size, so a grid has a pool from the
    // start and it must be taken away here explicitly.
    Grid.SetThreadPoolSize(0);
    EXPECT_FALSE(Grid.QueueImageLoad(0));
    EXPECT_EQ(Grid.QueuedLoadCount(), 0);
}

// ---------------------------------------------------------------------------
// Background loading

namespace {

// Gives each number from 0 to 255 a colour of its own, so a thumbnail that lands on the wrong
// record is noticed. For example, 5 gives {5, 250, 185} and 10 gives {10, 245, 114}, the last from
// 370 modulo 256.
TRGB ColourOf(int32_t k)
{
    return TRGB{uint8_t(k), uint8_t(255 - k), uint8_t((k * 37) % 256)};
}

// The three-digit number in the name is what NumberOf reads back, so the two must change together,
// and Count must stay within 1000. BMP files keep the solid colours exactly, which the comparison
// by equality needs.
std::vector<std::string> MakeFiles(const ScratchDir& Dir, int32_t Count)
{
    std::vector<std::string> Files;
    for (int32_t k = 0; k < Count; ++k) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "f%03d.bmp", k);
        Files.push_back(Dir / Name);
        gridtest::SavePicture(*Solid(64, 48, ColourOf(k)), Files.back());
    }
    return Files;
}

int32_t NumberOf(const std::string& Name)
{
    // The last seven characters are three digits and ".bmp", so a path ending in "f007.bmp" yields
    // "007" and then 7. A shorter name would make the start position wrap round and substr throw,
    // which is why callers skip records without a name first.
    return std::stoi(Name.substr(Name.size() - 7, 3));
}

}  // namespace

TEST(GridBackground, BothRoadsMakeTheSameThumbnail)
{
    ScratchDir Dir;
    const std::string File = Dir / "photo.jpg";
    auto Picture = std::make_unique<TIEBitmap>(320, 200, ie24RGB);
    // The ramps and the exclusive-or pattern vary from pixel to pixel, so a different scaling
    // method or order of steps on one road would show. JPEG loss does not matter, as both roads
    // decode the same file.
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x)
            *Picture->PixelRGBPtr(x, y) = TRGB{uint8_t(x), uint8_t(y), uint8_t(x ^ y)};
    gridtest::SavePicture(*Picture, File);
    TTestGrid Grid;
    ThumbGrid(Grid);
    Grid.AppendImage();
    Grid.AppendImage();
    ASSERT_TRUE(Grid.SetImageFromFile(0, File));
    Grid.SetImageFileName(1, File);
    ASSERT_TRUE(Grid.QueueImageLoad(1));
    // The queued load finishes on another thread, so the second record may be read only after this
    // wait.
    ASSERT_TRUE(gridtest::WaitForLoads(Grid));
    std::unique_ptr<TIEBitmap> Sync = Grid.Stored(0);
    std::unique_ptr<TIEBitmap> Background = Grid.Stored(1);
    ASSERT_EQ(Sync->GetWidth(), 80);
    ASSERT_EQ(Background->GetWidth(), 80);
    ASSERT_EQ(Background->GetHeight(), Sync->GetHeight());
    // ASSERT ends the test at the first pixel that differs; EXPECT could report up to 4000
    // failures for an 80 x 50 thumbnail.
    for (int32_t y = 0; y < Sync->GetHeight(); ++y)
        for (int32_t x = 0; x < Sync->GetWidth(); ++x)
            ASSERT_EQ(Sync->GetPixelRGB(x, y), Background->GetPixelRGB(x, y)) << x << "," << y;
    EXPECT_EQ(Grid.GetImageOriginalWidth(1), 320);
    EXPECT_EQ(Grid.GetMIO()->ParamsOfImage(1)->FileName, File);
}

TEST(GridBackground, ResultsLandOnTheirOwnRecordsWhileTheListIsEdited)
{
    ScratchDir Dir;
    const std::vector<std::string> Files = MakeFiles(Dir, 200);
    TTestGrid Grid;
    ThumbGrid(Grid, 32, 32);
    // Wide enough for every cell to stay in sight: loads of cells out of
    // sight are dropped.
    Grid.SetBounds(0, 0, 9000, 200);
    Grid.FEnableMultiSelect = true;
    for (const std::string& File : Files)
        Grid.SetImageFileName(Grid.AppendImage(), File);
    for (int32_t i = 0; i < Grid.GetImageCount(); ++i)
        ASSERT_TRUE(Grid.QueueImageLoad(i));
    // The fixed seed repeats the same edits on each run, as the standard defines the generator's
    // output. The moments at which loads finish still vary.
    std::mt19937 Random(7);
    for (int32_t Step = 0; Step < 60; ++Step) {
        // Lets finished loads be delivered between two edits, so that results arrive while the
        // indexes they were queued under have already shifted.
        Application->ProcessMessages();
        switch (Step % 3) {
        case 0:
            Grid.DeleteImage(int32_t(Random() % uint32_t(Grid.GetImageCount())));
            break;
        case 1:
            // The new record has no file name and was never queued. If a result were stored by its
            // old index it could land here, and the check of nameless records below would find a
            // picture.
            Grid.InsertImageEx(int32_t(Random() % uint32_t(Grid.GetImageCount())));
            break;
        default: {
            const int32_t A = int32_t(Random() % uint32_t(Grid.GetImageCount()));
            const int32_t B = int32_t(Random() % uint32_t(Grid.GetImageCount()));
            // The same index must not be selected twice, so equal draws give a selection of one.
            Grid.SelectionList = A == B ? std::vector<int32_t>{A} : std::vector<int32_t>{A, B};
            Grid.FCurrentImage = A;
            // The target may equal the count, which stands for the place after the last image,
            // hence the + 1.
            Grid.MoveSelectedImagesTo(int32_t(Random() % uint32_t(Grid.GetImageCount() + 1)));
        }
        }
    }
    ASSERT_TRUE(gridtest::WaitForLoads(Grid));
    int32_t Checked = 0;
    for (int32_t i = 0; i < Grid.GetImageCount(); ++i) {
        const std::string Name = Grid.GetImageFileName(i);
        if (Name.empty()) {
            EXPECT_FALSE(Grid.HasStoredImage(i));
            continue;
        }
        ASSERT_TRUE(Grid.HasStoredImage(i)) << Name << " at " << i << " cell " << Grid.ImageRecord(i)->X;
        EXPECT_EQ(Grid.GetMIO()->ParamsOfImage(i)->FileName, Name);
        EXPECT_TRUE(AllPixels(*Grid.Stored(i), ColourOf(NumberOf(Name)))) << Name;
        ++Checked;
    }
    // Guards against a loop that checked nothing. The 60 steps hold 20 deletions, so at least 180
    // of the 200 named records remain, well above the limit.
    EXPECT_GT(Checked, 150);
}

TEST(GridBackground, DestroyingTheGridMidLoadStopsEveryJob)
{
    ScratchDir Dir;
    const std::vector<std::string> Files = MakeFiles(Dir, 200);
    // Moves the moment of destruction: at once after queueing, or after up to 20 rounds in which
    // results are delivered and records deleted.
    for (int32_t Pumps : {0, 1, 5, 20}) {
        auto Grid = std::make_unique<TTestGrid>();
        ThumbGrid(*Grid, 32, 32);
        for (const std::string& File : Files)
            Grid->SetImageFileName(Grid->AppendImage(), File);
        for (int32_t i = 0; i < Grid->GetImageCount(); ++i)
            Grid->QueueImageLoad(i);
        for (int32_t p = 0; p < Pumps; ++p) {
            Application->ProcessMessages();
            // Removing the first record shifts the index of every later one while their loads are
            // still pending.
            Grid->DeleteImage(0);
        }
        // The grid goes with loads queued or running, so its destructor has to end them before the
        // memory they would report to is gone.
        Grid.reset();
        // Messages posted by the jobs before the end find no grid.
        Application->ProcessMessages();
    }
}

TEST(GridBackground, StopLoadingEmptiesTheQueueAndEndsTheJobs)
{
    ScratchDir Dir;
    const std::vector<std::string> Files = MakeFiles(Dir, 60);
    TTestGrid Grid;
    for (const std::string& File : Files)
        Grid.SetImageFileName(Grid.AppendImage(), File);
    for (int32_t i = 0; i < Grid.GetImageCount(); ++i)
        Grid.QueueImageLoad(i);
    Grid.StopLoading();
    // The queue must be empty as soon as StopLoading returns. The running jobs are checked only
    // after messages are processed and waited for, as a job already started may need time to end.
    EXPECT_EQ(Grid.QueuedLoadCount(), 0);
    Application->ProcessMessages();
    ASSERT_TRUE(gridtest::WaitForLoads(Grid));
    EXPECT_EQ(Grid.RunningLoadCount(), 0);
}

// ---------------------------------------------------------------------------
// Every road, one record

namespace {

// What the grid stores for File on each of its roads: the synchronous load,
// the background queue and the adding's load prepared on a worker.
std::vector<std::unique_ptr<TIEBitmap>> StoredOnEveryRoad(const std::string& File)
{
    // The index in the result is the number of the road: 0 for the synchronous load, 1 for the
    // queue, 2 for the prepared load. Each has its own record in one grid, so the same settings
    // apply to all three.
    TTestGrid Grid;
    ThumbGrid(Grid);
    for (int32_t i = 0; i < 3; ++i)
        Grid.AppendImage();
    Grid.SetImageFromFile(0, File);
    Grid.SetImageFileName(1, File);
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. A failure here is reported and the function goes on.
    EXPECT_TRUE(Grid.QueueImageLoad(1));
    EXPECT_TRUE(gridtest::WaitForLoads(Grid));
    // Follows the steps of an adding by hand: file name, settings and a reader of its own are
    // filled in first, PrepareLoad then works without the grid, and StorePreparedLoad puts the
    // result into a record.
    TVevuzIzMView::TPreparedLoad Load;
    Load.FileName = File;
    Load.Settings = Grid.LoadSettings();
    Load.IO = std::make_unique<TVevuzIzIO>(nullptr);
    TVevuzIzMView::PrepareLoad(Load);
    Grid.StorePreparedLoad(2, Load);
    std::vector<std::unique_ptr<TIEBitmap>> Stored;
    for (int32_t i = 0; i < 3; ++i)
        Stored.push_back(Grid.Stored(i));
    return Stored;
}

// The mean difference of the channels of two ie24RGB pictures over rows
// [0, Rows); 255 when their sizes differ.
double MeanDifference(TIEBitmap& A, TIEBitmap& B, int32_t Rows)
{
    // 255 is the largest difference a channel can have, so a wrong size fails any limit a caller
    // sets. Refusing zero rows also keeps the division below from dividing by zero. Rows must not
    // exceed the height, which is not checked.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || Rows <= 0)
        return 255;
    double Sum = 0;
    for (int32_t y = 0; y < Rows; ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            const TRGB P = A.GetPixelRGB(x, y), Q = B.GetPixelRGB(x, y);
            Sum += std::abs(P.r - Q.r) + std::abs(P.g - Q.g) + std::abs(P.b - Q.b);
        }
    return Sum / (3.0 * Rows * A.GetWidth());
}

// Fine detail that a blur or a missing part shows in: thin stripes over a
// gradient.
std::unique_ptr<TIEBitmap> Detailed(int32_t W, int32_t H)
{
    auto Picture = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    // The two colours swap every 2 columns and every 3 rows. In row 0, columns 0 and 1 give 0 and
    // take the second colour, columns 2 and 3 give 1 and take the first; in row 3 the y part adds
    // 1 and turns this round.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            *Picture->PixelRGBPtr(x, y) = ((x / 2 + y / 3) % 2) ? TRGB{uint8_t(x * 255 / W), 30, 200}
                                                                  : TRGB{240, uint8_t(y * 255 / H), 20};
    return Picture;
}

}  // namespace

TEST(GridEveryRoad, AJpegCutShortShowsWhatWasDecodedAsItsPageDoes)
{
    ScratchDir Dir;
    const std::string Whole = Dir / "whole.jpg", Cut = Dir / "cut.jpg";
    gridtest::SavePicture(*Detailed(320, 240), Whole);
    const peer::Bytes Bytes = peer::ReadFileBytes(Whole);
    ASSERT_TRUE(peer::WriteFileBytes(Cut, Bytes.data(), Bytes.size() / 2));
    // The page: the library's own read keeps the rows it decoded.
    TVevuzIzIO Page(nullptr);
    // Loading the cut file must still yield a picture 320 wide. This settles that the reader keeps
    // a partly decoded JPEG, without which the grid could not be expected to show one.
    Page.LoadFromFile(Cut);
    ASSERT_EQ(Page.IEBitmap->GetWidth(), 320);

    const auto WholeThumbs = StoredOnEveryRoad(Whole);
    // Half the bytes are missing, so the comparison with the whole picture covers just the top 20
    // of 60 rows. This leaves room for the compressed data not being spread evenly over the
    // height.
    const auto CutThumbs = StoredOnEveryRoad(Cut);
    for (size_t Road = 0; Road < CutThumbs.size(); ++Road) {
        SCOPED_TRACE(Road);
        TIEBitmap& Thumb = *CutThumbs[Road];
        ASSERT_EQ(Thumb.GetWidth(), 80);
        ASSERT_EQ(Thumb.GetHeight(), 60);
        // The upper part is the picture's (not a placeholder, not blank);
        // the same on every road.
        EXPECT_LT(MeanDifference(Thumb, *WholeThumbs[Road], 20), 3.0);
        // Here the full 60 rows count, so the roads must also agree on what they show for the part
        // that was not decoded.
        EXPECT_EQ(MeanDifference(Thumb, *CutThumbs[0], 60), 0.0);
    }
}

TEST(GridEveryRoad, AnHdPhotoThumbnailIsShrunkFromTheWholePictureUnlessItsReductionFillsIt)
{
    ScratchDir Dir;
    const struct {
        const char* Name;
        int32_t W, H;
        bool Reduced;  // the 1/16 decode is at least the 80 x 60 thumbnail
    } Cases[] = {
        {"small.wdp", 320, 240, false},
        {"large.wdp", 1600, 1200, true},
    };
    // 1600 x 1200 reduced by 16 is 100 x 75, enough for an 80 x 60 thumbnail. 320 x 240 would
    // leave 20 x 15, which would have to be enlarged and look blurred, so the whole picture is
    // needed.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string File = Dir / Case.Name;
        gridtest::SavePicture(*Detailed(Case.W, Case.H), File);
        TVevuzIzIO Read(nullptr);
        Read.Params->SetUseEmbeddedThumbnail(Case.Reduced);
        Read.LoadFromFile(File);
        // Confirms which picture the reference thumbnail is made from. If the reader ignored the
        // setting, the comparison below would test the wrong source.
        ASSERT_EQ(Read.IEBitmap->GetWidth(), Case.Reduced ? Case.W / 16 : Case.W);
        const std::unique_ptr<TIEBitmap> Expected = TVevuzIzMView::MakeThumbnail(Read.IEBitmap, 80, 80);
        ASSERT_NE(Expected, nullptr);
        for (const auto& Thumb : StoredOnEveryRoad(File))
            EXPECT_EQ(MeanDifference(*Thumb, *Expected, 60), 0.0);
    }
}

// Adding keeps of each picture only what its record needs: once the
// thumbnail is made, the full picture goes on the worker, and the record
// stored from what is left is the synchronous road's. Cells changed in the
// meantime have the picture read again for them.
TEST(GridBackground, APreparedLoadKeepsOnlyTheThumbnail)
{
    ScratchDir Dir;
    TTestGrid Grid;
    ThumbGrid(Grid, 80, 60);
    const std::string File = Dir / "big.png";
    gridtest::SavePicture(*Solid(800, 600, TRGB{40, 90, 200}), File);
    // The settings are taken from the grid at the time of the call, so a load prepared before the
    // cells change carries the old cell size with it.
    const auto Prepared = [&] {
        auto Load = std::make_unique<TVevuzIzMView::TPreparedLoad>();
        Load->FileName = File;
        Load->Settings = Grid.LoadSettings();
        Load->IO = std::make_unique<TVevuzIzIO>(nullptr);
        TVevuzIzMView::PrepareLoad(*Load);
        return Load;
    };
    auto Load = Prepared();
    ASSERT_TRUE(Load->Loaded);
    ASSERT_TRUE(Load->Thumb);
    EXPECT_EQ(Load->Thumb->GetWidth(), 80);
    // The full picture is already gone here, so the 800 x 600 that the record reports later must
    // come from the parameters kept with the load.
    EXPECT_TRUE(Load->IO->IEBitmap->IsEmpty());
    const int32_t Stored = Grid.AppendImage();
    ASSERT_TRUE(Grid.StorePreparedLoad(Stored, *Load));
    const int32_t Direct = Grid.AppendImage();
    ASSERT_TRUE(Grid.SetImageFromFile(Direct, File));
    for (int32_t i : {Stored, Direct}) {
        EXPECT_EQ(Grid.GetImageWidth(i), 80);
        EXPECT_EQ(Grid.GetImageHeight(i), 60);
        EXPECT_EQ(Grid.GetImageOriginalWidth(i), 800);
        EXPECT_EQ(Grid.GetImageOriginalHeight(i), 600);
    }

    auto Late = Prepared();
    // The load was prepared for cells of 80 x 60 and is stored into cells of 40 x 40. 800 x 600
    // then fits at 0.05, giving 40 x 30, and the original width must remain 800, not the 80 of the
    // outdated thumbnail.
    Grid.SetThumbWidth(40);
    Grid.SetThumbHeight(40);
    const int32_t Again = Grid.AppendImage();
    ASSERT_TRUE(Grid.StorePreparedLoad(Again, *Late));
    EXPECT_EQ(Grid.GetImageWidth(Again), 40);
    EXPECT_EQ(Grid.GetImageHeight(Again), 30);
    EXPECT_EQ(Grid.GetImageOriginalWidth(Again), 800);
}

// ---------------------------------------------------------------------------
// The program's own failure

namespace {

// A format whose pixels want memory the program lacks while NoRoom is set:
// files start with "NMEM"; their size is told either way.
namespace starving {

constexpr int32_t FileType = 1012;
// Atomic because the test sets it on its own thread while the loader thread may be calling Read.
std::atomic<bool> NoRoom{true};

bool Try(TStream* Stream, int32_t)
{
    char Head[4] = {};
    // A file shorter than four bytes is refused by the count. The length is passed to the string
    // because Head has no terminating zero.
    return Stream->Read(Head, 4) == 4 && std::string(Head, 4) == "NMEM";
}

void Read(TStream*, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly, TIEProgressRecord&)
{
    // The size is set before the memory is asked for, so a read of the parameters alone succeeds
    // while NoRoom is set, and a full read fails with the size already known.
    Params.Width = Params.OriginalWidth = 30;
    Params.Height = Params.OriginalHeight = 20;
    if (ParamsOnly)
        return;
    if (NoRoom)
        throw std::bad_alloc();
    Bitmap->Allocate(30, 20, ie24RGB);
    Bitmap->Fill(0x80);
}

TIEFileFormatInfo Info()
{
    TIEFileFormatInfo Info;
    Info.FileType = FileType;
    Info.FullName = "Starving picture";
    Info.Extensions = "NMEM";
    Info.ReadFunction = Read;
    Info.TryFunction = Try;
    return Info;
}

}  // namespace starving

}  // namespace

// A picture the program itself cannot read (memory run out) is no damaged
// file on any road of the grid: the record keeps the reason its cell tells,
// a grid that drops damaged files keeps it, and a read with memory again
// shows the picture. A damaged file keeps no reason.
TEST(GridEveryRoad, APictureTheProgramCannotReadKeepsItsReasonUntilItIsRead)
{
    RegisterFileFormat(starving::Info());
    ScratchDir Dir;
    // The extension is not the one registered for the format, so the file has to be recognised by
    // its first four bytes.
    const std::string Starving = Dir / "starving.pic";
    std::ofstream(Starving) << "NMEM and then nothing";
    const std::string Junk = Dir / "junk.png";
    std::ofstream(Junk) << "this is not a picture";
    const std::string NoMemory = FailureReason(std::make_exception_ptr(std::bad_alloc()));
    // An empty text is how a record says it has no reason, so an empty expected text would make
    // the checks below pass without a reason being kept.
    ASSERT_FALSE(NoMemory.empty());
    const struct {
        const char* Name;
        std::function<void(TTestGrid&, int32_t, const std::string&)> Read;
    } Roads[] = {
        {"read now", [](TTestGrid& G, int32_t I, const std::string& F) { G.SetImageFromFile(I, F); }},
        {"fetched when drawn",
         [](TTestGrid& G, int32_t I, const std::string& F) {
             G.SetImageFileName(I, F);
             G.RequestImage(I);
         }},
        {"the loader thread",
         [](TTestGrid& G, int32_t I, const std::string& F) {
             // Starts the record with another reason, so the checks show that the load replaces it
             // on a lack of memory and clears it both for a damaged file and after a successful
             // read.
             G.SetImageUnread(I, F, "not read yet");
             // A failing ASSERT inside the lambda leaves the lambda only; the loop over the roads
             // goes on with its own checks.
             ASSERT_TRUE(G.QueueImageLoad(I));
             ASSERT_TRUE(gridtest::WaitForLoads(G));
         }},
    };
    for (const auto& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        TTestGrid Grid;
        ThumbGrid(Grid);
        Grid.AppendImage();
        Grid.AppendImage();
        // The previous road left this false, so it is set again before each first read.
        starving::NoRoom = true;
        Road.Read(Grid, 0, Starving);
        Road.Read(Grid, 1, Junk);
        EXPECT_EQ(Grid.GetImageUnread(0), NoMemory);
        EXPECT_EQ(Grid.GetImageUnread(1), "");
        starving::NoRoom = false;
        // The same record is read again by the same road, which must clear the old reason as well
        // as store the picture.
        Road.Read(Grid, 0, Starving);
        EXPECT_EQ(Grid.GetImageUnread(0), "");
        EXPECT_EQ(Grid.GetImageOriginalWidth(0), 30);
    }
    // What a drawing grid that drops damaged files is told.
    TTestGrid Grid;
    ThumbGrid(Grid);
    Grid.AppendImage();
    Grid.AppendImage();
    Grid.SetImageFileName(0, Starving);
    Grid.SetImageFileName(1, Junk);
    starving::NoRoom = true;
    // The two answers differ although neither file gave a picture: true for the one that lacked
    // memory, so a grid that drops damaged files keeps it, and false for the damaged one.
    EXPECT_TRUE(Grid.RequestImage(0));
    EXPECT_FALSE(Grid.RequestImage(1));
    // The registration is shared by the whole program, so the format is removed lest later tests
    // find it.
    UnregisterFileFormat(starving::FileType);
}
