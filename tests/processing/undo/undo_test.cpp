// Undo and redo: the lists' limits and order, captions, the redo list,
// byte-exact restores from snapshots in temporary files, layers by
// identity, and the view kinds through the view link.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap_test_support.h"
#include "processing/component/proc_test_views.h"
#include "processing/component/vevuzizproc.h"

namespace {

// An operation in the one pattern: the pattern of Seed over every pixel.
void Paint(TVevuzIzProc& P, uint32_t Seed)
{
    // A refused operation leaves the bitmap as it was. With AutoUndo set, the snapshot is taken
    // before the fill, so the entry captioned "Paint 3" holds the picture from before seed 3.
    if (!P.BeginOperation({}, "Paint " + std::to_string(Seed)))
        return;
    // The pattern depends on the seed, so the tests can name a picture by its number:
    // FirstRowOffPattern giving -1 means that no row differs from that seed's pattern.
    FillPattern(*P.WorkBitmap(), Seed);
    P.EndOperation();
}

std::unique_ptr<TVevuzIzProc> ProcOver(TIEBitmap& B, int32_t Limit)
{
    // The processor works directly on the caller's bitmap, which the tests read after each undo.
    // They declare the bitmap before the processor, so it is destroyed after it.
    auto P = TVevuzIzProc::CreateFromBitmap(&B);
    P->AutoUndo = true;
    P->UndoLimit = Limit;
    return P;
}

bool SameRows(TIEBitmap& A, TIEBitmap& B)
{
    // Size and format must match first, because the row length below comes from A alone and is
    // also used to read B.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const int64_t Bytes = PixelBytes(A);
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        // One row of a file-stored bitmap is reachable at a time: copy it
        // before B's row is taken.
        const uint8_t* RowA = A.GetScanline(Y);
        std::vector<uint8_t> Row(RowA, RowA + Bytes);
        if (std::memcmp(Row.data(), B.GetScanline(Y), static_cast<size_t>(Bytes)) != 0)
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Limits, order and captions

TEST(UndoLists, TheLimitKeepsTheNewestEntriesAndCaptionsCountFromTheNewest)
{
    // Five paints against a limit of 3 push out "Paint 1" and "Paint 2". What stays, newest first,
    // is "Paint 5" over picture 4, "Paint 4" over picture 3 and "Paint 3" over picture 2.
    TIEBitmap B(4, 4, ie24RGB);
    auto P = ProcOver(B, 3);
    for (uint32_t Seed = 1; Seed <= 5; ++Seed)
        Paint(*P, Seed);
    ASSERT_EQ(P->UndoCount(), 3);
    EXPECT_EQ(P->GetUndoCaption(0), "Paint 5");
    EXPECT_EQ(P->GetUndoCaption(2), "Paint 3");
    // Positions on either side of the list give an empty caption, and the source query answers
    // ieuUnknown, so callers may probe without checking the count.
    EXPECT_EQ(P->GetUndoCaption(3), "");
    EXPECT_EQ(P->GetUndoCaption(-1), "");
    EXPECT_EQ(P->UndoSourceAt(0), ieuImage);
    EXPECT_EQ(P->UndoSourceAt(3), ieuUnknown);
    // Entry 2 from the newest was taken before "Paint 3", over picture 2.
    P->UndoAt(2);
    EXPECT_EQ(FirstRowOffPattern(B, 2), -1);
    // Restoring leaves the entry in the list.
    EXPECT_EQ(P->UndoCount(), 3);
}

TEST(UndoLists, WithLimitOneOnlyTheSnapshotBeforeTheLastOperationStays)
{
    TIEBitmap B(3, 3, ie8g);
    FillPattern(B, 1);
    auto P = ProcOver(B, 1);
    Paint(*P, 2);
    Paint(*P, 3);
    // "Paint 2" saved picture 1 and "Paint 3" saved picture 2. The second push drops the first
    // entry, so undo reaches picture 2 and picture 1 is gone.
    ASSERT_EQ(P->UndoCount(), 1);
    P->Undo();
    EXPECT_EQ(FirstRowOffPattern(B, 2), -1);
}

TEST(UndoLists, LimitZeroOrBelowSavesNothingAndTellsNobody)
{
    for (int32_t Limit : {0, -2}) {
        TIEBitmap B(3, 3, ie8g);
        auto P = ProcOver(B, Limit);
        int Told = 0;
        P->OnSaveUndo = [&Told](TObject*, TIEUndoSource) { ++Told; };
        // Three ways of saving are tried: the automatic one inside an operation, then an explicit
        // undo save and an explicit redo save.
        Paint(*P, 7);
        P->SaveUndo(ieuImage);
        P->SaveRedo(ieuImage);
        EXPECT_EQ(FirstRowOffPattern(B, 7), -1) << "the operation still runs";
        EXPECT_EQ(P->UndoCount(), 0);
        EXPECT_EQ(P->RedoCount(), 0);
        EXPECT_EQ(Told, 0);
    }
}

TEST(UndoLists, ALoweredLimitTrimsAtTheNextPush)
{
    TIEBitmap B(3, 3, ie8g);
    auto P = ProcOver(B, 5);
    for (uint32_t Seed = 1; Seed <= 4; ++Seed)
        Paint(*P, Seed);
    // Setting the property alone removes nothing, so the count stays 4. The next push adds "Paint
    // 9" and then cuts from the oldest end, leaving "Paint 9" and "Paint 4".
    P->UndoLimit = 2;
    EXPECT_EQ(P->UndoCount(), 4);
    Paint(*P, 9);
    EXPECT_EQ(P->UndoCount(), 2);
    EXPECT_EQ(P->GetUndoCaption(1), "Paint 4");
}

TEST(UndoLists, TinyBitmapsMakeNoEntry)
{
    TIEBitmap B(1, 1, ie24RGB);
    auto P = ProcOver(B, 3);
    std::vector<TIEUndoSource> Told;
    P->OnSaveUndo = [&Told](TObject*, TIEUndoSource S) { Told.push_back(S); };
    P->SaveUndo(ieuImage);
    EXPECT_EQ(P->UndoCount(), 0);
    // The plain save calls the handler even though a 1x1 bitmap yields no entry. The captioned
    // save that follows does not, so the count of calls stays at one.
    EXPECT_EQ(Told, std::vector<TIEUndoSource>{ieuImage});
    P->SaveUndoCaptioned("x", ieuImage);
    EXPECT_EQ(Told.size(), 1u);
    EXPECT_EQ(P->UndoCount(), 0);
}

TEST(UndoLists, RemovalByPositionAndOutOfRange)
{
    TIEBitmap B(3, 3, ie8g);
    auto P = ProcOver(B, 10);
    for (uint32_t Seed = 1; Seed <= 4; ++Seed)
        Paint(*P, Seed);
    // Newest first the list is 4, 3, 2, 1, and removing position 1 leaves 4, 2, 1. The two
    // positions outside the list change nothing.
    P->DeleteUndoAt(1);  // "Paint 3"
    P->DeleteUndoAt(9);
    P->DeleteUndoAt(-1);
    ASSERT_EQ(P->UndoCount(), 3);
    EXPECT_EQ(P->GetUndoCaption(1), "Paint 2");
    // ClearUndo takes off just the newest entry, here "Paint 4", which moves "Paint 2" to the
    // front. ClearAllUndo is the call that empties the list.
    P->ClearUndo();
    EXPECT_EQ(P->GetUndoCaption(0), "Paint 2");
    P->UndoAt(5);  // nothing
    P->ClearAllUndo();
    EXPECT_FALSE(P->CanUndo());
    // Both calls must also be harmless on an empty list.
    P->ClearUndo();
    P->Undo();
}

// ---------------------------------------------------------------------------
// Redo

TEST(UndoRedo, UndoWithRedoTwiceRestoresTheSameEntryAndKeepsTwoRedoEntries)
{
    for (int32_t Limit : {1, 5}) {
        TIEBitmap B(4, 4, ie24RGB);
        FillPattern(B, 1);
        auto P = ProcOver(B, Limit);
        Paint(*P, 2);
        // Passing true saves the present state to the redo list before restoring. The first call
        // stores picture 2 and the second picture 1, while the undo entry stays in place and is
        // restored both times.
        P->Undo(true);
        EXPECT_EQ(FirstRowOffPattern(B, 1), -1);
        P->Undo(true);
        EXPECT_EQ(FirstRowOffPattern(B, 1), -1);
        // UndoLimit bounds the redo list too: with limit 1, picture 1 has pushed out picture 2.
        EXPECT_EQ(P->RedoCount(), std::min(Limit, 2));
        EXPECT_EQ(P->UndoCount(), 1);
        // The newest redo entry holds the state before the second undo
        // (picture 1); the oldest, with limit 5, picture 2.
        P->RedoAt(P->RedoCount() - 1);
        EXPECT_EQ(FirstRowOffPattern(B, Limit == 1 ? 1 : 2), -1);
    }
}

TEST(UndoRedo, ANewOperationEmptiesTheRedoListButAPlainSaveDoesNot)
{
    TIEBitmap B(4, 4, ie24RGB);
    auto P = ProcOver(B, 5);
    Paint(*P, 1);
    Paint(*P, 2);
    P->Undo(true);
    ASSERT_TRUE(P->CanRedo());
    // A caller that saves the present state before redoing keeps its redo.
    P->SaveUndo();
    ASSERT_TRUE(P->CanRedo());
    P->Redo();
    EXPECT_EQ(FirstRowOffPattern(B, 2), -1);
    Paint(*P, 3);
    EXPECT_FALSE(P->CanRedo());
    EXPECT_EQ(P->GetRedoCaption(0), "");
}

TEST(UndoRedo, CaptionedRedoEntries)
{
    TIEBitmap B(4, 4, ie24RGB);
    auto P = ProcOver(B, 5);
    P->SaveRedoCaptioned("again", ieuImage);
    P->SaveRedo(ieuImage);
    ASSERT_EQ(P->RedoCount(), 2);
    EXPECT_EQ(P->GetRedoCaption(0), "");
    EXPECT_EQ(P->GetRedoCaption(1), "again");
    EXPECT_EQ(P->RedoSourceAt(0), ieuImage);
    // Position 0 is the entry without a caption. Only "again" is left after this, so a single
    // ClearRedo empties the list.
    P->DeleteRedoAt(0);
    P->ClearRedo();
    EXPECT_FALSE(P->CanRedo());
}

// ---------------------------------------------------------------------------
// Snapshots

struct TExactCase {
    TIEPixelFormat Format;
    TStorage Storage;
    // Whether the case gets an alpha channel, which is then removed before the restore and has to
    // come back with its contents.
    bool Alpha;
};

TEST(UndoSnapshots, ARestoreIsByteExactWhateverTheStorage)
{
    const TExactCase Cases[] = {
        {ie24RGB, TStorage::File, true}, {ie24RGB, TStorage::Block, false}, {ie1g, TStorage::File, false},
        {ie8p, TStorage::File, false},   {ieRGB48, TStorage::File, true},    {ie8g, TStorage::Segments, true},
        {ie32RGB, TStorage::Platform, false},
    };
    for (const TExactCase& C : Cases) {
        const std::string Name = std::to_string(int(C.Format)) + StorageName(C.Storage);
        TIEBitmap B;
        // A width of 37 is not a multiple of eight, so a row of the one-bit format ends inside a
        // byte.
        ASSERT_TRUE(AllocateIn(B, C.Storage, 37, 23, C.Format)) << Name;
        FillPattern(B, 4);
        // The factor is odd, so all 256 products differ even in their low 24 bits, and a misplaced
        // palette entry would show in the comparison at the end.
        if (C.Format == ie8p)
            for (int I = 0; I < 256; ++I)
                B.SetPaletteEntry(I, uint32_t(I * 0x030507));
        if (C.Alpha)
            FillPattern(*B.GetAlphaChannel(), 8);
        TIEBitmap Original;
        Original.Assign(&B);

        auto P = ProcOver(B, 2);
        P->SaveUndo();
        Paint(*P, 99);
        if (C.Alpha)
            B.RemoveAlphaChannel(false, 0);
        // The painting pushed its own entry on top, so the explicit save is now at position 1. The
        // limit of 2 is just enough to keep it.
        P->UndoAt(1);
        EXPECT_TRUE(SameRows(B, Original)) << Name;
        // This checks both directions: a removed channel returns, and a bitmap saved without one
        // does not gain one.
        EXPECT_EQ(B.HasAlphaChannel(), C.Alpha) << Name;
        if (C.Alpha) {
            EXPECT_EQ(FirstRowOffPattern(*B.GetAlphaChannel(), 8), -1) << Name;
        }
        if (C.Format == ie8p) {
            EXPECT_EQ(std::memcmp(B.GetPaletteBuffer(), Original.GetPaletteBuffer(), 256 * sizeof(TRGB)), 0) << Name;
        }
    }
}

// ---------------------------------------------------------------------------
// Views: layers by identity, the other kinds through the view link

TEST(UndoViews, AnImageEntryGoesBackToItsOwnLayerAndIsDroppedWithIt)
{
    TLinkedTestView View;
    TIEBitmap* A = View.AddLayer('a', 4, 4, ie24RGB);
    TIEBitmap* Bl = View.AddLayer('b', 4, 4, ie24RGB);
    TIEBitmap* Cl = View.AddLayer('c', 4, 4, ie24RGB);
    FillPattern(*A, 1);
    FillPattern(*Bl, 2);
    FillPattern(*Cl, 3);
    TVevuzIzProc P(nullptr);
    P.UndoLimit = 5;
    P.SetAttachedVevuzIz(&View);
    View.SelectLayer(2);  // 'c'
    P.SaveUndo();         // picture 3 of 'c'
    View.SelectLayer(1);  // 'b'
    P.SaveUndo();         // picture 2 of 'b'
    FillPattern(*Bl, 20);
    FillPattern(*Cl, 30);

    // 'b' moves from index 1 to index 0: the entry still finds it.
    View.DeleteLayer(0);
    // The newest entry belongs to 'b'. Restoring by the saved index 1 would put picture 2 into
    // 'c', which now sits there and must still show picture 30.
    P.Undo();
    EXPECT_EQ(FirstRowOffPattern(*View.Layers[0].Bitmap, 2), -1);
    EXPECT_EQ(FirstRowOffPattern(*View.Layers[1].Bitmap, 30), -1);

    // 'c' goes: its entry has nowhere to go and leaves the list; 'b' keeps
    // its picture.
    View.DeleteLayer(1);
    // Fresh contents in the one remaining layer would reveal a restore of picture 3 into the wrong
    // bitmap.
    FillPattern(*View.Layers[0].Bitmap, 40);
    // Deleting the layer does not touch the list. The orphaned entry is dropped only when a
    // restore is tried, which lowers the count to 1.
    ASSERT_EQ(P.UndoCount(), 2);
    P.UndoAt(1);
    EXPECT_EQ(P.UndoCount(), 1);
    EXPECT_EQ(FirstRowOffPattern(*View.Layers[0].Bitmap, 40), -1);
}

TEST(UndoViews, ViewKindsNeedAViewThatKeepsThem)
{
    TIEBitmap B(4, 4, ie24RGB);
    auto P = ProcOver(B, 5);
    std::vector<TIEUndoSource> Told;
    P->OnSaveUndo = [&Told](TObject*, TIEUndoSource S) { Told.push_back(S); };
    // With no view attached, each of the seven kinds, including the value 9, calls the handler
    // once and stores nothing.
    for (TIEUndoSource S : {ieuSelection, ieuObject, ieuLayer, ieuFullLayer, ieuObjectsAndLayers, ieuUnknown,
                            static_cast<TIEUndoSource>(9)})
        P->SaveUndo(S);
    EXPECT_EQ(P->UndoCount(), 0);
    EXPECT_EQ(Told.size(), 7u);

    // Attaching a view is not enough: this one has a bitmap but does not keep selections, so the
    // list stays empty.
    TPlainTestView Plain;
    Plain.Own.Allocate(4, 4, ie24RGB);
    P->SetAttachedVevuzIz(&Plain);
    P->SaveUndo(ieuSelection);
    EXPECT_EQ(P->UndoCount(), 0);
}

TEST(UndoViews, ViewStatesGoOutAndComeBackThroughTheLink)
{
    TLinkedTestView View;
    View.Own.Allocate(4, 4, ie24RGB);
    TVevuzIzProc P(nullptr);
    P.UndoLimit = 5;
    P.SetAttachedVevuzIz(&View);
    View.State = "selection one";
    P.SaveUndoCaptioned("sel", ieuSelection);
    P.SaveUndo(ieuObject);  // this view keeps no objects
    View.State = "layers two";
    P.SaveUndo(ieuLayer);
    // The object save made no entry, so the layer state is at position 0 and "sel" at position 1.
    ASSERT_EQ(P.UndoCount(), 2);
    EXPECT_EQ(P.UndoSourceAt(0), ieuSelection);
    EXPECT_EQ(P.GetUndoCaption(1), "sel");

    View.State = "now";
    // The redo entry takes the kind of the entry being restored. "now" is therefore saved as a
    // selection before "selection one" goes back to the view, and Redo can return it.
    P.UndoAt(1, true);
    EXPECT_EQ(View.State, "selection one");
    EXPECT_EQ(View.LastRestoredKind, ieuSelection);
    ASSERT_EQ(P.RedoCount(), 1);
    EXPECT_EQ(P.RedoSourceAt(0), ieuSelection);
    P.Redo();
    EXPECT_EQ(View.State, "now");
    // Kinds 2 to 6 restore without a change notice of the image.
    EXPECT_EQ(View.ImageChanges, 0);
}
