/*
 * Checks that a selection survives being stored and brought back: as a stream record, on the
 * view's selection stack, through the processing object's undo, and across a change of layer. Most
 * tests compare whole records byte for byte, so a difference in points, sizes or mask rows shows
 * up. Damaged records are made by cutting or overwriting a good one, and refusing them must leave
 * the current selection as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "processing/component/vevuzizproc.h"
#include "tests/views/selection/selection_fixture.h"
#include "views/layers/ielayer.h"

namespace {

// Reads a little-endian integer, so 37 is stored as 25 00 00 00 in hex. The bytes are widened to
// unsigned first, because shifting a high byte into an int's sign bit could overflow. At + 3 must
// lie inside B.
int32_t IntAt(const std::vector<uint8_t>& B, size_t At)
{
    return int32_t(uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24);
}

// The inverse of IntAt. It overwrites four bytes in place and never lengthens the record.
void PutIntAt(std::vector<uint8_t>& B, size_t At, int32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + size_t(I)] = uint8_t(uint32_t(V) >> (8 * I));
}

}  // namespace

TEST(SelectionRecord, RoundTripsByteForByte)
{
    struct Case {
        const char* Name;
        int32_t Depth, Fill;
        bool Polygon;
    } const Cases[] = {{"1-bit rectangles", 1, 1, false}, {"8-bit", 8, 200, false}, {"1-bit polygon", 1, 1, true}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto V = SelView(37, 23);  // rows of odd lengths, padded
        V->SetSelectionBase(iesbBitmap);
        V->MaskDepth = K.Depth;
        V->MaskFillValue = K.Fill;
        // Depth and fill value are set, and the mask allocated at that depth, before any shape is
        // drawn into it.
        V->SelectionMask()->Allocate(37, 23, K.Depth);
        if (K.Polygon) {
            for (TPoint P : {TPoint{2, 2}, TPoint{30, 5}, TPoint{12, 20}})
                V->AddSelectionPoint(P.X, P.Y);
            V->EndSelect();
        } else {
            V->Select(3, 4, 20, 15, 0);
            V->Select(10, 10, 36, 22, 1);
        }
        const std::vector<uint8_t> First = Record(*V);
        // The layout: sizes and point count lead, the rows end it.
        EXPECT_EQ(IntAt(First, 0), 37);
        EXPECT_EQ(IntAt(First, 4), 23);
        const int32_t N = IntAt(First, 8);
        EXPECT_EQ(N, V->GetPolySelCount());
        // Rows are padded to whole 32-bit words: 37 pixels take 8 bytes at 1 bit and 40 bytes at 8
        // bits, so the 23 rows take 184 or 920 bytes.
        const size_t Rows = size_t((37 * K.Depth + 31) / 32 * 4) * 23;
        EXPECT_EQ(First.size(), 12 + 8 * size_t(N) + 16 + 1 + 8 + 4 + 16 + 1 + Rows);
        EXPECT_EQ(IntAt(First, 12 + 8 * size_t(N) + 16 + 1 + 8), K.Depth);

        // The selection is dropped first, so what the second record holds can only come from the
        // stream.
        V->Deselect();
        TMemoryStream S;
        Feed(S, First);
        ASSERT_TRUE(V->LoadSelectionFromStream(S, 0));
        EXPECT_TRUE(V->Selected());
        EXPECT_EQ(Record(*V), First);
    }
}

TEST(SelectionRecord, TruncatedOrForgedRecordsAreRefusedAndTheSelectionStays)
{
    auto V = SelView(40, 30);
    V->SetSelectionBase(iesbBitmap);
    V->Select(5, 5, 25, 20, 0);
    const std::vector<uint8_t> Good = Record(*V);
    // The current selection differs from the one in Good, so a refused load that had already
    // changed something would show in the record.
    V->Select(30, 2, 38, 28, 0);
    const std::vector<uint8_t> Kept = Record(*V);
    TMemoryStream S;
    for (size_t Length = 0; Length < Good.size(); ++Length) {
        Feed(S, std::vector<uint8_t>(Good.begin(), Good.begin() + std::ptrdiff_t(Length)));
        EXPECT_FALSE(V->LoadSelectionFromStream(S, 1)) << Length;
    }
    EXPECT_EQ(Record(*V), Kept);

    // Good is one rectangle with 4 outline points of 8 bytes each, which puts the depth at byte
    // 69. Another shape with a different point count would move it.
    const size_t DepthAt = 12 + 8 * 4 + 16 + 1 + 8;
    struct Forgery {
        const char* Name;
        size_t At;
        int32_t Value;
    } const Forgeries[] = {
        {"negative width", 0, -1},
        {"width beyond the rows", 0, 1000},
        {"huge sizes", 0, 1 << 30},
        {"height beyond the rows", 4, 31},
        {"negative point count", 8, -4},
        {"point count past the end", 8, 0x7FFFFFFF},
        {"depth 3", DepthAt, 3},
        {"depth 0", DepthAt, 0},
        {"depth 32", DepthAt, 32},
    };
    for (const Forgery& F : Forgeries) {
        SCOPED_TRACE(F.Name);
        std::vector<uint8_t> B = Good;
        PutIntAt(B, F.At, F.Value);
        // This case forges the height too: at 1 bit a pixel, 2^30 by 2^30 needs 2^57 bytes, which
        // would wrap to 0 in 32-bit arithmetic and seem to fit. It is found by its name, so
        // renaming the entry would leave only the width forged.
        if (std::strcmp(F.Name, "huge sizes") == 0)
            PutIntAt(B, 4, 1 << 30);
        Feed(S, B);
        EXPECT_FALSE(V->LoadSelectionFromStream(S, 1));
        EXPECT_EQ(Record(*V), Kept);
    }
}

TEST(SelectionRecord, EmptyRecordRestoresNoSelection)
{
    auto V = SelView(40, 30);
    V->SetSelectionBase(iesbBitmap);
    // Recorded before anything is selected. Loading it succeeds, so the return value says that the
    // record was accepted, not that a selection exists.
    const std::vector<uint8_t> Empty = Record(*V);
    V->Select(5, 5, 25, 20, 0);
    TMemoryStream S;
    Feed(S, Empty);
    EXPECT_TRUE(V->LoadSelectionFromStream(S, 1));
    EXPECT_FALSE(V->Selected());
    EXPECT_TRUE(V->SelectionMask()->IsEmpty());
}

TEST(SelectionRecord, ModeOneMovesASelectionPastTheNewEdgesBackInside)
{
    auto V = SelView(60, 40);
    V->SetSelectionBase(iesbBitmap);
    for (TPoint P : {TPoint{40, 20}, TPoint{58, 20}, TPoint{58, 38}, TPoint{45, 38}})
        V->AddSelectionPoint(P.X, P.Y);
    V->EndSelect();
    const std::vector<uint8_t> Rec = Record(*V);
    // The picture shrinks from 60 x 40 to 50 x 30 after the record is taken. The polygon's columns
    // 40 to 57 and rows 20 to 37 then both reach 8 past the last pixel, so the shape moves to 32
    // to 49 and 12 to 29 with its size kept.
    V->GetIEBitmap()->Allocate(50, 30, ie24RGB);
    V->Update();
    TMemoryStream S;
    Feed(S, Rec);
    ASSERT_TRUE(V->LoadSelectionFromStream(S, 1));
    const TIEMask& M = *V->SelectionMask();
    EXPECT_EQ(M.GetWidth(), 50);
    EXPECT_EQ(M.X2, 49);
    EXPECT_EQ(M.Y2, 29);
    EXPECT_EQ(M.X2 - M.X1, 57 - 40);
}

TEST(SelectionRecord, StackRestoresAndAnEmptyStackSaysSo)
{
    auto V = SelView(40, 30);
    V->SetSelectionBase(iesbBitmap);
    EXPECT_FALSE(V->PopSelection(true, 0));
    V->Select(5, 5, 25, 20, 0);
    const std::vector<uint8_t> A = Record(*V);
    V->PushSelection();
    V->Select(1, 1, 3, 3, 0);
    // With false the entry is restored but stays on the stack, which is why the count is still 1
    // and a second pop can restore it again.
    EXPECT_TRUE(V->PopSelection(false, 0));
    EXPECT_EQ(Record(*V), A);
    EXPECT_EQ(V->SavedSelectionCount(), 1);
    V->Deselect();
    EXPECT_TRUE(V->PopSelection(true, 0));
    EXPECT_EQ(Record(*V), A);
    EXPECT_EQ(V->SavedSelectionCount(), 0);
    EXPECT_FALSE(V->PopSelection(true, 0));
}

TEST(SelectionRecord, ChangingLayerKeepsTheSelectionsPlaceInTheImage)
{
    auto V = SelView(100, 60);
    V->SetSelectionBase(iesbBitmap);
    const int32_t Top = V->AddLayer();
    V->GetLayer(Top)->PosX = 30;
    // Layer 0 is made current explicitly, so that the selection is made there and the later switch
    // to Top is what moves it.
    V->SetCurrentLayer(0);
    V->Select(40, 10, 60, 20, 0);
    V->SetCurrentLayer(Top);
    ASSERT_TRUE(V->Selected());
    EXPECT_EQ(V->SavedSelectionCount(), 0);
    // The layer starts 30 pixels right: the same image pixels are 30 to
    // its left. Only the overlap is copied; the polygon goes.
    EXPECT_TRUE(MaskIs(*V->SelectionMask(), [](int32_t X, int32_t Y) { return X >= 10 && X < 30 && Y >= 10 && Y < 20; }));
    // The selection now lives in the mask alone: Selected is true although there are no outline
    // points.
    EXPECT_EQ(V->GetPolySelCount(), 0);

    // A layer far away shares nothing with the selection: no selection,
    // and no mask grown to reach it.
    V->SetCurrentLayer(0);
    V->Select(40, 10, 60, 20, 0);
    V->GetLayer(Top)->PosX = 2000000000;
    V->SetCurrentLayer(Top);
    EXPECT_FALSE(V->Selected());
    EXPECT_EQ(V->SelectionMask()->GetWidth(), 100);
}

TEST(SelectionRecord, UndoAndRedoOfASelection)
{
    auto V = SelView(40, 30);
    V->SetSelectionBase(iesbBitmap);
    TVevuzIzProc* P = V->GetProc();
    P->UndoLimit = 4;
    V->Select(5, 5, 25, 20, 0);
    const std::vector<uint8_t> A = Record(*V);
    // The state is saved before the change, so Undo has A to return to. Undo(true) also leaves B
    // as one redo entry, which Redo then restores.
    P->SaveUndo(ieuSelection);
    ASSERT_EQ(P->UndoCount(), 1);
    V->Select(30, 2, 38, 28, 0);
    const std::vector<uint8_t> B = Record(*V);
    P->Undo(true);
    EXPECT_EQ(Record(*V), A);
    ASSERT_EQ(P->RedoCount(), 1);
    P->Redo();
    EXPECT_EQ(Record(*V), B);
    // An undone deselection brings the selection back.
    P->SaveUndo(ieuSelection);
    V->Deselect();
    P->Undo(false);
    EXPECT_TRUE(V->Selected());
    EXPECT_EQ(Record(*V), B);
}
