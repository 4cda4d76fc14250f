/*
 * Keeps a list of parameter objects in step with the images of a grid. Attaching registers a
 * handler and fills the list; after that ViewChanged reads the kind and indices of each change
 * back from the grid and plays it on FParams through the insert, delete, move, swap and permute
 * methods. Acquired pictures take the same path: inserting the image makes its parameter object,
 * which is then looked up by position.
 */
#include "io/mio/vevuzizmio.h"

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "views/grid/iemview.h"

namespace {

// True when Order holds every index of 0 .. Count - 1 exactly once.
bool IsPermutation(const std::vector<int32_t>& Order, size_t Count)
{
    if (Order.size() != Count)
        return false;
    std::vector<bool> Seen(Count, false);
    for (int32_t Old : Order) {
        // With the size already equal to Count, no repeat and no stray index means that none is
        // missing: for Count 3, {2, 0, 2} fails at the second 2.
        if (Old < 0 || size_t(Old) >= Count || Seen[size_t(Old)])
            return false;
        Seen[size_t(Old)] = true;
    }
    return true;
}

}  // namespace

TVevuzIzMIO::TVevuzIzMIO(TComponent* AOwner) : TComponent(AOwner) {}

TVevuzIzMIO::~TVevuzIzMIO()
{
    // The registered handler captures this, so it has to be gone before the members are.
    Detach();
    while (!FParams.empty())
        FParams.pop_back();
}

void TVevuzIzMIO::Detach()
{
    if (FAttachedMView == nullptr)
        return;
    // Needs both the pointer and the handle, hence they are cleared last; a second call finds
    // nullptr and returns.
    FAttachedMView->UnregisterBitmapChangeHandler(FHandlerHandle);
    RemoveFreeNotification(FAttachedMView);
    FHandlerHandle = 0;
    FAttachedMView = nullptr;
}

void TVevuzIzMIO::SetAttachedMView(TIEView* Value)
{
    // Comes before the type check, so a refused view still ends the old attachment.
    Detach();
    auto* Grid = dynamic_cast<TVevuzIzMView*>(Value);
    if (Grid == nullptr)
        return;
    FAttachedMView = Grid;
    // Has the grid's destruction reported to Notification, which drops the pointer.
    FreeNotification(Grid);
    FHandlerHandle = Grid->RegisterBitmapChangeHandler(
        [this](TComponent* Owner, TIEView* View, bool Destroying) { ViewChanged(Owner, View, Destroying); }, this);
    while (ParamsCount() < Grid->GetImageCount())
        InsertParams(ParamsCount());
}

void TVevuzIzMIO::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FAttachedMView)
        Detach();
}

TIOParamsVals* TVevuzIzMIO::ParamsOfImage(int32_t Index) const
{
    if (Index < 0 || Index >= ParamsCount())
        return nullptr;
    // The list keeps ownership; moves and swaps leave the pointer valid, deletion ends it.
    return FParams[size_t(Index)].get();
}

void TVevuzIzMIO::InsertParams(int32_t Index)
{
    if (Index < 0 || Index > ParamsCount())
        return;
    auto Params = std::make_unique<TIOParamsVals>(nullptr);
    // Read before the insertion shifts the list. With three objects, Index 3 copies from object 2;
    // an empty list gives nothing to copy.
    if (!FParams.empty())
        Params->AssignCompressionInfo(FParams[size_t(std::min(Index, ParamsCount() - 1))].get());
    FParams.insert(FParams.begin() + Index, std::move(Params));
}

void TVevuzIzMIO::DeleteParams(int32_t Index)
{
    if (Index < 0 || Index >= ParamsCount())
        return;
    FParams.erase(FParams.begin() + Index);
}

void TVevuzIzMIO::MoveParams(int32_t Index, int32_t NewIndex)
{
    if (Index < 0 || Index >= ParamsCount() || NewIndex < 0 || NewIndex == Index)
        return;
    // Taken before the erase, as NewIndex is the final place: moving 0 to 2 in A B C D leaves B C
    // D, then gives B C A D.
    const int32_t Count = ParamsCount();
    std::unique_ptr<TIOParamsVals> Moved = std::move(FParams[size_t(Index)]);
    FParams.erase(FParams.begin() + Index);
    if (NewIndex < Count)
        FParams.insert(FParams.begin() + NewIndex, std::move(Moved));
    else
        FParams.push_back(std::move(Moved));
}

void TVevuzIzMIO::SwapParams(int32_t Index1, int32_t Index2)
{
    if (Index1 < 0 || Index1 >= ParamsCount() || Index2 < 0 || Index2 >= ParamsCount())
        return;
    std::swap(FParams[size_t(Index1)], FParams[size_t(Index2)]);
}

bool TVevuzIzMIO::PermuteParams(const std::vector<int32_t>& Order)
{
    // Must precede the moves below, where a repeated index would leave a null entry. Order {2, 0,
    // 1} turns A B C into C A B.
    if (!IsPermutation(Order, FParams.size()))
        return false;
    std::vector<std::unique_ptr<TIOParamsVals>> Reordered(FParams.size());
    for (size_t i = 0; i < Order.size(); ++i)
        Reordered[i] = std::move(FParams[size_t(Order[i])]);
    FParams = std::move(Reordered);
    return true;
}

void TVevuzIzMIO::ViewChanged(TComponent*, TIEView* View, bool Destroying)
{
    if (Destroying) {
        if (View == FAttachedMView)
            Detach();
        return;
    }
    auto* Grid = dynamic_cast<TVevuzIzMView*>(FAttachedMView);
    if (Grid == nullptr)
        return;
    const int32_t Index = Grid->GetChangeIndex();
    const int32_t Target = Grid->GetChangeTarget();
    switch (Grid->GetChangeKind()) {
    case IEChangeInserted:
        InsertParams(Index);
        break;
    case IEChangeDeleted:
        DeleteParams(Index);
        break;
    case IEChangeMoved:
        // A move of several pictures carries its whole new order; a list
        // longer than the grid (never shortened) keeps its tail in place.
        if (!Grid->GetChangePermutation().empty()) {
            std::vector<int32_t> Order = Grid->GetChangePermutation();
            // PermuteParams refuses an order shorter than the list: with five objects, {2, 0, 1}
            // becomes {2, 0, 1, 3, 4}.
            for (int32_t i = int32_t(Order.size()); i < ParamsCount(); ++i)
                Order.push_back(i);
            PermuteParams(Order);
        } else {
            MoveParams(Index, Target);
        }
        break;
    case IEChangeExchanged:
        SwapParams(Index, Target);
        break;
    default:
        break;
    }
}

void TVevuzIzMIO::AcquireBitmapArrived(TIEBitmap* Bitmap, TIOParamsVals*& ParamsOut)
{
    ParamsOut = nullptr;
    bool Handled = false;
    if (OnAcquireBitmap)
        OnAcquireBitmap(this, Bitmap, Handled);
    auto* Grid = dynamic_cast<TVevuzIzMView*>(FAttachedMView);
    if (Handled || Grid == nullptr || Bitmap == nullptr)
        return;
    // The grid may have shrunk since the last picture: position 5 with three images becomes 3.
    const int32_t Position = std::max(std::min(FInsertPosition, Grid->GetImageCount()), 0);
    Grid->InsertImageEx(Position);
    // Counts on the insertion having reached ViewChanged, which puts the new object at Position.
    ParamsOut = ParamsOfImage(Position);
    TIEBitmap* Stored = Bitmap;
    // Declared outside the block because Stored may point to it until the grid has stored the
    // picture.
    std::unique_ptr<TIEBitmap> Adjusted;
    if (AutoAdjustDPI && ParamsOut != nullptr) {
        // Square pixels on a copy: the source keeps its picture.
        Adjusted = std::make_unique<TIEBitmap>();
        Adjusted->Assign(Bitmap);
        std::unique_ptr<TVevuzIzIO> IO = TVevuzIzIO::CreateForBitmap(Adjusted.get());
        IO->Params->Assign(ParamsOut);
        IO->FilteredAdjustDPI = FilteredAdjustDPI;
        IO->AdjustDpi();
        ParamsOut->Assign(IO->Params);
        if (!Adjusted->IsEmpty())
            Stored = Adjusted.get();
    }
    Grid->StoreImageBitmap(Position, Stored);
    Grid->SetImageDelayTime(Position, 100);
    if (OnAfterAcquireBitmap)
        OnAfterAcquireBitmap(this, Position);
    // Moves on so that successive pictures keep their order of arrival; OnAfterAcquireBitmap still
    // sees the old position.
    FInsertPosition = Position + 1;
}

void TVevuzIzMIO::DoFinishWork()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}

bool TVevuzIzMIO::WiaProgress(int32_t Percent)
{
    if (OnProgress)
        OnProgress(this, Percent);
    // Read after OnProgress, so a handler that sets Aborting takes effect in the same call.
    return !Aborting;
}
