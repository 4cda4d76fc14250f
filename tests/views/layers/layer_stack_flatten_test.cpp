// Flattening a stack of layers without a view: on a worker thread it gives
// the very pixels a view's own flattening gives, for every kind of layer a
// view composes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"
#include "views/layers/layer_stack_flatten.h"

namespace {

// The base picture depends on the coordinates alone, so two calls with the same size give views
// that match pixel for pixel. The comparisons below rest on that.
std::unique_ptr<TVevuzIzView> MakeView(int32_t W, int32_t H)
{
    auto V = std::make_unique<TVevuzIzView>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, 64, 64);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            V->GetIEBitmap()->SetPixelRGB(X, Y, uint32_t((X * 11) << 16 | (Y * 13) << 8 | ((X * Y) & 0xFF)));
    V->UnlockUpdate();
    return V;
}

// A new layer of W x H with a pattern of its own (Seed), optionally with an
// alpha ramp.
TIELayer* AddPatterned(TVevuzIzView& V, int32_t W, int32_t H, uint32_t Seed, bool Alpha)
{
    V.AddLayer();
    TIELayer* L = V.GetLayer(V.GetLayerCount() - 1);
    L->Bitmap->Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            // The product wraps in 32 bits and the mask keeps the low 24, so seed 1 starts at
            // 0x3779B1 in the corner. A seed of its own for each layer lets a swapped or skipped
            // layer show up in the comparison.
            L->Bitmap->SetPixelRGB(X, Y, (Seed * 0x9E3779B1u + uint32_t(X * 29 + Y * 7)) & 0xFFFFFF);
            // The ramp wraps at 256: along row 0 it runs 0, 37, 74 up to 222 and then drops to 3.
            if (Alpha)
                L->Bitmap->SetAlpha(X, Y, uint8_t((X * 37 + Y * 11) & 0xFF));
        }
    return L;
}

// Build runs on two separate views and must leave both the same, so it may depend on nothing but
// the view it is given.
struct TStackCase {
    const char* Name;
    std::function<void(TVevuzIzView&)> Build;
};

// The names end up in the test names, so they have to be unique and made of letters and digits.
const TStackCase StackCases[] = {
    {"OneLayer", [](TVevuzIzView&) {}},
    {"OffsetLayersAlphaAndOpacity",
     [](TVevuzIzView& V) {
         // A starts left of and above the 31 x 21 base, and B ends at x = 32, one column past it.
         // The stack as a whole spans 37 x 24.
         TIELayer* A = AddPatterned(V, 12, 9, 1, true);
         A->PosX = -5;
         A->PosY = -3;
         A->Transparency = 170;
         TIELayer* B = AddPatterned(V, 7, 6, 2, false);
         B->PosX = 25;
         B->PosY = 14;
     }},
    {"StretchedWithItsOwnFilter",
     [](TVevuzIzView& V) {
         TIELayer* A = AddPatterned(V, 9, 7, 3, true);
         A->PosX = 4;
         A->PosY = 2;
         A->Width = 23;
         A->Height = 15;
         A->UseResampleFilter = true;
         A->ResampleFilter = rfBilinear;
         TIELayer* B = AddPatterned(V, 10, 10, 4, false);
         B->Width = 4;
         B->Height = 5;
     }},
    {"MaskLayer",
     [](TVevuzIzView& V) {
         TIELayer* A = AddPatterned(V, 14, 12, 5, false);
         A->PosX = 3;
         A->PosY = 4;
         // The mask is added straight after the layer it belongs to, because a mask is tied to its
         // layer by following it in the stack.
         TIELayer* M = AddPatterned(V, 10, 8, 6, false);
         M->Bitmap->SetPixelFormat(ie8g);
         M->IsMask = true;
         M->PosX = 6;
         M->PosY = 5;
     }},
    {"ClippedToTheBase",
     [](TVevuzIzView& V) {
         // The two layers hang over opposite corners: A begins at (-6, -4), and B, stretched to 18
         // wide, would reach (42, 25) where the base ends at (31, 21).
         TIELayer* A = AddPatterned(V, 12, 10, 7, false);
         A->PosX = -6;
         A->PosY = -4;
         A->ClipToBase = true;
         TIELayer* B = AddPatterned(V, 12, 10, 8, true);
         B->PosX = 24;
         B->PosY = 15;
         B->Width = 18;
         B->ClipToBase = true;
     }},
    {"BlendOperations",
     [](TVevuzIzView& V) {
         // The layers overlap from (10, 8) to (17, 14), so there B is blended with what A has
         // already produced.
         TIELayer* A = AddPatterned(V, 15, 11, 9, false);
         A->PosX = 2;
         A->PosY = 3;
         A->BlendMode = 5;
         TIELayer* B = AddPatterned(V, 9, 9, 10, true);
         B->PosX = 10;
         B->PosY = 8;
         B->BlendMode = 2;
     }},
    {"Rotated",
     [](TVevuzIzView& V) {
         TIELayer* A = AddPatterned(V, 13, 7, 11, false);
         A->PosX = 8;
         A->PosY = 6;
         A->SetRotate(33);
         TIELayer* B = AddPatterned(V, 6, 10, 12, true);
         B->PosX = 20;
         B->PosY = 1;
         B->Width = 9;
         B->SetRotate(-90);
         B->PivotX = 0.2;
     }},
    {"Lenses",
     [](TVevuzIzView& V) {
         TIELayer* A = AddPatterned(V, 10, 8, 13, false);
         A->PosX = 6;
         A->PosY = 5;
         A->LensOn = true;
         A->LensFactor = 2.5;
         A->LensSource = 0;
         TIELayer* B = AddPatterned(V, 12, 12, 14, false);
         B->PosX = 14;
         B->PosY = 2;
         B->LensOn = true;
         B->LensShape = 1;
         B->LensSource = 1;
     }},
    {"HiddenAndTinyLayers",
     [](TVevuzIzView& V) {
         TIELayer* A = AddPatterned(V, 10, 10, 15, false);
         A->Visible = false;
         TIELayer* B = AddPatterned(V, 1, 1, 16, false);
         B->PosX = 3;
         AddPatterned(V, 5, 5, 17, false)->PosX = 30;
     }},
};

// The pointers are borrowed and run from the bottom layer up; the view has to outlive the list.
std::vector<TIELayer*> LayersOf(TVevuzIzView& V)
{
    std::vector<TIELayer*> Out;
    for (int32_t I = 0; I < V.GetLayerCount(); ++I)
        Out.push_back(V.GetLayer(I));
    return Out;
}

// Rows are compared over exactly three bytes a pixel, which fits ie24RGB and leaves out any
// padding at the end of a row. Alpha is not compared. Where is written only when the result is
// false.
bool SamePixels(TIEBitmap& A, TIEBitmap& B, std::string& Where)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat()) {
        Where = "size " + std::to_string(A.GetWidth()) + "x" + std::to_string(A.GetHeight()) + " against " +
                std::to_string(B.GetWidth()) + "x" + std::to_string(B.GetHeight());
        return false;
    }
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
        if (std::memcmp(A.GetScanline(Y), B.GetScanline(Y), size_t(A.GetWidth()) * 3) != 0) {
            Where = "row " + std::to_string(Y);
            return false;
        }
    return true;
}

}  // namespace

class LayerStackFlatten : public ::testing::TestWithParam<TStackCase> {};

TEST_P(LayerStackFlatten, OnAWorkerItGivesWhatTheViewGives)
{
    // Two equal views are needed because FlattenLayers replaces the stack of the view it runs on.
    // Shown gives the reference picture, while Source keeps its layers for the flattening without
    // a view.
    auto Shown = MakeView(31, 21);
    GetParam().Build(*Shown);
    Shown->FlattenLayers();
    TIEBitmap* Expected = Shown->GetIEBitmap();

    auto Source = MakeView(31, 21);
    GetParam().Build(*Source);
    const std::vector<TIELayer*> Layers = LayersOf(*Source);
    int32_t W = 0, H = 0;
    ASSERT_TRUE(FlattenedLayerSize(Layers, W, H));
    EXPECT_EQ(W, Expected->GetWidth());
    EXPECT_EQ(H, Expected->GetHeight());
    TIEBitmap Flat;
    bool Done = false;
    // The worker writes Flat and Done through references. The join comes before either is read,
    // and this thread leaves Source alone until then, so the two threads do not touch the same
    // data at once.
    std::thread Worker([&] { Done = FlattenLayerStack(Layers, TLayerFlattenSettings{}, Flat); });
    Worker.join();
    ASSERT_TRUE(Done);
    std::string Where;
    EXPECT_TRUE(SamePixels(*Expected, Flat, Where)) << Where;
}

INSTANTIATE_TEST_SUITE_P(Stacks, LayerStackFlatten, ::testing::ValuesIn(StackCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LayerStackFlattenSettings, OutsideTheBaseMarksAndBackgroundFollowTheSettings)
{
    // A layer hanging out of the base on the right: the part beyond it is
    // marked as the settings ask, the uncovered corner is the background.
    for (uint8_t Mode : {uint8_t(1), uint8_t(2), uint8_t(3)}) {
        SCOPED_TRACE(int(Mode));
        auto Shown = MakeView(20, 12);
        auto Source = MakeView(20, 12);
        for (TVevuzIzView* V : {Shown.get(), Source.get()}) {
            // The layer covers columns 15 to 24 and rows 2 to 7, so the result is 25 wide on a
            // base of 20, and pixel (24, 10) is covered by neither.
            TIELayer* A = AddPatterned(*V, 10, 6, 21, false);
            A->PosX = 15;
            A->PosY = 2;
            V->OutsideBaseMode = Mode;
            V->SetBackground(TColor(0x3070B0));
        }
        Shown->FlattenLayers();
        // The settings repeat what the view was given, since the flattening receives only the
        // layers and cannot ask a view.
        TLayerFlattenSettings S;
        S.OutsideBaseMode = Mode;
        S.Background = TColor(0x3070B0);
        TIEBitmap Flat;
        ASSERT_TRUE(FlattenLayerStack(LayersOf(*Source), S, Flat));
        std::string Where;
        EXPECT_TRUE(SamePixels(*Shown->GetIEBitmap(), Flat, Where)) << Where;
        ASSERT_EQ(Flat.GetWidth(), 25);
        // Below the hanging layer and right of the base: background, marked
        // in the checker and lightening modes.
        const TRGB Corner = Flat.GetPixelRGB(24, 10);
        // (A TColor holds blue, green, red from the high byte down.)
        const uint32_t Background = 0xB07030u;
        if (Mode == 1)
            EXPECT_EQ(uint32_t(Corner.r) << 16 | uint32_t(Corner.g) << 8 | Corner.b, Background);
        else
            EXPECT_NE(uint32_t(Corner.r) << 16 | uint32_t(Corner.g) << 8 | Corner.b, Background);
    }
}

TEST(LayerStackFlattenSettings, NothingToFlattenIsRefused)
{
    TIEBitmap Flat(3, 3, ie24RGB);
    EXPECT_FALSE(FlattenLayerStack({}, TLayerFlattenSettings{}, Flat));
    // A refused call leaves the target bitmap at its old size.
    EXPECT_EQ(Flat.GetWidth(), 3);
    TIELayer Empty(nullptr, false, nullptr);
    // Starting from -1 shows that a failing call still writes the width, as 0.
    int32_t W = -1, H = -1;
    EXPECT_FALSE(FlattenedLayerSize({&Empty}, W, H));
    EXPECT_EQ(W, 0);
    EXPECT_FALSE(FlattenLayerStack({&Empty}, TLayerFlattenSettings{}, Flat));
}
