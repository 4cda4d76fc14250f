// TVevuzIzMView: storing pictures in the "ILIST" store, thumbnails, and the
// display copies of the "ICACHE" store.

#include <algorithm>
#include <memory>

#include "core/bitmap/bounded_storage.h"
#include "core/bitmap/iebitmap.h"
#include "core/imagelist/virtual_image_list.h"
#include "core/resample/resample_filtered.h"
#include "core/util/math_helpers.h"
#include "platform/graphics/bitmap.h"
#include "views/grid/iemview.h"

namespace {

// True when the alpha channel has a pixel of alpha 0 (a cut-out area).
bool HasTransparentPixels(TIEBitmap* Bitmap)
{
    if (!Bitmap->HasAlphaChannel())
        return false;
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    if (Alpha->Full)
        return false;
    const int32_t W = Alpha->GetWidth();
    for (int32_t Y = 0; Y < Alpha->GetHeight(); ++Y) {
        const uint8_t* Row = Alpha->MapRow(Y);
        const bool Found = std::find(Row, Row + W, uint8_t(0)) != Row + W;
        Alpha->UnmapRow(Y);
        if (Found)
            return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<TIEBitmap> TVevuzIzMView::MakeThumbnail(TIEBitmap* Source, int32_t ThumbWidth, int32_t ThumbHeight)
{
    if (Source == nullptr || ThumbWidth <= 0 || ThumbHeight <= 0)
        return nullptr;
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    if (W <= 0 || H <= 0)
        return nullptr;
    int32_t FitW = ThumbWidth;
    int32_t FitH = ThumbHeight;
    FitKeepingAspect(W, H, ThumbWidth, ThumbHeight, FitW, FitH);
    if (FitW == W && FitH == H)
        return nullptr;
    // The copies a huge picture's thumbnail works on are held as the picture
    // was read: over the bound, in temporary files.
    const TIEBoundedStorageScope Bounded;

    // The picture the thumbnail is made from: the source itself when it can
    // be resampled as it is, else a copy in ie24RGB. Cut-out pixels are
    // greyed on the copy, never on the caller's picture, so that their
    // hidden colours do not bleed into the visible ones.
    TIEBitmap* From = Source;
    std::unique_ptr<TIEBitmap> Copy;
    const TIEPixelFormat Format = Source->GetPixelFormat();
    const bool Transparent = Format != ie1g && HasTransparentPixels(Source);
    if ((Format != ie24RGB && Format != ie1g) || Transparent) {
        Copy = std::make_unique<TIEBitmap>();
        Copy->Assign(Source);
        if (Copy->GetWidth() != W || Copy->GetHeight() != H)
            return nullptr;
        if (Copy->GetPixelFormat() != ie24RGB && !Copy->SetPixelFormat(ie24RGB))
            return nullptr;
        if (Transparent)
            FillZeroAlphaPixels(Copy.get(), TRGB{128, 128, 128});
        From = Copy.get();
    }
    auto Thumb = std::make_unique<TIEBitmap>();
    if (!Thumb->Allocate(FitW, FitH, ie24RGB))
        return nullptr;
    // 1-bit pictures are averaged into grey; the alpha channel follows with
    // the same filter and keeps its all-opaque flag.
    if (!ResampleBitmap(From, Thumb.get(), rfFastLinear) || Thumb->IsEmpty())
        return nullptr;
    if (Thumb->GetPixelFormat() != ie24RGB && !Thumb->SetPixelFormat(ie24RGB))
        return nullptr;
    return Thumb;
}

void TVevuzIzMView::DropRecordImages(TVevuzIzMViewImage& Record)
{
    if (Record.Image != nullptr) {
        if (FSelectedImage == Record.Image) {
            FImageStore->ReleaseBitmap(FSelectedBitmap, false);
            FSelectedBitmap = nullptr;
            FSelectedImage = nullptr;
        }
        FImageStore->Delete(Record.Image);
        Record.Image = nullptr;
    }
    if (Record.CacheImage != nullptr) {
        FCacheStore->Delete(Record.CacheImage);
        Record.CacheImage = nullptr;
    }
}

void TVevuzIzMView::StorePrepared(TVevuzIzMViewImage& Record, TIEBitmap* Bitmap, int32_t OriginalWidth,
                                  int32_t OriginalHeight)
{
    DropRecordImages(Record);
    Record.Image = FImageStore->AddBitmap(Bitmap);
    if (Record.Image != nullptr) {
        FImageStore->SetOriginalWidth(Record.Image, OriginalWidth);
        FImageStore->SetOriginalHeight(Record.Image, OriginalHeight);
    }
}

void TVevuzIzMView::StoreImageBitmap(int32_t Index, TIEBitmap* Bitmap)
{
    if (Bitmap == nullptr || Index < 0 || Index >= GetImageCount())
        return;
    // The grid's own selected bitmap goes when the record's images are
    // dropped: work on a copy of it.
    std::unique_ptr<TIEBitmap> OwnCopy;
    if (Bitmap != nullptr && Bitmap == FSelectedBitmap) {
        OwnCopy = std::make_unique<TIEBitmap>();
        OwnCopy->Assign(Bitmap);
        Bitmap = OwnCopy.get();
    }
    TVevuzIzMViewImage& Record = *FImageList[size_t(Index)];
    const int32_t W = Bitmap->GetWidth();
    const int32_t H = Bitmap->GetHeight();
    if (W <= 0 || H <= 0 || Bitmap->GetPixelFormat() == ieEmptyFormat) {
        // Nothing to shrink or show: the placeholder stands in for it.
        TIEBitmap Placeholder;
        DrawPlaceholder(&Placeholder, Index, Record.Name);
        StorePrepared(Record, &Placeholder, 0, 0);
    } else if (FStoreType == ietThumb) {
        std::unique_ptr<TIEBitmap> Thumb = MakeThumbnail(Bitmap, FThumbWidth, FThumbHeight);
        StorePrepared(Record, Thumb ? Thumb.get() : Bitmap, W, H);
    } else {
        StorePrepared(Record, Bitmap, W, H);
    }
    if (Index == FCurrentImage) {
        ReleaseSelectedBitmap(false);
        CallBitmapChangeHandlers();
    }
}

void TVevuzIzMView::StoreImageTBitmap(int32_t Index, TBitmap* Bitmap)
{
    if (Bitmap == nullptr)
        return;
    // A copy through a temporary wrapper: the caller keeps its bitmap.
    TIEBitmap Wrapper;
    Wrapper.CopyFromVclBitmap(Bitmap);
    StoreImageBitmap(Index, &Wrapper);
}

void TVevuzIzMView::ClearCacheOf(int32_t idx)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    if (Record != nullptr && Record->CacheImage != nullptr) {
        FCacheStore->Delete(Record->CacheImage);
        Record->CacheImage = nullptr;
    }
}

void TVevuzIzMView::ClearAllCache()
{
    for (auto& Record : FImageList)
        if (Record->CacheImage != nullptr) {
            FCacheStore->Delete(Record->CacheImage);
            Record->CacheImage = nullptr;
        }
}
