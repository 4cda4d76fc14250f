// The thumbnail grid's records: list operations checked against a reference
// model (the list is the PDF's page order), the current image through
// inserts and deletes, the change notice, captions and their gaps, and
// multi-frame files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "io/mio/vevuzizmio.h"
#include "platform/graphics/canvas.h"
#include "platform/system/scratch_dir.h"
#include "processing/component/vevuzizproc.h"
#include "views/grid/grid_records_test_support.h"

using gridtest::TTestGrid;

namespace {

// Four padded digits give each n from 0 to 999 its own name (7 becomes p0007), so one entry out of
// place shows up when two lists are compared.
std::string PathOf(int32_t n)
{
    char Name[64];
    std::snprintf(Name, sizeof Name, "/pictures/holiday/p%04d.jpg", n);
    return Name;
}

// The info captions, in list order.
std::vector<std::string> Captions(TVevuzIzMView& Grid)
{
    // The caption pointer is used unchecked, which holds because i stays below the image count; an
    // index outside the list gives a null pointer.
    std::vector<std::string> Result;
    for (int32_t i = 0; i < Grid.GetImageCount(); ++i)
        Result.push_back(Grid.GetImageInfoText(i)->Caption());
    return Result;
}

// The file names the companion's parameter objects carry, in its order.
std::vector<std::string> CompanionNames(TVevuzIzMIO& MIO)
{
    // The companion keeps its own list beside the grid's. Reading it separately shows whether both
    // were reordered, not just one.
    std::vector<std::string> Result;
    for (int32_t i = 0; i < MIO.ParamsCount(); ++i)
        Result.push_back(MIO.ParamsOfImage(i)->FileName);
    return Result;
}

// The move as the grid defines it: the selected entries, in selection
// order, go to Index counted in the list before the move.
void ModelMove(std::vector<std::string>& Model, const std::vector<int32_t>& Selection, int32_t Index)
{
    // Flags mark the entries to leave out of the two copying passes. The indexes in Selection must
    // be distinct and inside the list: a repeated one would be copied twice and make the model
    // longer.
    std::vector<bool> Moved(Model.size(), false);
    for (int32_t s : Selection)
        Moved[size_t(s)] = true;
    std::vector<std::string> Result;
    // Index counts positions before the move, so selected entries in front of it shift the block
    // left. With a b c d, Selection {0, 2} and Index 4, this pass copies b and d, then a and c
    // follow: b d a c.
    for (int32_t i = 0; i < Index; ++i)
        if (!Moved[size_t(i)])
            Result.push_back(Model[size_t(i)]);
    for (int32_t s : Selection)
        Result.push_back(Model[size_t(s)]);
    for (int32_t i = Index; i < int32_t(Model.size()); ++i)
        if (!Moved[size_t(i)])
            Result.push_back(Model[size_t(i)]);
    // Model is replaced only here, since all three passes read the old order.
    Model = Result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Page order against a reference model

TEST(GridRecordsOrder, ThousandPicturesMovedAndDeletedKeepTheModelsOrderInGridAndCompanion)
{
    // Grid and companion are compared with a plain vector that gets the same operations, so an
    // error in either list's order shows in the round that caused it.
    TTestGrid Grid;
    Grid.FEnableMultiSelect = true;
    TVevuzIzMIO& MIO = *Grid.GetMIO();
    std::vector<std::string> Model;
    // Painting is locked while the thousand records are added, and every LockPaint needs its
    // UnlockPaint.
    Grid.LockPaint();
    for (int32_t n = 0; n < 1000; ++n) {
        const int32_t Index = Grid.AppendImage();
        ASSERT_EQ(Index, n);
        // The same name goes into the grid's caption and, separately, into the companion's
        // parameters. Neither is derived from the other, so each list gives its own evidence of
        // its order.
        Grid.GetImageInfoText(Index)->SetCaption(PathOf(n));
        MIO.ParamsOfImage(Index)->FileName = PathOf(n);
        Model.push_back(PathOf(n));
    }
    Grid.UnlockPaint();
    ASSERT_EQ(Captions(Grid), Model);

    // A fixed seed repeats the same sequence of moves and deletions, so a failing round can be run
    // again.
    std::mt19937 Random(20261212);
    for (int32_t Round = 0; Round < 40; ++Round) {
        const int32_t Count = Grid.GetImageCount();
        // A selection of 1 to 12 distinct pictures in a random order.
        std::vector<int32_t> All(static_cast<size_t>(Count));
        for (int32_t i = 0; i < Count; ++i)
            All[size_t(i)] = i;
        std::shuffle(All.begin(), All.end(), Random);
        // One to twelve are taken from the front of the shuffled indexes. The list never falls
        // below 970 entries, so the iterator range below stays inside it.
        const size_t Picked = 1 + Random() % 12;
        std::vector<int32_t> Selection(All.begin(), All.begin() + ptrdiff_t(Picked));
        // The target may equal Count, which means behind the last picture.
        const int32_t Target = int32_t(Random() % uint32_t(Count + 1));
        // The list and the current image are written directly and have to agree, so the current
        // image is one of those selected. The shuffled order matters, because the moved block
        // keeps it.
        Grid.SelectionList = Selection;
        Grid.FCurrentImage = Selection.front();
        Grid.MoveSelectedImagesTo(Target);
        ModelMove(Model, Selection, Target);
        if (Round % 4 == 3) {
            // Some deleted one at a time, some as a selection.
            const int32_t Doomed = int32_t(Random() % uint32_t(Grid.GetImageCount()));
            // The single deletion comes first; A and B below are drawn from the count it leaves,
            // so both are valid in the shortened list.
            ASSERT_TRUE(Grid.DeleteImage(Doomed));
            Model.erase(Model.begin() + Doomed);
            const int32_t A = int32_t(Random() % uint32_t(Grid.GetImageCount()));
            const int32_t B = int32_t(Random() % uint32_t(Grid.GetImageCount()));
            Grid.SelectionList = {A, B};
            // When both draws hit the same picture the selection holds it once, and the model
            // below erases one entry instead of two.
            if (A == B)
                Grid.SelectionList = {A};
            Grid.FCurrentImage = A;
            Grid.DeleteSelectedImages();
            // The higher index goes first, so that the lower one still names the same entry. With
            // A = 3 and B = 7, erasing 3 first would turn 7 into the former 8.
            Model.erase(Model.begin() + std::max(A, B));
            if (A != B)
                Model.erase(Model.begin() + std::min(A, B));
        }
        // The comparison is fatal because every later round builds on this one's order and would
        // fail for the same reason.
        ASSERT_EQ(Captions(Grid), Model) << "after round " << Round;
        ASSERT_EQ(CompanionNames(MIO), Model) << "after round " << Round;
    }
    EXPECT_EQ(Grid.GetImageCount(), int32_t(Model.size()));
    // Ten of the forty rounds delete, two or three pictures each, so 970 to 980 remain. This
    // guards against deletions that silently do nothing.
    EXPECT_LT(Grid.GetImageCount(), 1000);
}

TEST(GridRecordsOrder, MoveOfTwoSelectedToTheFrontCountsPositionsBeforeTheMove)
{
    TTestGrid Grid;
    Grid.FEnableMultiSelect = true;
    TVevuzIzMIO& MIO = *Grid.GetMIO();
    for (const char* Name : {"a", "b", "c", "d"}) {
        const int32_t i = Grid.AppendImage();
        Grid.GetImageInfoText(i)->SetCaption(Name);
        MIO.ParamsOfImage(i)->FileName = Name;
    }
    // The selection runs against list order: d (3) before b (1). The block must arrive as d b, not
    // as b d.
    Grid.SelectionList = {3, 1};
    Grid.FCurrentImage = 3;
    Grid.MoveSelectedImagesTo(0);
    EXPECT_EQ(Captions(Grid), (std::vector<std::string>{"d", "b", "a", "c"}));
    EXPECT_EQ(CompanionNames(MIO), (std::vector<std::string>{"d", "b", "a", "c"}));
    // A finished move leaves no change kind pending.
    EXPECT_EQ(Grid.GetChangeKind(), IEChangeNone);
}

TEST(GridRecordsOrder, APermutationThatIsNotOneChangesNothing)
{
    TTestGrid Grid;
    TVevuzIzMIO& MIO = *Grid.GetMIO();
    for (const char* Name : {"a", "b", "c"}) {
        const int32_t i = Grid.AppendImage();
        Grid.GetImageInfoText(i)->SetCaption(Name);
        MIO.ParamsOfImage(i)->FileName = Name;
    }
    // One list is too short, one repeats 1 and lacks 2, one holds 3 where the highest index is 2,
    // one holds -1, and one is too long.
    for (const std::vector<int32_t>& Order : std::vector<std::vector<int32_t>>{
             {0, 1}, {0, 1, 1}, {0, 1, 3}, {-1, 0, 1}, {2, 1, 0, 3}}) {
        // All five orders run on the same grid, so even a partly applied one would spoil the
        // comparisons that follow it.
        EXPECT_FALSE(Grid.PermuteImages(Order, 0, 0));
        EXPECT_EQ(Captions(Grid), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(CompanionNames(MIO), (std::vector<std::string>{"a", "b", "c"}));
    }
}

// ---------------------------------------------------------------------------
// Insertion, deletion and the current image

TEST(GridRecordsCurrent, AppendingToAnEmptyGridMakesImageZeroCurrentAndClearsTheNotice)
{
    TTestGrid Grid;
    EXPECT_EQ(Grid.AppendImage(), 0);
    EXPECT_EQ(Grid.CurrentImage(), 0);
    EXPECT_EQ(Grid.GetChangeKind(), IEChangeNone);
    // A new record has ID -1 and tag 0. Reading the tag of an index outside the list gives -1
    // instead, so the tag tells the two apart.
    EXPECT_EQ(Grid.GetImageID(0), -1);
    EXPECT_EQ(Grid.GetImageTag(0), 0);
}

// The current image is an index, so a deletion before it has to lower it. With c current at 2 and
// a deleted, the list is b c and the index becomes 1. If the current picture itself goes, its
// index stays unless it now lies past the end.
TEST(GridRecordsCurrent, DeletingKeepsTheSamePictureCurrentOrTheOneTakingItsPlace)
{
    struct TCase {
        int32_t Current;
        int32_t Deleted;
        const char* Expected;  // caption of the current image afterwards
    };
    const TCase Cases[] = {
        {2, 2, "b"},  // the last one current and deleted: the new last one
        {0, 0, "b"},  // the first of three: the former second
        {2, 0, "c"},  // another one deleted: the same picture
        {0, 2, "a"},
        {1, 1, "c"},
    };
    for (const TCase& Case : Cases) {
        // Each case starts with a new grid, since a deletion would shift the indexes of the next
        // one.
        TTestGrid Grid;
        for (const char* Name : {"a", "b", "c"})
            Grid.GetImageInfoText(Grid.AppendImage())->SetCaption(Name);
        Grid.SetSelectedImage(Case.Current);
        ASSERT_EQ(Grid.CurrentImage(), Case.Current);
        ASSERT_TRUE(Grid.DeleteImage(Case.Deleted));
        // This is fatal because -1 would make the caption pointer on the next line null.
        ASSERT_GE(Grid.CurrentImage(), 0);
        EXPECT_EQ(Grid.GetImageInfoText(Grid.CurrentImage())->Caption(), Case.Expected)
            << "current " << Case.Current << ", deleted " << Case.Deleted;
        EXPECT_EQ(Grid.GetChangeKind(), IEChangeNone);
    }
}

TEST(GridRecordsCurrent, InsertingBeforeTheCurrentImageKeepsItsPictureSelectedWithInsertImageEx)
{
    TTestGrid Grid;
    for (const char* Name : {"a", "b"})
        Grid.GetImageInfoText(Grid.AppendImage())->SetCaption(Name);
    Grid.SetSelectedImage(1);
    // The list becomes new, a, b, so the current index has to go from 1 to 2 to stay on b.
    // InsertImageEx leaves the new record unselected, while InsertImage below makes its record
    // current.
    Grid.InsertImageEx(0);
    EXPECT_EQ(Grid.CurrentImage(), 2);
    EXPECT_EQ(Grid.GetImageInfoText(2)->Caption(), "b");
    Grid.InsertImage(99);  // beyond the end: appended and made current
    EXPECT_EQ(Grid.GetImageCount(), 4);
    EXPECT_EQ(Grid.CurrentImage(), 3);
}

TEST(GridRecordsBounds, IndexesOutsideTheListAreRefusedAndReadNeutralValues)
{
    TTestGrid Grid;
    TVevuzIzMIO& MIO = *Grid.GetMIO();
    Grid.AppendImage();
    // Negative positions are refused, unlike positions beyond the end, which append. A refused
    // insertion must not add a parameter object to the companion either.
    Grid.InsertImage(-1);
    Grid.InsertImageEx(-5);
    EXPECT_EQ(Grid.GetImageCount(), 1);
    EXPECT_EQ(MIO.ParamsCount(), 1);
    // With one image, 1 is the first index past the end, where a check using <= instead of < would
    // slip through.
    for (int32_t Bad : {-1, 1, 1000}) {
        EXPECT_FALSE(Grid.DeleteImage(Bad));
        EXPECT_EQ(Grid.GetImageOriginalWidth(Bad), 0);
        EXPECT_EQ(Grid.GetImageRow(Bad), 0);
        EXPECT_EQ(Grid.GetImageTag(Bad), -1);
        EXPECT_EQ(Grid.GetImageFileName(Bad), "");
        // The text getters return null rather than an empty object, so callers must test the
        // pointer before using it.
        EXPECT_EQ(Grid.GetImageBottomText(Bad), nullptr);
        EXPECT_EQ(Grid.GetImageInfoText(Bad), nullptr);
        Grid.SetImageFileName(Bad, "x");
        Grid.SetImageDelayTime(Bad, 5);
    }
    EXPECT_EQ(Grid.GetImageCount(), 1);
    EXPECT_EQ(MIO.ParamsCount(), 1);
}

TEST(GridRecordsBounds, DeleteSelectedImagesDeletesEachSelectedPictureOnce)
{
    TTestGrid Grid;
    Grid.FEnableMultiSelect = true;
    for (const char* Name : {"a", "b", "c", "d", "e"})
        Grid.GetImageInfoText(Grid.AppendImage())->SetCaption(Name);
    // Index 3 is listed twice on purpose. Deleting from the highest down without dropping the
    // repeat would take d, then e in its place, then b.
    Grid.SelectionList = {3, 1, 3};
    Grid.FCurrentImage = 3;
    Grid.DeleteSelectedImages();
    EXPECT_EQ(Captions(Grid), (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(Grid.GetMIO()->ParamsCount(), 3);
}

TEST(GridRecordsBounds, ClearImagesEmptiesGridAndCompanion)
{
    TTestGrid Grid;
    for (int32_t i = 0; i < 5; ++i)
        Grid.AppendImage();
    // One stored picture gives the store something to release. The temporary bitmap is destroyed
    // at the end of this statement.
    Grid.StoreImageBitmap(2, gridtest::Solid(10, 10, TRGB{1, 2, 3}).get());
    Grid.ClearImages();
    EXPECT_EQ(Grid.GetImageCount(), 0);
    EXPECT_EQ(Grid.GetMIO()->ParamsCount(), 0);
    EXPECT_EQ(Grid.CurrentImage(), -1);
    EXPECT_EQ(Grid.ImageStore()->ImageCount(), 0);
    // Numbering starts at 0 again after clearing.
    EXPECT_EQ(Grid.AppendImage(), 0);
}

TEST(GridRecordsNames, SettingTheSourceNameDropsTheID)
{
    TTestGrid Grid;
    Grid.AppendImage();
    Grid.SetImageID(0, 7);
    // The order matters: the name is set after the ID and resets it to -1.
    Grid.SetImageFileName(0, "/x/y.png");
    EXPECT_EQ(Grid.GetImageID(0), -1);
    EXPECT_EQ(Grid.GetImageFileName(0), "/x/y.png");
}

// ---------------------------------------------------------------------------
// Captions

TEST(GridRecordsCaptions, CaptionsMakeRoomAboveAndBelowAndGapsNeverShrink)
{
    for (TIEMStyle Style : {iemsFlat, iemsACD}) {
        TTestGrid Grid;
        Grid.FStyle = Style;
        Grid.TextFont(iemtpBottom)->SetHeight(-13);
        Grid.AppendImage();
        TIEMText* Bottom = Grid.GetImageBottomText(0);
        // The canvas measures with its own current font, so it needs the caption's font before the
        // expected height is taken.
        Grid.Canvas()->Font()->Assign(*Bottom->Font());
        const int32_t Height = Grid.Canvas()->TextHeight("Gg");
        Bottom->SetCaption("Gg");
        // The ACD style adds 4 pixels to the text height and the flat style 2: for a text 16
        // pixels high, 20 or 18.
        EXPECT_EQ(Grid.FBottomGap, Style == iemsACD ? Height + 4 : Height + 2);
        const int32_t Reached = Grid.FBottomGap;
        // A smaller font and a shorter text need less room, yet the gap has to keep the largest
        // value reached.
        Bottom->Font()->SetHeight(-6);
        Bottom->SetCaption("g");
        EXPECT_EQ(Grid.FBottomGap, Reached);
        EXPECT_EQ(Bottom->Caption(), "g");

        TIEMText* Top = Grid.GetImageTopText(0);
        Top->SetCaption("Top");
        // The canvas still holds the bottom caption's font here. The upper gap adds 2 in both
        // styles.
        Grid.Canvas()->Font()->Assign(*Top->Font());
        EXPECT_EQ(Grid.FUpperGap, Grid.Canvas()->TextHeight("Top") + 2);
    }
}

TEST(GridRecordsCaptions, ACaptionWithoutAGridTakesTheButtonFaceBackground)
{
    // A null grid is accepted: setting the caption works although there are no gaps to widen.
    TIEMText Text(nullptr, iemtpInfo);
    Text.SetCaption("x");
    EXPECT_EQ(Text.Background, clBtnFace);
    EXPECT_EQ(Text.TruncSide, 1);
    EXPECT_EQ(Text.BackgroundStyle, bsSolid);
}

// ---------------------------------------------------------------------------
// Multi-frame files

namespace {

// A little-endian TIFF whose main chain holds Pages directories of one entry
// each (ImageWidth 1): enough for a page count, nothing to decode.
void WriteTiffChain(const std::string& FileName, int32_t Pages)
{
    // The eight header bytes end with the offset of the first directory, 8, which is where the
    // loop starts writing.
    std::vector<uint8_t> Data = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto Put16 = [&](uint32_t v) {
        Data.push_back(uint8_t(v));
        Data.push_back(uint8_t(v >> 8));
    };
    // The low half goes first, which keeps the 32-bit values little-endian as well.
    auto Put32 = [&](uint32_t v) {
        Put16(v & 0xFFFF);
        Put16(v >> 16);
    };
    for (int32_t p = 0; p < Pages; ++p) {
        // A directory takes 18 bytes: 2 for the entry count, 12 for the entry and 4 for the next
        // offset. The size is read before anything is added, so the first one, at 8, points to 26
        // and the second to 44. The last one stores 0, which ends the chain.
        const uint32_t Next = p + 1 < Pages ? uint32_t(Data.size() + 18) : 0;
        Put16(1);
        Put16(256);
        Put16(3);
        Put32(1);
        Put32(1);
        Put32(Next);
    }
    FILE* File = std::fopen(FileName.c_str(), "wb");
    // A fatal assertion returns from the function it stands in, so it can be used only where the
    // function returns void.
    ASSERT_NE(File, nullptr);
    std::fwrite(Data.data(), 1, Data.size(), File);
    std::fclose(File);
}

}  // namespace

TEST(GridRecordsFrames, FillFromFileMakesOneRecordPerFrameWithoutLoading)
{
    // Declared before the grid, the directory is destroyed after it and outlives any use the grid
    // makes of the file.
    ScratchDir Dir;
    const std::string File = Dir / "three.tif";
    WriteTiffChain(File, 3);
    TTestGrid Grid;
    Grid.FillFromFile(File);
    ASSERT_EQ(Grid.GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        // Frames are named by the path, two colons and a number from 0, so each record can find
        // its own frame later. No picture is stored yet.
        EXPECT_EQ(Grid.GetImageFileName(i), File + "::" + std::to_string(i));
        EXPECT_FALSE(Grid.HasStoredImage(i));
    }
    EXPECT_EQ(Grid.GetMIO()->ParamsCount(), 3);
}

TEST(GridRecordsFrames, AFileClaimingMoreFramesThanTheLimitMakesABoundedNumberOfRecords)
{
    ScratchDir Dir;
    const std::string File = Dir / "many.tif";
    WriteTiffChain(File, TVevuzIzMView::MaxFillFrames + 2000);
    TTestGrid Grid;
    Grid.FillFromFile(File);
    // Exceeding the limit is not an error: the first MaxFillFrames frames are kept and the other
    // 2000 dropped.
    EXPECT_EQ(Grid.GetImageCount(), TVevuzIzMView::MaxFillFrames);
}

TEST(GridRecordsFrames, AFileThatCannotBeOpenedFillsNothing)
{
    TTestGrid Grid;
    Grid.AppendImage();
    // The grid is emptied even though the file cannot be opened, so the record appended before is
    // gone too.
    EXPECT_NO_THROW(Grid.FillFromFile("/nonexistent/folder/x.tif"));
    EXPECT_EQ(Grid.GetImageCount(), 0);
}

// ---------------------------------------------------------------------------
// Companions

TEST(GridRecordsCompanions, CompanionsAreMadeOnceAndTakeTheGridsEvents)
{
    TTestGrid Grid;
    // Starts at -1, a value that is no percentage, so the check below proves that the event
    // arrived.
    int32_t Progress = -1;
    Grid.SetOnProgress([&](TObject*, int32_t Percent) { Progress = Percent; });
    TVevuzIzMIO* MIO = Grid.GetMIO();
    EXPECT_EQ(Grid.GetMIO(), MIO);
    EXPECT_EQ(MIO->AttachedMView(), &Grid);
    // No finish handler is set yet, so the end of the work is reported as progress 100.
    MIO->DoFinishWork();
    EXPECT_EQ(Progress, 100);

    bool Finished = false;
    // This handler is set after the companion was made, the progress handler before it; both must
    // reach the companion's events.
    Grid.SetOnFinishWork([&](TObject*) { Finished = true; });
    MIO->DoFinishWork();
    EXPECT_TRUE(Finished);

    Grid.AppendImage();
    Grid.AppendImage();
    Grid.ClearSelection();
    ASSERT_EQ(Grid.CurrentImage(), -1);
    TVevuzIzProc* Proc = Grid.GetProc();
    EXPECT_EQ(Grid.GetProc(), Proc);
    // Asking for the processing companion while nothing is current makes image 0 current, so that
    // it has a picture to work on.
    EXPECT_EQ(Grid.CurrentImage(), 0);
    EXPECT_EQ(Proc->AttachedVevuzIz(), &Grid);
}

TEST(GridRecordsCompanions, TheCurrentPictureIsASharedViewOfTheStoreAndItsChangesAreKept)
{
    TTestGrid Grid;
    Grid.AppendImage();
    Grid.AppendImage();
    Grid.StoreImageBitmap(0, gridtest::Solid(6, 4, TRGB{10, 20, 30}).get());
    Grid.SetSelectedImage(0);
    // Repeated calls for the same current image return the same bitmap. A pixel written through it
    // has to be in the store once another image becomes current, with no explicit call to save it.
    TIEBitmap* Current = Grid.GetIEBitmap();
    ASSERT_NE(Current, nullptr);
    EXPECT_EQ(Grid.GetIEBitmap(), Current);
    *Current->PixelRGBPtr(1, 1) = TRGB{200, 100, 50};
    Grid.SetSelectedImage(1);
    EXPECT_EQ(Grid.Stored(0)->GetPixelRGB(1, 1), (TRGB{200, 100, 50}));
    // Image 1 has neither picture nor source: there is nothing to hand out.
    EXPECT_EQ(Grid.GetIEBitmap(), nullptr);
}

TEST(GridRecordsCompanions, StoringTheCurrentPictureBackKeepsItsPixels)
{
    // The picture handed out for the current image, stored back into its
    // own record (thumbnail and full stores): the record's old images go,
    // the pixels stay.
    for (const auto StoreType : {ietNormal, ietThumb}) {
        TTestGrid Grid;
        Grid.SetStoreType(StoreType);
        Grid.AppendImage();
        Grid.StoreImageBitmap(0, gridtest::Solid(6, 4, TRGB{10, 20, 30}).get());
        Grid.SetSelectedImage(0);
        TIEBitmap* Current = Grid.GetIEBitmap();
        ASSERT_NE(Current, nullptr);
        // The argument is a view of the very record being replaced, so its pixels must be taken
        // over before the old image is released. The bitmap is fetched again afterwards rather
        // than used through the old pointer.
        Grid.StoreImageBitmap(0, Current);
        TIEBitmap* After = Grid.GetIEBitmap();
        ASSERT_NE(After, nullptr);
        EXPECT_EQ(After->GetPixelRGB(2, 2), (TRGB{10, 20, 30})) << int(StoreType);
    }
}
