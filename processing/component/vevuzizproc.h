#pragma once

// TVevuzIzProc: the component through which every image operation runs. It
// works on one bitmap, the work bitmap: its own, one handed to it
// (AttachBitmap), the current bitmap of an attached view, or the picture of
// an image control. Setting one attachment replaces the others.
//
// Every operation follows one pattern:
//   1. BeginOperation (or BeginSelectionWork): checks that the work bitmap
//      can take one of the operation's pixel formats (converting it when
//      AutoConvertFormat allows), and only then, with AutoUndo, saves an
//      ieuImage undo entry holding the bitmap as the user had it (before any
//      conversion). False: the operation does nothing at all: no entry, no
//      event; a refused operation never evicts the last real undo entry.
//   2. The work, reporting progress through OnProgress (workers get the
//      processor as Sender). OnProgress may be called from worker threads:
//      the component never touches a widget from it, and neither may the
//      handler.
//   3. EndOperation (or EndSelectionWork then DoFinishWork): the change
//      notice to the attached view or image control, progress 100, then
//      OnFinishWork.
//
// Operations work on bitmaps in any storage, temporary files included: rows
// that must stay valid together are taken with MapRow/UnmapRow.
//
// When an attached view or image control goes away, the processor forgets
// it and falls back to an empty bitmap of its own: later calls do nothing.
//
// Undo and redo (processing/undo/): two lists of snapshots, each at most
// UndoLimit long (<= 0: nothing is saved). Image snapshots live in
// temporary files. Views that keep selections, layers or vector objects
// serve the other kinds through TIEProcViewLink.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"
#include "core/resample/resample_filters.h"
#include "core/util/word_table.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/system/sets.h"
#include "platform/system/streams.h"
#include "platform/windowing/controls/components.h"
#include "processing/undo/undo_store.h"
#include "processing/undo/undo_types.h"

class TBitmap;
class TIEMask;
class TIEView;
class TImage;
class TIEProcViewLink;

// A set of pixel formats; the empty set accepts any format.
using TIEPixelFormatSet = TSet<TIEPixelFormat>;

// Options of processing preview dialogs (kept for the published state; no
// dialog of the library reads them).
enum TPRPreviewsParam { prppShowResetButton, prppHardReset };
using TPRPreviewsParams = TSet<TPRPreviewsParam>;

// Called before a processing preview dialog is shown.
using TIEPreviewEvent = std::function<void(TObject* Sender, TObject* PreviewForm)>;

// Parameter set of processing dialogs: four integer settings (-1 at first)
// and a stream of saved dialog state, emptied whenever a setting changes.
class TIPDialogParams {
public:
    static constexpr int32_t SettingCount = 4;
    int32_t Setting(int32_t Index) const;
    void SetSetting(int32_t Index, int32_t Value);
    TMemoryStream& State() { return FState; }

private:
    int32_t FSettings[SettingCount] = {-1, -1, -1, -1};
    TMemoryStream FState;
};

class TVevuzIzProc : public TComponent {
public:
    // Own empty work bitmap, empty undo and redo lists, UndoLimit 1,
    // AutoUndo only with an owner, AutoConvertFormat on.
    explicit TVevuzIzProc(TComponent* AOwner);
    // A processor without owner, AutoUndo off, working on Bitmap (not
    // owned: it outlives the processor).
    static std::unique_ptr<TVevuzIzProc> CreateFromBitmap(TIEBitmap* Bitmap);
    ~TVevuzIzProc() override;

    // ---- Attachments
    // Works on Bitmap (not owned). nullptr while a view or image control is
    // attached keeps that attachment.
    void AttachBitmap(TIEBitmap* Bitmap);
    TIEView* AttachedVevuzIz() const { return FAttachedVevuzIz; }
    // Works on the view's current bitmap and follows its changes; nullptr
    // gives the processor a new empty bitmap of its own.
    void SetAttachedVevuzIz(TIEView* View);
    TImage* AttachedTImage() const { return FAttachedTImage; }
    // Works on the control's picture bitmap; nullptr releases the work
    // bitmap's pixels.
    void SetAttachedTImage(TImage* Image);
    // The bitmap operations change (nullptr when an attached view has none).
    TIEBitmap* WorkBitmap() const { return FWorkBitmap; }
    bool OwnsWorkBitmap() const { return FOwnsWorkBitmap; }

    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The handler registered with an attached view.
    void OnViewBitmapChange(TComponent* Owner, TIEView* View, bool Destroying);

    // ---- Published properties
    bool AutoUndo = false;
    // Attached view's background when there is one, else the own one.
    TColor GetBackground() const;
    void SetBackground(TColor Value);
    TMsgLanguage MsgLanguage = msSystem;
    TPRPreviewsParams PreviewsParams{prppShowResetButton, prppHardReset};
    TFont* PreviewFont() { return &FPreviewFont; }
    void SetPreviewFont(const TFont& Value) { FPreviewFont.Assign(Value); }
    TIEPreviewEvent OnPreview;
    int32_t UndoLimit = 1;
    bool AutoConvertFormat = true;
    TIEProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TIESaveUndoEvent OnSaveUndo;
    TIPDialogParams* DialogParams() { return FDialogParams.get(); }

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // ---- The operation pattern
    // Re-wraps a wrapped platform bitmap (its size or format may have
    // changed), then EnsurePixelFormat. False without a work bitmap.
    bool PrepareBitmap(TIEPixelFormatSet AllowedFormats);
    // Converts the work bitmap to a format of the set when it is in none
    // (only with AutoConvertFormat); False when that cannot be done.
    bool EnsurePixelFormat(TIEPixelFormatSet AllowedFormats);
    // Whether PrepareBitmap would succeed, without converting anything
    // (a wrapped platform bitmap is re-wrapped). Target receives the format
    // the bitmap would end in.
    bool CanPrepare(TIEPixelFormatSet AllowedFormats, TIEPixelFormat* Target = nullptr);
    // Start of an operation on the whole work bitmap: CanPrepare, then the
    // undo entry with UndoCaption (when AutoUndo and SaveUndoEntry; a new
    // picture makes the redo list void, so it is emptied when the entry is
    // made), then PrepareBitmap. False: the operation must do nothing.
    bool BeginOperation(TIEPixelFormatSet AllowedFormats, const std::string& UndoCaption, bool SaveUndoEntry = true);
    // End of an operation: NotifyTarget, then DoFinishWork.
    void EndOperation();
    // The area an operation may change: (x1, y1)-(x2, y2) with x2, y2 one
    // past the last pixel (the whole bitmap without a selection), the
    // selection polygon and mask of an attached view. True when a selection
    // limits the area.
    virtual bool GetSelectionBounds(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TPoint*& PolySel,
                                    int32_t& PolySelCount, TIEMask*& Mask);
    // Start of an operation limited to the selection: as BeginOperation,
    // then GetSelectionBounds. ProcBitmap is the work bitmap itself, or, with
    // a non-empty selection mask, a new bitmap holding the mask's bounding
    // box (x1, y1, x2, y2 then cover that bitmap). False: nothing to do.
    bool BeginSelectionWork(TIEPixelFormatSet AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                            const std::string& Caption, TIEBitmap*& ProcBitmap, TIEMask*& Mask);
    // Puts ProcBitmap's pixels (and a changed alpha) back where the mask is
    // set, frees it when it is not the work bitmap, then NotifyTarget.
    void EndSelectionWork(TIEBitmap* ProcBitmap, TIEMask* Mask);
    // Tells the attached view (Update, ImageChange) or image control that
    // the bitmap changed.
    void NotifyTarget();
    // Progress 100, then OnFinishWork (each when assigned).
    virtual void DoFinishWork();
    // OnProgress(this, Percent) when assigned.
    void ReportProgress(int32_t Percent);

    // ---- Undo and redo
    virtual bool CanUndo();
    virtual bool CanRedo();
    virtual int32_t UndoCount();
    virtual int32_t RedoCount();
    // Caption of the entry Index counted from the newest; empty outside.
    virtual std::string GetRedoCaption(int32_t Index);
    virtual std::string GetUndoCaption(int32_t Index);
    // Pushes an entry of that kind (when one can be made), then OnSaveUndo.
    virtual void SaveUndo(TIEUndoSource Source = ieuImage);
    virtual void SaveUndoCaptioned(const std::string& Caption, TIEUndoSource Source = ieuImage);
    // Removes the newest entry / every entry.
    virtual void ClearUndo();
    virtual void ClearAllUndo();
    virtual void Undo(bool AlsoSaveRedo = false);
    // Restores entry Index counted from the newest; the entry stays.
    // AlsoSaveRedo first saves the present state of the same kind as a redo
    // entry.
    virtual void UndoAt(int32_t Index, bool AlsoSaveRedo = false);
    virtual void SaveRedo(TIEUndoSource Source = ieuImage);
    virtual void SaveRedoCaptioned(const std::string& Caption, TIEUndoSource Source = ieuImage);
    virtual void ClearAllRedo();
    virtual void ClearRedo();
    virtual void Redo();
    virtual void RedoAt(int32_t Index);
    void DeleteUndoAt(int32_t Index);
    void DeleteRedoAt(int32_t Index);
    // Kind of the entry Index counted from the OLDEST; ieuUnknown outside.
    TIEUndoSource UndoSourceAt(int32_t Index);
    TIEUndoSource RedoSourceAt(int32_t Index);

    // ---- Geometry operations (processing/geometry/)
    // Canvas to NewWidth x NewHeight without scaling; alignments 0 left/top,
    // 1 centre, 2 right/bottom; new alpha takes AlphaFill.
    void ImageResize(int32_t NewWidth, int32_t NewHeight, uint8_t HorizAlign = 0, uint8_t VertAlign = 0,
                     int32_t AlphaFill = 255);
    void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter = rfNone);
    // Target receives the resampled work bitmap; the work bitmap stays.
    void ResampleTo(TIEBitmap* Target, int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter = rfNone);
    // BackgroundColor -1: the processor's Background. AntialiasMode 0 three
    // shears, 1 bilinear, 2 bicubic.
    void Rotate(double Angle, bool AntiAlias = true, uint8_t AntialiasMode = 0, TColor BackgroundColor = -1);
    // Inclusive corners.
    void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void CropRect(const TRect& Rect);
    void CropTransparency();

    // ---- Colour operations (processing/colour/)
    void ConvertToGray();
    void ConvertTo(int32_t NColors, bool Threshold = true);
    // Palette receives the NColors colours (at least two entries).
    void ConvertToPalette(int32_t NColors, TRGB* Palette, bool Threshold = true);
    void Fill(TRGB Color);
    void Clear();

protected:
    // The view's link to selections, layers and view states (nullptr for a
    // view without them, or without a view).
    TIEProcViewLink* ViewLink() const;

private:
    // Work bitmap management.
    void InstallOwnBitmap();
    void FreeOwnBitmap();
    void UseBitmap(TIEBitmap* Bitmap);
    // Takes the view's current bitmap (or wraps its platform bitmap).
    void TakeViewBitmap(TIEView* View);
    void UnregisterFromView();
    void ForgetView();
    void RewrapLegacyBitmap();

    // Undo internals.
    bool MakeUndoEntry(TIEUndoSource Source, TIEUndoEntry& Entry);
    TIEUndoEntry* PushEntry(TIEUndoList& List, TIEUndoSource Source);
    void RestoreEntry(TIEUndoList& List, TIEUndoEntry* Entry);
    bool WorkBitmapAtLeast2x2() const;

    TIEView* FAttachedVevuzIz = nullptr;
    uint64_t FViewHandlerHandle = 0;
    TColor FOwnBackground = 0;
    TFont FPreviewFont;
    TImage* FAttachedTImage = nullptr;
    TIEBitmap* FWorkBitmap = nullptr;
    bool FOwnsWorkBitmap = false;
    std::unique_ptr<TIPDialogParams> FDialogParams;
    TIEUndoList FUndo;
    TIEUndoList FRedo;
    // Count the entries pushed, so a captioned save knows that its entry
    // was made.
    uint64_t FUndoPushes = 0;
    uint64_t FRedoPushes = 0;
    // The platform bitmap the work bitmap wraps (an image control's picture,
    // or the bitmap of a view that offers no TIEBitmap).
    TBitmap* FLegacyBitmap = nullptr;
};

// Fallback formats of each pixel format, in the order they are tried when
// an operation does not accept the current one (ieEmptyFormat ends a row).
extern const TIEPixelFormat IEPixelFormatFallbacks[IEPixelFormatCount][7];
