// TVevuzIzView's selection record: the selection written to a stream and
// read back (the processing component's selection undo, the view's own
// stack of saved selections across layer changes and zooms).
//
// The record is read as untrusted input: every count and size is checked
// against what the stream still holds before anything is allocated, and
// the selection changes only once the whole record has been read.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

void PutInt(TStream& S, int32_t V)
{
    uint8_t B[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(uint32_t(V) >> 24)};
    S.WriteBuffer(B, 4);
}

void PutByte(TStream& S, uint8_t V)
{
    S.WriteBuffer(&V, 1);
}

// Reads the record's fields in order; any short read marks it failed.
struct TRecordReader {
    TStream& S;
    bool Ok = true;
    int64_t Left() { return S.GetSize() - S.GetPosition(); }
    int32_t Int()
    {
        uint8_t B[4] = {};
        if (!Ok || S.Read(B, 4) != 4) {
            Ok = false;
            return 0;
        }
        return int32_t(uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24);
    }
    uint8_t Byte()
    {
        uint8_t B = 0;
        if (!Ok || S.Read(&B, 1) != 1)
            Ok = false;
        return B;
    }
};

}  // namespace

void TVevuzIzView::SaveSelectionToStream(TStream& Stream)
{
    const TIEMask& M = *FSelectionMask;
    TIESelPolygon& P = FSelPolygons[0];
    P.SyncBox();
    const bool HasRows = M.GetBits() != nullptr && M.GetWidth() > 0 && M.GetHeight() > 0;
    PutInt(Stream, HasRows ? M.GetWidth() : 0);
    PutInt(Stream, HasRows ? M.GetHeight() : 0);
    PutInt(Stream, P.Count());
    for (const TPoint& Q : P.Points) {
        PutInt(Stream, Q.X);
        PutInt(Stream, Q.Y);
    }
    PutInt(Stream, P.Box.Left);
    PutInt(Stream, P.Box.Top);
    PutInt(Stream, P.Box.Right);
    PutInt(Stream, P.Box.Bottom);
    PutByte(Stream, FSelected ? 1 : 0);
    const TIELayer* L = GetCurrentLayerObject();
    PutInt(Stream, L != nullptr ? L->PosX : 0);
    PutInt(Stream, L != nullptr ? L->PosY : 0);
    PutInt(Stream, M.GetBitsPerPixel() == 8 ? 8 : 1);
    PutInt(Stream, M.X1);
    PutInt(Stream, M.Y1);
    PutInt(Stream, M.X2);
    PutInt(Stream, M.Y2);
    PutByte(Stream, M.Full ? 1 : 0);
    if (HasRows)
        Stream.WriteBuffer(M.GetBits(), int64_t(M.GetRowLen()) * M.GetHeight());
}

bool TVevuzIzView::LoadSelectionFromStream(TStream& Stream, int32_t Mode)
{
    TRecordReader R{Stream};
    const int32_t MW = R.Int(), MH = R.Int(), N = R.Int();
    if (!R.Ok || MW < 0 || MH < 0 || N < 0 || int64_t(N) * 8 > R.Left())
        return false;
    std::vector<TPoint> Points(static_cast<size_t>(N));
    for (TPoint& Q : Points) {
        Q.X = R.Int();
        Q.Y = R.Int();
    }
    for (int32_t I = 0; I < 4; ++I)
        (void)R.Int();  // the polygon's box follows from its points
    const bool WasSelected = R.Byte() != 0;
    const int32_t StoredPosX = R.Int(), StoredPosY = R.Int();
    const int32_t Bpp = R.Int();
    const int32_t BX1 = R.Int(), BY1 = R.Int(), BX2 = R.Int(), BY2 = R.Int();
    const bool StoredFull = R.Byte() != 0;
    if (!R.Ok || (Bpp != 1 && Bpp != 8))
        return false;
    const bool HasRows = MW > 0 && MH > 0;
    const int64_t RowLen = (int64_t(MW) * Bpp + 31) / 32 * 4;
    if (HasRows && RowLen * MH > R.Left())
        return false;
    auto Mask = std::make_unique<TIEMask>();
    try {
        Mask->Allocate(HasRows ? MW : 0, HasRows ? MH : 0, Bpp);
    } catch (const std::exception&) {
        return false;
    }
    if (HasRows) {
        if (Mask->GetRowLen() != RowLen || Stream.Read(Mask->GetBits(), RowLen * MH) != RowLen * MH)
            return false;
        // The stored box is kept when it lies on the mask (a polygon's
        // fill leaves the polygon's extent there, which a scan of the rows
        // would not give back); anything else is worked out from the rows.
        const bool EmptyBox = BX1 == IEMaskEmptyBox;
        const bool BoxFits = BX1 >= 0 && BY1 >= 0 && BX1 <= BX2 && BY1 <= BY2 && BX2 < MW && BY2 < MH;
        if (BoxFits || EmptyBox) {
            Mask->X1 = BX1;
            Mask->Y1 = EmptyBox ? IEMaskEmptyBox : BY1;
            Mask->X2 = EmptyBox ? 0 : BX2;
            Mask->Y2 = EmptyBox ? 0 : BY2;
            Mask->Full = StoredFull;
            if (EmptyBox)
                Mask->SyncBoundingBox();
        } else {
            Mask->SyncBoundingBox();
            Mask->SyncFull();
        }
    }

    // The whole record is in: from here on the selection changes.
    LockUpdate();
    const int32_t W = LayerWidth(), H = LayerHeight();
    TIESelPolygon& P = FSelPolygons[0];
    P.Points = std::move(Points);
    FSelected = WasSelected;
    if (Mode == 2) {
        // Another layer became current: the selection keeps its place in
        // the image. Only the part that overlaps the new layer is copied.
        P.Points.clear();
        const TIELayer* L = GetCurrentLayerObject();
        const int64_t DX = int64_t(StoredPosX) - (L != nullptr ? L->PosX : 0);
        const int64_t DY = int64_t(StoredPosY) - (L != nullptr ? L->PosY : 0);
        auto Moved = std::make_unique<TIEMask>();
        try {
            Moved->Allocate(W, H, Bpp);
        } catch (const std::exception&) {
            Moved->FreeBits();
        }
        if (HasRows && !Mask->IsEmpty()) {
            const int64_t X0 = std::max<int64_t>(Mask->X1 + DX, 0), X1 = std::min<int64_t>(Mask->X2 + DX, W - 1);
            const int64_t Y0 = std::max<int64_t>(Mask->Y1 + DY, 0), Y1 = std::min<int64_t>(Mask->Y2 + DY, H - 1);
            for (int64_t Y = Y0; Y <= Y1; ++Y)
                for (int64_t X = X0; X <= X1; ++X)
                    if (const int32_t V = Mask->GetPixel(int32_t(X - DX), int32_t(Y - DY)))
                        Moved->SetPixel(int32_t(X), int32_t(Y), V);
        }
        Moved->SyncBoundingBox();
        Moved->SyncFull();
        Mask = std::move(Moved);
    } else if (Mask->GetWidth() != W || Mask->GetHeight() != H) {
        if (Mask->IsEmpty()) {
            try {
                Mask->Allocate(W, H, Bpp);
            } catch (const std::exception&) {
                Mask->FreeBits();
            }
        } else {
            if (Mode == 1) {
                // A selection past the new right or bottom edge moves back
                // so that it ends on the last column or row.
                int32_t DX = Mask->X2 >= W ? W - 1 - Mask->X2 : 0;
                int32_t DY = Mask->Y2 >= H ? H - 1 - Mask->Y2 : 0;
                if (DX != 0 || DY != 0) {
                    int32_t MX = DX, MY = DY;
                    Mask->Offset(MX, MY, true);
                    for (TPoint& Q : P.Points)
                        if (!P.IsSeparator(Q)) {
                            Q.X = int32_t(std::clamp<int64_t>(int64_t(Q.X) + DX, 0, W));
                            Q.Y = int32_t(std::clamp<int64_t>(int64_t(Q.Y) + DY, 0, H));
                        }
                }
            }
            try {
                Mask->Resize(W, H);
            } catch (const std::exception&) {
                Mask->FreeBits();
            }
            Mask->SyncFull();
            Mask->SyncBoundingBox();
        }
    }
    // Points of a record made for another size stay on the layer.
    for (TPoint& Q : P.Points)
        if (!P.IsSeparator(Q)) {
            Q.X = std::clamp(Q.X, 0, W);
            Q.Y = std::clamp(Q.Y, 0, H);
        }
    P.SyncBox();
    FSelectionMask = std::move(Mask);
    FDraggedSelGrip = 0;
    FMoveState = -1;
    if (FSelectionMask->IsEmpty()) {
        Deselect();
    } else {
        FSelected = true;
        SelectionShown();
    }
    FBackBufferDirty = true;
    FChangeKind = 3;
    UnlockUpdate();
    return true;
}

void TVevuzIzView::PushSelection()
{
    auto S = std::make_unique<TMemoryStream>();
    SaveSelectionToStream(*S);
    FSavedSelections.push_back(std::move(S));
}

bool TVevuzIzView::PopSelection(bool Remove, int32_t Mode)
{
    if (FSavedSelections.empty())
        return false;
    TMemoryStream& Top = *FSavedSelections.back();
    Top.SetPosition(0);
    const bool Ok = LoadSelectionFromStream(Top, Mode);
    if (Remove)
        FSavedSelections.pop_back();
    return Ok;
}
