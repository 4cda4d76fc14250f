// TVevuzIzVect: creation and destruction, the view overrides of the model,
// the properties and the notifications.

#include "views/vector/ievect.h"

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/loop/timer.h"
#include "views/text/ietextc.h"

// Sets up the vector-object layer over the base image view and connects its settings, resizing and
// resolution changes to that layer. Construction builds the editors, template, pens, brushes and
// timer that later calls use without creating them again. Most property setters store a value and
// then call Update, while those that affect measures refresh the unit sizes or the hint instead.
// ResetInteraction is the common way out of an edit or creation, and it runs before objects are
// removed or the view changes mode. The Do methods pass changes on to the event handlers, which
// may be unset.
TVevuzIzVect::TVevuzIzVect(TComponent* AOwner) : TVevuzIzView(AOwner)
{
    // The two hidden in-place editors, owned by the view.
    FTextEditor = new TIEEdit(this);
    FTextEditor->SetVisible(false);
    FMemoEditor = new TIETextControl(this);
    FMemoEditor->SetVisible(false);

    FObjGripImage = std::make_unique<TPicture>();
    ComputeUnitSizes();

    // The template: its picture is the error icon, its font the canvas
    // font named "Arial" (which also gives its pen colour).
    FTemplate = TVectObject();
    // This must follow the reset of FTemplate above, which would otherwise wipe the picture again.
    // The same holds for the font set below.
    SetObjBitmapIcon(hobjTemplate, "error", 64, 64);
    TFont TemplateFont;
    // The canvas's own font is renamed, and the copy keeps its other attributes. Without a canvas,
    // a default font takes the name instead.
    if (TCanvas* Canvas = GetCanvas()) {
        Canvas->Font()->SetName("Arial");
        TemplateFont.Assign(*Canvas->Font());
    } else {
        TemplateFont.SetName("Arial");
    }
    SetObjFont(hobjTemplate, TemplateFont);

    FHintSave = std::make_unique<TBitmap>();
    FHintFont = std::make_unique<TFont>();
    FHintFont->SetColor(clBlack);
    FHintFont->SetStyle(TFontStyles{fsBold});
    FHintBrush = std::make_unique<TBrush>();
    FHintBrush->SetColor(0x60FFFF);
    FHintBrush->SetStyle(bsSolid);
    GripPen = std::make_unique<TPen>();
    GripPen->SetColor(clBlack);
    GripPen->SetStyle(psSolid);
    GripPen->SetWidth(1);
    GripPen->SetMode(pmCopy);
    GripBrush = std::make_unique<TBrush>();
    GripBrush->SetColor(0xBAFFFF);
    GripBrush->SetStyle(bsSolid);
    FRubberBandPen = std::make_unique<TPen>();
    FRubberBandPen->SetColor(clBlack);
    // pmNot inverts the pixels under the pen, so the band shows on light and dark pictures alike
    // and the black set above does not matter.
    FRubberBandPen->SetMode(pmNot);
    FRubberBandPen->SetWidth(1);
    FRubberBandPen->SetStyle(psSolid);
    // The timer has no owner because the unique_ptr frees it; a component owner would be a second
    // one.
    FFastDrawTimer = std::make_unique<TTimer>(nullptr);
    FFastDrawTimer->SetEnabled(false);
    FFastDrawTimer->SetInterval(50);
    FFastDrawTimer->SetOnTimer([this](TObject* Sender) { FastDrawTimer(Sender); });
}

TVevuzIzVect::~TVevuzIzVect()
{
    // Set before the edit is closed, so code reached from EndTextEdit can already tell that the
    // view is going away.
    FDestroying = true;
    if (IsEditingText()) {
        EndTextEdit();
        FTextEditIndex = -1;
    }
    // The timer's callback holds a bare this pointer, so ticking stops before the members are torn
    // down.
    if (FFastDrawTimer)
        FFastDrawTimer->SetEnabled(false);
    // Records, the template's own data and the table go with the members;
    // the editors go with the view's components.
}

void TVevuzIzVect::Assign(TObject* Source)
{
    TVevuzIzView::Assign(Source);
    auto* Other = dynamic_cast<TVevuzIzVect*>(Source);
    // A source of another kind gets only the inherited assignment, and the objects here stay. A
    // null source goes on, to clear them.
    if (Source != nullptr && Other == nullptr)
        return;
    // An open edit or a polyline in the making refers to objects by handle, so it has to end while
    // those objects still exist.
    ResetInteraction();
    RemoveAllObjects();
    if (Other == nullptr || Other == this)
        return;
    Other->CopyObjectsTo(this);
    // The scale is stored directly, not through its setter, so the unit sizes must be recomputed
    // here.
    FMeasureScale = Other->FMeasureScale;
    ComputeUnitSizes();
    DoVectorialChanged();
    Update();
}

void TVevuzIzVect::Update()
{
    // The base pass runs first so that the editor is placed by the new layout, not the old one.
    TVevuzIzView::Update();
    if (IsEditingText())
        PlaceTextEditor();
}

void TVevuzIzVect::WMSize()
{
    TVevuzIzView::WMSize();
    // Ends an open edit first, so the Update below has no editor to place.
    ResetInteraction();
    Update();
}

void TVevuzIzVect::SetDpiX(int32_t Value)
{
    TVevuzIzView::SetDpiX(Value);
    // Unit sizes depend on the resolution, so they are renewed after the base has taken it and
    // before the hint is redrawn with them.
    ComputeUnitSizes();
    RedrawMeasureHint(-999999, -999999);
    Update();
}

void TVevuzIzVect::SetDpiY(int32_t Value)
{
    TVevuzIzView::SetDpiY(Value);
    ComputeUnitSizes();
    RedrawMeasureHint(-999999, -999999);
    Update();
}

void TVevuzIzVect::SetMouseInteract(TIEMouseInteract Value)
{
    TVevuzIzView::SetMouseInteract(Value);
    // An empty set leaves VectorInteract alone, though the interaction is still reset below. With
    // a non-empty one, a VectorInteract of vmiArea plus an editing item shrinks to vmiArea.
    if (!Value.Empty()) {
        // The measures and vmiNoClickObject can live beside the base view's
        // modes; making and editing objects cannot.
        TVectInteract Kept;
        for (TVectInteractItem Item : {vmiArea, vmiLength, vmiNoClickObject})
            if (FVectorInteract.Contains(Item))
                Kept.Include(Item);
        FVectorInteract = Kept;
    }
    ResetInteraction();
}

// ---- Properties

void TVevuzIzVect::SetMUnit(TIEUnits Value)
{
    FMUnit = Value;
    // The template takes the unit too, but rulers already in the view keep theirs.
    FTemplate.RulerUnit = Value;
    ComputeUnitSizes();
    RedrawMeasureHint(-999999, -999999);
}

void TVevuzIzVect::SetFloatDigits(int32_t Value)
{
    FFloatDigits = Value;
    RedrawMeasureHint(-999999, -999999);
}

void TVevuzIzVect::SetFloatPrecision(int32_t Value)
{
    FFloatPrecision = Value;
    RedrawMeasureHint(-999999, -999999);
}

void TVevuzIzVect::SetZoomObjectsWidth(bool Value)
{
    FZoomObjectsWidth = Value;
    Update();
}

void TVevuzIzVect::SetBitmapResampleFilter(TResampleFilter Value)
{
    FBitmapResampleFilter = Value;
    Update();
}

void TVevuzIzVect::SetObjAntialias(bool Value)
{
    // Setting the same value again costs no redraw.
    if (FObjAntialias == Value)
        return;
    FObjAntialias = Value;
    Update();
}

void TVevuzIzVect::SetObjGripImage(const TPicture* Value)
{
    if (Value == nullptr)
        FObjGripImage->SetGraphic(nullptr);
    else
        FObjGripImage->Assign(*Value);
    // Integer half of the larger side: a 15 x 21 picture gives 10. When the picture is removed,
    // GripSize keeps its last value.
    if (FObjGripImage->Graphic() != nullptr)
        GripSize = std::max(FObjGripImage->Width(), FObjGripImage->Height()) / 2;
}

void TVevuzIzVect::SetSupersampleObjects(bool Value)
{
    FSupersampleObjects = Value;
    Update();
}

// Goes through the setters, so a stored value has the same side effects as one set in code. Names
// not known here go to the base view, whose result is returned.
bool TVevuzIzVect::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (Name == "MUnit") {
        // A unit outside 0 to IEUnitsCount - 1 becomes 0; IEUnitsCount itself is already out of
        // range.
        SetMUnit(static_cast<TIEUnits>(Value >= 0 && Value < IEUnitsCount ? Value : 0));
    } else if (Name == "FloatDigits") {
        SetFloatDigits(static_cast<int32_t>(Value));
    } else if (Name == "FloatPrecision") {
        SetFloatPrecision(static_cast<int32_t>(Value));
    } else if (Name == "ShareBitmaps") {
        SetShareBitmaps(Value != 0);
    } else if (Name == "ZoomObjectsWidth") {
        SetZoomObjectsWidth(Value != 0);
    } else if (Name == "BitmapResampleFilter") {
        SetBitmapResampleFilter(static_cast<TResampleFilter>(Value));
    } else if (Name == "ObjUndoLimit") {
        SetObjUndoLimit(static_cast<int32_t>(Value));
    } else if (Name == "ObjAutoUndo") {
        SetObjAutoUndo(Value != 0);
    } else if (Name == "ObjUndoMode") {
        // Any number other than ieumShared is taken as ieumSeparated.
        SetObjUndoMode(Value == ieumShared ? ieumShared : ieumSeparated);
    } else if (Name == "ObjAntialias") {
        SetObjAntialias(Value != 0);
    } else if (Name == "SelectOnMouseDown") {
        SetSelectOnMouseDown(Value != 0);
    } else {
        return TVevuzIzView::SetPublishedOrdinal(Name, Value);
    }
    return true;
}

// Reads the same names that SetPublishedOrdinal accepts, so a new setting must be added to both.
// Booleans come back as 0 or 1.
bool TVevuzIzVect::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (Name == "MUnit")
        Value = FMUnit;
    else if (Name == "FloatDigits")
        Value = FFloatDigits;
    else if (Name == "FloatPrecision")
        Value = FFloatPrecision;
    else if (Name == "ShareBitmaps")
        Value = FShareBitmaps;
    else if (Name == "ZoomObjectsWidth")
        Value = FZoomObjectsWidth;
    else if (Name == "BitmapResampleFilter")
        Value = FBitmapResampleFilter;
    else if (Name == "ObjUndoLimit")
        Value = FObjUndoLimit;
    else if (Name == "ObjAutoUndo")
        Value = FObjAutoUndo;
    else if (Name == "ObjUndoMode")
        Value = FObjUndoMode;
    else if (Name == "ObjAntialias")
        Value = FObjAntialias;
    else if (Name == "SelectOnMouseDown")
        Value = FSelectOnMouseDown;
    else
        return TVevuzIzView::GetPublishedOrdinal(Name, Value);
    return true;
}

TNotifyEvent TVevuzIzVect::GetOnTextEditCursorMoved() const { return FMemoEditor->OnCursorMoved; }

// The handler is kept in the memo editor itself, so this relies on the control made in the
// constructor.
void TVevuzIzVect::SetOnTextEditCursorMoved(TNotifyEvent Value) { FMemoEditor->OnCursorMoved = std::move(Value); }

// ---- Notifications

void TVevuzIzVect::DoVectorialChanged()
{
    FObjectsChanged = true;
    // Rearms DoVectorialChangedOnce, so its next call raises the event again.
    FChangedOnce = false;
    if (OnVectorialChanged)
        OnVectorialChanged(this);
}

// Raises the event at most once until FChangedOnce is cleared: of three calls in a row, only the
// first reaches the handler. The flag is set even when no handler is assigned.
void TVevuzIzVect::DoVectorialChangedOnce()
{
    if (!FChangedOnce && OnVectorialChanged)
        OnVectorialChanged(this);
    FChangedOnce = true;
}

void TVevuzIzVect::DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY)
{
    // Bit 7 of the grip number is masked off for the handler, so 0x85 arrives as 5. The offsets
    // are references to the caller's variables.
    if (OnObjectMoveResize)
        OnObjectMoveResize(this, hobj, Grip & 0x7F, OffsetX, OffsetY);
}

void TVevuzIzVect::DoObjectClick(int32_t hobj)
{
    if (OnObjectClick)
        OnObjectClick(this, hobj);
}

void TVevuzIzVect::DoObjectDblClick(int32_t hobj)
{
    if (OnObjectDblClick)
        OnObjectDblClick(this, hobj);
}

void TVevuzIzVect::DoObjectOver(int32_t hobj)
{
    if (OnObjectOver)
        OnObjectOver(this, hobj);
}

void TVevuzIzVect::DoNewObject(int32_t hobj)
{
    if (OnNewObject)
        OnNewObject(this, hobj);
}

void TVevuzIzVect::DoUserSelectObject(int32_t hobj)
{
    if (OnUserSelectObject)
        OnUserSelectObject(this, hobj);
}

void TVevuzIzVect::DoUserDeselectObject(int32_t hobj)
{
    if (OnUserDeselectObject)
        OnUserDeselectObject(this, hobj);
}

void TVevuzIzVect::ResetInteraction()
{
    // Remembered now because the index is cleared below, after which IsEditingText would answer
    // false.
    const bool WasEditing = IsEditingText();
    if (WasEditing) {
        EndTextEdit();
        FTextEditIndex = -1;
    }
    FHoveredUserObject = -1;
    FCreationKind = vokNone;
    FPolylineCreating = -1;
    FAngleCreating = -1;
    FGripDragged = 0;
    // Redraws only after the state is cleared, so Update finds no edit open. Without an edit
    // nothing is redrawn here, and callers that need it call Update themselves.
    if (WasEditing)
        Update();
}
