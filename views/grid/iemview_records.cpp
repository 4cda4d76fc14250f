// TVevuzIzMView: the image records and the list operations. The list is
// the page order of the program's PDF, so every operation is exact: the
// current image and the selection keep pointing at the same pictures, and
// the companions follow each change.

#include <algorithm>

#include "core/imagelist/virtual_image_list.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "views/grid/iemview.h"

// ---------------------------------------------------------------------------
// Records

std::unique_ptr<TVevuzIzMViewImage> TVevuzIzMView::NewRecord()
{
    auto Record = std::make_unique<TVevuzIzMViewImage>();
    // The record starts without a picture: the painting code sees that Image and CacheImage are
    // null and asks for a load once the cell is visible.
    Record->Owner = this;
    Record->Background = Background();
    Record->ID = -1;
    Record->Tag = 0;
    Record->DTime = 0;
    Record->TopText = std::make_unique<TIEMText>(this, iemtpTop);
    Record->BottomText = std::make_unique<TIEMText>(this, iemtpBottom);
    Record->InfoText = std::make_unique<TIEMText>(this, iemtpInfo);
    // Indices change with each insertion, deletion or move, but this number stays with the record.
    // Loads are cancelled by it for that reason.
    Record->RecordId = FNextRecordId++;
    return Record;
}

void TVevuzIzMView::FreeRecord(std::unique_ptr<TVevuzIzMViewImage> Record)
{
    // The record is passed by value, so it is destroyed on return, after its images have been
    // given up.
    if (Record)
        DropRecordImages(*Record);
}

TVevuzIzMViewImage* TVevuzIzMView::ImageRecord(int32_t idx) const
{
    // The accessors below rely on this check and treat null as "no such image". The list holds
    // pointers, so a record keeps its address when others are inserted or moved, until it is
    // deleted itself.
    if (idx < 0 || idx >= GetImageCount())
        return nullptr;
    return FImageList[size_t(idx)].get();
}

int32_t TVevuzIzMView::IndexOfRecord(uint64_t RecordId) const
{
    // The search is linear, and -1 means that the record has left the list in the meantime.
    for (size_t i = 0; i < FImageList.size(); ++i)
        if (FImageList[i]->RecordId == RecordId)
            return int32_t(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Insertion

namespace {

// Indices at or after Index move one place on.
void ShiftUp(int32_t& Value, int32_t Index)
{
    // After an insertion at 3, index 2 stays and 3 becomes 4. The value -1 for "none" is never
    // changed, as positions start at 0.
    if (Value >= Index)
        ++Value;
}

}  // namespace

void TVevuzIzMView::InsertImageEx(int32_t Index)
{
    if (Index < 0)
        return;
    // Playback is ended first because that selects the image saved at its start, by an index that
    // is valid only while the list is unchanged.
    if (FPlaying)
        SetPlaying(false);
    // An index past the end appends. The count is read after playback has stopped, just before the
    // insertion.
    const int32_t Position = std::min(Index, GetImageCount());
    FImageList.insert(FImageList.begin() + Position, NewRecord());
    // The same pictures stay current and selected.
    ShiftUp(FCurrentImage, Position);
    for (int32_t& Selected : SelectionList)
        ShiftUp(Selected, Position);
    // The change is recorded before the handlers run, so that they can see what happened and
    // where.
    SetChange(IEChangeInserted, Position, 0);
    CallBitmapChangeHandlers();
    UpdateLayout();
}

void TVevuzIzMView::InsertImage(int32_t Index)
{
    if (Index < 0)
        return;
    // The index is clamped here as well, because the selection below needs the place the image
    // really got.
    const int32_t Position = std::min(Index, GetImageCount());
    InsertImageEx(Position);
    SetSelectedImage(Position);
}

int32_t TVevuzIzMView::AppendImage()
{
    // The count before the insertion is the index of the new image, which also becomes the current
    // one.
    const int32_t Index = GetImageCount();
    InsertImage(Index);
    return Index;
}

// ---------------------------------------------------------------------------
// Deletion

bool TVevuzIzMView::DeleteImage(int32_t Index)
{
    if (Index < 0 || Index >= GetImageCount())
        return false;
    if (FPlaying)
        SetPlaying(false);
    TVevuzIzMViewImage& Record = *FImageList[size_t(Index)];
    // The pending load is cancelled while the record still exists, by its lasting number rather
    // than its index.
    CancelLoad(Record.RecordId);
    // The current index is saved before ClearSelection and worked out anew further down.
    const int32_t WasCurrent = FCurrentImage;
    ClearSelection();
    // If the bitmap held for the selected image belongs to this record, it is released before the
    // record's images are dropped.
    if (FSelectedImage != nullptr && FSelectedImage == Record.Image)
        ReleaseSelectedBitmap(false);
    // The record is taken out and its empty slot erased before its images are freed, so the list
    // holds no null entry while FreeRecord runs.
    std::unique_ptr<TVevuzIzMViewImage> Removed = std::move(FImageList[size_t(Index)]);
    FImageList.erase(FImageList.begin() + Index);
    FreeRecord(std::move(Removed));
    // The same picture stays current; when it was the one deleted, the one
    // that takes its place (or the new last one).
    const int32_t Count = GetImageCount();
    // With image 5 current, deleting 2 makes it 4. Deleting 5 itself leaves 5, or 4 if it was the
    // last.
    if (WasCurrent < 0 || Count == 0)
        FCurrentImage = -1;
    else if (WasCurrent > Index)
        FCurrentImage = WasCurrent - 1;
    else if (WasCurrent == Index)
        FCurrentImage = std::min(Index, Count - 1);
    else
        FCurrentImage = WasCurrent;
    // The layout is not updated here, which spares a series of deletions the repeated work.
    // Callers do it afterwards, as DeleteSelectedImages and PaintTo show.
    SetChange(IEChangeDeleted, Index, 0);
    CallBitmapChangeHandlers();
    return true;
}

void TVevuzIzMView::DeleteSelectedImages()
{
    // A copy is needed, since DeleteImage clears the selection with its first call.
    std::vector<int32_t> Doomed = SelectionList;
    // Without a multi-selection the current image is the selection.
    if (Doomed.empty() && FCurrentImage >= 0)
        Doomed.push_back(FCurrentImage);
    // Duplicates must go, or the second deletion would hit the image that moved into the gap.
    // Going from the highest index down keeps the rest valid: for 2 and 5, image 5 goes first and
    // 2 has not moved.
    std::sort(Doomed.begin(), Doomed.end());
    Doomed.erase(std::unique(Doomed.begin(), Doomed.end()), Doomed.end());
    for (auto It = Doomed.rbegin(); It != Doomed.rend(); ++It)
        DeleteImage(*It);
    UpdateLayout();
}

void TVevuzIzMView::ClearImages()
{
    DeselectAll();
    // Loading stops before the records go, and these give up their images before CreateStores
    // runs, as their handles belong to the stores in use until then.
    StopLoading();
    ReleaseSelectedBitmap(false);
    for (int32_t i = GetImageCount() - 1; i >= 0; --i)
        DeleteImage(i);
    ReleaseSelectedBitmap(false);
    CreateStores();
    FFrameLoaders.clear();
    Update();
}

void TVevuzIzMView::FillFromFile(const std::string& FileName)
{
    ClearImages();
    // The count comes from the file: a damaged or hostile file must not
    // make millions of records.
    int32_t Count = 0;
    try {
        Count = std::clamp(ImageCountOfFile(FileName), 0, MaxFillFrames);
    } catch (...) {
        // A file that cannot be opened has no frames to list.
        Count = 0;
    }
    // Paint returns at once while the lock is held, so the grid is not drawn for every single
    // insertion.
    LockPaint();
    for (int32_t n = 0; n < Count; ++n) {
        // The list was emptied above, so n equals the current count and each record is appended.
        // Its name carries the frame number, such as "scan.tif::0" for the first.
        InsertImageEx(n);
        FImageList[size_t(n)]->Name = FileName + "::" + std::to_string(n);
        FImageList[size_t(n)]->ID = -1;
    }
    UnlockPaint();
}

// ---------------------------------------------------------------------------
// Reordering

bool TVevuzIzMView::PermuteImages(const std::vector<int32_t>& Order, int32_t Index, int32_t Target)
{
    const size_t Count = FImageList.size();
    if (Order.size() != Count)
        return false;
    // The whole order is checked before anything moves: each old index must be in range and occur
    // once. A refused order leaves the list as it was.
    std::vector<bool> Seen(Count, false);
    for (int32_t Old : Order) {
        if (Old < 0 || size_t(Old) >= Count || Seen[size_t(Old)])
            return false;
        Seen[size_t(Old)] = true;
    }
    // Order[i] is the old index of the image that comes to place i, so 2, 0, 1 brings the third
    // image to the front. Records are moved, not copied, and keep their numbers and pictures.
    std::vector<std::unique_ptr<TVevuzIzMViewImage>> Reordered(Count);
    for (size_t i = 0; i < Count; ++i)
        Reordered[i] = std::move(FImageList[size_t(Order[i])]);
    FImageList = std::move(Reordered);
    SetChange(IEChangeMoved, Index, Target);
    // The full order is stored before the handlers are called, because one index and target cannot
    // describe a general rearrangement.
    FChangePermutation = Order;
    CallBitmapChangeHandlers();
    return true;
}

// ---------------------------------------------------------------------------
// Per-image accessors

int32_t TVevuzIzMView::GetImageOriginalWidth(int32_t idx)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    // The result is 0 both for an index out of range and for a record whose picture is not in the
    // image store.
    return Record != nullptr && Record->Image != nullptr ? FImageStore->GetOriginalWidth(Record->Image) : 0;
}

int32_t TVevuzIzMView::GetImageOriginalHeight(int32_t idx)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr && Record->Image != nullptr ? FImageStore->GetOriginalHeight(Record->Image) : 0;
}

void TVevuzIzMView::SetImageOriginalWidth(int32_t idx, int32_t Value)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    if (Record != nullptr && Record->Image != nullptr)
        FImageStore->SetOriginalWidth(Record->Image, Value);
}

void TVevuzIzMView::SetImageOriginalHeight(int32_t idx, int32_t Value)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    if (Record != nullptr && Record->Image != nullptr)
        FImageStore->SetOriginalHeight(Record->Image, Value);
}

int32_t TVevuzIzMView::GetImageWidth(int32_t idx)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr && Record->Image != nullptr ? FImageStore->GetImageWidth(Record->Image) : 0;
}

int32_t TVevuzIzMView::GetImageHeight(int32_t idx)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr && Record->Image != nullptr ? FImageStore->GetImageHeight(Record->Image) : 0;
}

bool TVevuzIzMView::HasStoredImage(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    // Only the stored picture counts here; a record that has just a display copy gives false.
    return Record != nullptr && Record->Image != nullptr;
}

int32_t TVevuzIzMView::GetImageRow(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    // An index out of range gives 0, the same as the first row, so the caller has to check the
    // index if that matters.
    return Record != nullptr ? Record->Row : 0;
}

int32_t TVevuzIzMView::GetImageCol(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->Col : 0;
}

void TVevuzIzMView::SetImageFileName(int32_t idx, const std::string& Name)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    if (Record == nullptr)
        return;
    Record->Name = Name;
    // A new name resets the ID to -1, so a caller that wants both must set the name first and the
    // ID afterwards.
    Record->ID = -1;
}

std::string TVevuzIzMView::GetImageFileName(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->Name : std::string();
}

void TVevuzIzMView::SetImageUnread(int32_t idx, const std::string& FileName, const std::string& Reason)
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    if (Record == nullptr)
        return;
    // The load is cancelled and the old pictures dropped before the reason is set. DrawCell then
    // shows this text in the picture's place.
    CancelLoad(Record->RecordId);
    DropRecordImages(*Record);
    Record->Name = FileName;
    Record->ID = -1;
    Record->Unread = Reason;
    UpdateLayout();
}

std::string TVevuzIzMView::GetImageUnread(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->Unread : std::string();
}

void TVevuzIzMView::SetImageID(int32_t idx, int32_t ID)
{
    if (TVevuzIzMViewImage* Record = ImageRecord(idx))
        Record->ID = ID;
}

int32_t TVevuzIzMView::GetImageID(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->ID : -1;
}

int32_t TVevuzIzMView::GetImageTag(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    // An index out of range gives -1, whereas a new record's tag is 0.
    return Record != nullptr ? Record->Tag : -1;
}

void TVevuzIzMView::SetImageTag(int32_t idx, int32_t Value)
{
    if (TVevuzIzMViewImage* Record = ImageRecord(idx))
        Record->Tag = Value;
}

void TVevuzIzMView::SetImageDelayTime(int32_t idx, int32_t Milliseconds)
{
    if (TVevuzIzMViewImage* Record = ImageRecord(idx))
        Record->DTime = Milliseconds;
}

int32_t TVevuzIzMView::GetImageDelayTime(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->DTime : 0;
}

TColor TVevuzIzMView::GetImageBackground(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->Background : Background();
}

TIEMText* TVevuzIzMView::GetImageTopText(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    // The record keeps ownership of the text object, so the pointer must not be freed and is good
    // only until the image is deleted.
    return Record != nullptr ? Record->TopText.get() : nullptr;
}

TIEMText* TVevuzIzMView::GetImageBottomText(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->BottomText.get() : nullptr;
}

TIEMText* TVevuzIzMView::GetImageInfoText(int32_t idx) const
{
    TVevuzIzMViewImage* Record = ImageRecord(idx);
    return Record != nullptr ? Record->InfoText.get() : nullptr;
}
