#pragma once

// What the layout, painting and selection tests of the thumbnail grid
// share: a grid on a form, filled with solid pictures, each image carrying
// its creation number as its ID so that reorderings can be read back.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/windowing/forms/forms.h"
#include "views/grid/iemview.h"

namespace gridview {

class TGrid : public TVevuzIzMView {
public:
    using TVevuzIzMView::TVevuzIzMView;
    using TVevuzIzMView::SelectionList;
};

inline std::unique_ptr<TIEBitmap> SolidPicture(int32_t Width, int32_t Height, TRGB Color)
{
    auto Bitmap = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            *Bitmap->PixelRGBPtr(x, y) = Color;
    return Bitmap;
}

struct GridFixture : ::testing::Test {
    TForm Form{nullptr};
    TGrid* Grid = nullptr;

    void SetUp() override
    {
        Form.SetBounds(0, 0, 800, 600);
        Grid = new TGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBorderStyle(bsNone);
        Grid->SetThreadPoolSize(0);
    }

    // Count images without pictures (ID = creation number).
    void AddImages(int32_t Count)
    {
        Grid->LockPaint();
        for (int32_t I = 0; I < Count; ++I) {
            const int32_t Index = Grid->AppendImage();
            Grid->SetImageID(Index, I);
        }
        Grid->UnlockPaint();
        Grid->DeselectAll();
    }

    std::vector<int32_t> IDs() const
    {
        std::vector<int32_t> Out;
        for (int32_t I = 0; I < Grid->GetImageCount(); ++I)
            Out.push_back(Grid->GetImageID(I));
        return Out;
    }

    std::vector<int32_t> Selection() const { return Grid->SelectionList; }

    // A client point inside the cell of Index.
    TPoint CellPoint(int32_t Index, int32_t DX = 5, int32_t DY = 5) const
    {
        const TVevuzIzMViewImage* R = Grid->ImageRecord(Index);
        return {R->X - Grid->ViewX() + DX, R->Y - Grid->ViewY() + DY};
    }
};

}  // namespace gridview
