#pragma once

// TVevuzIzVect: the single-image view with a layer of vector objects over
// its picture (lines with arrow heads, boxes, ellipses, arcs, pictures,
// texts, rulers, polylines, angle measures, formatted memos, labelled lines
// and user objects). Objects live in bitmap coordinates, so they follow
// zoom and scrolling; they are drawn over the image on every repaint,
// created and edited with the mouse, and stored as an "IEV" block. The view
// also measures the polygon selection and drag lengths in a unit of length.
//
// An object is named by its handle: its index in the record array in the
// order of addition. Handles never change while the object exists; only
// RemoveAllObjects (and Assign) ends objects. Four negative handles have
// fixed meanings (hobjTemplate ... hobjNone in vect_types.h, with the other
// small names; the object record is in vect_object.h).
//
// The declaration is shared by several source groups, each with its own
// section below: the model, file and undo (ievect.cpp, ievect_objects*.cpp,
// ievect_file*.cpp, ievect_undo.cpp, ievect_units.cpp), the drawing and
// hit-testing (ievect_draw*.cpp, ievect_hit*.cpp) and the mouse and
// keyboard (ievect_mouse*.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/resample/resample_filters.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/logfont.h"
#include "platform/system/streams.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/loop/messages.h"
#include "processing/undo/undo_types.h"
#include "views/imageview/vevuzizview.h"
#include "views/vector/vect_object.h"
#include "views/vector/vect_types.h"

class TBitmap;
class TCanvas;
class TIEBitmap;
class TIECanvas;
class TIEEdit;
class TIETextControl;
class TPen;
class TBrush;
class TPicture;
class TTimer;

class TVevuzIzVect : public TVevuzIzView {
public:
    explicit TVevuzIzVect(TComponent* AOwner);
    ~TVevuzIzVect() override;

    // =====================================================================
    // Model: objects, bitmap table, properties, measures, file and undo
    // (ievect.cpp, ievect_objects*.cpp, ievect_units.cpp, ievect_file*.cpp,
    // ievect_undo.cpp)
    // =====================================================================

    // nullptr: resets the interaction and removes all objects (after the
    // inherited assignment). A vector view: the same, then a copy of every
    // object of Source and its MeasureScale.
    void Assign(TObject* Source) override;
    // Inherited layout pass, then the in-place editor follows its object.
    void Update() override;

    // ---- Objects
    int32_t ObjectsCount() const { return static_cast<int32_t>(FObjects.size()); }
    // The record of a handle (hobjTemplate, hobjLast or 0 ... count - 1);
    // nullptr for hobjAll, hobjNone and handles out of range.
    TVectObject* GetObjRecord(int32_t hobj);
    const TVectObject* GetObjRecord(int32_t hobj) const;
    // Appends a copy of Record and returns its handle.
    int32_t AddObjectFrom(const TVectObject& Record);
    // The drawing order (first drawn first; hit search runs backwards).
    const std::vector<int32_t>& DrawOrder() const { return FDrawOrder; }
    // The selection, in the order of selection.
    const std::vector<int32_t>& Selection() const { return FSelection; }
    int32_t SelectedObjectsCount() const { return static_cast<int32_t>(FSelection.size()); }
    // The font's logical description into the record (allocated when
    // missing); PenColor takes the font colour.
    void SetObjFont(int32_t hobj, const TFont& Font);
    TFontStyles GetObjFontStyles(int32_t hobj) const;
    // The bitmap table. SetObjBitmap(nullptr) and a negative index leave the
    // object without picture; setting the picture the object already holds
    // changes nothing.
    void SetObjBitmap(int32_t hobj, TIEBitmap* Bitmap);
    void SetObjBitmapIndex(int32_t hobj, int32_t Index);
    // A 24-bit Width x Height picture of the system icon IconName
    // ("error", "warning", "information", "question", "application").
    void SetObjBitmapIcon(int32_t hobj, const std::string& IconName, int32_t Width, int32_t Height);
    // The picture of a table entry; nullptr for an index outside the table
    // or a free entry.
    TIEBitmap* GetBitmapOfIndex(int32_t Index) const;
    TIEBitmap* GetObjBitmap(int32_t hobj) const;
    int32_t BitmapTableSize() const { return static_cast<int32_t>(FBitmaps.size()); }
    int32_t BitmapRefCount(int32_t Index) const;
    // Removes free entries, renumbering the indexes of template and objects.
    void PackBitmapTable();
    // Stores pointer and length as given (the view never frees them).
    void SetObjUserData(int32_t hobj, void* Data);
    void SetObjUserDataLen(int32_t hobj, int32_t Len);
    void RemoveAllObjects();
    // Appends (X, Y) in bitmap pixels unless equal to the last point,
    // widening the corners and PolyBase.
    void AddPolylinePoint(int32_t hobj, int32_t X, int32_t Y);
    // After points were moved, inserted or deleted: the corners become the
    // box of the mapped points and PolyBase the box of the stored ones.
    void RecomputePolylineBounds(int32_t hobj);
    // (0, 0) to one past the largest right and bottom corner of all objects.
    void GetObjectsExtent(TRect& Rect) const;
    void CopyObjectsTo(TVevuzIzVect* Dest);
    int32_t CopyObjectTo(int32_t hobj, TVevuzIzVect* Dest);
    // Hands a memo's text and formats to a text control and back; the
    // record holds them again when TakeMemoFromControl returns.
    static void PutMemoIntoControl(const TVectObject& Obj, TIETextControl& Control);
    static void TakeMemoFromControl(TVectObject& Obj, const TIETextControl& Control);

    // ---- Properties
    TIEUnits MUnit() const { return FMUnit; }
    void SetMUnit(TIEUnits Value);
    int32_t FloatDigits() const { return FFloatDigits; }
    void SetFloatDigits(int32_t Value);
    int32_t FloatPrecision() const { return FFloatPrecision; }
    void SetFloatPrecision(int32_t Value);
    bool ShareBitmaps() const { return FShareBitmaps; }
    void SetShareBitmaps(bool Value) { FShareBitmaps = Value; }
    bool ZoomObjectsWidth() const { return FZoomObjectsWidth; }
    void SetZoomObjectsWidth(bool Value);
    TResampleFilter BitmapResampleFilter() const { return FBitmapResampleFilter; }
    void SetBitmapResampleFilter(TResampleFilter Value);
    int32_t ObjUndoLimit() const { return FObjUndoLimit; }
    void SetObjUndoLimit(int32_t Value) { FObjUndoLimit = Value; }
    bool ObjAutoUndo() const { return FObjAutoUndo; }
    void SetObjAutoUndo(bool Value) { FObjAutoUndo = Value; }
    TIEVUndoMode ObjUndoMode() const { return FObjUndoMode; }
    void SetObjUndoMode(TIEVUndoMode Value) { FObjUndoMode = Value; }
    bool ObjAntialias() const { return FObjAntialias; }
    void SetObjAntialias(bool Value);
    bool SelectOnMouseDown() const { return FSelectOnMouseDown; }
    void SetSelectOnMouseDown(bool Value) { FSelectOnMouseDown = Value; }
    TPicture* ObjGripImage() const { return FObjGripImage.get(); }
    // Copies the picture; GripSize becomes half its larger side.
    void SetObjGripImage(const TPicture* Value);
    bool SupersampleObjects() const { return FSupersampleObjects; }
    virtual void SetSupersampleObjects(bool Value);
    TVectInteract VectorInteract() const { return FVectorInteract; }
    void SetVectorInteract(TVectInteract Value) { FVectorInteract = Value; }
    // A non-empty set removes the object-making and editing items from
    // VectorInteract (measures and vmiNoClickObject stay) and resets the
    // interaction.
    void SetMouseInteract(TIEMouseInteract Value) override;
    // The published settings above, by name, for stored forms.
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // ---- Public fields
    bool ShowMeasureHint = false;
    int32_t MaxHitDistance = -1;
    int32_t HitTolerance = 1;
    int32_t GripSize = 5;
    uint8_t GripShape = 1;  // 0 square, 1 round
    std::unique_ptr<TPen> GripPen;
    std::unique_ptr<TBrush> GripBrush;
    bool CenterMoveGrip = false;
    bool HitClearBoxInterior = false;
    bool MoveOutside = true;
    bool RubberBandSelect = true;
    bool EditTextOnCreate = true;
    uint8_t PolylineEnd = 0;  // 0 double-click, 2 release
    bool AllowOutsidePoints = false;
    bool CenterNewObjects = false;
    bool RulerUpright = true;
    bool AngleShowInner = false;
    bool FastDrawWhileDragging = true;
    bool HitBitmapAlpha = true;
    bool DrawingDisabled = false;
    bool HideObjectsInLayers = false;
    bool MeasureIncludesPointer = true;

    // ---- Measures
    double MeasureScale() const { return FMeasureScale; }
    // Stores the scale, recomputes the unit sizes, redraws the hint, updates.
    void SetMeasureScale(double Value);
    double UnitPerPixelX() const { return FUnitPerPixelX; }
    double UnitPerPixelY() const { return FUnitPerPixelY; }
    void ComputeUnitSizes();
    // The unit sizes of another unit at the view's resolution and scale.
    void UnitSizesOf(uint8_t Unit, double& PerPixelX, double& PerPixelY) const;
    // Area and perimeter of the base view's polygon selection in MUnit.
    double MeasureSelectionArea();
    double MeasureSelectionLength();
    // A measured value in fixed notation with FloatPrecision significant
    // digits and FloatDigits decimals.
    std::string FormatMeasure(double Value) const;
    void SetDpiX(int32_t Value) override;
    void SetDpiY(int32_t Value) override;

    // ---- The "IEV" block and the combined block of layers and objects.
    // Every block is read as untrusted input into a list of its own that
    // replaces the view's objects only when all of it was read, so a block
    // that cannot be read leaves the objects (and template) as they were.
    void WriteVectorBlock(TStream& Stream);
    bool ReadVectorBlock(TStream& Stream);
    // Probes; the stream position is restored. Never raise.
    static bool IsVectorBlock(TStream& Stream);
    static bool IsAllBlock(TStream& Stream);
    // False for an empty name; EFOpenError for a file that cannot be opened.
    bool LoadVectorFile(const std::string& FileName);
    // False, nothing written, when Codec cannot keep every layer.
    bool WriteAllBlock(TStream& Stream, int32_t Codec);
    bool ReadAllBlock(TStream& Stream);
    bool LoadAllFile(const std::string& FileName);
    // One record (hobjAll or hobjNone: every object in drawing order) in the
    // newest layout.
    void WriteObject(TStream& Stream, int32_t hobj);
    // One record of block version Version from Stream (the part of a
    // decompressed record stream); hobjNone when it cannot be read or adds
    // no object (a group adds its members).
    int32_t ReadObject(TStream& Stream, char Version, bool BitmapsLoaded);

    // ---- Undo snapshots (each a complete "IEV" block)
    void SaveUndoIfAuto();
    void SaveObjUndo();
    void DiscardLastObjUndo();
    void ClearObjUndo();
    // Withdraws the snapshot taken at a press that changed nothing.
    void WithdrawObjUndo();
    int32_t ObjUndoCount() const { return static_cast<int32_t>(FObjUndo.size()); }
    TMemoryStream* ObjUndoAt(int32_t Index) const;
    bool ProcSaveUndoState(TIEUndoSource Kind, TMemoryStream& Stream) override;
    void ProcRestoreUndoState(TIEUndoSource Kind, TMemoryStream& Stream) override;

    // ---- Notifications (virtual slots in their order)
    virtual void DoVectorialChanged();
    virtual void DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY);
    virtual void DoObjectClick(int32_t hobj);
    virtual void DoObjectDblClick(int32_t hobj);
    virtual void DoObjectOver(int32_t hobj);
    virtual void DoVectorialChangedOnce();
    virtual void DoNewObject(int32_t hobj);
    virtual void DoUserSelectObject(int32_t hobj);
    virtual void DoUserDeselectObject(int32_t hobj);
    // Ends an in-place edit, forgets the hovered user object, any creation
    // and grip drag; updates when an edit was open.
    void ResetInteraction();

    // ---- Events
    TNotifyEvent OnSelectObject;
    TIEUserSelectObject OnUserSelectObject;
    TIEUserSelectObject OnUserDeselectObject;
    TIEVMeasureHintEvent OnMeasureHint;
    TIEOnPresentMeasure OnPresentMeasure;
    TNotifyEvent OnVectorialChanged;
    TNotifyEvent OnBeforeVectorialChanged;  // kept, raised by nothing here
    TIEVDragLenEndEvent OnDragLenEnd;
    TIEVNewObject OnNewObject;
    TIEVObjectMoveResizeEvent OnObjectMoveResize;
    TIEVObjectClickEvent OnObjectClick;
    TIEVObjectClickEvent OnObjectDblClick;
    TIEVObjectClickEvent OnObjectOver;
    TKeyEvent OnTextKeyDown;
    TNotifyEvent OnActivateTextEdit;
    TNotifyEvent OnDeactivateTextEdit;
    TIEDrawObjectEvent OnBeforeDrawObject;
    TIEDrawObjectEvent OnAfterDrawObject;
    // Lives in the memo editor control.
    TNotifyEvent GetOnTextEditCursorMoved() const;
    void SetOnTextEditCursorMoved(TNotifyEvent Value);

protected:
    void WMSize() override;

    // ---- Model state (shared: the other sections read and write it)
    struct TBitmapEntry {
        std::unique_ptr<TIEBitmap> Bitmap;  // nullptr: free entry
        int32_t RefCount = 0;
    };
    // Records by handle; each record stays at its address while it exists.
    std::vector<std::unique_ptr<TVectObject>> FObjects;
    std::vector<int32_t> FDrawOrder;
    std::vector<int32_t> FSelection;
    std::vector<TBitmapEntry> FBitmaps;
    TVectObject FTemplate;
    std::vector<std::unique_ptr<TMemoryStream>> FObjUndo;

    TIEUnits FMUnit = ieuPIXELS;
    int32_t FFloatDigits = 2;
    int32_t FFloatPrecision = 15;
    bool FShareBitmaps = true;
    bool FZoomObjectsWidth = true;
    TResampleFilter FBitmapResampleFilter = rfNone;
    int32_t FObjUndoLimit = 1;
    bool FObjAutoUndo = false;
    TIEVUndoMode FObjUndoMode = ieumSeparated;
    bool FObjAntialias = true;
    bool FSelectOnMouseDown = true;
    std::unique_ptr<TPicture> FObjGripImage;
    bool FSupersampleObjects = false;
    TVectInteract FVectorInteract;
    double FMeasureScale = 1.0;
    double FUnitPerPixelX = 1.0;
    double FUnitPerPixelY = 1.0;
    bool FDestroying = false;

    // ---- Interaction state (the mouse section drives it; ResetInteraction
    // and the notifications above read it)
    uint8_t FCreationKind = vokNone;    // kind being created (0 none)
    int32_t FPolylineCreating = -1;     // handle of the polyline being made
    int32_t FAngleCreating = -1;        // handle of the angle being made
    TPoint FLastPolylinePoint{};        // screen
    TPoint FCurrentPoint{};             // band point (screen)
    int32_t FGripDragged = 0;           // grip being dragged (0 none)
    TPoint FMoveAccum{};                // move offset applied in this drag (bitmap)
    int32_t FPressedPolyPoint = -1;
    int32_t FPressedPolySegment = -1;
    bool FObjectsChanged = false;       // changed during the current mouse action
    bool FChangedOnce = false;          // DoVectorialChangedOnce already fired
    bool FUndoTaken = false;            // a snapshot was taken at the press
    bool FObjectsMoved = false;         // selected objects are being dragged
    bool FIgnoreNextMove = false;
    bool FClickedSelected = false;
    int32_t FTextEditIndex = -1;        // object edited in place (-1 none)
    int32_t FHoveredUserObject = -1;    // user object under the pointer
    // The two in-place editors, hidden until an edit opens.
    TIEEdit* FTextEditor = nullptr;
    TIETextControl* FMemoEditor = nullptr;

    // Model helpers shared by the sections.
    // The record of hobj for an operation that changes it (nullptr for none).
    TVectObject* ObjForChange(int32_t hobj);
    // Drops one reference on a table entry (frees the picture at the last).
    void ReleaseBitmapRef(int32_t Index);
    // A free entry (or a new last one) holding a copy of Bitmap, count 1.
    int32_t StoreBitmapCopy(TIEBitmap& Bitmap);
    // The view's objects replaced by a list read elsewhere.
    struct TReadObjects;
    void AdoptReadObjects(TReadObjects& Read);
    // Adds a record read from a block, taking its user data and instance.
    int32_t AddReadRecord(TVectObject& Record);
    // Writes the records of every object (count first) into Stream.
    void WriteAllRecords(TStream& Stream);
    void UpdateIfObject(int32_t hobj);

    // =====================================================================
    // Drawing and hit-testing (ievect_draw*.cpp, ievect_hit*.cpp)
    // =====================================================================
public:
    void DrawObjects(TIEBitmap* Dest, bool BitmapCoords, int32_t hobj, bool Antialias, TBitmap* DestBitmap);
    bool DrawObject(TVectObject& Obj, int32_t hobj, bool DrawingAlpha, int32_t Scale, TIEBitmap* DestIE,
                    bool ScreenCoords, bool ClipToView, TBitmap* DestBitmap);
    void PaintObjects(TBitmap* DestBitmap);
    void RenderObjectsTo(TIEBitmap* Bitmap, bool Antialias, int32_t hobj = hobjAll);
    void RenderObjectsToBitmap(bool Antialias);
    void DrawSelectionGrips(TCanvas& Canvas);
    void DrawObjectGrips(TCanvas& Canvas, TVectObject& Obj);
    // Style: 0 normal grip, 1 diamond (centre move grip).
    void DrawGrip(TCanvas& Canvas, TIECanvas& IECanvas, int32_t X, int32_t Y, int32_t Style);
    void DrawPolylineHandles(TCanvas& Canvas);
    virtual void DrawLineBand(bool Erase);
    virtual void DrawBoxBand(bool Erase);
    virtual void DrawEllipseBand(bool Erase);
    virtual void DrawMeasureBand();
    virtual void DrawAngleBand();
    // -999999 for X or Y: the last position.
    void DrawMeasureHint(int32_t X, int32_t Y);
    void RestoreUnderHint();
    void RedrawMeasureHint(int32_t X, int32_t Y);
    void FastDrawTimer(TObject* Sender);
    void DrawLayers(TIEBitmap* Dest, std::vector<uint8_t*>* DestRows, bool Decorations, bool PaintBackground,
                    const TRect* Clip) override;

    // Selection (reading hobjLast as the last object where said).
    void SelectObj(int32_t hobj);
    void AddToSelection(int32_t hobj);
    bool IsObjSelected(int32_t hobj) const;
    void UnselectObj(int32_t hobj);
    void ClearSelection();
    void UnselectAll();
    void SelectInRect(int32_t hobj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void GetSelectedObjectsBounds(TRect& Rect);
    // Hit-testing (bitmap coordinates unless said).
    double ObjectDistance(const TVectObject& Obj, int32_t X, int32_t Y);
    int32_t FindObjectAt(int32_t X, int32_t Y, bool SelectableOnly, double& Distance);
    int32_t FindObjectAtScreen(int32_t X, int32_t Y, double& Distance);
    int32_t GripAt(int32_t X, int32_t Y, int32_t& Grip);
    bool PointInGrip(int32_t GripX, int32_t GripY, int32_t X, int32_t Y) const;

protected:
    void Paint() override;
    // Per-kind drawing.
    void DrawArrowHead(TIECanvas& Canvas, int32_t Shape, int32_t TX, int32_t TY, int32_t OX, int32_t OY,
                       int32_t Width, int32_t Length, TRect& Bounds);
    void DrawLineLabel(TIECanvas& Canvas, TVectObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                       double Zoom, TRect& Bounds);
    void DrawTextObject(TIECanvas& Canvas, TVectObject& Obj, int32_t hobj, const TRect& Dest, double ZoomX,
                        double ZoomY, bool DrawingAlpha, TRect& Bounds);
    void DrawRotatedChar(TIECanvas& Canvas, const TRect& Box, char32_t Ch, double FromX, double FromY, double ToX,
                         double ToY, int32_t Angle, TRect& Bounds);
    TRect GlyphExtent(TCanvas& Canvas, char32_t Ch);
    void DrawRuler(TIECanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t RulerType,
                   uint8_t RulerUnit, int32_t PenWidth, TColor PenColor, const LOGFONTA* Font, double ZoomDivX,
                   double ZoomDivY, double Length, TRect& Bounds);
    void DrawAngle(TIECanvas& Canvas, const TPoint (&Points)[3], const LOGFONTA* Font, double ZoomDivX,
                   double ZoomDivY, int32_t Scale, bool ScreenCoords, TRect& Bounds, int32_t PenWidth, TColor PenColor);
    void DrawBitmapObject(TIECanvas& Canvas, TVectObject& Obj, const TRect& Dest, TIEBitmap* DestIE,
                          TBitmap* DestBitmap, int32_t PenWidth, TRect& Bounds);
    void DrawBitmapBorder(TIEBitmap* DestIE, TBitmap* DestBitmap, TRect& Rect, int32_t Width, TColor Color);
    void AndFillRect(TBitmap* Dest, const TRect& Rect, TColor Color);
    int32_t ScaledPenWidth(const TVectObject& Obj, double ZoomX, double ZoomY) const;
    int32_t ObjToDestX(int32_t X, bool ScreenCoords, int32_t Scale) const;
    int32_t ObjToDestY(int32_t Y, bool ScreenCoords, int32_t Scale) const;

    // Drawing state.
    std::unique_ptr<TIEBitmap> FComposeBuffer;
    bool FFastDrawing = false;
    std::unique_ptr<TTimer> FFastDrawTimer;
    std::unique_ptr<TPen> FRubberBandPen;
    TPoint FHintPos{};
    std::unique_ptr<TBitmap> FHintSave;
    std::unique_ptr<TFont> FHintFont;
    std::unique_ptr<TBrush> FHintBrush;
    TColor FHintFrameColor1 = 0x808080;
    TColor FHintFrameColor2 = 0xFFFFFF;
    double FHintLastValue = 0;

    // --- vdraw additions below this line ---
    // Destination corners of an object being drawn and the drawing's scale.
    struct TDestCorners {
        int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        int32_t X2p = 0, Y2p = 0;  // destinations of X2 + 1 and Y2 + 1
        double ZoomX = 1, ZoomY = 1;
        int32_t Scale = 1;
        bool Screen = true;
    };
    // A grip of a selected object on the screen (grip numbers of GripAt).
    struct TGripPlace {
        int32_t Grip;
        int32_t X, Y;
    };
    enum class TBandKind : uint8_t { None, Line, Box, Ellipse, Measure, Angle };

    // Destinations computed in 64 bits and held to the drawable range.
    int32_t DestX64(int64_t X, bool ScreenCoords, int32_t Scale) const;
    int32_t DestY64(int64_t Y, bool ScreenCoords, int32_t Scale) const;
    bool FastDrawActive() const;
    bool EnsureComposeBuffers(int32_t Width, int32_t Height);
    void ComposeObject(TVectObject& Obj, int32_t hobj, int32_t Factor, bool Antialias, bool ScreenCoords,
                       TBitmap* DestBitmap);
    void DrawObjectKind(TIECanvas& Canvas, TVectObject& Obj, int32_t hobj, const TDestCorners& D, int32_t PenWidth,
                        bool DrawingAlpha, TIEBitmap* DestIE, TBitmap* DestBitmap);
    void DrawRoundEnds(TIECanvas& Canvas, const TVectObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                       int32_t PenWidth);
    void DrawPolylineObject(TIECanvas& Canvas, TVectObject& Obj, const TDestCorners& D, TRect& Bounds);
    void FillGrey(TBitmap* Dest, const TRect& Rect, uint8_t Grey);
    TCanvas* MeasureCanvas();
    void SelectObjFont(TCanvas& Canvas, const LOGFONTA* Font, double Zoom, int32_t ZeroHeight, TColor Color,
                       uint8_t TextQuality);
    void DrawCurveText(TIECanvas& Canvas, TVectObject& Obj, const TRect& Dest, TRect& Bounds);
    void DrawMemo(TIECanvas& Canvas, TVectObject& Obj, const TRect& Dest, double Zoom, bool DrawingAlpha);
    TRect DestRectToBitmap(const TRect& R) const;
    void SelectMeasureFont(TCanvas& Canvas, const LOGFONTA* Font, double Zoom, TColor Color);
    void PaintMeasureHint(TCanvas& Canvas);
    TRect GripCorners(const TVectObject& Obj) const;
    bool MeetsShownArea(const TRect& R) const;
    std::vector<TGripPlace> GripPlaces(const TVectObject& Obj, const TRect& R) const;
    TPoint CentreGripPlace(const TRect& R) const;
    // The band runs from the press point to the current point.
    TPoint BandStart() const;
    void SetBand(TBandKind Kind, bool Erase);
    void HideBands();
    void PaintBands(TCanvas& Canvas);
    double BitmapDistance(const TVectObject& Obj, int32_t X, int32_t Y);
    int32_t ResolveHandle(int32_t hobj) const;

    // The antialiasing of the drawing under way: the caller's choice.
    bool FDrawAntialias = true;
    // Set while an object is drawn onto no surface, only to learn what it
    // would touch (DrawnRect).
    bool FMeasuringOnly = false;
    std::unique_ptr<TCanvas> FMeasureSurface;
    // The clip of a composited object's drawing; set while it is drawn
    // into the composition buffers.
    bool FClipping = false;
    bool FComposing = false;
    TRect FDrawClip{};
    // Mode of the drawing under way (for LabelBox).
    bool FDrawScreen = true;
    int32_t FDrawScale = 1;
    // The grey drawing of a composited object's alpha, and the renderer's
    // caches of one DrawObjects call.
    std::unique_ptr<TIEBitmap> FComposeAlpha;
    std::vector<uint8_t*> FComposeRows;
    std::vector<int32_t> FComposeColumns, FComposeRowTable;
    // Overlays drawn by Paint.
    TBandKind FBand = TBandKind::None;
    TPoint FBandFrom{}, FBandTo{};
    bool FHintShown = false;
    std::string FHintText;

    // =====================================================================
    // Mouse and keyboard (ievect_mouse*.cpp)
    // =====================================================================
public:
    bool IsEditingText() const { return FTextEditIndex >= 0; }
    void ClickSelect(TShiftState Shift, int32_t X, int32_t Y, bool AtPress);
    void MoveObject(int32_t hobj, int32_t DX, int32_t DY);
    // Deltas of the corners (X1, Y1, X2, Y2) a grip stands for; Keep keeps
    // the proportions of DownRect.
    void ResizeObject(int32_t hobj, int32_t DX1, int32_t DY1, int32_t DX2, int32_t DY2, int32_t Grip, bool Keep);
    void AngleBounds(TVectObject& Obj);
    void StartTextEdit();
    virtual void PlaceTextEditor();
    void EndTextEdit();
    // Polyline picking in screen coordinates (-1 none).
    int32_t PolylinePointAt(int32_t X, int32_t Y);
    int32_t PolylineSegmentAt(int32_t X, int32_t Y);
    void DoViewChange(int32_t Change) override;
    void OffsetDragPoints(int32_t DX, int32_t DY) override;
    void WndProc(TMessage& Message) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void TextEditChanged(TObject* Sender);
    void TextEditKeyPress(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void MemoEditKeyPress(TObject* Sender, uint16_t& Key, TShiftState Shift);

    // --- vmouse additions below this line ---
    // The steps of the mouse handlers (ievect_mouse*.cpp).
    void PressAngleStep(TShiftState Shift, int32_t& X, int32_t& Y);
    void PressPolylineStep(TShiftState Shift, int32_t& X, int32_t& Y);
    void PressEditObjects(TShiftState Shift, int32_t X, int32_t Y);
    // Remembers the client point as the last point and adds it to the
    // polyline being made.
    void AddCreatingPolylinePoint(int32_t X, int32_t Y);
    void CreationDragStep(TShiftState Shift, TPoint Raw, int32_t X, int32_t Y);
    void GripDragStep(TShiftState Shift, int32_t X, int32_t Y);
    void PolylinePointDragStep(int32_t X, int32_t Y);
    void RubberBandStep(TShiftState Shift, int32_t X, int32_t Y);
    void HoverStep(TShiftState Shift, int32_t X, int32_t Y);
    void TrackHoveredUserObject(TShiftState Shift, int32_t X, int32_t Y);
    // The user object with an instance exactly under a client point (-1).
    int32_t UserObjectAt(int32_t X, int32_t Y);
    // This drag step's offsets in bitmap pixels (FMoveAccum keeps the total).
    void DragOffsets(int32_t X, int32_t Y, int32_t& DX, int32_t& DY);
    void ReleaseCreation();
    void ReleaseEditing(TShiftState Shift, int32_t X, int32_t Y);
    void ReleasePolylinePoints(TShiftState Shift, int32_t X, int32_t Y);
    // No creation, no grip; a picture dragged unfiltered is drawn again.
    void EndMouseAction();
    // The objects changed: the composed picture is made again and shown.
    void RefreshObjects();
    // The one selected polyline (nullptr when not so) and its points on the
    // screen, mapped from the model.
    std::vector<TPoint> SelectedPolylineScreenPoints(const TVectObject*& Poly);
    // An object's ordered rectangle on the screen (right and bottom one past).
    TRect ObjectScreenRect(const TVectObject& Obj) const;
    void SelectionScreenBounds(TRect& Rect);
    static TRect UnionOf(const TRect& A, const TRect& B, int32_t Margin);
    // Asks for the union of Before and hobj's rectangle now, widened by 8.
    void InvalidateObjectArea(const TRect& Before, int32_t hobj);
    // Moves the base view's press point (snapping, templates that follow
    // the pointer).
    void MovePressPoint(TPoint P);

    TPoint FLastPointer{};  // the last pointer position (client, unclamped)
    bool FHaveLastPointer = false;
    bool FLeftHeld = false;        // the left button went down on the view
    bool FPressWasDouble = false;  // that press was a double click's
    // A polyline point dragged: where it was stored when the drag began.
    TPoint FPolyPointOrigin{};
    bool FPolyPointDragStarted = false;
    // The single-line editor's text before its last change and now (Esc
    // takes the last change back).
    std::string FTextBeforeChange, FTextNow;
    // The memo editor's dialogs while a memo with a fixed font is edited.
    std::function<bool(TFont&)> FSavedFontDialog;
    std::function<bool(TColor&)> FSavedColorDialog;
};
