#include "core/metadata/ieimaging_annot.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/bitmap/iebitmap.h"
#include "platform/system/exceptions.h"

namespace {

template <class T>
T* CopyBlock(const T* Data, size_t Bytes)
{
    if (Data == nullptr || Bytes == 0)
        return nullptr;
    auto* Block = static_cast<T*>(std::malloc(Bytes));
    if (Block == nullptr)
        throw std::bad_alloc();
    std::memcpy(Block, Data, Bytes);
    return Block;
}

}  // namespace

TIEImagingObject::~TIEImagingObject()
{
    std::free(Points);
    std::free(Text);
}

void TIEImagingObject::Assign(const TIEImagingObject& Source)
{
    if (&Source == this)
        return;
    const int32_t Count = Source.Points != nullptr && Source.PointCount > 0 ? Source.PointCount : 0;
    uint8_t* NewPoints = CopyBlock(Source.Points, size_t(Count) * 8);
    char* NewText = nullptr;
    std::unique_ptr<TIEBitmap> NewImage;
    try {
        if (Source.Text != nullptr)
            NewText = CopyBlock(Source.Text, std::strlen(Source.Text) + 1);
        if (Source.Image) {
            NewImage = std::make_unique<TIEBitmap>();
            NewImage->Assign(Source.Image.get());
        }
    } catch (...) {
        std::free(NewPoints);
        std::free(NewText);
        throw;
    }
    Attributes = Source.Attributes;
    std::free(Points);
    Points = NewPoints;
    PointCount = NewPoints != nullptr ? Count : 0;
    std::free(Text);
    Text = NewText;
    Image = std::move(NewImage);
}

TIEImagingAnnot::TIEImagingAnnot(TIOParamsVals* Parent) : FParent(Parent) {}

TIEImagingAnnot::~TIEImagingAnnot() = default;

void TIEImagingAnnot::Clear()
{
    FObjects.clear();
}

void TIEImagingAnnot::Assign(const TIEImagingAnnot* Source)
{
    if (Source == nullptr || Source == this)
        return;
    Clear();
    for (const auto& Object : Source->FObjects)
        AddObject().Assign(*Object);
}

TIEImagingObject& TIEImagingAnnot::GetObject(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(Index);
    return *FObjects[size_t(Index)];
}

const TIEImagingObject& TIEImagingAnnot::GetObject(int32_t Index) const
{
    return const_cast<TIEImagingAnnot*>(this)->GetObject(Index);
}

TIEImagingObject& TIEImagingAnnot::AddObject()
{
    FObjects.push_back(std::make_unique<TIEImagingObject>());
    return *FObjects.back();
}
