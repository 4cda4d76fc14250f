/*
 * Checks how the vector view stores its objects: handles, records, the table of pictures they
 * refer to, and the geometry worked out from their points. Most tests fill a plain record, hand it
 * to AddObjectFrom, which stores a trimmed copy, and then read that copy back through its handle.
 * Pictures are held by the view and counted per entry, so an object carries only an index, which
 * has to be mapped again when objects move to another view. The template has a record and a
 * picture too, but stays outside the object count and the extent.
 */
#include <gtest/gtest.h>

#include "core/bitmap/bitmap_helpers.h"
#include "views/vector/vect_text_encoding.h"
#include "vect_test_support.h"

using namespace vect_test;

namespace {

// Corners are stored exactly as given, even reversed; it is AddObjectFrom that puts them in order.
TVectObject Box(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    TVectObject R;
    R.Kind = vokBox;
    R.X1 = X1, R.Y1 = Y1, R.X2 = X2, R.Y2 = Y2;
    return R;
}

// The picture is given after adding, because it goes into the view's table and is set through a
// handle.
TVectObject BitmapObject()
{
    TVectObject R;
    R.Kind = vokBitmap;
    return R;
}

}  // namespace

TEST(VectModel, NewViewHasOnlyTheTemplate)
{
    auto V = MakeVect();
    EXPECT_EQ(V->ObjectsCount(), 0);
    EXPECT_TRUE(V->Selection().empty());
    const TVectObject* T = V->GetObjRecord(hobjTemplate);
    ASSERT_NE(T, nullptr);
    // Both corners belong to the object, so 0 to 63 spans 64 pixels, the size of the icon.
    EXPECT_EQ((TRect{T->X1, T->Y1, T->X2, T->Y2}), (TRect{0, 0, 63, 63}));
    EXPECT_EQ(T->Style, 15);
    EXPECT_EQ(T->BrushStyle, bsClear);
    ASSERT_TRUE(T->Font.has_value());
    EXPECT_EQ(LogFontFaceName(*T->Font), "Arial");
    // The template's picture is a 64 x 64 icon of its own.
    TIEBitmap* Icon = V->GetObjBitmap(hobjTemplate);
    ASSERT_NE(Icon, nullptr);
    EXPECT_EQ(Icon->GetWidth(), 64);
    EXPECT_EQ(Icon->GetPixelFormat(), ie24RGB);
    // Filled with ones so that a call leaving the rectangle untouched fails. The zero result also
    // shows that the template's own 64 x 64 area is not counted.
    TRect Extent{1, 1, 1, 1};
    V->GetObjectsExtent(Extent);
    EXPECT_EQ(Extent, (TRect{0, 0, 0, 0}));
    for (int32_t Special : {hobjAll, hobjNone, hobjLast, 0})
        EXPECT_EQ(V->GetObjRecord(Special), nullptr) << Special;
}

TEST(VectModel, HandlesFollowAdditionAndRecordsStayPut)
{
    auto V = MakeVect();
    std::vector<const TVectObject*> Addresses;
    for (int32_t I = 0; I < 513; ++I) {
        ASSERT_EQ(V->AddObjectFrom(Box(I, 0, I + 1, 1)), I);
        // Addresses are noted while the view grows and compared only once everything is in.
        // Callers may hold a record pointer across later additions, and a store that moved its
        // records would break them.
        Addresses.push_back(V->GetObjRecord(I));
    }
    for (int32_t I = 0; I < 513; ++I) {
        EXPECT_EQ(V->GetObjRecord(I), Addresses[size_t(I)]);
        EXPECT_EQ(V->GetObjRecord(I)->X1, I);
        EXPECT_EQ(V->DrawOrder()[size_t(I)], I);
    }
    EXPECT_EQ(V->GetObjRecord(hobjLast), Addresses.back());
}

TEST(VectModel, AddingACopyKeepsWhatTheKindOwnsAndDropsTheRest)
{
    auto V = MakeVect();
    int Caller = 5;
    // The flags say which parts survive for a kind, and whether its corners come out ordered.
    // Lines, labelled lines, rulers and polylines keep their direction, because there it matters
    // which end comes first.
    struct TCase {
        uint8_t Kind;
        bool KeepsText, KeepsFont, KeepsCurve, KeepsPoly, Orders;
    };
    const TCase Cases[] = {
        {vokLine, false, false, false, false, false},  {vokBox, false, false, false, false, true},
        {vokText, true, true, true, false, true},      {vokLabelLine, true, true, true, false, false},
        {vokMemo, true, true, false, false, true},     {vokRuler, false, true, false, false, false},
        {vokAngle, false, true, false, false, true},   {vokPolyline, false, false, false, true, false},
    };
    for (const TCase& C : Cases) {
        TVectObject R = Box(40, 30, 10, 5);  // corners reversed
        R.Kind = C.Kind;
        R.Text = U"x\u00B0";
        R.Font = Font("Sans", -20);
        R.CurvePoints = {{0, 0}, {1, 1}};
        R.PolyPoints = {{1, 2}, {3, 4}};
        R.PolyBase = {1, 2, 3, 4};
        // This points at a local variable of the test. The stored record must drop both pointer
        // and length, or it would depend on memory the view doesn't own.
        R.UserData = &Caller;
        R.UserDataLen = 4;
        R.ScreenPoints = {{9, 9}};
        const TVectObject& Copy = *V->GetObjRecord(V->AddObjectFrom(R));
        SCOPED_TRACE(int(C.Kind));
        EXPECT_EQ(Copy.Text.empty(), !C.KeepsText);
        EXPECT_EQ(Copy.Font.has_value(), C.KeepsFont);
        EXPECT_EQ(Copy.CurvePoints.empty(), !C.KeepsCurve);
        EXPECT_EQ(Copy.PolyPoints.empty(), !C.KeepsPoly);
        // Works in both directions: a polyline must keep the base rectangle, and the other kinds
        // must not carry it along.
        EXPECT_EQ(Copy.PolyBase == (TRect{1, 2, 3, 4}), C.KeepsPoly);
        EXPECT_EQ(Copy.UserData, nullptr);
        EXPECT_EQ(Copy.UserDataLen, 0);
        EXPECT_TRUE(Copy.ScreenPoints.empty());
        // Both pairs start reversed, 40 before 10 and 30 before 5, so a kind that keeps its
        // direction makes this false.
        EXPECT_EQ(Copy.X1 < Copy.X2 && Copy.Y1 < Copy.Y2, C.Orders);
        EXPECT_EQ(Copy.SoftShadow.Radius, R.SoftShadow.Radius);
    }
}

TEST(VectModel, SharedPicturesAreCountedAndPackedAway)
{
    auto V = MakeVect();
    // Same is a separate picture with the same content as A. Sharing one entry therefore means
    // pictures are compared by content, not by address.
    auto A = Picture(8, 6, 1), Same = Picture(8, 6, 1), Other = Picture(8, 6, 2);
    const int32_t H1 = V->AddObjectFrom(BitmapObject());
    const int32_t H2 = V->AddObjectFrom(BitmapObject());
    const int32_t H3 = V->AddObjectFrom(BitmapObject());
    V->SetObjBitmap(H1, A.get());
    V->SetObjBitmap(H2, Same.get());
    V->SetObjBitmap(H3, Other.get());
    const int32_t Shared = V->GetObjRecord(H1)->BitmapIndex;
    EXPECT_EQ(V->GetObjRecord(H2)->BitmapIndex, Shared);
    EXPECT_NE(V->GetObjRecord(H3)->BitmapIndex, Shared);
    EXPECT_EQ(V->BitmapRefCount(Shared), 2);
    // The table holds its own copy, never the caller's picture.
    EXPECT_NE(V->GetObjBitmap(H1), A.get());
    EXPECT_TRUE(SameBitmap(V->GetObjBitmap(H1), A.get()));

    // Dropping the picture takes the count from 2 to 1, and the entry lives on for the second
    // object. Only the next drop, to 0, frees it.
    V->SetObjBitmap(H1, nullptr);
    EXPECT_EQ(V->GetObjRecord(H1)->BitmapIndex, -1);
    EXPECT_EQ(V->BitmapRefCount(Shared), 1);
    V->SetObjBitmap(H2, nullptr);
    EXPECT_EQ(V->GetBitmapOfIndex(Shared), nullptr);
    // Freeing an entry leaves its place in the table, so other indexes stay valid. Packing removes
    // the place and may shift later entries, so the records have to be updated with it, as the
    // checks after it confirm.
    const int32_t Before = V->BitmapTableSize();
    V->PackBitmapTable();
    EXPECT_EQ(V->BitmapTableSize(), Before - 1);
    EXPECT_TRUE(SameBitmap(V->GetObjBitmap(H3), Other.get()));
    EXPECT_TRUE(SameBitmap(V->GetObjBitmap(hobjTemplate), V->GetBitmapOfIndex(V->GetObjRecord(hobjTemplate)->BitmapIndex)));
}

TEST(VectModel, ReferencesAreTakenBeforeTheyAreDropped)
{
    for (bool Share : {true, false}) {
        SCOPED_TRACE(Share);
        auto V = MakeVect();
        V->SetShareBitmaps(Share);
        auto A = Picture(5, 4, 9);
        const int32_t H = V->AddObjectFrom(BitmapObject());
        V->SetObjBitmap(H, A.get());
        const int32_t Index = V->GetObjRecord(H)->BitmapIndex;
        // The object's own picture, by pointer and by index: nothing moves.
        V->SetObjBitmap(H, V->GetObjBitmap(H));
        V->SetObjBitmapIndex(H, Index);
        EXPECT_EQ(V->GetObjRecord(H)->BitmapIndex, Index);
        EXPECT_EQ(V->BitmapRefCount(Index), 1);
        EXPECT_TRUE(SameBitmap(V->GetObjBitmap(H), A.get()));
        // A second object given the first one's picture, then the first
        // one dropping it: the second keeps a whole picture.
        const int32_t H2 = V->AddObjectFrom(BitmapObject());
        // With sharing both objects refer to one entry; without it the second gets an entry of its
        // own.
        V->SetObjBitmap(H2, V->GetObjBitmap(H));
        V->SetObjBitmap(H, nullptr);
        ASSERT_NE(V->GetObjBitmap(H2), nullptr);
        EXPECT_TRUE(SameBitmap(V->GetObjBitmap(H2), A.get()));
        // Indexes outside the table or of free entries give no picture.
        for (int32_t Bad : {-5, 999, Share ? -1 : Index}) {
            V->SetObjBitmapIndex(H, Bad);
            EXPECT_EQ(V->GetObjRecord(H)->BitmapIndex, -1);
        }
    }
}

TEST(VectModel, PolylinePointsWidenTheObjectAndMapOntoIt)
{
    auto V = MakeVect();
    TVectObject R;
    R.Kind = vokPolyline;
    // An inside-out rectangle lets the first point set all four sides. It survives the adding
    // because polylines don't have their corners ordered.
    R.X1 = R.Y1 = 1000000;
    R.X2 = R.Y2 = -999999;
    const int32_t H = V->AddObjectFrom(R);
    V->AddPolylinePoint(H, 10, 20);
    // A point equal to the one before it is not stored again, which is why the count below is 3
    // after four calls.
    V->AddPolylinePoint(H, 10, 20);
    V->AddPolylinePoint(H, 30, 5);
    V->AddPolylinePoint(H, 20, 40);
    const TVectObject& P = *V->GetObjRecord(H);
    EXPECT_EQ(P.PolyCount(), 3);
    EXPECT_EQ((TRect{P.X1, P.Y1, P.X2, P.Y2}), (TRect{10, 5, 30, 40}));
    EXPECT_EQ(P.PolyBase, (TRect{10, 5, 30, 40}));

    // Stretched to twice its width: points map onto the new rectangle.
    V->GetObjRecord(H)->X2 = 50;
    double SX = 0, SY = 0;
    PolylineScale(P, SX, SY);
    EXPECT_DOUBLE_EQ(SX, 2.0);
    EXPECT_DOUBLE_EQ(SY, 1.0);
    EXPECT_EQ(PolylinePointToBitmap(P, {20, 40}, SX, SY), (TPoint{30, 40}));
    // A point moved out of the box: the object's rectangle is the box of
    // the mapped points and the base the box of the stored ones.
    V->GetObjRecord(H)->PolyPoints[2] = {35, 45};
    // Points have to be mapped with the old base before it is replaced. The moved point lands at
    // 10 + (35 - 10) * 2 = 60, and the new rectangles, 50 and 25 wide, still give a scale of 2.
    V->RecomputePolylineBounds(H);
    EXPECT_EQ((TRect{P.X1, P.Y1, P.X2, P.Y2}), (TRect{10, 5, 60, 45}));
    EXPECT_EQ(P.PolyBase, (TRect{10, 5, 35, 45}));
}

TEST(VectModel, ExtentCoversEveryCornerAndStaysDrawable)
{
    auto V = MakeVect();
    V->AddObjectFrom(Box(5, 7, 20, 3));
    TVectObject Line;
    Line.Kind = vokLine;
    Line.X1 = 40, Line.Y1 = 2, Line.X2 = 1, Line.Y2 = 9;
    V->AddObjectFrom(Line);
    TRect E;
    V->GetObjectsExtent(E);
    // The extent starts at the origin and ends one past the farthest corner, so 40 and 9 become 41
    // and 10. The line's larger X is in its first point, so both ends have to be looked at.
    EXPECT_EQ(E, (TRect{0, 0, 41, 10}));
    // A corner at the integer limit neither overflows nor asks for a
    // picture larger than a side of 65535.
    Line.X2 = INT32_MAX;
    Line.Y2 = INT32_MAX;
    V->AddObjectFrom(Line);
    V->GetObjectsExtent(E);
    EXPECT_EQ(E, (TRect{0, 0, 65535, 65535}));
}

TEST(VectModel, CopiesBetweenViewsReindexIntoTheDestinationTable)
{
    auto Source = MakeVect();
    auto Dest = MakeVect();
    auto A = Picture(6, 6, 3), B = Picture(7, 5, 4);
    // Dest already holds a different picture in the entry the source uses.
    const int32_t D0 = Dest->AddObjectFrom(BitmapObject());
    Dest->SetObjBitmap(D0, B.get());
    const int32_t S0 = Source->AddObjectFrom(BitmapObject());
    Source->SetObjBitmap(S0, A.get());
    TVectObject Memo;
    Memo.Kind = vokMemo;
    Memo.MemoHasBitmap = 1;
    Memo.Text = U"ab";
    const int32_t S1 = Source->AddObjectFrom(Memo);
    // The memo takes the same entry by index, which makes two references to one picture in the
    // source.
    Source->SetObjBitmapIndex(S1, Source->GetObjRecord(S0)->BitmapIndex);

    // Copies are appended after the object already there, as handles 1 and 2. Had they kept their
    // source index, they could show the destination's own picture instead.
    Source->CopyObjectsTo(Dest.get());
    ASSERT_EQ(Dest->ObjectsCount(), 3);
    EXPECT_TRUE(SameBitmap(Dest->GetObjBitmap(1), A.get()));
    EXPECT_TRUE(SameBitmap(Dest->GetObjBitmap(2), A.get()));
    EXPECT_TRUE(SameBitmap(Dest->GetObjBitmap(D0), B.get()));
    EXPECT_EQ(Dest->GetObjRecord(2)->Text, U"ab");
    // The source keeps its own.
    EXPECT_EQ(Source->BitmapRefCount(Source->GetObjRecord(S0)->BitmapIndex), 2);
}

TEST(VectModel, RemovingEverythingKeepsTheTemplatePicture)
{
    auto V = MakeVect();
    auto Icon = std::make_unique<TIEBitmap>();
    // A separate copy is needed, since the view's picture would otherwise be compared with itself.
    Icon->Assign(V->GetObjBitmap(hobjTemplate));
    // An object sharing the template's picture, selected.
    const int32_t H = V->AddObjectFrom(BitmapObject());
    // Two references now share the entry. Removing the object may give back only its own, leaving
    // the template's in place.
    V->SetObjBitmapIndex(H, V->GetObjRecord(hobjTemplate)->BitmapIndex);
    V->SelectObj(H);
    int Changes = 0;
    V->OnVectorialChanged = [&](TObject*) { ++Changes; };
    V->RemoveAllObjects();
    EXPECT_EQ(V->ObjectsCount(), 0);
    EXPECT_TRUE(V->Selection().empty());
    EXPECT_TRUE(V->DrawOrder().empty());
    // Clearing the whole view reports a single change, not one for each object.
    EXPECT_EQ(Changes, 1);
    ASSERT_NE(V->GetObjBitmap(hobjTemplate), nullptr);
    EXPECT_TRUE(SameBitmap(V->GetObjBitmap(hobjTemplate), Icon.get()));
    EXPECT_EQ(V->BitmapTableSize(), 1);
}

TEST(VectModel, AssignCopiesObjectsAndScale)
{
    auto Source = MakeVect();
    Source->AddObjectFrom(Box(1, 2, 3, 4));
    Source->SetMeasureScale(2.5);
    auto Dest = MakeVect();
    Dest->AddObjectFrom(Box(9, 9, 9, 9));
    Dest->AddObjectFrom(Box(9, 9, 9, 9));
    // Assigning replaces the contents: both earlier objects go, and the one left has the source's
    // X2. Assigning null empties the view.
    Dest->Assign(Source.get());
    ASSERT_EQ(Dest->ObjectsCount(), 1);
    EXPECT_EQ(Dest->GetObjRecord(0)->X2, 3);
    EXPECT_EQ(Dest->MeasureScale(), 2.5);
    Dest->Assign(nullptr);
    EXPECT_EQ(Dest->ObjectsCount(), 0);
}

TEST(VectModel, FontsGoIntoTheRecordAndBack)
{
    auto V = MakeVect();
    const int32_t H = V->AddObjectFrom(Box(0, 0, 9, 9));
    // An object without a font answers an empty set of styles.
    EXPECT_TRUE(V->GetObjFontStyles(H).Empty());
    TFont F;
    F.SetName("Caf\xC3\xA9 Sans");  // a face name outside ASCII
    F.SetHeight(-17);
    F.SetColor(0x00AA11);
    F.SetStyle(TFontStyles{fsBold, fsUnderline});
    V->SetObjFont(H, F);
    const TVectObject& R = *V->GetObjRecord(H);
    // A log font has no field for colour, so the font's colour goes to the object's pen.
    EXPECT_EQ(R.PenColor, TColor(0x00AA11));
    EXPECT_EQ(R.Font->lfHeight, -17);
    // The accented letter takes two bytes in UTF-8 but one here. The cast matters because a plain
    // char may be signed, and 0xE9 would then compare as negative.
    EXPECT_EQ(static_cast<uint8_t>(R.Font->lfFaceName[3]), 0xE9);  // stored in Windows-1252
    EXPECT_TRUE(V->GetObjFontStyles(H).Contains(fsBold));
    EXPECT_TRUE(V->GetObjFontStyles(H).Contains(fsUnderline));
    EXPECT_FALSE(V->GetObjFontStyles(H).Contains(fsItalic));
    TFont Back;
    FontFromLogFont(*R.Font, Back);
    EXPECT_EQ(Back.Name(), F.Name());
    EXPECT_EQ(Back.Height(), -17);
    EXPECT_EQ(Back.Style(), F.Style());
}

TEST(VectModel, MouseModesOfTheBaseViewLeaveOnlyTheMeasures)
{
    auto V = MakeVect();
    V->SetVectorInteract(TVectInteract{vmiArea, vmiPutBox, vmiEditObjects, vmiNoClickObject, vmiPutUserObject});
    V->SetMouseInteract(TIEMouseInteract{miScroll});
    // Choosing a mouse mode of the base view takes out the modes that create or edit objects,
    // while measuring and the no-click option stay.
    EXPECT_EQ(V->VectorInteract(), (TVectInteract{vmiArea, vmiNoClickObject}));
}

TEST(VectModel, MemoContentMovesThroughTheTextControlAndBack)
{
    TVectObject Memo;
    Memo.Kind = vokMemo;
    Memo.Text = U"h\u00E9!";
    TIECharFormat Bold;
    Bold.FontStyle = 1;
    Memo.MemoFormats = {TIECharFormat{}, Bold};
    // There is one format index per character, and only two formats exist.
    Memo.MemoCharFormat = {0, 1, 7};  // the last index points nowhere
    TIETextControl Control(nullptr);
    TVevuzIzVect::PutMemoIntoControl(Memo, Control);
    EXPECT_EQ(Control.Text(), Memo.Text);
    TVectObject Back;
    TVevuzIzVect::TakeMemoFromControl(Back, Control);
    EXPECT_EQ(Back.Text, Memo.Text);
    ASSERT_EQ(Back.MemoCharFormat.size(), 3u);
    // Formats are looked up through the returned indexes, so the control is free to renumber its
    // list. The character with the bad index comes back with a plain style.
    EXPECT_EQ(Back.MemoFormats[size_t(Back.MemoCharFormat[1])].FontStyle, 1);
    EXPECT_EQ(Back.MemoFormats[size_t(Back.MemoCharFormat[2])].FontStyle, 0);
}
