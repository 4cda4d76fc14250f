// The object store of TVevuzIzVect: records, adding copies, fonts, user
// data, polylines, extents, copies between views and removing everything.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/bitmap/iebitmap.h"
#include "core/geometry/vector_geometry.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect.h"
#include "views/vector/vect_text_encoding.h"

// Holds vector objects as heap records whose handle is their index in FObjects, with FDrawOrder
// listing the same handles. Methods given a handle resolve it through GetObjRecord, which also
// accepts the template and the last object. AddObjectFrom makes a new object out of a source
// record, and the copies between views pass through it too. Polyline points stay in their own
// coordinates, and PolylineScale with PolylinePointToBitmap maps them from PolyBase onto the
// object's rectangle.
TVectObject::TVectObject() : ArcEnd(2 * std::numbers::pi)
{
    for (TPoint& P : AnglePoints)
        P = {AnglePointUnset, 0};
    // The shadow of a fresh object lies right under it.
    SoftShadow.OffsetX = 0;
    SoftShadow.OffsetY = 0;
}

TVectObject::TVectObject(const TVectObject&) = default;
TVectObject::TVectObject(TVectObject&&) noexcept = default;
TVectObject& TVectObject::operator=(const TVectObject&) = default;
TVectObject& TVectObject::operator=(TVectObject&&) noexcept = default;
TVectObject::~TVectObject() = default;

// AddObjectFrom orders X and Y separately for the other kinds. Doing that to a line from (10,0) to
// (0,10) would give (0,0) to (10,10), the other diagonal.
bool TVectObject::KeepsCornerOrder() const
{
    return Kind == vokLine || Kind == vokRuler || Kind == vokPolyline || Kind == vokLabelLine;
}

void PolylineScale(const TVectObject& Obj, double& SX, double& SY)
{
    // Widened before subtracting, since two int32 corners can lie further apart than an int32
    // holds.
    const int64_t BaseW = int64_t(Obj.PolyBase.Right) - Obj.PolyBase.Left;
    const int64_t BaseH = int64_t(Obj.PolyBase.Bottom) - Obj.PolyBase.Top;
    // A base 100 wide on a rectangle from 50 to 250 gives 2.0. If X2 lies left of X1 the factor is
    // negative and the points come out mirrored.
    SX = BaseW != 0 ? double(int64_t(Obj.X2) - Obj.X1) / double(BaseW) : 1.0;
    SY = BaseH != 0 ? double(int64_t(Obj.Y2) - Obj.Y1) / double(BaseH) : 1.0;
}

namespace {

int32_t ClampToInt32(double V)
{
    // The negated test also catches NaN, which fails every comparison; casting such a value, or
    // one out of range, to int32_t would be undefined.
    if (!(V > -2147483648.0))
        return INT32_MIN;
    if (V > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(V);
}

}  // namespace

// With PolyBase.Left 10, SX 2 and X1 100, a point at x 15 lands on 5 * 2 + 100 = 110. The offset
// is rounded before X1 is added, so a tie falls the same way wherever the object stands.
TPoint PolylinePointToBitmap(const TVectObject& Obj, const TPoint& P, double SX, double SY)
{
    // Rounded half to even, as the points were placed when drawn.
    const double X = std::nearbyint((double(P.X) - Obj.PolyBase.Left) * SX) + Obj.X1;
    const double Y = std::nearbyint((double(P.Y) - Obj.PolyBase.Top) * SY) + Obj.Y1;
    return {ClampToInt32(X), ClampToInt32(Y)};
}

// ---- Records

TVectObject* TVevuzIzVect::GetObjRecord(int32_t hobj)
{
    return const_cast<TVectObject*>(static_cast<const TVevuzIzVect*>(this)->GetObjRecord(hobj));
}

const TVectObject* TVevuzIzVect::GetObjRecord(int32_t hobj) const
{
    if (hobj == hobjTemplate)
        return &FTemplate;
    // In an empty view this gives -1, which the range test below turns into null.
    if (hobj == hobjLast)
        hobj = ObjectsCount() - 1;
    if (hobj < 0 || hobj >= ObjectsCount())
        return nullptr;
    // The record is allocated on its own, so this pointer stays valid when FObjects grows, but not
    // once the object is removed.
    return FObjects[static_cast<size_t>(hobj)].get();
}

TVectObject* TVevuzIzVect::ObjForChange(int32_t hobj) { return GetObjRecord(hobj); }

void TVevuzIzVect::UpdateIfObject(int32_t hobj)
{
    // The template is not among the objects, so changing it calls for no repaint.
    if (hobj != hobjTemplate)
        Update();
}

int32_t TVevuzIzVect::AddObjectFrom(const TVectObject& Record)
{
    // Record may belong to this same view: growing FObjects moves only the owning pointers, so the
    // reference can still be read after the push.
    auto Owned = std::make_unique<TVectObject>(Record);
    TVectObject& Obj = *Owned;
    // What the new object must not share with the source.
    Obj.BitmapIndex = -1;
    // Emptied for each kind here; the switch below gives back from Record only what the kind uses.
    Obj.Text.clear();
    Obj.Font.reset();
    Obj.MemoCharFormat.clear();
    Obj.MemoFormats.clear();
    Obj.CurvePoints.clear();
    Obj.ScreenPoints.clear();
    Obj.UserData = nullptr;
    Obj.UserDataLen = 0;
    Obj.UserDataBlock.reset();
    Obj.UserObject.reset();

    // Taken before the push, so that it equals the index the record is about to get.
    const int32_t Handle = ObjectsCount();
    FObjects.push_back(std::move(Owned));
    FDrawOrder.push_back(Handle);

    // A user object is cloned, since it points back to one owner and one record. If Clone returns
    // null, the new object simply has no user object.
    if (Obj.Kind == vokUser && Record.UserObject) {
        std::shared_ptr<TIEVUserObject> Clone(Record.UserObject->Clone().release());
        if (Clone) {
            Clone->Owner = this;
            Clone->Record = &Obj;
            Clone->SetHandle(Handle);
            Obj.UserObject = std::move(Clone);
        }
    }
    // The index is set by handle, which names the new record only after the push above.
    if (Obj.Kind == vokBitmap || (Obj.Kind == vokMemo && Obj.MemoHasBitmap != 0))
        SetObjBitmapIndex(Handle, Record.BitmapIndex);

    switch (Obj.Kind) {
    case vokText:
    case vokLabelLine:
    case vokUser:
        Obj.Text = Record.Text;
        Obj.Font = Record.Font;
        Obj.CurvePoints = Record.CurvePoints;
        break;
    case vokMemo:
        Obj.Text = Record.Text;
        Obj.Font = Record.Font;
        if (!Record.MemoCharFormat.empty()) {
            Obj.MemoCharFormat = Record.MemoCharFormat;
            // Keeps one format index per character: three indices for a text of five characters
            // are padded with two zeros, and surplus ones are cut.
            Obj.MemoCharFormat.resize(Record.Text.size(), 0);
            Obj.MemoFormats = Record.MemoFormats;
        }
        break;
    case vokRuler:
    case vokAngle:
        Obj.Font = Record.Font;
        break;
    case vokBitmap:
        // A picture's caption is stored with it; keep it with the copy.
        Obj.Text = Record.Text;
        break;
    default:
        break;
    }

    if (!Obj.KeepsCornerOrder()) {
        if (Obj.X1 > Obj.X2)
            std::swap(Obj.X1, Obj.X2);
        if (Obj.Y1 > Obj.Y2)
            std::swap(Obj.Y1, Obj.Y2);
    }
    // The source record may hold points left from another kind; only a polyline keeps them.
    if (Obj.Kind != vokPolyline) {
        Obj.PolyPoints.clear();
        Obj.PolyBase = {};
    }
    return Handle;
}

void TVevuzIzVect::SetObjFont(int32_t hobj, const TFont& Font)
{
    TVectObject* Obj = ObjForChange(hobj);
    if (Obj == nullptr)
        return;
    Obj->Font = LogFontFromFont(Font);
    // A LOGFONTA has no colour, so the font's colour is kept as the pen colour.
    Obj->PenColor = Font.Color();
    UpdateIfObject(hobj);
}

TFontStyles TVevuzIzVect::GetObjFontStyles(int32_t hobj) const
{
    const TVectObject* Obj = GetObjRecord(hobj);
    if (Obj == nullptr || !Obj->Font)
        return {};
    return LogFontStyles(&*Obj->Font);
}

void TVevuzIzVect::SetObjUserData(int32_t hobj, void* Data)
{
    if (TVectObject* Obj = ObjForChange(hobj)) {
        // The old pointer may have led into UserDataBlock, so the block is released along with it.
        // The length is untouched and is set by SetObjUserDataLen.
        Obj->UserData = Data;
        Obj->UserDataBlock.reset();
    }
}

void TVevuzIzVect::SetObjUserDataLen(int32_t hobj, int32_t Len)
{
    if (TVectObject* Obj = ObjForChange(hobj))
        Obj->UserDataLen = std::max(Len, 0);
}

// ---- Removing everything

void TVevuzIzVect::RemoveAllObjects()
{
    ResetInteraction();
    // Must come before the lists are cleared, as the snapshot is written from the objects still in
    // them.
    SaveUndoIfAuto();
    FObjects.clear();
    FObjects.shrink_to_fit();
    FDrawOrder.clear();
    FDrawOrder.shrink_to_fit();
    FSelection.clear();
    FSelection.shrink_to_fit();
    // The template keeps its picture: it is taken out of the table before
    // the table goes and given back afterwards.
    std::unique_ptr<TIEBitmap> TemplatePicture;
    const int32_t TemplateIndex = FTemplate.BitmapIndex;
    if (TemplateIndex >= 0 && TemplateIndex < BitmapTableSize())
        TemplatePicture = std::move(FBitmaps[static_cast<size_t>(TemplateIndex)].Bitmap);
    FBitmaps.clear();
    // The old index named an entry of the table just emptied, so it is reset before the picture is
    // stored again.
    FTemplate.BitmapIndex = -1;
    if (TemplatePicture)
        SetObjBitmap(hobjTemplate, TemplatePicture.get());
    DoVectorialChanged();
    Update();
}

// ---- Polylines

void TVevuzIzVect::AddPolylinePoint(int32_t hobj, int32_t X, int32_t Y)
{
    TVectObject* Obj = ObjForChange(hobj);
    if (Obj == nullptr)
        return;
    // Only an immediate repeat is dropped; coming back to an earlier point still adds one.
    if (!Obj->PolyPoints.empty() && Obj->PolyPoints.back() == TPoint{X, Y})
        return;
    Obj->PolyPoints.push_back({X, Y});
    Obj->X1 = std::min(Obj->X1, X);
    Obj->Y1 = std::min(Obj->Y1, Y);
    Obj->X2 = std::max(Obj->X2, X);
    Obj->Y2 = std::max(Obj->Y2, Y);
    // With the base equal to the rectangle the scale is 1 and the offset zero, so points are taken
    // in bitmap pixels.
    Obj->PolyBase = {Obj->X1, Obj->Y1, Obj->X2, Obj->Y2};
}

// Shrinks the rectangle and the base to the points together. With a base of 0 to 100 on a
// rectangle of 0 to 200, points at 20 and 60 map to 40 and 120; the new pair, 20 to 60 on 40 to
// 120, still has scale 2 and leaves them in place.
void TVevuzIzVect::RecomputePolylineBounds(int32_t hobj)
{
    TVectObject* Obj = ObjForChange(hobj);
    if (Obj == nullptr || Obj->PolyPoints.empty())
        return;
    double SX = 1, SY = 1;
    PolylineScale(*Obj, SX, SY);
    // Starts inside out, so the first point sets all four sides.
    TRect Mapped{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    TRect Raw{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TPoint& P : Obj->PolyPoints) {
        const TPoint M = PolylinePointToBitmap(*Obj, P, SX, SY);
        Mapped = {std::min(Mapped.Left, M.X), std::min(Mapped.Top, M.Y), std::max(Mapped.Right, M.X),
                  std::max(Mapped.Bottom, M.Y)};
        Raw = {std::min(Raw.Left, P.X), std::min(Raw.Top, P.Y), std::max(Raw.Right, P.X), std::max(Raw.Bottom, P.Y)};
    }
    // Stored only after the loop, because the mapping reads X1, Y1 and PolyBase for each point.
    Obj->X1 = Mapped.Left;
    Obj->Y1 = Mapped.Top;
    Obj->X2 = Mapped.Right;
    Obj->Y2 = Mapped.Bottom;
    Obj->PolyBase = Raw;
}

// ---- Extent and copies

void TVevuzIzVect::GetObjectsExtent(TRect& Rect) const
{
    // Worked out in 64 bits (a corner at the int32 limit is no overflow)
    // and held to the largest picture side the view makes of it.
    constexpr int64_t MaxSide = 65535;
    int64_t Right = 0, Bottom = 0;
    for (const auto& Obj : FObjects) {
        // Corners are inclusive, hence the 1: an object ending at x 63 needs a width of 64.
        // Starting from 0, an empty view yields an empty rectangle.
        Right = std::max(Right, int64_t(std::max(Obj->X1, Obj->X2)) + 1);
        Bottom = std::max(Bottom, int64_t(std::max(Obj->Y1, Obj->Y2)) + 1);
    }
    Rect = {0, 0, static_cast<int32_t>(std::min(Right, MaxSide)), static_cast<int32_t>(std::min(Bottom, MaxSide))};
}

int32_t TVevuzIzVect::CopyObjectTo(int32_t hobj, TVevuzIzVect* Dest)
{
    const TVectObject* Obj = GetObjRecord(hobj);
    if (Obj == nullptr || Dest == nullptr)
        return hobjNone;
    TVectObject Copy = *Obj;
    // The picture goes into Dest's own table; the index names an entry
    // there, never the one it had here.
    int32_t DestIndex = -1;
    if (Obj->Kind == vokBitmap || (Obj->Kind == vokMemo && Obj->MemoHasBitmap != 0))
        if (TIEBitmap* Picture = GetBitmapOfIndex(Obj->BitmapIndex))
            DestIndex = Dest->StoreBitmapCopy(*Picture);
    // Keeps AddObjectFrom from applying an index of this view's table to Dest; the right one is
    // set on the new record afterwards.
    Copy.BitmapIndex = -1;
    const int32_t Handle = Dest->AddObjectFrom(Copy);
    Dest->GetObjRecord(Handle)->BitmapIndex = DestIndex;
    Dest->Update();
    return Handle;
}

void TVevuzIzVect::CopyObjectsTo(TVevuzIzVect* Dest)
{
    if (Dest == nullptr)
        return;
    // Dest may be this view, and then every copy appends to FDrawOrder. Looping over the list
    // itself would run over a vector that grows underneath it.
    const std::vector<int32_t> Order = FDrawOrder;
    for (int32_t Handle : Order)
        CopyObjectTo(Handle, Dest);
    Dest->Update();
}

// ---- Memos in the text control

void TVevuzIzVect::PutMemoIntoControl(const TVectObject& Obj, TIETextControl& Control)
{
    // The three parts travel together: the indices run parallel to the text and point into the
    // formats.
    Control.SetContent(Obj.Text, Obj.MemoCharFormat, Obj.MemoFormats);
}

void TVevuzIzVect::TakeMemoFromControl(TVectObject& Obj, const TIETextControl& Control)
{
    Obj.Text = Control.Text();
    Obj.MemoCharFormat = Control.FormatIndices();
    Obj.MemoFormats = Control.Formats();
}
