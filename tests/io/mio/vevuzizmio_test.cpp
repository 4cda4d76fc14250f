// The multi-image I/O companion: one parameter object per grid image, kept
// in step with the grid's inserts, deletes, moves and exchanges, and the
// pictures an acquisition source delivers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/mio/vevuzizmio.h"
#include "views/grid/iemview.h"

namespace {

// Marks each parameter object with a name so the order can be read back.
void Name(TVevuzIzMIO& MIO)
{
    // The letters run from 'a', so index 0 is named "a" and index 9 "j". A list longer than 26
    // would run past 'z'; the longest here holds ten objects.
    for (int32_t i = 0; i < MIO.ParamsCount(); ++i)
        MIO.ParamsOfImage(i)->FileName = std::string(1, char('a' + i));
}

// Joins the names in list order. An object without a name shows as "_", so one inserted after
// Name() ran can be found by its place.
std::string Order(const TVevuzIzMIO& MIO)
{
    std::string Result;
    for (int32_t i = 0; i < MIO.ParamsCount(); ++i)
        Result += MIO.ParamsOfImage(i)->FileName.empty() ? std::string("_") : MIO.ParamsOfImage(i)->FileName;
    return Result;
}

// The caller owns the picture. In calls of the form Picture().get() it dies at the end of that
// statement, so later checks must not depend on the source bitmap.
std::unique_ptr<TIEBitmap> Picture()
{
    return std::make_unique<TIEBitmap>(8, 6, ie24RGB);
}

}  // namespace

TEST(MultiImageIOAttach, AttachingAGridGivesOneObjectPerImageAndFollowsInserts)
{
    TVevuzIzMView Grid(nullptr);
    // The images exist before the companion is attached, so the count of five below comes from the
    // attaching itself and not from insert notices.
    for (int32_t i = 0; i < 5; ++i)
        Grid.AppendImage();
    TVevuzIzMIO MIO(nullptr);
    MIO.SetAttachedMView(&Grid);
    ASSERT_EQ(MIO.ParamsCount(), 5);
    Name(MIO);
    // The mark goes on the object named "c". After the insert at 2 that object sits at 3, and the
    // new one at 2 must show the same quality.
    MIO.ParamsOfImage(2)->JpegQuality = 55;
    Grid.InsertImage(2);
    ASSERT_EQ(MIO.ParamsCount(), 6);
    EXPECT_EQ(Order(MIO), "ab_cde");
    // The new object takes the writing options of the one that was at 2.
    EXPECT_EQ(MIO.ParamsOfImage(2)->JpegQuality, 55);
    Grid.DeleteImage(0);
    EXPECT_EQ(Order(MIO), "b_cde");
    // Deleting image 0 left five objects. Once detached, the image appended next must not raise
    // that count to six.
    MIO.SetAttachedMView(nullptr);
    Grid.AppendImage();
    EXPECT_EQ(MIO.ParamsCount(), 5);
}

TEST(MultiImageIOAttach, TheGridsEndDetachesTheCompanion)
{
    // Declared outside the block so that it outlives the grid; the grid's destructor has to clear
    // the companion's pointer while the companion still exists.
    TVevuzIzMIO MIO(nullptr);
    {
        TVevuzIzMView Grid(nullptr);
        Grid.AppendImage();
        MIO.SetAttachedMView(&Grid);
        EXPECT_EQ(MIO.AttachedMView(), &Grid);
    }
    EXPECT_EQ(MIO.AttachedMView(), nullptr);
    // Detaching drops the link but keeps the parameter object made for the image.
    EXPECT_EQ(MIO.ParamsCount(), 1);
}

TEST(MultiImageIOEdits, MovesSwapsAndDeletesByIndex)
{
    // For "delete" only A is used and B is a filler. For "move" B is the index the object ends up
    // at: moving 3 to 5 takes "d" out and puts it behind "f", giving "abcefdghij".
    struct TCase {
        const char* Operation;
        int32_t A;
        int32_t B;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"move", 0, 9, "bcdefghija"},  // to the end of a ten-object list
        {"move", 0, 99, "bcdefghija"},
        {"move", 9, 0, "jabcdefghi"},
        {"move", 3, 5, "abcefdghij"},
        {"move", -1, 2, "abcdefghij"},
        {"move", 10, 2, "abcdefghij"},
        {"move", 2, -1, "abcdefghij"},
        {"move", 4, 4, "abcdefghij"},
        {"swap", 1, 8, "aicdefghbj"},
        {"swap", 1, 10, "abcdefghij"},
        {"delete", 9, 0, "abcdefghi"},
        {"delete", 10, 0, "abcdefghij"},
        {"delete", -1, 0, "abcdefghij"},
    };
    // Each case starts from a new ten-object list, so one case's edit cannot reach the next. A
    // target past the end is taken as the end, while a source outside the list or a negative
    // target leaves the order alone.
    for (const TCase& Case : Cases) {
        TVevuzIzMIO MIO(nullptr);
        for (int32_t i = 0; i < 10; ++i)
            MIO.InsertParams(i);
        Name(MIO);
        // Held as a std::string so that == compares the text; two char pointers would be compared
        // by address.
        const std::string Operation = Case.Operation;
        if (Operation == "move")
            MIO.MoveParams(Case.A, Case.B);
        else if (Operation == "swap")
            MIO.SwapParams(Case.A, Case.B);
        else
            MIO.DeleteParams(Case.A);
        EXPECT_EQ(Order(MIO), Case.Expected) << Case.Operation << " " << Case.A << " " << Case.B;
    }
}

TEST(MultiImageIOEdits, AnInsertBeyondTheEndOrARefusedPermutationChangesNothing)
{
    TVevuzIzMIO MIO(nullptr);
    for (int32_t i = 0; i < 3; ++i)
        MIO.InsertParams(i);
    Name(MIO);
    // With three objects, index 3 would still append, as the loop above does; 5 leaves a gap and
    // is refused.
    MIO.InsertParams(5);
    MIO.InsertParams(-1);
    EXPECT_EQ(Order(MIO), "abc");
    // The first list repeats 0 and lacks 2, the second is too short. In the accepted {2, 0, 1}
    // each entry names the old index for that place, so "abc" becomes "cab"; read the other way
    // round it would give "bca".
    EXPECT_FALSE(MIO.PermuteParams({0, 0, 1}));
    EXPECT_FALSE(MIO.PermuteParams({0, 1}));
    EXPECT_TRUE(MIO.PermuteParams({2, 0, 1}));
    EXPECT_EQ(Order(MIO), "cab");
    EXPECT_EQ(MIO.ParamsOfImage(3), nullptr);
    EXPECT_EQ(MIO.ParamsOfImage(-1), nullptr);
}

TEST(MultiImageIOAcquire, AcquiredPicturesLandInOrderWithTheirDelay)
{
    TVevuzIzMView Grid(nullptr);
    TVevuzIzMIO& MIO = *Grid.GetMIO();
    std::vector<int32_t> After;
    MIO.OnAfterAcquireBitmap = [&](TObject*, int32_t Index) { After.push_back(Index); };
    for (int32_t n = 0; n < 3; ++n) {
        // Set to null before each picture, so the comparison below proves that this call filled it
        // in.
        TIOParamsVals* Params = nullptr;
        MIO.AcquireBitmapArrived(Picture().get(), Params);
        ASSERT_EQ(Params, MIO.ParamsOfImage(n));
    }
    EXPECT_EQ(After, (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(Grid.GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Grid.GetImageDelayTime(i), 100);
        EXPECT_EQ(Grid.GetImageWidth(i), 8);
    }
}

TEST(MultiImageIOAcquire, AHandlerThatTakesThePictureKeepsItOutOfTheGrid)
{
    TVevuzIzMView Grid(nullptr);
    TVevuzIzMIO& MIO = *Grid.GetMIO();
    // Setting Handled tells the companion that the handler has dealt with the picture. No image is
    // stored, the insert position stays at 0 and Params keeps its null.
    MIO.OnAcquireBitmap = [](TObject*, TIEBitmap*, bool& Handled) { Handled = true; };
    TIOParamsVals* Params = nullptr;
    MIO.AcquireBitmapArrived(Picture().get(), Params);
    EXPECT_EQ(Grid.GetImageCount(), 0);
    EXPECT_EQ(MIO.InsertPosition(), 0);
    EXPECT_EQ(Params, nullptr);
}

TEST(MultiImageIOAcquire, WithoutAGridThePictureIsDropped)
{
    TVevuzIzMIO MIO(nullptr);
    TIOParamsVals* Params = nullptr;
    MIO.AcquireBitmapArrived(Picture().get(), Params);
    EXPECT_EQ(Params, nullptr);
    // No scanner service here: the front exists without a device manager.
    ASSERT_NE(MIO.GetWia(), nullptr);
    EXPECT_FALSE(MIO.GetWia()->DeviceManagerAvailable());
}

TEST(MultiImageIOAcquire, AutoAdjustDpiStoresSquarePixelsAndLeavesTheSourcePicture)
{
    for (bool Adjust : {false, true}) {
        SCOPED_TRACE(Adjust ? "adjusted" : "as delivered");
        TVevuzIzMView Grid(nullptr);
        TVevuzIzMIO& MIO = *Grid.GetMIO();
        MIO.AutoAdjustDPI = Adjust;
        // A source that has told the new image's parameters a resolution of
        // 100 x 200 dpi before the picture is stored (registered after the
        // companion, so the parameter object exists by then).
        const auto Handle = Grid.RegisterBitmapChangeHandler(
            [&](TComponent*, TIEView*, bool Destroying) {
                // The handler is called for other changes and for the grid's end too; the change
                // index is used here only for an insert.
                if (Destroying || Grid.GetChangeKind() != IEChangeInserted)
                    return;
                TIOParamsVals* P = MIO.ParamsOfImage(Grid.GetChangeIndex());
                P->SetDpiX(100);
                P->SetDpiY(200);
                P->Width = 8;
                P->Height = 6;
            },
            nullptr);
        // Kept in a variable, unlike in the tests above, because its size is read again after the
        // call to show that the adjustment worked on the stored image.
        auto Source = Picture();
        TIOParamsVals* Params = nullptr;
        MIO.AcquireBitmapArrived(Source.get(), Params);
        ASSERT_NE(Params, nullptr);
        // Wider than high: the height takes the finer horizontal resolution,
        // 6 / 200 x 100 = 3 rows.
        EXPECT_EQ(Grid.GetImageWidth(0), 8);
        EXPECT_EQ(Grid.GetImageHeight(0), Adjust ? 3 : 6);
        EXPECT_EQ(Params->DpiY(), Adjust ? 100 : 200);
        EXPECT_EQ(Params->Height, Adjust ? 3 : 6);
        EXPECT_EQ(Source->GetWidth(), 8);
        EXPECT_EQ(Source->GetHeight(), 6);
        Grid.UnregisterBitmapChangeHandler(Handle);
    }
}

TEST(MultiImageIOAcquire, ProgressGoesOnUntilAbortedAndThePreviewFontIsACopy)
{
    TVevuzIzMIO MIO(nullptr);
    EXPECT_TRUE(MIO.WiaProgress(10));  // no progress event: still goes on
    std::vector<int32_t> Seen;
    MIO.OnProgress = [&](TObject* Sender, int32_t Percent) {
        EXPECT_EQ(Sender, &MIO);
        Seen.push_back(Percent);
    };
    EXPECT_TRUE(MIO.WiaProgress(40));
    // The event still fires for the report that is refused: 60 is recorded although WiaProgress
    // returns false.
    MIO.Aborting = true;
    EXPECT_FALSE(MIO.WiaProgress(60));
    EXPECT_EQ(Seen, (std::vector<int32_t>{40, 60}));

    TFont Font;
    Font.SetName("Liberation Serif");
    Font.SetSize(17);
    MIO.SetPreviewFont(Font);
    // Changing the caller's font after the call shows whether the companion kept its own copy or a
    // reference.
    Font.SetName("Liberation Mono");
    EXPECT_EQ(MIO.PreviewFont()->Name(), "Liberation Serif");
    EXPECT_EQ(MIO.PreviewFont()->Size(), 17);
}
