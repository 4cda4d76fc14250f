// The shared bitmap table of TVevuzIzVect: pictures of bitmap objects and
// memo backgrounds, each entry counted by the objects (and the template)
// that use it.

#include <algorithm>
#include <cmath>

#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "views/vector/ievect.h"

// The table keeps ownership of the returned picture, which dies when its last reference is
// released. Null covers the index -1 of an object without a picture, an index past the end and a
// slot whose picture has been freed.
TIEBitmap* TVevuzIzVect::GetBitmapOfIndex(int32_t Index) const
{
    if (Index < 0 || Index >= BitmapTableSize())
        return nullptr;
    return FBitmaps[static_cast<size_t>(Index)].Bitmap.get();
}

TIEBitmap* TVevuzIzVect::GetObjBitmap(int32_t hobj) const
{
    const TVectObject* Obj = GetObjRecord(hobj);
    return Obj != nullptr ? GetBitmapOfIndex(Obj->BitmapIndex) : nullptr;
}

int32_t TVevuzIzVect::BitmapRefCount(int32_t Index) const
{
    if (Index < 0 || Index >= BitmapTableSize())
        return 0;
    return FBitmaps[static_cast<size_t>(Index)].RefCount;
}

// Dropping the last reference frees the picture but leaves its slot in place, so the indices held
// by other objects stay valid. StoreBitmapCopy refills such slots and PackBitmapTable removes
// them.
void TVevuzIzVect::ReleaseBitmapRef(int32_t Index)
{
    // Indices without a picture, -1 included, are ignored, so callers can release an object's old
    // index unchecked.
    if (GetBitmapOfIndex(Index) == nullptr)
        return;
    TBitmapEntry& Entry = FBitmaps[static_cast<size_t>(Index)];
    if (Entry.RefCount <= 1) {
        Entry.Bitmap.reset();
        Entry.RefCount = 0;
    } else {
        --Entry.RefCount;
    }
}

// The returned index already carries one reference, which belongs to the caller; counting it again
// would keep the picture from ever being freed.
int32_t TVevuzIzVect::StoreBitmapCopy(TIEBitmap& Bitmap)
{
    // The source may itself be a table entry. Entries hold their pictures by pointer, so growing
    // the table does not move the picture.
    auto Copy = std::make_unique<TIEBitmap>();
    Copy->Assign(&Bitmap);
    auto Free = std::find_if(FBitmaps.begin(), FBitmaps.end(), [](const TBitmapEntry& E) { return !E.Bitmap; });
    if (Free == FBitmaps.end()) {
        FBitmaps.push_back({std::move(Copy), 1});
        return BitmapTableSize() - 1;
    }
    Free->Bitmap = std::move(Copy);
    Free->RefCount = 1;
    return static_cast<int32_t>(Free - FBitmaps.begin());
}

// An index without a picture detaches the object from its current one: NewIndex stays -1 and the
// old reference is dropped.
void TVevuzIzVect::SetObjBitmapIndex(int32_t hobj, int32_t Index)
{
    TVectObject* Obj = ObjForChange(hobj);
    if (Obj == nullptr)
        return;
    TIEBitmap* Picture = GetBitmapOfIndex(Index);
    // The object's own picture again: nothing to take or drop.
    if (Picture != nullptr && Index == Obj->BitmapIndex) {
        UpdateIfObject(hobj);
        return;
    }
    // The new reference is taken before the old one is dropped: the old
    // entry may be the only holder of the picture asked for.
    int32_t NewIndex = -1;
    if (Picture != nullptr) {
        if (FShareBitmaps) {
            ++FBitmaps[static_cast<size_t>(Index)].RefCount;
            NewIndex = Index;
        } else {
            // Without sharing, the object gets a picture of its own, so later changes to the
            // source entry do not reach it.
            NewIndex = StoreBitmapCopy(*Picture);
        }
    }
    ReleaseBitmapRef(Obj->BitmapIndex);
    Obj->BitmapIndex = NewIndex;
    UpdateIfObject(hobj);
}

// The caller keeps its bitmap, since the table stores a copy or counts an equal entry. Null takes
// the object's picture away.
void TVevuzIzVect::SetObjBitmap(int32_t hobj, TIEBitmap* Bitmap)
{
    TVectObject* Obj = ObjForChange(hobj);
    if (Obj == nullptr)
        return;
    // This tests the pointer, not the content. Going on with sharing off would copy the picture
    // and could free the very bitmap passed in.
    if (Bitmap != nullptr && Bitmap == GetBitmapOfIndex(Obj->BitmapIndex)) {
        UpdateIfObject(hobj);
        return;
    }
    int32_t NewIndex = -1;
    if (Bitmap != nullptr) {
        // The search runs from the last slot down and ends at the first equal picture.
        if (FShareBitmaps)
            for (int32_t I = BitmapTableSize() - 1; I >= 0 && NewIndex < 0; --I)
                if (TIEBitmap* Entry = GetBitmapOfIndex(I); Entry != nullptr && SameBitmap(Entry, Bitmap)) {
                    ++FBitmaps[static_cast<size_t>(I)].RefCount;
                    NewIndex = I;
                }
        if (NewIndex < 0)
            NewIndex = StoreBitmapCopy(*Bitmap);
    }
    // If the match is the object's own entry, its count goes from 1 to 2 and back to 1 here;
    // releasing first would have freed it.
    ReleaseBitmapRef(Obj->BitmapIndex);
    Obj->BitmapIndex = NewIndex;
    UpdateIfObject(hobj);
}

namespace {

// The system icons are not the platform's to give here; the view draws its
// own: a disc in the icon's colour with its sign in white.
void DrawStockIcon(TIEBitmap& Bitmap, const std::string& Name)
{
    const int32_t W = Bitmap.GetWidth(), H = Bitmap.GetHeight();
    // White remains outside the disc, and fills the whole picture for an unknown name.
    Bitmap.Fill(0xFFFFFF);
    uint32_t Disc = 0;
    if (Name == "error")
        Disc = 0x0000D0;  // red (blue, green, red from the low byte)
    else if (Name == "warning")
        Disc = 0x00C0F0;
    else if (Name == "information" || Name == "question")
        Disc = 0xD07000;
    else
        return;
    const double CX = (W - 1) / 2.0, CY = (H - 1) / 2.0;
    const double R = std::min(W, H) / 2.0 - 1;
    // Thick is half the stroke's width. For a 32 by 32 icon R is 15, Arm 6.75 and Thick 1.8. The
    // factor 1.41 below, about the square root of 2, gives the diagonal strokes of the cross the
    // same width as the bar.
    const double Arm = R * 0.45, Thick = std::max(1.0, R * 0.12);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = Bitmap.GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            const double DX = X - CX, DY = Y - CY;
            if (DX * DX + DY * DY > R * R)
                continue;
            // The error sign is a cross; the others a bar.
            const bool Sign = Name == "error"
                                  ? (std::abs(DX - DY) < Thick * 1.41 || std::abs(DX + DY) < Thick * 1.41) &&
                                        std::abs(DX) < Arm && std::abs(DY) < Arm
                                  : std::abs(DX) < Thick && std::abs(DY) < Arm;
            const uint32_t C = Sign ? 0xFFFFFF : Disc;
            // The colour value holds red in its low byte while the row stores blue first, so
            // 0x00C0F0 is written as 00, C0, F0.
            Row[X * 3 + 0] = static_cast<uint8_t>(C >> 16);
            Row[X * 3 + 1] = static_cast<uint8_t>(C >> 8);
            Row[X * 3 + 2] = static_cast<uint8_t>(C);
        }
    }
}

}  // namespace

void TVevuzIzVect::SetObjBitmapIcon(int32_t hobj, const std::string& IconName, int32_t Width, int32_t Height)
{
    if (Width < 1 || Height < 1)
        return;
    TIEBitmap Icon;
    if (!Icon.Allocate(Width, Height, ie24RGB))
        return;
    DrawStockIcon(Icon, IconName);
    // The local icon can go out of scope afterwards, and with sharing on, equal icons end up in
    // one entry.
    SetObjBitmap(hobj, &Icon);
}

// Closes the gaps left by freed pictures and renumbers the references in the template and the
// objects. An index kept anywhere else may then name another picture or none.
void TVevuzIzVect::PackBitmapTable()
{
    // Maps old slots to new ones: with pictures in slots 0 and 2 and slot 1 empty, it becomes 0,
    // -1, 1.
    std::vector<int32_t> NewIndex(FBitmaps.size(), -1);
    std::vector<TBitmapEntry> Packed;
    for (size_t I = 0; I < FBitmaps.size(); ++I)
        if (FBitmaps[I].Bitmap) {
            NewIndex[I] = static_cast<int32_t>(Packed.size());
            Packed.push_back(std::move(FBitmaps[I]));
        }
    FBitmaps = std::move(Packed);
    auto Remap = [&](TVectObject& Obj) {
        if (Obj.BitmapIndex >= 0)
            Obj.BitmapIndex =
                Obj.BitmapIndex < static_cast<int32_t>(NewIndex.size()) ? NewIndex[size_t(Obj.BitmapIndex)] : -1;
    };
    Remap(FTemplate);
    for (auto& Obj : FObjects)
        Remap(*Obj);
}
