#pragma once

// TVevuzIzMView: the thumbnail grid. A TIEView that shows many pictures as
// cells of a grid, in the order of its list of image records; the program's
// picture list is one, and its order is the PDF's page order, so every list
// operation is exact.
//
// Pictures live in two stores: "ILIST" keeps each image's picture (shrunk to
// the cell for ietThumb), "ICACHE" a copy already scaled to the size its cell
// shows it. Both sit in temporary files, so a grid of thousands of pictures
// keeps only a few of them in memory.
//
// Threads. Everything here runs on the GUI thread except the loader thread
// (TIEStarter) and the I/O threads of its jobs. Those never touch a record, a
// store or a companion: a job is keyed by the stable id of its record (never
// by an index, which list operations change), the finished job's picture is
// handed to the GUI thread by a posted message, and the GUI thread stores it
// when the record still exists and drops it otherwise. The view's critical
// section guards only what the threads share: the load queue, the job list
// and the jobs' results.
//
// The class is written in several files by responsibility: records and list
// operations (iemview.cpp, iemview_records*.cpp), the image stores
// (iemview_stores*.cpp), loading (iemview_loading*.cpp, ie_starter.h),
// layout and drawing (iemview_layout*.cpp, iemview_paint*.cpp), selection and
// input (iemview_select*.cpp, iemview_mouse*.cpp, iemview_keys*.cpp).

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/params/progress_record.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/system/sets.h"
#include "platform/windowing/loop/messages.h"
#include "views/base/ieview.h"
#include "views/base/view_change_event.h"
#include "views/base/view_styles.h"
#include "views/grid/iemview_types.h"

// Named here by pointer or reference only: the files that use them include
// their headers themselves, so that a file including the grid does not pull
// in the I/O component, the bitmap, the stores, the filters and the
// transition engine.
class TBitmap;
class TCanvas;
class TCriticalSection;
class TIEBitmap;
class TIEStarter;
class TIETransitionEffects;
class TIEVirtualImageList;
struct TIEVirtualImage;
struct TIEVSoftShadow;
class TIOParamsVals;
class TPicture;
class TPostedMessageReceiver;
class TTimer;
class TStream;
class TVevuzIzIO;
class TVevuzIzMIO;
class TVevuzIzMView;
class TVevuzIzProc;
// processing/transitions/transition_engine.h has its values.
enum TIETransitionType : uint8_t;

// ---------------------------------------------------------------------------
// Caption of one cell position.

class TIEMText : public TObject {
public:
    // With a grid as owner: the grid's caption font of that position and the
    // grid's Background; otherwise clBtnFace.
    TIEMText(TVevuzIzMView* Owner, TIEMTextPosition Position);
    ~TIEMText() override;

    const std::string& Caption() const { return FCaption; }
    // Measures the text with the caption's font and raises the grid's upper
    // gap (top caption) or bottom gap (bottom caption) to make room; gaps are
    // never lowered. Does not lay out or repaint.
    void SetCaption(const std::string& Text);

    TFont* Font() { return &FFont; }
    TColor Background = clBtnFace;
    // bsClear draws the text transparently.
    TBrushStyle BackgroundStyle = bsSolid;
    TIEMTextPosition Position() const { return FPosition; }
    TVevuzIzMView* Owner() const { return FOwner; }
    // 0 cuts the end of an over-long caption ("..." after), 1 its start
    // ("..." before), anything else never cuts.
    uint8_t TruncSide = 1;

private:
    std::string FCaption;
    TFont FFont;
    TVevuzIzMView* FOwner;
    TIEMTextPosition FPosition;
};

// ---------------------------------------------------------------------------
// The record of one image. Allocated and freed by the view.

struct TVevuzIzMViewImage {
    TVevuzIzMView* Owner = nullptr;
    // The picture in the "ILIST" store; nullptr while the image has none.
    TIEVirtualImage* Image = nullptr;
    // The display copy in the "ICACHE" store; nullptr when none.
    TIEVirtualImage* CacheImage = nullptr;
    // Cell in grid coordinates (before scrolling), its row and column.
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Row = 0;
    int32_t Col = 0;
    // Colour behind this image: the view's Background at insertion, then the
    // loading component's after each load.
    TColor Background = clBtnFace;
    // File to load from, or "file::n" for frame n of a multi-frame file;
    // empty when none.
    std::string Name;
    // Why its picture could not be read when the program itself was at
    // fault (memory ran out, a thread or the decoding program could not
    // start): written in the cell in place of a picture, until a later
    // load reads it. Empty otherwise.
    std::string Unread;
    // The application's picture id; negative: none.
    int32_t ID = -1;
    // Milliseconds this frame stays on screen during playback.
    int32_t DTime = 0;
    std::unique_ptr<TIEMText> TopText;
    std::unique_ptr<TIEMText> BottomText;
    std::unique_ptr<TIEMText> InfoText;
    // Where the picture lies inside the last drawn thumbnail.
    TRect ImageRect{};
    int32_t Tag = 0;
    // Never reused within a view: what loader jobs are keyed by.
    uint64_t RecordId = 0;
};

// ---------------------------------------------------------------------------

class TVevuzIzMView : public TIEView {
public:
    explicit TVevuzIzMView(TComponent* AOwner);
    ~TVevuzIzMView() override;
    TVevuzIzMView(const TVevuzIzMView&) = delete;
    TVevuzIzMView& operator=(const TVevuzIzMView&) = delete;

    // Does nothing (a grid is not copied).
    void Assign(TObject* Source);

    // ---- List operations (GUI thread)
    // A new record at Index (appended when Index is at or beyond the count;
    // a negative Index is refused: nothing happens), made current.
    void InsertImage(int32_t Index);
    // As InsertImage, the selection left alone.
    void InsertImageEx(int32_t Index);
    // Appends; returns the new image's index.
    int32_t AppendImage();
    // False for an Index outside the list (negative included). Cancels the
    // image's load, clears the selection, frees the record; the current
    // image stays the same picture where it can. Does not repaint.
    bool DeleteImage(int32_t Index);
    // Deletes every selected image (each once), then lays out and repaints.
    void DeleteSelectedImages();
    void ClearImages();
    // A record per frame of the file ("file::n"); nothing is loaded. A file
    // that claims more frames than MaxFillFrames gets MaxFillFrames records.
    void FillFromFile(const std::string& FileName);
    static constexpr int32_t MaxFillFrames = 10000;
    int32_t GetImageCount() const { return int32_t(FImageList.size()); }

    // ---- Per-image accessors (outside the list: the neutral value shown)
    int32_t GetImageOriginalWidth(int32_t idx);   // 0
    int32_t GetImageOriginalHeight(int32_t idx);  // 0
    void SetImageOriginalWidth(int32_t idx, int32_t Value);
    void SetImageOriginalHeight(int32_t idx, int32_t Value);
    int32_t GetImageRow(int32_t idx) const;  // 0
    int32_t GetImageCol(int32_t idx) const;  // 0
    // Sets the source name and drops the image's id.
    void SetImageFileName(int32_t idx, const std::string& Name);
    std::string GetImageFileName(int32_t idx) const;  // empty
    // A picture of FileName whose read failed for the program's own
    // reason (Reason, as the cell shows it): the record keeps the file and
    // no picture, so that the grid reads it again when it next draws it,
    // and its cell tells why while it still cannot.
    void SetImageUnread(int32_t idx, const std::string& FileName, const std::string& Reason);
    // That reason, or the one of the grid's own last read; empty when the
    // record's picture was read or the file was at fault.
    std::string GetImageUnread(int32_t idx) const;
    // The words in which a cell tells the program's own failure to read
    // its picture; unset, FailureReason's.
    std::function<std::string(const std::exception_ptr&)> UnreadWords;
    void SetImageID(int32_t idx, int32_t ID);
    int32_t GetImageID(int32_t idx) const;  // -1
    int32_t GetImageTag(int32_t idx) const;  // -1
    void SetImageTag(int32_t idx, int32_t Value);
    void SetImageDelayTime(int32_t idx, int32_t Milliseconds);
    int32_t GetImageDelayTime(int32_t idx) const;  // 0
    TColor GetImageBackground(int32_t idx) const;  // Background
    TIEMText* GetImageTopText(int32_t idx) const;     // nullptr
    TIEMText* GetImageBottomText(int32_t idx) const;  // nullptr
    TIEMText* GetImageInfoText(int32_t idx) const;    // nullptr
    // The stored picture's size (0 without one).
    int32_t GetImageWidth(int32_t idx);
    int32_t GetImageHeight(int32_t idx);
    // True when the image has a picture in the first store.
    bool HasStoredImage(int32_t idx) const;
    // The record at idx (nullptr outside the list), for the grid's own
    // drawing and its tests.
    TVevuzIzMViewImage* ImageRecord(int32_t idx) const;

    // ---- Storing pictures
    // Stores a copy of Bitmap as the image's picture (as a thumbnail with
    // ietThumb); the original size becomes Bitmap's size. A picture with a
    // zero side stores the placeholder. Nothing for nullptr or an index
    // outside the list.
    void StoreImageBitmap(int32_t Index, TIEBitmap* Bitmap);
    // A platform bitmap: stored through a wrapper, so the store keeps a copy.
    void StoreImageTBitmap(int32_t Index, TBitmap* Bitmap);
    // The thumbnail of Source for a ThumbWidth x ThumbHeight cell: a new
    // ie24RGB bitmap of the fitted size (1-bit pictures averaged into grey,
    // others resampled by fast linear interpolation, the alpha channel
    // alongside with its pixels of alpha 0 greyed in the colour planes);
    // nullptr when Source already has the fitted size or a zero side (the
    // caller decides) or memory runs out. Source is never changed. Loaders
    // on any thread use this same routine, so a picture never changes look
    // when it is loaded again.
    static std::unique_ptr<TIEBitmap> MakeThumbnail(TIEBitmap* Source, int32_t ThumbWidth, int32_t ThumbHeight);
    // Drops the display copy of one image, or of all.
    void ClearCacheOf(int32_t idx);
    void ClearAllCache();

    // ---- Companions
    // The multi-image I/O companion (one parameter object per image),
    // created on first use.
    virtual TVevuzIzMIO* GetMIO();
    // The processing component, created on first use.
    virtual TVevuzIzProc* GetProc();
    // The view's own I/O component (synchronous loads).
    TVevuzIzIO* GetImageIO() const { return FImageIO.get(); }
    // The transition engine (stored settings only; the grid starts none).
    TIETransitionEffects* GetTransition() const { return FTransition.get(); }
    virtual void SetOnFinishWork(TNotifyEvent Value);
    virtual TNotifyEvent GetOnFinishWork() const { return FOnFinishWork; }
    virtual void SetOnProgress(TIEProgressEvent Value);
    virtual TIEProgressEvent GetOnProgress() const { return FOnProgress; }

    // ---- Change notice of the last list operation
    int32_t GetChangeKind() const { return FChangeKind; }
    int32_t GetChangeIndex() const { return FChangeIndex; }
    int32_t GetChangeTarget() const { return FChangeTarget; }
    // For a move: the new order, entry i being the old index of the record
    // now at i (empty for a move described by index and target alone).
    const std::vector<int32_t>& GetChangePermutation() const { return FChangePermutation; }
    // The base walk, then the change notice is cleared.
    void CallBitmapChangeHandlers() override;

    // ---- TIEView
    void SetBackground(TColor Value) override;
    TBitmap* GetBitmap() override;
    // The current image's picture as a shared view of the first store
    // (loaded synchronously first when it has none); nullptr when no image
    // is current.
    TIEBitmap* GetIEBitmap() override;
    TIEBitmap* GetAlphaChannel() override { return nullptr; }
    bool HasAlphaChannel() override { return false; }
    void RemoveAlphaChannel(bool) override {}

    // ---- Loading
    // The program's road for every added file: LoadImageSync without stream.
    bool SetImageFromFile(int32_t Index, const std::string& FileName, int32_t FrameIndex = 0);
    // Loads the picture of Index from Stream (when given) or FileName with
    // the view's own I/O component. False for an index outside the list, and
    // when the load fails (the placeholder is stored then). The file's
    // parameters go to the companion in both cases.
    bool LoadImageSync(int32_t Index, TStream* Stream, const std::string& FileName, int32_t FrameIndex);
    // The same load split in two, so that many files can be read and shrunk
    // on workers at once: PrepareLoad (any thread, touching nothing of the
    // grid) with the settings taken on the GUI thread beforehand, then
    // StorePreparedLoad on the GUI thread, which gives the record what
    // SetImageFromFile would have given it, thumbnail and parameters alike.
    // A file that cannot be read gets its placeholder; a failure that is no
    // fault of the file (IsProgramFailure: memory ran out, the decoding
    // program could not run) is raised out of PrepareLoad.
    struct TLoadSettings {
        TIEStoreType StoreType = ietNormal;
        int32_t ThumbWidth = 0, ThumbHeight = 0;
        bool AutoAdjustDPI = false;
        TColor Background = 0;
    };
    struct TPreparedLoad {
        std::string FileName;
        TLoadSettings Settings;
        // Made on the GUI thread with the settings; holds the file's
        // parameters after PrepareLoad, and its picture unless a thumbnail
        // was made of it: only the thumbnail waits for the GUI thread then.
        std::unique_ptr<TVevuzIzIO> IO;
        std::unique_ptr<TIEBitmap> Thumb;  // the shrunk picture, when one was made
        int32_t PictureWidth = 0, PictureHeight = 0;  // the picture's size as read
        bool Loaded = false;
    };
    TLoadSettings LoadSettings();
    static void PrepareLoad(TPreparedLoad& Load);
    bool StorePreparedLoad(int32_t Index, TPreparedLoad& Load);
    // Fetches the picture of Index now: through the id handlers, else from
    // its source name. True when nothing failed, or when the program itself
    // failed (the record is kept then, its cell telling why).
    bool RequestImage(int32_t Index);
    // Asks the loader thread for the picture of Index (Position: place in
    // the queue, negative: at the end). False when the loader refuses it.
    bool QueueImageLoad(int32_t Index, int32_t Position = -1);
    // Empties the queue and tells every running job to stop; waits at most
    // about a second for them.
    virtual void StopLoading();
    // Fills Bitmap with the placeholder of a picture that failed: the
    // OnWrongImage handler's, else the file type's icon of the desktop's
    // theme, else a drawn generic icon; ThumbWidth x ThumbHeight.
    virtual void DrawWrongImage(TIEBitmap* Bitmap, int32_t Index);
    // Releases the stored pictures of images more than KeepWindow positions
    // outside [FirstVisible, LastVisible] that can be fetched again.
    void ReleaseFarImages(int32_t FirstVisible, int32_t LastVisible);
    static constexpr int32_t KeepWindow = 15;
    // Loads queued or running, for tests and statistics.
    int32_t QueuedLoadCount();
    int32_t RunningLoadCount();
    // Handles the grid's posted messages (IEM_JOBDONE) on the GUI thread.
    void HandleGridMessage(TMessage& Message);

    // ---- Published properties of records, stores and loading
    TIEStoreType StoreType() const { return FStoreType; }
    void SetStoreType(TIEStoreType Value);
    int32_t ThumbWidth() const { return FThumbWidth; }
    void SetThumbWidth(int32_t Value);
    int32_t ThumbHeight() const { return FThumbHeight; }
    void SetThumbHeight(int32_t Value);
    int32_t ImageCacheSize() const { return FImageCacheSize; }
    void SetImageCacheSize(int32_t Value);
    int32_t ThreadPoolSize() const { return FThreadPoolSize.load(); }
    void SetThreadPoolSize(int32_t Value);
    TIETransitionType TransitionEffect() const { return FTransitionEffect; }
    void SetTransitionEffect(TIETransitionType Value) { FTransitionEffect = Value; }
    int32_t TransitionDuration() const { return FTransitionDuration; }
    void SetTransitionDuration(int32_t Value) { FTransitionDuration = Value; }
    std::string VevuzIzVersion() const { return "3.1.2"; }
    void SetVevuzIzVersion(const std::string&) {}
    // The caption font of a position (copied into each new caption).
    TFont* TextFont(TIEMTextPosition Position) { return &FTextFonts[Position]; }

    TIEImageIDRequestEvent OnImageIDRequest;
    TIEImageIDRequestExEvent OnImageIDRequestEx;
    TIEWrongImageEvent OnWrongImage;
    TIEProgressEvent OnIOProgress;

    // ===================================================================
    // Layout, drawing, selection, mouse and keys
    // (iemview_layout*.cpp, iemview_paint*.cpp, iemview_select*.cpp,
    // iemview_mouse*.cpp, iemview_keys*.cpp)
    // ===================================================================

    // Called by the list operations and the loaders as well:
    // Drops every display copy and lays out.
    void Update() override;
    // Lays out and repaints, keeping the display copies.
    void UpdateLayout();
    void LockPaint() override;
    int32_t UnlockPaint() override;
    int32_t DecPaintLock() override;
    int32_t PaintLockCount() const { return FLockPaint; }
    // Starts or stops frame playback.
    void SetPlaying(bool Value);
    bool Playing() const { return FPlaying; }
    // Selects Index (the selection step of the selection operations), then
    // lays out and repaints outside a batch.
    void SetSelectedImage(int32_t Index);
    int32_t CurrentImage() const { return FCurrentImage; }
    // Clears the selection (deselect notices), then lays out and repaints.
    void DeselectAll();
    // Clears the selection without layout: the current picture's view is
    // released with write-back, deselect notices fire, no image is current.
    void ClearSelection();
    // Moves the selected images to Index (positions of the list before the
    // move); goes through PermuteImages.
    void MoveSelectedImagesTo(int32_t Index);

    // ---- Selection
    // With EnableMultiSelect: every image selected, the last one current.
    void SelectAll();
    // A batch of programmatic selection: the selection is cleared, each
    // SetSelectedImage then only adds to the list; EndSelectImages makes
    // the last one current. No select notices.
    void BeginSelectImages();
    void EndSelectImages();
    bool IsSelected(int32_t Index) const;
    int32_t GetSelectedCount() const { return int32_t(SelectionList.size()); }
    // The i-th selected index, -1 outside the list.
    int32_t GetSelectedImages(int32_t i) const;
    // The image whose cell holds the client point, -1 in the gaps and
    // beyond the images.
    int32_t ImageAtPos(int32_t X, int32_t Y);
    // Where images dropped at the client point go: the index of the cell
    // under it (insert before), after a row's last cell right of it, the
    // count below the last image; always within [0, count].
    int32_t InsertionIndexAtPos(int32_t X, int32_t Y);
    // Starts the platform's drag of the grid; true when one is under way.
    // While it lasts a mouse release selects nothing.
    bool BeginImageDrag(bool Immediate, int32_t Threshold);
    // Ends it with a drop.
    void EndImageDrag();
    bool ImageDragging() const { return FDragging; }
    virtual void DoImageSelect(int32_t Index);
    virtual void DoImageDeselect(int32_t Index);
    virtual void DoViewChange(int32_t Change);

    // ---- Layout
    // Cells per row: GridWidth, or as many as fit for -1; 0 is one endless
    // row.
    int32_t ColumnCount();
    // The view origin (scroll offsets), held to [0, limit].
    int32_t ViewX() const { return FViewX; }
    int32_t ViewY() const { return FViewY; }
    void SetViewX(int32_t Value);
    void SetViewY(int32_t Value);
    void SetViewXY(int32_t X, int32_t Y);
    // The limits of the origin: the extent less the client size, at least 0.
    int32_t MaxViewX();
    int32_t MaxViewY();
    int32_t ExtentX() const { return FExtentX; }
    int32_t ExtentY() const { return FExtentY; }
    double HScrollScale() const { return FHScrollScale; }
    double VScrollScale() const { return FVScrollScale; }
    TIEScrollBarParams& HorizontalScrollBarParams() { return FHorizontalBarParams; }
    TIEScrollBarParams& VerticalScrollBarParams() { return FVerticalBarParams; }
    // Indices of the first and last visible cells of the last paint.
    int32_t FirstVisibleIndex() const { return FFirstVisible; }
    int32_t LastVisibleIndex() const { return FLastVisible; }

    // ---- Drawing
    // Paints the whole client area into Dest (the back buffer, or an
    // application's bitmap of the client size).
    virtual void PaintTo(TBitmap* Dest);
    // A caption shortened to fit Width on Canvas's font: Side 0 keeps its
    // first characters and appends "...", 1 puts "..." before its last
    // ones, anything else never cuts.
    static std::string ShortenCaption(TCanvas& Canvas, const std::string& Caption, uint8_t Side, int32_t Width);

    // ---- Published settings of layout, drawing and input
    TScrollStyle ScrollBars() const { return FScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    bool FlatScrollBars() const { return FFlatScrollBars; }
    void SetFlatScrollBars(bool Value);
    // Borders below 0 are refused.
    int32_t HorizBorder() const { return FHorizBorder; }
    void SetHorizBorder(int32_t Value);
    int32_t VertBorder() const { return FVertBorder; }
    void SetVertBorder(int32_t Value);
    // The caption space of the cells (with ShowText off, the base gaps).
    int32_t UpperGap() const { return FShowText ? FUpperGap : FBaseUpperGap; }
    void SetUpperGap(int32_t Value);
    int32_t BottomGap() const { return FShowText ? FBottomGap : FBaseBottomGap; }
    void SetBottomGap(int32_t Value);
    // -1: as many columns as fit; other negative values act as 0.
    int32_t GridWidth() const { return FGridWidth; }
    void SetGridWidth(int32_t Value);
    TIEMDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TIEMDisplayMode Value);
    TIEMStyle Style() const { return FStyle; }
    void SetStyle(TIEMStyle Value);
    TIESStyle SelectionStyle() const { return FSelectionStyle; }
    void SetSelectionStyle(TIESStyle Value);
    bool VisibleSelection() const { return FVisibleSelection; }
    void SetVisibleSelection(bool Value);
    int32_t SelectionWidth() const { return FSelectionWidth; }
    void SetSelectionWidth(int32_t Value);
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor Value);
    TColor ThumbnailsBackground() const { return FThumbnailsBackground; }
    void SetThumbnailsBackground(TColor Value);
    TIEBackgroundStyle ThumbnailsBackgroundStyle() const { return FThumbnailsBackgroundStyle; }
    void SetThumbnailsBackgroundStyle(TIEBackgroundStyle Value);
    int32_t ThumbnailsBorderWidth() const { return FThumbnailsBorderWidth; }
    void SetThumbnailsBorderWidth(int32_t Value);
    TColor ThumbnailsBorderColor() const { return FThumbnailsBorderColor; }
    void SetThumbnailsBorderColor(TColor Value);
    bool ThumbnailsInternalBorder() const { return FThumbnailsInternalBorder; }
    void SetThumbnailsInternalBorder(bool Value);
    TColor ThumbnailsInternalBorderColor() const { return FThumbnailsInternalBorderColor; }
    void SetThumbnailsInternalBorderColor(TColor Value);
    TIEBackgroundStyle BackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TIEBackgroundStyle Value);
    TPicture* WallPaper() const { return FWallPaper.get(); }
    // Copies the picture.
    void SetWallPaper(const TPicture* Value);
    TIEWallPaperStyle WallPaperStyle() const { return FWallPaperStyle; }
    void SetWallPaperStyle(TIEWallPaperStyle Value);
    bool EnableAlphaChannel() const { return FEnableAlphaChannel; }
    void SetEnableAlphaChannel(bool Value);
    bool DrawImageBackground() const { return FDrawImageBackground; }
    void SetDrawImageBackground(bool Value);
    bool EnableMultiSelect() const { return FEnableMultiSelect; }
    void SetEnableMultiSelect(bool Value);
    TIEMultiSelectionOptions MultiSelectionOptions() const { return FMultiSelectionOptions; }
    void SetMultiSelectionOptions(TIEMultiSelectionOptions Value) { FMultiSelectionOptions = Value; }
    TIEMMouseInteract MouseInteract() const { return FMouseInteract; }
    virtual void SetMouseInteract(TIEMMouseInteract Value) { FMouseInteract = Value; }
    TIEMKeyInteract KeyInteract() const { return FKeyInteract; }
    virtual void SetKeyInteract(TIEMKeyInteract Value) { FKeyInteract = Value; }
    bool RemoveCorrupted() const { return FRemoveCorrupted; }
    void SetRemoveCorrupted(bool Value) { FRemoveCorrupted = Value; }
    bool FillThumbnail() const { return FFillThumbnail; }
    void SetFillThumbnail(bool Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    TIEVSoftShadow& SoftShadow() { return *FSoftShadow; }
    void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);

    TViewChangeEvent OnViewChange;
    TIEImageSelectEvent OnImageSelect;
    TIEImageSelectEvent OnImageDeselect;
    TIEImageDrawEvent OnBeforeImageDraw;
    TIEImageDrawEventEx OnBeforeImageDrawEx;
    TIEImageDrawEvent OnImageDraw;
    TIEImageDraw2Event OnImageDraw2;
    TIEMProgressEvent OnDrawProgress;
    TNotifyEvent OnAllDisplayed;
    TIEPlayFrameEvent OnPlayFrame;

    // Why the last paint could not draw the grid (the program's own
    // failure: no memory for it, a thread that could not start), as the
    // grid showed it in its place; empty when it drew.
    const std::string& DrawFailure() const { return FDrawFailure; }

protected:
    // ---- Platform handlers
    void Paint() override;
    // The grid's place filled with its background and Reason written there.
    void PaintWhyBlank(const std::string& Reason);
    bool WMEraseBkgnd(TCanvas& Canvas) override;
    void WMSize() override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void DblClick() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    bool WMMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos) override;

    // ---- Layout and drawing internals
    // Places the cells and computes the extent.
    void PlaceCells();
    // Lays out (dropping the display copies when asked) and repaints.
    void DoLayout(bool DropCopies);
    // Sets the origin held to its limits; true when it changed.
    bool ApplyOrigin(int32_t X, int32_t Y);
    void SyncScrollBarPositions();
    // Draws one cell into Dest (under the load lock).
    void DrawCell(TBitmap* Dest, int32_t Index, bool Selected);
    // The picture area's display copy, made from the stored picture when
    // missing; nullptr when the image has neither.
    TIEVirtualImage* DisplayCopyOf(TVevuzIzMViewImage& Record, int32_t AreaWidth, int32_t AreaHeight);
    void PlayStep();
    // ---- Selection internals
    // The selection step of every operation.
    void SelectOne(int32_t Index);
    // Selecting the image at a point with modifiers (the mouse's step).
    void SelectAtPos(int32_t Index, TShiftState Shift);
    // Rebuilds the selection as a range from From to To.
    void SelectRangeFrom(int32_t From, int32_t To, TShiftState Shift);
    bool CellFullyVisible(int32_t Index);
    // Scroll handling of one bar's scroll code.
    void ScrollMessage(bool Vertical, int32_t Code, int32_t Pos);

    // Wheel turns not yet worth a row (touchpads send small steps).
    int32_t FWheelAccumulated = 0;
    // Playback timer (made when playback first starts).
    std::unique_ptr<TTimer> FPlayTimer;
    // The picture drawn in a cell goes through this tile (reused).
    std::unique_ptr<TBitmap> FTile;
    // The pass is asked to start again (an image was deleted in it).
    bool FPaintRestart = false;
    // Captions as they fit their cells, by caption object; an entry counts
    // only while its caption, truncation side, font and width still match.
    struct TCaptionFit {
        std::string Caption;
        int32_t Width = -1;
        uint8_t Side = 0;
        TFont Font;
        std::string Text;
        int32_t TextWidth = 0;
        int32_t TextHeight = 0;
    };
    std::unordered_map<const TIEMText*, TCaptionFit> FCaptionFits;

    // ===================================================================
    // End of layout, drawing, selection, mouse and keys
    // ===================================================================

protected:
    // ---- Records
    std::unique_ptr<TVevuzIzMViewImage> NewRecord();
    void FreeRecord(std::unique_ptr<TVevuzIzMViewImage> Record);
    // The index of the record with that id, -1 when it is gone.
    int32_t IndexOfRecord(uint64_t RecordId) const;
    // Puts the records in the order given (entry i: old index of the record
    // that goes to i; every index once), sets the change notice to a move
    // with that permutation, Index and Target, and tells the companions.
    // Returns False, changing nothing, when Order is not a permutation of
    // the list. Selection, layout and repaint are the caller's.
    bool PermuteImages(const std::vector<int32_t>& Order, int32_t Index, int32_t Target);
    void SetChange(int32_t Kind, int32_t Index, int32_t Target);

    // ---- Stores
    // Deletes the picture and the display copy of a record.
    void DropRecordImages(TVevuzIzMViewImage& Record);
    // Stores a bitmap already prepared for the store (no thumbnailing).
    void StorePrepared(TVevuzIzMViewImage& Record, TIEBitmap* Bitmap, int32_t OriginalWidth,
                       int32_t OriginalHeight);
    // Makes both stores anew.
    void CreateStores();
    // The current image's picture view, released (with write-back when asked).
    void ReleaseSelectedBitmap(bool WriteBack);

    // ---- Loading
    // The thumbnail load settings for an I/O component's parameters (any
    // thread).
    static void ApplyThumbnailParams(TIOParamsVals* Params, TIEStoreType StoreType, int32_t ThumbWidth,
                                     int32_t ThumbHeight);
    // The file's picture into IO's bitmap as every road of the grid reads
    // it (any thread): a metafile drawn at the thumbnail's width, another
    // picture by its content, an HD Photo's reduced decode only when it
    // fills the thumbnail. True when it gave a picture to show, whole or the
    // part a damaged file held; raises only what the load raises.
    static bool LoadPictureFile(TVevuzIzIO& IO, const std::string& FileName, TIEStoreType StoreType,
                                int32_t ThumbWidth, int32_t ThumbHeight);
    // The failure of a load through IO that raised Failure (nullptr: none)
    // when the program itself is at fault (IsProgramFailure, or the failure
    // a reader kept in IO); nullptr otherwise. IO's kept failure is taken.
    static std::exception_ptr ProgramFailureOfLoad(TVevuzIzIO& IO, const std::exception_ptr& Failure);
    // That failure as its cell tells it (UnreadWords, else FailureReason);
    // empty for none.
    std::string UnreadText(const std::exception_ptr& Failure) const;
    // After a synchronous load into Bitmap: parameters to the companion,
    // background, the picture stored, the original size from the file.
    void StoreLoadResult(int32_t Index, TVevuzIzIO* IO, TIEBitmap* Bitmap);
    // The frame loader of a multi-frame file (made when missing).
    TVevuzIzIO* FrameLoader(const std::string& FileName);
    // Loads frame n of FileName with its frame loader; Delay gets the frame's
    // delay in milliseconds. False on failure.
    bool LoadFrame(TVevuzIzIO* IO, const std::string& FileName, int32_t n, int32_t& Delay);
    // Finished jobs' results, on the GUI thread.
    void CollectJobResults();
    // Stops jobs and drops queued loads of records whose cells are not
    // visible (GUI thread).
    void PurgeInvisibleLoads();
    // Whether the cell of a record meets the client area.
    bool RecordCellVisible(const TVevuzIzMViewImage& Record);
    // The placeholder of a picture of FileName that failed: OnWrongImage,
    // else the file type's icon, else a drawn generic icon.
    void DrawPlaceholder(TIEBitmap* Bitmap, int32_t Index, const std::string& FileName);
    // Cancels the queued or running load of a record.
    void CancelLoad(uint64_t RecordId);

    // ---- Data model
    // The image records, in page order.
    std::vector<std::unique_ptr<TVevuzIzMViewImage>> FImageList;
    uint64_t FNextRecordId = 1;
    // "ILIST" and "ICACHE".
    std::unique_ptr<TIEVirtualImageList> FImageStore;
    std::unique_ptr<TIEVirtualImageList> FCacheStore;
    // The current image and the selection (indices in selection order,
    // each at most once).
    int32_t FCurrentImage = -1;
    std::vector<int32_t> SelectionList;
    // The current image's picture as handed out by GetIEBitmap.
    TIEBitmap* FSelectedBitmap = nullptr;
    // Whose picture FSelectedBitmap is.
    TIEVirtualImage* FSelectedImage = nullptr;

    // Selection state flags (see the selection operations).
    bool FMultiSelecting = false;  // additive mode
    bool FRangeSelecting = false;
    bool FSelectBatch = false;
    bool FSelectChanged = false;
    int32_t FSelectionAnchor = 0;
    bool FPressedInside = false;
    TPoint FPressPoint{};
    TPoint FPressOrigin{};
    int32_t FPressImage = -1;
    int32_t FLastReached = -1;
    bool FRangeDone = false;
    bool FDoubleClickPending = false;
    bool FDragging = false;
    bool FUserAction = false;
    bool FDestroying = false;

    // Geometry and drawing settings.
    TScrollStyle FScrollBars = ssBoth;
    TIEStoreType FStoreType = ietNormal;
    int32_t FThumbWidth = 100;
    int32_t FThumbHeight = 100;
    int32_t FHorizBorder = 4;
    int32_t FVertBorder = 4;
    int32_t FUpperGap = 0;
    int32_t FBottomGap = 0;
    int32_t FBaseUpperGap = 0;
    int32_t FBaseBottomGap = 0;
    int32_t FGridWidth = 0;
    TIEMDisplayMode FDisplayMode = mdGrid;
    TIEMStyle FStyle = iemsACD;
    TIESStyle FSelectionStyle = iessAround;
    bool FVisibleSelection = true;
    int32_t FSelectionWidth = 2;
    TColor FSelectionColor = TColor(16752800);
    TColor FThumbnailsBackground = clBtnFace;
    TIEBackgroundStyle FThumbnailsBackgroundStyle = iebsSolid;
    int32_t FThumbnailsBorderWidth = 0;
    TColor FThumbnailsBorderColor = clBtnFace;
    bool FThumbnailsInternalBorder = false;
    TColor FThumbnailsInternalBorderColor = clBlack;
    TIEBackgroundStyle FBackgroundStyle = iebsSolid;
    std::unique_ptr<TPicture> FWallPaper;
    TIEWallPaperStyle FWallPaperStyle = iewoNormal;
    bool FEnableAlphaChannel = true;
    bool FDrawImageBackground = false;
    bool FEnableMultiSelect = false;
    TIEMultiSelectionOptions FMultiSelectionOptions;
    TIEMMouseInteract FMouseInteract{mmiSelect};
    TIEMKeyInteract FKeyInteract{mkiMoveSelected};
    bool FRemoveCorrupted = false;
    int32_t FImageCacheSize = 10;
    bool FFlatScrollBars = false;
    TIETransitionType FTransitionEffect{};  // iettNone
    int32_t FTransitionDuration = 1000;
    bool FFillThumbnail = true;
    bool FShowText = true;
    // Held apart so that the grid's header needs no filters header.
    std::unique_ptr<TIEVSoftShadow> FSoftShadow;
    int32_t FChessboardSize = 16;
    TBrushStyle FChessboardBrushStyle = bsSolid;
    TColor FGradientEndColor = TColor(0xFF0000);
    TColor FSelectionACDBackground = clHighlight;
    TColor FSelectionACDText = clHighlightText;
    // One caption font per position.
    TFont FTextFonts[3];
    // View origin (scroll offsets) and the extent the cells cover.
    int32_t FViewX = 0;
    int32_t FViewY = 0;
    int32_t FExtentX = 0;
    int32_t FExtentY = 0;
    // Scroll state: pixels per scroll unit and the bars' settings.
    double FHScrollScale = 1.0;
    double FVScrollScale = 1.0;
    TIEScrollBarParams FHorizontalBarParams;
    TIEScrollBarParams FVerticalBarParams;
    // The back buffer (ie24RGB, a platform bitmap) and the paint lock.
    std::unique_ptr<TIEBitmap> FBackBuffer;
    std::string FDrawFailure;
    int32_t FLockPaint = 0;
    bool FLayingOut = false;
    // Playback.
    bool FPlaying = false;
    int32_t FFrame = 0;
    TIEMDisplayMode FSaveDisplayMode = mdGrid;
    int32_t FSaveSelected = -1;
    bool FPlayStepping = false;
    // Visible range of the last paint and its all-displayed state.
    int32_t FFirstVisible = -1;
    int32_t FLastVisible = -1;
    bool FAllDisplayed = false;

    // Change notice.
    int32_t FChangeKind = IEChangeNone;
    int32_t FChangeIndex = 0;
    int32_t FChangeTarget = 0;
    std::vector<int32_t> FChangePermutation;

    // Companions and events handed to them.
    std::unique_ptr<TVevuzIzIO> FImageIO;
    TVevuzIzMIO* FMIO = nullptr;   // owned through the component tree
    TVevuzIzProc* FProc = nullptr;  // owned through the component tree
    TNotifyEvent FOnFinishWork;
    TIEProgressEvent FOnProgress;
    std::unique_ptr<TIETransitionEffects> FTransition;

    // Loading: frame loaders of multi-frame files, the loader thread and
    // what it shares with the GUI thread (under FLoadLock).
    std::vector<std::unique_ptr<TVevuzIzIO>> FFrameLoaders;
    friend class TIEStarter;
    friend class TIEMText;
    struct TLoadJob;
    struct TLoadRequest {
        uint64_t RecordId = 0;
        std::string FileName;
        TColor Background = clBtnFace;
        // The settings in force when the load was asked for.
        TIEStoreType StoreType = ietNormal;
        int32_t ThumbWidth = 0;
        int32_t ThumbHeight = 0;
    };
    // Held apart so that the grid's header needs no threading header.
    std::unique_ptr<TCriticalSection> FLoadLock;
    std::vector<TLoadRequest> FLoadQueue;
    std::vector<std::unique_ptr<TLoadJob>> FLoadJobs;
    std::atomic<int32_t> FThreadPoolSize{5};
    std::unique_ptr<TIEStarter> FStarter;
    std::unique_ptr<TPostedMessageReceiver> FMessageReceiver;
    // A job-finished message is queued and not handled yet.
    bool FJobMessagePending = false;
};
