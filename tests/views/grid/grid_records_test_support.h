#pragma once

// What the thumbnail grid's tests share: a grid that shows its inner state,
// pictures made by the test, and waiting for background loads.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/bitmap/iebitmap.h"
#include "core/imagelist/virtual_image_list.h"
#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"
#include "platform/windowing/loop/application.h"
#include "views/grid/iemview.h"

namespace gridtest {

class TTestGrid : public TVevuzIzMView {
public:
    explicit TTestGrid(TComponent* AOwner = nullptr) : TVevuzIzMView(AOwner) {}
    using TVevuzIzMView::FBottomGap;
    using TVevuzIzMView::FCurrentImage;
    using TVevuzIzMView::FEnableMultiSelect;
    using TVevuzIzMView::FStyle;
    using TVevuzIzMView::FUpperGap;
    using TVevuzIzMView::PermuteImages;
    using TVevuzIzMView::SelectionList;

    // A copy of the stored picture of idx (empty when none).
    std::unique_ptr<TIEBitmap> Stored(int32_t idx)
    {
        auto Copy = std::make_unique<TIEBitmap>();
        if (TVevuzIzMViewImage* Record = ImageRecord(idx); Record != nullptr && Record->Image != nullptr)
            FImageStore->CopyToBitmap(Record->Image, Copy.get());
        return Copy;
    }
    TIEVirtualImageList* ImageStore() { return FImageStore.get(); }
};

// An ie24RGB picture of one colour.
inline std::unique_ptr<TIEBitmap> Solid(int32_t Width, int32_t Height, TRGB Color)
{
    auto Bitmap = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            *Bitmap->PixelRGBPtr(x, y) = Color;
    return Bitmap;
}

// Saves Bitmap to FileName, the format by its extension.
inline void SavePicture(TIEBitmap& Bitmap, const std::string& FileName)
{
    std::unique_ptr<TVevuzIzIO> IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    IO->SaveToFile(FileName);
}

// Runs the GUI thread's messages until the grid has no background load
// left (or a long while passed).
inline bool WaitForLoads(TVevuzIzMView& Grid, int32_t Seconds = 60)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < Deadline) {
        Application->ProcessMessages();
        if (Grid.QueuedLoadCount() == 0 && Grid.RunningLoadCount() == 0) {
            Application->ProcessMessages();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace gridtest
