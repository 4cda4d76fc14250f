// The processing component: what it works on (its own bitmap, a given one,
// a view's, an image control's picture), the pixel-format rule, the
// operation pattern and work limited to a selection.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap_test_support.h"
#include "platform/windowing/controls/image_control.h"
#include "processing/component/proc_test_views.h"
#include "processing/component/vevuzizproc.h"
#include "processing/startup/proc_startup.h"

namespace {

// An operation in the one pattern: every pixel byte of the work bitmap
// becomes Value.
void PaintBytes(TVevuzIzProc& P, TIEPixelFormatSet Allowed, uint8_t Value, const std::string& Caption = "Paint")
{
    // After a refusal neither the pixels nor EndOperation may be touched, as a refused operation
    // reports nothing.
    if (!P.BeginOperation(Allowed, Caption))
        return;
    // Asked for only now, because BeginOperation may have converted the format or followed a
    // resized picture, and the row length must fit that.
    TIEBitmap* B = P.WorkBitmap();
    for (int32_t Y = 0; Y < B->GetHeight(); ++Y)
        std::memset(B->GetScanline(Y), Value, static_cast<size_t>(B->GetRowLen()));
    P.EndOperation();
}

// An ie24RGB operation limited to the selection: every processed pixel
// becomes Colour.
void PaintSelection(TVevuzIzProc& P, TRGB Colour)
{
    int32_t X1, Y1, X2, Y2;
    TIEBitmap* Proc = nullptr;
    TIEMask* Mask = nullptr;
    if (!P.BeginSelectionWork(TIEPixelFormatSet{ie24RGB}, X1, Y1, X2, Y2, "PaintSelection", Proc, Mask))
        return;
    // X2 and Y2 lie one past the last pixel. Clamping them to Proc keeps the loops inside it
    // should the bounds reach further.
    for (int32_t Y = Y1; Y < std::min(Y2, Proc->GetHeight()); ++Y) {
        auto* Row = reinterpret_cast<TRGB*>(Proc->GetScanline(Y));
        for (int32_t X = X1; X < std::min(X2, Proc->GetWidth()); ++X)
            Row[X] = Colour;
    }
    // The loop painted the whole box without asking Mask; sparing the unselected pixels is left to
    // this call, which needs the same two pointers that BeginSelectionWork handed out.
    P.EndSelectionWork(Proc, Mask);
    // The finish is reported separately here, while EndOperation includes it.
    P.DoFinishWork();
}

// All three events go into one log, because the tests care about their order. The handlers keep
// this object's address, so it must not move or die while the processor may still fire them.
struct TEvents {
    std::vector<std::string> Log;
    void Hook(TVevuzIzProc& P)
    {
        P.OnProgress = [this](TObject*, int32_t Percent) { Log.push_back("progress " + std::to_string(Percent)); };
        P.OnFinishWork = [this](TObject*) { Log.push_back("finish"); };
        P.OnSaveUndo = [this](TObject*, TIEUndoSource S) { Log.push_back("undo " + std::to_string(int(S))); };
    }
};

// Whether each pixel byte of the picture has Value. A bitmap without rows passes, so tests of
// empty bitmaps ask IsEmpty instead.
bool AllBytes(TIEBitmap& B, uint8_t Value)
{
    const int64_t Bytes = PixelBytes(B);
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        for (int64_t X = 0; X < Bytes; ++X)
            if (Row[X] != Value)
                return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pixel formats

struct TFormatCase {
    TIEPixelFormat From;
    TIEPixelFormatSet Allowed;
    bool AutoConvert;
    bool Accepted;
    TIEPixelFormat Expected;
};

TEST(VevuzIzProcFormats, TheFirstAllowedFallbackWinsThenTheDescendingSearch)
{
    // Each source format has its own row of fallbacks, tried in order, and the first allowed one
    // wins: ie16g with ie8g and ie24RGB allowed becomes ie8g. When no format of the row is
    // allowed, as for ie32RGB with only ie16g, the search goes down through the formats.
    const TFormatCase Cases[] = {
        {ie24RGB, {}, true, true, ie24RGB},                   // any format
        {ie8p, TIEPixelFormatSet{ie8p, ie8g}, true, true, ie8p},  // already allowed
        {ie1g, TIEPixelFormatSet{ie24RGB}, true, true, ie24RGB},  // fourth fallback of its row
        {ie16g, TIEPixelFormatSet{ie8g, ie24RGB}, true, true, ie8g},  // row order, not code order
        {ie24RGB, TIEPixelFormatSet{ie8g, ie16g}, true, true, ie16g},
        {ie32RGB, TIEPixelFormatSet{ie16g}, true, true, ie16g},   // not in its row: descending search
        {ie8p, TIEPixelFormatSet{ie24RGB}, false, false, ie8p},   // conversion switched off
    };
    for (const TFormatCase& C : Cases) {
        TIEBitmap B(4, 3, C.From);
        auto P = TVevuzIzProc::CreateFromBitmap(&B);
        P->AutoConvertFormat = C.AutoConvert;
        // Starts at a format that no case expects, so that a prediction left unwritten is noticed.
        TIEPixelFormat Predicted = ieEmptyFormat;
        EXPECT_EQ(P->CanPrepare(C.Allowed, &Predicted), C.Accepted) << int(C.From);
        EXPECT_EQ(B.GetPixelFormat(), C.From) << "CanPrepare converts nothing";
        // The prediction has to come first, since PrepareBitmap changes the very format that the
        // answer depends on.
        EXPECT_EQ(P->PrepareBitmap(C.Allowed), C.Accepted) << int(C.From);
        EXPECT_EQ(B.GetPixelFormat(), C.Expected) << int(C.From);
        if (C.Accepted) {
            EXPECT_EQ(Predicted, C.Expected);
        }
        EXPECT_EQ(B.GetWidth(), 4);
    }
}

TEST(VevuzIzProcFormats, AnEmptyBitmapReachesTheDescendingSearch)
{
    TVevuzIzProc P(nullptr);
    // A processor without an owner starts with an empty bitmap of its own, and its empty format is
    // the starting point of this test.
    ASSERT_EQ(P.WorkBitmap()->GetPixelFormat(), ieEmptyFormat);
    TIEPixelFormat Predicted = ieEmptyFormat;
    EXPECT_TRUE(P.CanPrepare(TIEPixelFormatSet{ie24RGB}, &Predicted));
    EXPECT_EQ(Predicted, ie24RGB);
    // An operation over nothing runs without harm.
    PaintBytes(P, TIEPixelFormatSet{ie24RGB}, 1);
    EXPECT_TRUE(P.WorkBitmap()->IsEmpty());
}

TEST(VevuzIzProcFormats, ARefusedOperationDoesNothingAndKeepsTheLastUndoEntry)
{
    TIEBitmap B(4, 4, ie8p);
    FillPattern(B, 3);
    auto P = TVevuzIzProc::CreateFromBitmap(&B);
    P->AutoUndo = true;
    // The default undo limit is 1, so an entry saved by the refused operation would push this one
    // out.
    P->SaveUndoCaptioned("the user's", ieuImage);
    P->AutoConvertFormat = false;
    // Hooked after the save above, whose own event would otherwise be in the log.
    TEvents E;
    E.Hook(*P);
    PaintBytes(*P, TIEPixelFormatSet{ie24RGB}, 9);
    EXPECT_TRUE(E.Log.empty());
    EXPECT_EQ(FirstRowOffPattern(B, 3), -1);
    ASSERT_EQ(P->UndoCount(), 1);
    EXPECT_EQ(P->GetUndoCaption(0), "the user's");
}

TEST(VevuzIzProcFormats, TheUndoEntryHoldsThePictureBeforeItsConversion)
{
    TIEBitmap B(6, 5, ie8p);
    FillPattern(B, 11);
    // Entry 7 becomes 0x070E15, that is red 7, green 14, blue 21; unequal channels would show a
    // swap on the way back.
    for (int I = 0; I < 256; ++I)
        B.SetPaletteEntry(I, uint32_t(I * 0x010203));
    const TRGB Entry7 = B.GetPaletteEntry(7);
    auto P = TVevuzIzProc::CreateFromBitmap(&B);
    P->AutoUndo = true;
    PaintBytes(*P, TIEPixelFormatSet{ie24RGB}, 200);
    EXPECT_EQ(B.GetPixelFormat(), ie24RGB);
    EXPECT_TRUE(AllBytes(B, 200));
    P->Undo();
    EXPECT_EQ(B.GetPixelFormat(), ie8p);
    EXPECT_EQ(FirstRowOffPattern(B, 11), -1);
    const TRGB Restored = B.GetPaletteEntry(7);
    EXPECT_EQ(std::memcmp(&Restored, &Entry7, sizeof(TRGB)), 0);
}

// ---------------------------------------------------------------------------
// The operation pattern

TEST(VevuzIzProcPattern, AnOperationSavesUndoThenReportsOneHundredThenFinishes)
{
    TIEBitmap B(3, 3, ie24RGB);
    auto P = TVevuzIzProc::CreateFromBitmap(&B);
    P->AutoUndo = true;
    TEvents E;
    E.Hook(*P);
    PaintBytes(*P, {}, 1);
    // The empty set allows every format. The undo event comes first, as the old pixels must be
    // saved before they are overwritten, and the closing 100 precedes the finish.
    EXPECT_EQ(E.Log, (std::vector<std::string>{"undo 1", "progress 100", "finish"}));
    EXPECT_EQ(P->GetUndoCaption(0), "Paint");
}

TEST(VevuzIzProcPattern, DoFinishWorkWithoutHandlersDoesNothing)
{
    TVevuzIzProc P(nullptr);
    P.DoFinishWork();
    TEvents E;
    E.Hook(P);
    P.DoFinishWork();
    EXPECT_EQ(E.Log, (std::vector<std::string>{"progress 100", "finish"}));
}

TEST(VevuzIzProcPattern, DefaultsFollowTheOwner)
{
    TComponent Owner(nullptr);
    // The owner frees it, so there is no delete. Having an owner is what switches AutoUndo on.
    auto* Owned = new TVevuzIzProc(&Owner);
    EXPECT_TRUE(Owned->AutoUndo);
    TVevuzIzProc Free(nullptr);
    EXPECT_FALSE(Free.AutoUndo);
    EXPECT_EQ(Free.UndoLimit, 1);
    EXPECT_TRUE(Free.AutoConvertFormat);
    EXPECT_EQ(Free.MsgLanguage, msSystem);
    EXPECT_TRUE(Free.PreviewsParams.Contains(prppShowResetButton));
    EXPECT_TRUE(Free.PreviewsParams.Contains(prppHardReset));
    EXPECT_TRUE(Free.OwnsWorkBitmap());
    ASSERT_NE(Free.WorkBitmap(), nullptr);
    EXPECT_TRUE(Free.WorkBitmap()->IsEmpty());
    int64_t Value = 0;
    ASSERT_TRUE(Free.SetPublishedOrdinal("UndoLimit", 4));
    // The other spelling shows that published names are matched regardless of case.
    ASSERT_TRUE(Free.GetPublishedOrdinal("undolimit", Value));
    EXPECT_EQ(Value, 4);
    // A setting that was not written reads as -1.
    EXPECT_EQ(Free.DialogParams()->Setting(0), -1);
}

TEST(VevuzIzProcPattern, DialogParamsEmptyTheirStateWhenASettingChanges)
{
    TIPDialogParams D;
    D.State().Write("abc", 3);
    D.SetSetting(2, 7);
    EXPECT_EQ(D.Setting(2), 7);
    // Changing a setting threw away the three bytes written above.
    EXPECT_EQ(D.State().GetSize(), 0);
}

// ---------------------------------------------------------------------------
// What the processor works on

TEST(VevuzIzProcAttach, OwnBitmapAndAGivenBitmapThatOutlivesTheProcessor)
{
    TIEBitmap Given(5, 5, ie8g);
    {
        auto P = TVevuzIzProc::CreateFromBitmap(&Given);
        EXPECT_FALSE(P->AutoUndo);
        EXPECT_EQ(P->WorkBitmap(), &Given);
        EXPECT_FALSE(P->OwnsWorkBitmap());
        PaintBytes(*P, {}, 77);
    }
    // Still alive and changed (ASan would object to a freed bitmap).
    EXPECT_TRUE(AllBytes(Given, 77));

    TVevuzIzProc P(nullptr);
    P.WorkBitmap()->Allocate(2, 2, ie24RGB);
    PaintBytes(P, {}, 5);
    EXPECT_TRUE(AllBytes(*P.WorkBitmap(), 5));
}

TEST(VevuzIzProcAttach, AnAttachedViewIsToldAndItsBitmapChangesAreFollowed)
{
    TPlainTestView View;
    View.Own.Allocate(4, 4, ie24RGB);
    TVevuzIzProc P(nullptr);
    P.SetAttachedVevuzIz(&View);
    EXPECT_EQ(P.WorkBitmap(), &View.Own);
    PaintBytes(P, {}, 33);
    EXPECT_TRUE(AllBytes(View.Own, 33));
    EXPECT_EQ(View.ImageChanges, 1);
    EXPECT_EQ(View.Updates, 1);

    TIEBitmap Other(3, 3, ie8g);
    // Moving the pointer alone tells the processor nothing; the handlers make it ask the view for
    // its bitmap again.
    View.Current = &Other;
    View.CallBitmapChangeHandlers();
    EXPECT_EQ(P.WorkBitmap(), &Other);

    P.SetBackground(clRed);
    EXPECT_EQ(View.Background(), clRed);
    EXPECT_EQ(P.GetBackground(), clRed);

    // Attaching elsewhere leaves the view's list.
    P.SetAttachedVevuzIz(nullptr);
    EXPECT_EQ(View.BitmapChangeHandlerCount(), 0);
    EXPECT_TRUE(P.OwnsWorkBitmap());
    // With no view to ask, the processor answers with a background of its own, not the red given
    // to the view.
    EXPECT_EQ(P.GetBackground(), 0);
}

TEST(VevuzIzProcAttach, AfterTheViewIsDestroyedCallsDoNothing)
{
    TVevuzIzProc P(nullptr);
    P.AutoUndo = true;
    {
        TPlainTestView View;
        View.Own.Allocate(8, 8, ie24RGB);
        P.SetAttachedVevuzIz(&View);
        // Leaves an undo entry that came from the view, so the Undo below has something to restore
        // after the view is gone.
        PaintBytes(P, {}, 1);
    }
    EXPECT_EQ(P.AttachedVevuzIz(), nullptr);
    ASSERT_NE(P.WorkBitmap(), nullptr);
    EXPECT_TRUE(P.WorkBitmap()->IsEmpty());
    TEvents E;
    E.Hook(P);
    // Nothing here may reach the freed view or its bitmap (ASan watches).
    P.Undo(true);
    P.SaveUndo();
    P.SetBackground(clBlue);
    // Without a view the colour is kept by the processor itself.
    EXPECT_EQ(P.GetBackground(), clBlue);
}

TEST(VevuzIzProcAttach, AViewOwnedProcessorDiesWithTheView)
{
    auto* View = new TPlainTestView(nullptr);
    View->Own.Allocate(2, 2, ie24RGB);
    auto* P = new TVevuzIzProc(View);
    P->SetAttachedVevuzIz(View);
    delete View;  // frees P as well; no handler or notice may reach freed memory
}

TEST(VevuzIzProcAttach, NilBitmapKeepsAViewAttachment)
{
    TPlainTestView View;
    View.Own.Allocate(2, 2, ie24RGB);
    TVevuzIzProc P(nullptr);
    P.SetAttachedVevuzIz(&View);
    // A null bitmap does not detach the view, whereas attaching a real one, as below, does.
    P.AttachBitmap(nullptr);
    EXPECT_EQ(P.AttachedVevuzIz(), &View);
    EXPECT_EQ(View.BitmapChangeHandlerCount(), 1);
    TIEBitmap Given(2, 2, ie8g);
    P.AttachBitmap(&Given);
    EXPECT_EQ(P.AttachedVevuzIz(), nullptr);
    EXPECT_EQ(View.BitmapChangeHandlerCount(), 0);
    EXPECT_EQ(P.WorkBitmap(), &Given);
}

TEST(VevuzIzProcAttach, AnImageControlsPictureIsFollowedAndForgottenWithTheControl)
{
    TVevuzIzProc P(nullptr);
    // Kept on the heap so that the test can destroy it while the processor lives on.
    auto* Image = new TImage(nullptr);
    Image->Picture()->Bitmap()->SetPixelFormat(pf24bit);
    Image->Picture()->Bitmap()->SetSize(4, 3);
    P.SetAttachedTImage(Image);
    EXPECT_EQ(P.AttachedTImage(), Image);
    int Changes = 0;
    Image->Picture()->Bitmap()->OnChange = [&Changes](TObject*) { ++Changes; };

    // Other code resizes the picture: the next operation sees the new size.
    Image->Picture()->Bitmap()->SetSize(7, 6);
    // The resize may itself have fired OnChange; only the operation's own notice is to be counted.
    Changes = 0;
    PaintBytes(P, {}, 0x40);
    // Seven by six, not the four by three it had when attached: the picture is looked at again
    // when the operation begins.
    EXPECT_EQ(P.WorkBitmap()->GetWidth(), 7);
    EXPECT_EQ(P.WorkBitmap()->GetHeight(), 6);
    EXPECT_TRUE(AllBytes(*P.WorkBitmap(), 0x40));
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(P.WorkBitmap()->HasAlphaChannel());

    delete Image;
    EXPECT_EQ(P.AttachedTImage(), nullptr);
    PaintBytes(P, {}, 1);  // own empty bitmap: nothing to reach
    EXPECT_TRUE(P.WorkBitmap()->IsEmpty());
}

TEST(VevuzIzProcAttach, AGivenBitmapIsNeverMadeToWrapAPicture)
{
    TIEBitmap Given(3, 3, ie8g);
    FillPattern(Given, 5);
    auto P = TVevuzIzProc::CreateFromBitmap(&Given);
    TImage Image(nullptr);
    Image.Picture()->Bitmap()->SetSize(2, 2);
    P->SetAttachedTImage(&Image);
    // Following the control takes a different bitmap, so the caller's keeps its size and pixels.
    EXPECT_NE(P->WorkBitmap(), &Given);
    P->SetAttachedTImage(nullptr);
    EXPECT_EQ(Given.GetWidth(), 3);
    EXPECT_EQ(FirstRowOffPattern(Given, 5), -1);
}

// ---------------------------------------------------------------------------
// Work limited to the selection

TEST(VevuzIzProcSelection, OnlyPixelsUnderTheMaskChangeInsideItsBox)
{
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        TLinkedTestView View;
        AllocateIn(View.Own, S, 12, 10, ie24RGB);
        FillPattern(View.Own, 2);
        TIEBitmap Before;
        Before.Assign(&View.Own);
        View.Mask.Allocate(12, 10, 1);
        // A diagonal band: not a rectangle.
        for (int32_t Y = 2; Y <= 7; ++Y)
            for (int32_t X = Y; X <= Y + 2; ++X)
                View.Mask.SetPixel(X, Y, 1);
        // The mask counts only while the view reports a selection.
        View.Selected = true;
        TVevuzIzProc P(nullptr);
        P.SetAttachedVevuzIz(&View);
        // The band lies in a box of columns 2 to 9 and rows 2 to 7, 48 pixels, of which the mask
        // sets 18. The other 30 lie inside the box but must still come out unchanged.
        PaintSelection(P, TRGB{1, 2, 3});
        for (int32_t Y = 0; Y < 10; ++Y)
            for (int32_t X = 0; X < 12; ++X) {
                const TRGB Got = View.Own.GetPixelRGB(X, Y);
                const TRGB Old = Before.GetPixelRGB(X, Y);
                if (View.Mask.GetPixel(X, Y) != 0)
                    EXPECT_TRUE(Got.b == 1 && Got.g == 2 && Got.r == 3) << StorageName(S) << X << "," << Y;
                else
                    EXPECT_TRUE(Got.b == Old.b && Got.g == Old.g && Got.r == Old.r)
                        << StorageName(S) << X << "," << Y;
            }
        EXPECT_EQ(View.ImageChanges, 1);
    }
}

TEST(VevuzIzProcSelection, WithoutASelectionTheWholeBitmapChanges)
{
    TLinkedTestView View;
    View.Own.Allocate(5, 4, ie24RGB);
    // A mask left over from an earlier selection does not limit anything.
    View.Mask.Allocate(5, 4, 1);
    View.Mask.SetPixel(1, 1, 1);
    View.Selected = false;
    TVevuzIzProc P(nullptr);
    P.SetAttachedVevuzIz(&View);
    PaintSelection(P, TRGB{9, 9, 9});
    EXPECT_TRUE(AllBytes(View.Own, 9));
}

TEST(VevuzIzProcSelection, TheSelectionBoundsEndOnePastTheMasksBox)
{
    TLinkedTestView View;
    View.Own.Allocate(20, 20, ie24RGB);
    View.Mask.Allocate(20, 20, 1);
    View.Mask.SetPixel(3, 4, 1);
    View.Mask.SetPixel(8, 6, 1);
    View.Selected = true;
    TVevuzIzProc P(nullptr);
    P.SetAttachedVevuzIz(&View);
    int32_t X1, Y1, X2, Y2, Count;
    const TPoint* Poly;
    TIEMask* Mask;
    EXPECT_TRUE(P.GetSelectionBounds(X1, Y1, X2, Y2, Poly, Count, Mask));
    EXPECT_EQ(Mask, &View.Mask);
    // The set pixels span columns 3 to 8 and rows 4 to 6. The end values are one more, 9 and 7, so
    // the width is X2 - X1 = 6 and loops run with less-than.
    EXPECT_EQ((std::vector<int32_t>{X1, Y1, X2, Y2}), (std::vector<int32_t>{3, 4, 9, 7}));

    TPlainTestView Plain;
    Plain.Own.Allocate(6, 5, ie8g);
    P.SetAttachedVevuzIz(&Plain);
    // A plain view has no selection to offer. The answer is false, yet the bounds are still filled
    // in with the whole bitmap, so a caller can use them either way.
    EXPECT_FALSE(P.GetSelectionBounds(X1, Y1, X2, Y2, Poly, Count, Mask));
    EXPECT_EQ(Mask, nullptr);
    EXPECT_EQ((std::vector<int32_t>{X1, Y1, X2, Y2}), (std::vector<int32_t>{0, 0, 6, 5}));
}

// ---------------------------------------------------------------------------
// Start-up

TEST(VevuzIzProcStartup, PresetKernelsAreReadyAfterStartUp)
{
    // Asserted rather than expected, since the indices used below go up to 8.
    ASSERT_EQ(PresetFilters3x3().size(), 9u);
    ASSERT_EQ(PresetFilterNames().size(), 9u);
    EXPECT_EQ(PresetFilterNames()[IEPresetFilterBlur], "Blur");
    EXPECT_EQ(PresetFilters3x3()[IEPresetFilterBlur].Divisor, 9);
    EXPECT_EQ(PresetFilterNames()[8], "Low Pass 2");
    // With nine weights in a three by three kernel, index 0 is a corner and index 4 the centre.
    EXPECT_EQ(PresetFilters3x3()[3].Values[0], -1);
    EXPECT_EQ(PresetFilters3x3()[3].Values[4], 1);
    EXPECT_NE(IERawClipboardFormat(), 0u);
}

TEST(VevuzIzProcAttach, HandedItsOwnWorkBitmapAgainNothingChanges)
{
    // The processor's own bitmap, which it owns, handed back to it.
    TVevuzIzProc P(nullptr);
    TIEBitmap* Own = P.WorkBitmap();
    ASSERT_NE(Own, nullptr);
    Own->Allocate(3, 2, ie24RGB);
    // Handing back the owned bitmap must not free it on the way, or the processor would keep a
    // dangling pointer.
    P.AttachBitmap(Own);
    EXPECT_EQ(P.WorkBitmap(), Own);
    EXPECT_EQ(P.WorkBitmap()->GetWidth(), 3);
    TIEBitmap Given(2, 2, ie8g);
    P.AttachBitmap(&Given);
    // The second call with the same bitmap must leave the attachment and the size as they are.
    P.AttachBitmap(&Given);
    EXPECT_EQ(P.WorkBitmap(), &Given);
    EXPECT_EQ(Given.GetWidth(), 2);
}
