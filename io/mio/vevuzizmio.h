#pragma once

// TVevuzIzMIO: the I/O companion of a thumbnail grid. It keeps one
// parameter object per image of the grid, in the grid's order, so that each
// picture has its own file parameters, and it takes pictures delivered by an
// acquisition source into the grid as new images.
//
// The grid creates it on first use and attaches itself; from then on the
// companion follows every insert, delete, move and exchange of the grid
// through the grid's bitmap-change handlers. A move of several pictures at
// once comes with the whole new order, so each parameter object stays with
// its picture however many pictures moved.
//
// Acquisition devices (WIA scanners and cameras, TWAIN sources) do not exist
// on this platform: the fronts exist without a service behind them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/acquire/ietwain.h"
#include "io/acquire/iewia.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/graphics/graphics.h"
#include "platform/windowing/controls/components.h"
#include "views/base/ieview.h"

class TIEBitmap;
class TVevuzIzMView;

// Sender, the index of the image inserted.
using TIEAfterAcquireBitmapEvent = std::function<void(TObject* Sender, int32_t Index)>;

class TVevuzIzMIO : public TComponent {
public:
    explicit TVevuzIzMIO(TComponent* AOwner);
    // Unregisters from the grid, frees every parameter object.
    ~TVevuzIzMIO() override;

    // ---- The attached grid
    TIEView* AttachedMView() const { return FAttachedMView; }
    // Leaves the previous grid; with a grid (a TVevuzIzMView): registers for
    // its changes and appends parameter objects until there is one per
    // image (a longer list is not shortened). Any other view is refused as
    // nullptr.
    void SetAttachedMView(TIEView* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ---- Parameter objects
    int32_t ParamsCount() const { return int32_t(FParams.size()); }
    // nullptr outside 0 .. count - 1.
    TIOParamsVals* ParamsOfImage(int32_t Index) const;
    // A new object at Index (appended at count), with the writing options of
    // the object at Index (of the last one at count). Nothing outside
    // 0 .. count.
    void InsertParams(int32_t Index);
    // Nothing outside the list.
    void DeleteParams(int32_t Index);
    // Nothing when Index is outside the list, NewIndex is negative or equal
    // to Index; a NewIndex at or beyond the count appends.
    void MoveParams(int32_t Index, int32_t NewIndex);
    // Nothing when either index is outside the list.
    void SwapParams(int32_t Index1, int32_t Index2);
    // Reorders to Order (entry i: old index of the object that goes to i).
    // False, nothing changed, when Order is not a permutation of the list.
    bool PermuteParams(const std::vector<int32_t>& Order);

    // The grid's change handler: follows its last list operation.
    void ViewChanged(TComponent* Owner, TIEView* View, bool Destroying);

    // ---- Acquisition
    // A picture from an acquisition source: OnAcquireBitmap may take it;
    // otherwise it becomes a new image of the grid at the insert position,
    // whose parameter object goes back in ParamsOut.
    virtual void AcquireBitmapArrived(TIEBitmap* Bitmap, TIOParamsVals*& ParamsOut);
    virtual void ResetAcquireState() { FAcquireState = 0; }
    // OnProgress(100), then OnFinishWork.
    virtual void DoFinishWork();
    // The scanner and camera front, created on first use with WiaProgress
    // as its progress; without a device manager here.
    virtual TIEWia* GetWia();
    // The TWAIN settings, created with the companion.
    std::unique_ptr<TIETWainParams> TWainParams = std::make_unique<TIETWainParams>(this);
    // The acquisition progress callback: OnProgress; False once Aborting.
    bool WiaProgress(int32_t Percent);
    int32_t InsertPosition() const { return FInsertPosition; }
    uint32_t AcquireState() const { return FAcquireState; }

    // ---- Published properties
    TIEProgressEvent OnProgress;
    TIEAcquireBitmapEvent OnAcquireBitmap;
    TIEAfterAcquireBitmapEvent OnAfterAcquireBitmap;
    TNotifyEvent OnFinishWork;
    TIEDoPreviewsEvent OnDoPreviews;
    TMsgLanguage MsgLanguage = msSystem;
    TIOPreviewsParams PreviewsParams;
    TFont* PreviewFont() { return &FPreviewFont; }
    void SetPreviewFont(const TFont& Value) { FPreviewFont.Assign(Value); }
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    bool SimplifiedParamsDialogs = true;
    TIEDialogsMeasureUnit DialogsMeasureUnit = ieduInches;
    TIOPrintPreviewParams PrintPreviewParams;
    // The acquisition's stop request.
    bool Aborting = false;

private:
    void Detach();

    std::vector<std::unique_ptr<TIOParamsVals>> FParams;
    TIEView* FAttachedMView = nullptr;
    TIEBitmapChangeHandle FHandlerHandle = 0;
    int32_t FInsertPosition = 0;
    uint32_t FAcquireState = 0;
    TFont FPreviewFont;
    std::unique_ptr<TIEWia> FWia;
};
