// Cropping to a rectangle whose right and bottom are inclusive: inside the
// picture, along its edges, beyond them, wholly outside, turned over and
// empty; what it keeps, the undo entry and its caption, and the events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processing/component/vevuzizproc.h"
#include "processing/geometry/geometry_test_support.h"

using namespace geotest;

// Each case crops a fresh picture and compares it with an untouched twin; MakePicture hashes
// position and a fixed default seed, so both start with equal bytes. A case that changes the
// picture must leave one undo entry and one finish event, and the others neither.
TEST(CropRect, KeepsTheRectangleWithInclusiveCornersClippedToThePicture)
{
    constexpr int32_t W = 20, H = 15;
    // Both ends count, so {3, 4, 12, 9} keeps 12 - 3 + 1 = 10 columns and 9 - 4 + 1 = 6 rows. W
    // and H in the table's values are the picture's constants, while C.W and C.H are the kept
    // size.
    struct Case {
        const char* Name;
        TRect Rect;
        bool Changes;
        int32_t L, T, W, H;  // what is kept, when it changes
    } Cases[] = {
        {"inside", {3, 4, 12, 9}, true, 3, 4, 10, 6},
        {"along the right and bottom edges", {10, 5, 19, 14}, true, 10, 5, 10, 10},
        {"along the left and top edges", {0, 0, 4, 2}, true, 0, 0, 5, 3},
        {"beyond every edge on one axis", {-3, 2, 25, 7}, true, 0, 2, 20, 6},
        {"turned over", {12, 9, 3, 4}, true, 3, 4, 10, 6},
        {"empty: its one corner pixel", {5, 6, 5, 6}, true, 5, 6, 1, 1},
        {"default rectangle: the first pixel", {}, true, 0, 0, 1, 1},
        {"the whole picture", {0, 0, W - 1, H - 1}, false, 0, 0, W, H},
        {"more than the whole picture", {-1, -1, W, H}, false, 0, 0, W, H},
        {"outside, right and below", {W, H, W + 5, H + 5}, false, 0, 0, W, H},
        {"outside, left and above", {-9, -9, -1, -1}, false, 0, 0, W, H},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto B = MakePicture(W, H, ie24RGB);
        auto Original = MakePicture(W, H, ie24RGB);
        TVevuzIzProc P(nullptr);
        P.AttachBitmap(B.get());
        P.AutoUndo = true;
        std::vector<std::string> Log;
        P.OnFinishWork = [&Log](TObject*) { Log.push_back("finish"); };

        P.CropRect(C.Rect);

        ASSERT_EQ(B->GetWidth(), C.W);
        ASSERT_EQ(B->GetHeight(), C.H);
        // Rows are compared at three bytes per pixel: for the case "inside", row Y must equal
        // bytes 9 to 38 of original row 4 + Y.
        for (int32_t Y = 0; Y < C.H; ++Y)
            ASSERT_EQ(RowBytes(*B, Y), std::vector<uint8_t>(Original->GetScanline(C.T + Y) + C.L * 3,
                                                             Original->GetScanline(C.T + Y) + (C.L + C.W) * 3))
                << "row " << Y;
        if (C.Changes) {
            ASSERT_EQ(P.UndoCount(), 1);
            // The caption names the rectangle as given, not as clipped.
            EXPECT_EQ(P.GetUndoCaption(0), "Crop " + std::to_string(C.Rect.Left) + ", " +
                                               std::to_string(C.Rect.Top) + ", " + std::to_string(C.Rect.Right) +
                                               ", " + std::to_string(C.Rect.Bottom));
            // No progress handler is attached here, so finish is the one event that can be logged.
            EXPECT_EQ(Log, std::vector<std::string>{"finish"});
            // The undo must restore the full size as well as the bytes, so the checks after it use
            // W and H instead of C.W and C.H.
            P.Undo();
            ASSERT_EQ(B->GetWidth(), W);
            ASSERT_EQ(B->GetHeight(), H);
            for (int32_t Y = 0; Y < H; ++Y)
                ASSERT_EQ(RowBytes(*B, Y), RowBytes(*Original, Y)) << "row " << Y;
        } else {
            EXPECT_EQ(P.UndoCount(), 0);
            EXPECT_TRUE(Log.empty());
        }
    }
}

// The alpha channel is cut to the same rectangle as the picture.
TEST(CropRect, AlphaIsCutWithThePicture)
{
    auto B = MakePicture(20, 15, ie24RGB);
    // The two marks sit on opposite corners of the rectangle cropped below. They must land on (0,
    // 0) and on (11 - 7, 8 - 3) = (4, 5), which shows a wrong offset on either axis.
    B->SetAlpha(7, 3, 40);
    B->SetAlpha(11, 8, 90);
    TVevuzIzProc P(nullptr);
    P.AttachBitmap(B.get());
    P.CropRect(TRect{7, 3, 11, 8});
    ASSERT_EQ(B->GetWidth(), 5);
    ASSERT_EQ(B->GetAlphaChannel()->GetWidth(), 5);
    ASSERT_EQ(B->GetAlphaChannel()->GetHeight(), 6);
    EXPECT_EQ(B->GetAlpha(0, 0), 40);
    EXPECT_EQ(B->GetAlpha(4, 5), 90);
    // This is (8, 4) of the source, which was never marked, so it must still be opaque.
    EXPECT_EQ(B->GetAlpha(1, 1), 255);
}
