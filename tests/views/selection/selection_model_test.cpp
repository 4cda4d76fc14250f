/*
 * Checks what the selection holds once it is made: which mask pixels a shape sets, how many
 * outline points are kept, and how coordinates reach the layer. Shapes go in through Select,
 * SelectEllipse, AddSelectionPoint with EndSelect, or the mouse entry points, and the results are
 * read from the mask and the selection's bounds. Several tests set the base to iesbBitmap so that
 * numbers mean layer pixels; the zoom test leaves it alone so that they are client pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/views/selection/selection_fixture.h"

TEST(SelectionModel, ShapesFillTheMaskAsHandTablesSay)
{
    // Left and top edges are selected, right and bottom edges are not.
    struct Case {
        const char* Name;
        // Make builds the shape on a fresh view, and Expected then decides for every mask pixel,
        // so stray pixels outside the shape fail as well.
        std::function<void(TVevuzIzView&)> Make;
        std::function<bool(int32_t, int32_t)> Expected;
    } const Cases[] = {
        {"rectangle", [](TVevuzIzView& V) { V.Select(10, 8, 50, 30, 0); },
         [](int32_t X, int32_t Y) { return X >= 10 && X < 50 && Y >= 8 && Y < 30; }},
        {"corners given backwards", [](TVevuzIzView& V) { V.Select(50, 30, 10, 8, 0); },
         [](int32_t X, int32_t Y) { return X >= 10 && X < 50 && Y >= 8 && Y < 30; }},
        {"added rectangles overlap into their union",
         [](TVevuzIzView& V) {
             V.Select(4, 4, 20, 20, 0);
             // The last argument picks the mode: 0 replaces the selection, 1 adds to it.
             V.Select(12, 12, 30, 26, 1);
         },
         [](int32_t X, int32_t Y) {
             return (X >= 4 && X < 20 && Y >= 4 && Y < 20) || (X >= 12 && X < 30 && Y >= 12 && Y < 26);
         }},
        {"rectangle past the edges is clamped", [](TVevuzIzView& V) { V.Select(-30, -5, 200, 10, 0); },
         [](int32_t, int32_t Y) { return Y < 10; }},
        {"L-shaped polygon",
         [](TVevuzIzView& V) {
             for (TPoint P : {TPoint{4, 4}, TPoint{20, 4}, TPoint{20, 10}, TPoint{10, 10}, TPoint{10, 20},
                              TPoint{4, 20}})
                 V.AddSelectionPoint(P.X, P.Y);
             // The points alone do not finish a polygon; EndSelect closes the outline and settles
             // whether anything is selected.
             V.EndSelect();
         },
         [](int32_t X, int32_t Y) { return (X >= 4 && X < 20 && Y >= 4 && Y < 10) || (X >= 4 && X < 10 && Y >= 10 && Y < 20); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto V = SelView(64, 48);
        V->SetSelectionBase(iesbBitmap);
        K.Make(*V);
        EXPECT_TRUE(V->Selected());
        EXPECT_TRUE(MaskIs(*V->SelectionMask(), K.Expected));
    }
}

TEST(SelectionModel, EllipseMaskFollowsTheTrueEllipse)
{
    auto V = SelView(64, 48);
    V->SetSelectionBase(iesbBitmap);
    V->SelectEllipse(32, 24, 20, 10, 0);
    const TIEMask& M = *V->SelectionMask();
    int32_t Count = 0;
    for (int32_t Y = 0; Y < 48; ++Y)
        for (int32_t X = 0; X < 64; ++X) {
            // D is the squared distance of the pixel's centre from the ellipse's, scaled so that
            // the true edge is at 1. Pixels between 0.75 and 1.3 may go either way, since the
            // outline is a polygon: (51, 24) gives 0.975² + 0.05², about 0.95, and is not judged.
            const double DX = (X + 0.5 - 32) / 20, DY = (Y + 0.5 - 24) / 10, D = DX * DX + DY * DY;
            const bool Set = M.GetPixel(X, Y) != 0;
            Count += Set;
            if (D < 0.75) {
                EXPECT_TRUE(Set) << X << "," << Y;
            }
            if (D > 1.3) {
                EXPECT_FALSE(Set) << X << "," << Y;
            }
        }
    // The area is about 628 pixels. The count catches an outline that is too small or too large
    // yet stays within the tolerated band.
    EXPECT_NEAR(Count, M_PI * 20 * 10, 30);
    // Small radii still give a smooth outline of at least 50 points.
    V->SelectEllipse(32, 24, 3, 20, 0);
    EXPECT_EQ(V->GetPolySelCount(), 50);
}

TEST(SelectionModel, DegenerateShapesLeaveNoSelection)
{
    auto V = SelView(64, 48);
    V->SetSelectionBase(iesbBitmap);
    // Left equals right, so the rectangle has no width, and its corner points must not linger
    // either.
    V->Select(10, 10, 10, 50, 0);
    EXPECT_FALSE(V->Selected());
    EXPECT_EQ(V->GetPolySelCount(), 0);
    // A polygon with no area: EndSelect finds the mask empty.
    V->AddSelectionPoint(5, 5);
    V->AddSelectionPoint(20, 20);
    V->AddSelectionPoint(30, 30);
    V->EndSelect();
    EXPECT_FALSE(V->Selected());
    EXPECT_EQ(V->GetPolySelCount(), 0);
}

TEST(SelectionModel, ClientCoordinatesReachTheLayerThroughTheZoom)
{
    // 64 x 48 at 200% fills a 128 x 96 client exactly.
    auto V = SelView(64, 48, 128, 96);
    V->SetZoom(200);
    // Client 20 to 60 is layer 10 to 30 at 200%, and the last selected column is 29.
    V->Select(20, 20, 60, 40, 0);
    EXPECT_EQ(V->SelectionLeft(), 10);
    EXPECT_EQ(V->SelectionTop(), 10);
    EXPECT_EQ(V->SelectionRight(), 29);
    EXPECT_EQ(V->SelectionBottom(), 19);
    V->Deselect();
    EXPECT_FALSE(V->Selected());
    EXPECT_TRUE(V->SelectionMask()->IsEmpty());
    EXPECT_EQ(V->GetPolySelCount(), 0);
}

TEST(SelectionModel, ProcessingSeesTheSelection)
{
    auto V = SelView(64, 48);
    V->SetSelectionBase(iesbBitmap);
    // The calls go through the base class TIEProcViewLink, so this checks that its answers come
    // from the same selection the view holds.
    TIEProcViewLink& Link = *V;
    EXPECT_FALSE(Link.ProcHasSelection());
    V->Select(4, 4, 20, 20, 0);
    EXPECT_TRUE(Link.ProcHasSelection());
    EXPECT_EQ(Link.ProcPolySelCount(), 4);
    EXPECT_EQ(Link.ProcSelectionMask()->X1, 4);
    EXPECT_EQ(Link.ProcSelectionMask()->X2, 19);
}

TEST(SelectionModel, MouseEntryPointsWorkInClientPixelsWhateverTheBase)
{
    auto V = SelView(64, 48, 128, 96);
    V->SetZoom(200);
    V->SetSelectionBase(iesbBitmap);
    // Seen starts on the other base, so the check below fails if the handler never runs.
    TIESelectionBase Seen = iesbClientArea;
    int32_t Changing = 0;
    V->OnSelectionChanging = [&](TObject*) { ++Changing; };
    V->OnSelectionChange = [&](TObject*) { Seen = V->SelectionBase(); };
    V->StartShapeSelect(TVevuzIzView::iessRectangle, 20, 20, {});
    V->ExtendShapeSelect(60, 40, {});
    V->FinishShapeSelect({});
    // The mouse positions are halved by the zoom although the base is iesbBitmap, which would have
    // taken 20 and 60 as layer pixels.
    EXPECT_EQ(V->SelectionLeft(), 10);
    EXPECT_EQ(V->SelectionRight(), 29);
    EXPECT_EQ(V->SelectionBottom(), 19);
    EXPECT_EQ(Changing, 1);
    // The handler sees the user's base, and the user keeps it.
    EXPECT_EQ(Seen, iesbBitmap);
    EXPECT_EQ(V->SelectionBase(), iesbBitmap);
}
