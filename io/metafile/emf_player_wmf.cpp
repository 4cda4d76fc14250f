// The EMF player's WMF road: each WMF record turned into the EMF record
// that does the same and played as such, so that a WMF's device context,
// saved states and objects follow the platform's rules as an EMF's do. A
// WMF object is made in the lowest free slot of its table and freed there
// by DeleteObject; what a device context or a saved state selected stays
// as it was selected (the player's context holds copies), as the platform
// keeps an object in use until it is deselected.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "io/metafile/emf_device_bitmap.h"
#include "io/metafile/emf_player_impl.h"
#include "io/metafile/wmf_frame.h"

namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22, WmfHeaderSize = 18;
// Slots the player can number (its objects run from 1 to 65,535).
constexpr size_t MostSlots = 0xFFFE;

uint16_t Get16(const uint8_t* P)
{
    return uint16_t(P[0] | P[1] << 8);
}

uint32_t Get32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// A record's parameter words, read as signed; what lies past them reads
// as zero.
struct TWords {
    const uint8_t* Data;
    size_t Count;
    int32_t S(size_t I) const { return I < Count ? int16_t(Get16(Data + 2 * I)) : 0; }
    uint32_t U(size_t I) const { return I < Count ? Get16(Data + 2 * I) : 0; }
    // Two words as one 32-bit value, low word first.
    uint32_t U32(size_t I) const { return U(I) | U(I + 1) << 16; }
    // The bytes from word I on.
    const uint8_t* At(size_t I) const { return Data + 2 * std::min(I, Count); }
    size_t BytesFrom(size_t I) const { return 2 * (Count - std::min(I, Count)); }
};

// An EMF record built value by value.
class TBuild {
public:
    TBuild(std::vector<uint8_t>& Bytes, uint32_t Type) : FBytes(Bytes), FType(Type)
    {
        FBytes.clear();
        Put(Type);
        Put(0);
    }
    TBuild& Put(int64_t V)
    {
        for (int I = 0; I < 4; ++I)
            FBytes.push_back(uint8_t(uint64_t(V) >> (8 * I)));
        return *this;
    }
    TBuild& Put16(int32_t V)
    {
        FBytes.push_back(uint8_t(V));
        FBytes.push_back(uint8_t(uint32_t(V) >> 8));
        return *this;
    }
    TBuild& Zeros(size_t Count)
    {
        FBytes.resize(FBytes.size() + Count, 0);
        return *this;
    }
    TBuild& Bytes(const uint8_t* P, size_t Count)
    {
        FBytes.insert(FBytes.end(), P, P + Count);
        FBytes.resize((FBytes.size() + 3) / 4 * 4, 0);
        return *this;
    }
    size_t Size() const { return FBytes.size(); }
    TEmfRecord Done()
    {
        const uint32_t Size = uint32_t(FBytes.size());
        for (int I = 0; I < 4; ++I)
            FBytes[4 + size_t(I)] = uint8_t(Size >> (8 * I));
        return TEmfRecord{FBytes.data(), FBytes.size(), FType};
    }

private:
    std::vector<uint8_t>& FBytes;
    uint32_t FType;
};

// The bytes of a packed DIB's header and colour table; 0 when it holds
// none that makes sense.
size_t DibInfoBytes(const uint8_t* D, size_t Size, uint32_t Usage)
{
    if (Size < 12)
        return 0;
    const uint32_t Header = Get32(D);
    uint64_t Colours = 0, Entry = Usage == 1 ? 2 : 4, Extra = 0;
    if (Header == 12) {
        const uint32_t Depth = Get16(D + 10);
        Colours = Depth <= 8 ? uint64_t(1) << Depth : 0;
        Entry = Usage == 1 ? 2 : 3;
    } else {
        if (Header < 40 || Header > Size)
            return 0;
        const uint32_t Depth = Get16(D + 14), Compression = Get32(D + 16), Used = Get32(D + 32);
        Colours = Used != 0 ? Used : Depth <= 8 ? uint64_t(1) << Depth : 0;
        if (Header == 40 && Compression == 3)
            Extra = 12;
        else if (Header == 40 && Compression == 6)
            Extra = 16;
    }
    const uint64_t Bytes = Header + Extra + Colours * Entry;
    return Bytes <= Size ? size_t(Bytes) : 0;
}

}  // namespace

bool WmfPlayToSvg(const uint8_t* Data, size_t Size, int64_t NaturalW, int64_t NaturalH, size_t Room,
                  bool MeasureOnly, TWmfPlayed& Out, int32_t DrawW, int32_t DrawH)
{
    // A WMF's picture rectangle is known only once its records are played,
    // so its SVG is kept whole and handed on with it, never to a sink.
    const TEmfSvgSink Unused = [](const char*, size_t) { return false; };
    TEmfPlayer Player(Data, Size, Room, Unused, DrawW, DrawH);
    return Player.PlayWmf(NaturalW, NaturalH, MeasureOnly, Out);
}

bool TEmfPlayer::PlayWmf(int64_t NaturalW, int64_t NaturalH, bool MeasureOnly, TWmfPlayed& Out)
{
    if (FData == nullptr)
        return false;
    const bool Placeable = FSize >= 4 && Get32(FData) == PlaceableKey;
    const size_t HeaderAt = Placeable ? PlaceableHeaderSize : 0;
    if (FSize < HeaderAt + WmfHeaderSize || Get16(FData + HeaderAt + 2) != 9)
        return false;
    const size_t First = HeaderAt + WmfHeaderSize;
    FMeasureOnly = MeasureOnly;
    FAdvanced = false;
    TWmfWalk Walk;
    WmfWalkToFirstDrawing(FData, FSize, First, Walk);
    // The picture: the placeable header's box, else the window.
    bool Framed = true;
    double L = 0, T = 0, R = 0, B = 0;
    if (Placeable) {
        L = int16_t(Get16(FData + 6));
        T = int16_t(Get16(FData + 8));
        R = int16_t(Get16(FData + 10));
        B = int16_t(Get16(FData + 12));
    } else if (Walk.HaveExt) {
        L = Walk.OrgX;
        T = Walk.OrgY;
        R = double(Walk.OrgX) + Walk.ExtX;
        B = double(Walk.OrgY) + Walk.ExtY;
    } else {
        Framed = false;
    }
    // A window empty on an axis tells no picture either; an empty box is
    // a header's fault.
    if (Framed && (L == R || T == B)) {
        if (Placeable)
            return false;
        Framed = false;
    }
    // The context the records start in, as a program that plays a picture
    // into a rectangle sets it: anisotropic, the picture's box as the
    // window and the natural size as the viewport. The records' own window
    // takes the box's place; a picture without one is in device pixels.
    FDc.MapMode = 8;
    if (Framed && NaturalW > 0 && NaturalH > 0) {
        FDc.WindowOrg = {L, T};
        FDc.WindowExt = {R - L, B - T};
        FDc.ViewportExt = {double(NaturalW), double(NaturalH)};
    }
    // A clip with no region stands for the whole surface: the picture and
    // a margin, or without a picture the records' whole range, in numbers
    // the renderer's fixed point holds.
    {
        constexpr double Margin = 64, Far = double(1 << 22);
        const TEmfMatrix M = Page();
        const TEmfPoint A = Framed ? M.Apply(L, T) : TEmfPoint{-32768, -32768};
        const TEmfPoint C = Framed ? M.Apply(R, B) : TEmfPoint{32767, 32767};
        auto Edge = [&](double V) { return int32_t(std::clamp(std::round(V), -Far, Far)); };
        FEverywhere = TEmfRegion::Rect(Edge(std::min(A.X, C.X) - Margin), Edge(std::min(A.Y, C.Y) - Margin),
                                       Edge(std::max(A.X, C.X) + Margin), Edge(std::max(A.Y, C.Y) + Margin));
    }
    FOut.reserve(std::min<size_t>(FRoom, MeasureOnly ? 4096 : FSize * 4 + 4096));
    FOut += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n<g";
    FOut += EmfCrisp;
    FOut += ">\n";
    // The picture lies where the mapping in force at the first drawing
    // puts the box.
    bool Placed = false;
    auto Place = [&] {
        if (Placed || !Framed)
            return;
        Placed = true;
        const TEmfMatrix M = Page();
        const TEmfPoint A = M.Apply(L, T), C = M.Apply(R, B);
        Out.X = std::min(A.X, C.X);
        Out.Y = std::min(A.Y, C.Y);
        Out.W = std::abs(C.X - A.X);
        Out.H = std::abs(C.Y - A.Y);
        SetGrid(Out.X, Out.Y, Out.W, Out.H);
    };
    size_t At = First;
    while (At <= FSize && FSize - At >= 6) {
        const uint64_t Words = Get32(FData + At);
        const uint16_t Function = Get16(FData + At + 4);
        if (Words < 3 || Words > (FSize - At) / 2 || Function == 0)
            break;
        if (At >= Walk.FirstDrawing)
            Place();
        WmfRecord(FData + At + 6, size_t(Words - 3), Function);
        if (MeasureOnly)
            FOut.clear();
        if (OverRoom())
            return false;
        At += size_t(Words * 2);
    }
    Place();
    for (; FGroupsOpen > 0; --FGroupsOpen)
        FOut += "</g>\n";
    FOut += "</g>\n</svg>\n";
    if (OverRoom())
        return false;
    if (!Framed) {
        if (!FInked)
            return false;
        Out.X = FInkL;
        Out.Y = FInkT;
        Out.W = FInkR - FInkL;
        Out.H = FInkB - FInkT;
    }
    if (!(Out.W > 0) || !(Out.H > 0) || !std::isfinite(Out.X + Out.Y + Out.W + Out.H))
        return false;
    if (!MeasureOnly)
        Out.Svg.swap(FOut);
    return true;
}

void TEmfPlayer::WmfSelectRegion(size_t Slot)
{
    if (Slot >= FSlots.size() || !FSlots[Slot].Region) {
        SetClip(TEmfClip{});
        return;
    }
    // The region's rectangles are logical units, mapped as the clip is
    // selected; the pixels kept for the next selection under the same
    // mapping. Rectangles are joined in pairs, then pairs of pairs, so
    // that a region of many costs no more than its bands a few times over.
    TWmfSlot& S = FSlots[Slot];
    const TEmfMatrix M = Full();
    if (!S.Device || std::memcmp(&S.DeviceAt, &M, sizeof M) != 0) {
        std::vector<TEmfRegion> Parts;
        for (size_t I = 0; I + 3 < S.Rects.size(); I += 4)
            Parts.push_back(RegionOfLogicalRect(S.Rects[I], S.Rects[I + 1], S.Rects[I + 2], S.Rects[I + 3]));
        for (size_t Step = 1; Step < Parts.size(); Step *= 2)
            for (size_t I = 0; I + Step < Parts.size(); I += 2 * Step)
                Parts[I] = Parts[I].Combined(Parts[I + Step], TEmfRegionOp::Or);
        S.Device = std::make_shared<TEmfRegion>(Parts.empty() ? TEmfRegion{} : std::move(Parts[0]));
        S.DeviceAt = M;
    }
    CombineClip(*S.Device, TEmfRegionOp::Copy);
}

void TEmfPlayer::WmfRecord(const uint8_t* Params, size_t Count, uint16_t Function)
{
    const TWords W{Params, Count};
    auto Play = [&](TBuild& B) { Record(B.Done()); };
    // A record of two values, given in the WMF as y then x.
    auto Point = [&](uint32_t Type) {
        TBuild B(FBuilt, Type);
        B.Put(W.S(1)).Put(W.S(0));
        Play(B);
    };
    auto One = [&](uint32_t Type, int64_t V) {
        TBuild B(FBuilt, Type);
        B.Put(V);
        Play(B);
    };
    // A box given bottom, right, top, left from word At.
    auto Box = [&](uint32_t Type, size_t At) {
        TBuild B(FBuilt, Type);
        B.Put(W.S(At + 3)).Put(W.S(At + 2)).Put(W.S(At + 1)).Put(W.S(At));
        return B;
    };
    // A new object's slot: the lowest free one.
    auto NewSlot = [&]() -> int64_t {
        size_t Slot;
        if (!FFreeSlots.empty()) {
            std::pop_heap(FFreeSlots.begin(), FFreeSlots.end(), std::greater<>());
            Slot = FFreeSlots.back();
            FFreeSlots.pop_back();
        } else if (FSlots.size() < MostSlots) {
            Slot = FSlots.size();
            FSlots.emplace_back();
        } else {
            return -1;
        }
        FSlots[Slot] = TWmfSlot{};
        FSlots[Slot].Used = true;
        return int64_t(Slot);
    };
    switch (Function) {
    case 0x001E:  // SaveDC
        Record(TBuild(FBuilt, 33).Done());
        break;
    case 0x0127:  // RestoreDC
        One(34, W.S(0));
        break;
    case 0x0103:  // SetMapMode
        One(17, W.S(0));
        break;
    case 0x020B:  // SetWindowOrg
        Point(10);
        break;
    case 0x020C:  // SetWindowExt
        Point(9);
        break;
    case 0x020D:  // SetViewportOrg
        Point(12);
        break;
    case 0x020E:  // SetViewportExt
        Point(11);
        break;
    case 0x020F:  // OffsetWindowOrg
        FDc.WindowOrg = {FDc.WindowOrg.X + W.S(1), FDc.WindowOrg.Y + W.S(0)};
        break;
    case 0x0211:  // OffsetViewportOrg
        FDc.ViewportOrg = {FDc.ViewportOrg.X + W.S(1), FDc.ViewportOrg.Y + W.S(0)};
        break;
    case 0x0410:    // ScaleWindowExt: y denominator, y numerator, x's
    case 0x0412: {  // ScaleViewportExt
        TBuild B(FBuilt, Function == 0x0410 ? 32 : 31);
        B.Put(W.S(3)).Put(W.S(2)).Put(W.S(1)).Put(W.S(0));
        Play(B);
        break;
    }
    case 0x0102:  // SetBkMode
        One(18, W.S(0));
        break;
    case 0x0104:  // SetROP2
        One(20, W.S(0));
        break;
    case 0x0106:  // SetPolyFillMode
        One(19, W.S(0));
        break;
    case 0x0107:  // SetStretchBltMode
        One(21, W.S(0));
        break;
    case 0x012E:  // SetTextAlign
        One(22, W.U(0));
        break;
    case 0x0201:  // SetBkColor
        One(25, W.U32(0));
        break;
    case 0x0209:  // SetTextColor
        One(24, W.U32(0));
        break;
    case 0x0214:  // MoveTo
        Point(27);
        break;
    case 0x0213:  // LineTo
        Point(54);
        break;
    case 0x041F: {  // SetPixel: colour, y, x
        TBuild B(FBuilt, 15);
        B.Put(W.S(3)).Put(W.S(2)).Put(W.U32(0));
        Play(B);
        break;
    }
    case 0x041B:  // Rectangle
        Record(Box(43, 0).Done());
        break;
    case 0x0418:  // Ellipse
        Record(Box(42, 0).Done());
        break;
    case 0x061C: {  // RoundRect: corner height and width, then the box
        TBuild B = Box(44, 2);
        B.Put(W.S(1)).Put(W.S(0));
        Play(B);
        break;
    }
    case 0x0817:    // Arc
    case 0x0830:    // Chord
    case 0x081A: {  // Pie: end y, x, start y, x, then the box
        TBuild B = Box(Function == 0x0817 ? 45 : Function == 0x0830 ? 46 : 47, 4);
        B.Put(W.S(3)).Put(W.S(2)).Put(W.S(1)).Put(W.S(0));
        Play(B);
        break;
    }
    case 0x0324:    // Polygon
    case 0x0325: {  // Polyline: the count, then x, y pairs
        const size_t N = std::min<size_t>(W.U(0), (W.Count - std::min<size_t>(W.Count, 1)) / 2);
        TBuild B(FBuilt, Function == 0x0324 ? 86 : 87);
        B.Zeros(16).Put(int64_t(N)).Bytes(W.At(1), N * 4);
        Play(B);
        break;
    }
    case 0x0538: {  // PolyPolygon: the polygons' count, their counts, points
        const size_t Polys = std::min<size_t>(W.U(0), W.Count - std::min<size_t>(W.Count, 1));
        size_t Total = 0;
        for (size_t I = 0; I < Polys; ++I)
            Total += W.U(1 + I);
        Total = std::min(Total, W.BytesFrom(1 + Polys) / 4);
        TBuild B(FBuilt, 91);
        B.Zeros(16).Put(int64_t(Polys)).Put(int64_t(Total));
        for (size_t I = 0; I < Polys; ++I)
            B.Put(W.U(1 + I));
        B.Bytes(W.At(1 + Polys), Total * 4);
        Play(B);
        break;
    }
    case 0x0521:    // TextOut: count, string, y, x
    case 0x0A32: {  // ExtTextOut: y, x, count, options, rectangle, string, advances
        const bool Ext = Function == 0x0A32;
        const uint32_t Options = Ext ? W.U(3) : 0;
        const bool HasRect = Ext && (Options & 0x6) != 0;
        const size_t StringAt = Ext ? (HasRect ? 8 : 4) : 1;
        const size_t Length = std::min<size_t>(Ext ? W.U(2) : W.U(0), W.BytesFrom(StringAt));
        const size_t After = StringAt + (Length + 1) / 2;
        const int32_t X = Ext ? W.S(1) : W.S(After + 1), Y = Ext ? W.S(0) : W.S(After);
        const bool HasDx = Ext && W.BytesFrom(After) >= Length * 2;
        const size_t StringOffset = 76, DxOffset = StringOffset + (Length + 3) / 4 * 4;
        TBuild B(FBuilt, 83);
        B.Zeros(16).Put(1).Put(0).Put(0).Put(X).Put(Y).Put(int64_t(Length)).Put(int64_t(StringOffset));
        // The advances are written one value each, never as pairs.
        B.Put(Options & ~uint32_t(0x2000));
        if (HasRect)
            B.Put(W.S(4)).Put(W.S(5)).Put(W.S(6)).Put(W.S(7));
        else
            B.Zeros(16);
        B.Put(HasDx ? int64_t(DxOffset) : 0).Bytes(W.At(StringAt), Length);
        if (HasDx)
            for (size_t I = 0; I < Length; ++I)
                B.Put(W.S(After + I));
        Play(B);
        break;
    }
    case 0x02FA: {  // CreatePenIndirect: style, width x, width y, colour
        const int64_t Slot = NewSlot();
        if (Slot < 0)
            break;
        // A pen of a width in logical units is geometric, its style's
        // ends and joins kept; only a width of 0 is one pixel whatever
        // the transform, and a styled pen one unit wide keeps a cosmetic
        // pen's dashes.
        const int32_t Width = std::abs(W.S(1));
        const uint32_t Style = W.U(0) & 0xFF0F;
        const bool OneUnit = Width == 1 && ((Style & 0xF) == 0 || (Style & 0xF) == 6);
        const bool Geometric = Width > 1 || OneUnit;
        TBuild B(FBuilt, 95);
        B.Put(Slot + 1).Zeros(16).Put(Style | (Geometric ? 0x10000 : 0)).Put(Geometric ? Width : 1);
        B.Put((Style & 0xF) == 5 ? 1 : 0).Put(W.U32(3)).Put(0).Put(0);
        Play(B);
        // Built as an extended pen to keep its ends and joins; told that
        // it is the old kind one unit wide, and that its wide styled lines
        // are solid as the old kind's are.
        if (size_t(Slot) + 1 < FObjects.size() && FObjects[size_t(Slot) + 1].Kind == TEmfObjectKind::Pen) {
            FObjects[size_t(Slot) + 1].Pen.OneUnit = OneUnit;
            FObjects[size_t(Slot) + 1].Pen.Style &= ~0x10000u;
        }
        break;
    }
    case 0x02FC: {  // CreateBrushIndirect: style, colour, hatch
        const int64_t Slot = NewSlot();
        if (Slot < 0)
            break;
        TBuild B(FBuilt, 39);
        B.Put(Slot + 1).Put(W.U(0)).Put(W.U32(1)).Put(W.U(3));
        Play(B);
        break;
    }
    case 0x0142: {  // DIBCreatePatternBrush: style, colour usage, DIB
        const int64_t Slot = NewSlot();
        if (Slot < 0)
            break;
        // A brush of style BS_PATTERN holds a DIB as well, its colours
        // its own whatever the usage says (a monochrome one's too): the
        // platform paints it as a DIB pattern of DIB_RGB_COLORS.
        const uint8_t* Dib = W.At(2);
        const size_t Bytes = W.BytesFrom(2);
        const uint32_t Usage = W.U(0) == 3 ? 0 : W.U(1);
        const size_t Info = DibInfoBytes(Dib, Bytes, Usage);
        TBuild B(FBuilt, 94);
        B.Put(Slot + 1).Put(Usage).Put(32).Put(int64_t(Info)).Put(int64_t(32 + (Info + 3) / 4 * 4));
        B.Put(int64_t(Bytes - Info)).Bytes(Dib, Info).Bytes(Dib + Info, Bytes - Info);
        Play(B);
        break;
    }
    case 0x02FB: {  // CreateFontIndirect
        const int64_t Slot = NewSlot();
        if (Slot < 0)
            break;
        TBuild B(FBuilt, 82);
        B.Put(Slot + 1).Put(W.S(0)).Put(W.S(1)).Put(W.S(2)).Put(W.S(3)).Put(W.S(4));
        // Italic, underline, strike-out, character set and the rest.
        B.Put(W.U32(5)).Put(W.U32(7));
        // The face's bytes as UTF-16, the code page's upper half aside.
        const uint8_t* Face = W.At(9);
        const size_t FaceBytes = std::min<size_t>(32, W.BytesFrom(9));
        for (size_t I = 0; I < 32; ++I)
            B.Put16(I < FaceBytes ? Face[I] : 0);
        Play(B);
        break;
    }
    case 0x01F9: {  // CreatePatternBrush of a device bitmap: its 14-byte header, 18 spare bytes, its rows
        const int64_t Slot = NewSlot();
        if (Slot < 0)
            break;
        // A monochrome bitmap's brush is drawn in the text and background
        // colours in force where it fills (CreateMonoBrush's), a colour
        // one in its own; one that cannot be read paints nothing.
        std::vector<uint8_t> Dib;
        size_t Info = 0;
        bool Mono = false;
        if (!WmfBitmap16Dib(W.At(0), W.BytesFrom(0), 32, 0, 0xFFFFFF, Dib, Info, Mono)) {
            TBuild B(FBuilt, 39);
            B.Put(Slot + 1).Put(1).Put(0).Put(0);
            Play(B);
            break;
        }
        TBuild B(FBuilt, Mono ? 93 : 94);
        B.Put(Slot + 1).Put(0).Put(32).Put(int64_t(Info)).Put(int64_t(32 + (Info + 3) / 4 * 4));
        B.Put(int64_t(Dib.size() - Info)).Bytes(Dib.data(), Info).Bytes(Dib.data() + Info, Dib.size() - Info);
        Play(B);
        break;
    }
    case 0x00F7: {  // CreatePalette: version, count, entries red, green, blue, flags
        const int64_t Slot = NewSlot();
        if (Slot < 0)
            break;
        TBuild B(FBuilt, 49);
        B.Put(Slot + 1).Bytes(W.At(0), std::min(W.BytesFrom(0), 4 + 4 * std::min<size_t>(W.U(1), W.BytesFrom(2) / 4)));
        Play(B);
        break;
    }
    case 0x0234: {  // SelectPalette
        const size_t Slot = W.U(0);
        if (Slot < FSlots.size() && FSlots[Slot].Used && !FSlots[Slot].Region)
            One(48, int64_t(Slot) + 1);
        break;
    }
    case 0x0035:  // RealizePalette
        Record(TBuild(FBuilt, 52).Done());
        break;
    case 0x0037:    // SetPalEntries: the selected palette's, from a start, a count of them
    case 0x0139: {  // ResizePalette: the selected palette's new count
        if (FDc.PaletteObject == 0)
            break;
        TBuild B(FBuilt, Function == 0x0037 ? 50 : 51);
        B.Put(FDc.PaletteObject).Put(W.U(0));
        if (Function == 0x0037)
            B.Put(W.U(1)).Bytes(W.At(2), 4 * std::min<size_t>(W.U(1), W.BytesFrom(2) / 4));
        Play(B);
        break;
    }
    case 0x0436:  // AnimatePalette: from a start, a count of entries
        AnimatePalette(W.U(0), W.U(1), W.At(2), W.BytesFrom(2) / 4);
        break;
    case 0x06FF: {  // CreateRegion
        const int64_t Slot = NewSlot();
        if (Slot < 0)
            break;
        One(40, Slot + 1);
        // The region's scans from word 11: a count of edges, top, bottom,
        // the left and right edges, the count again. Without scans, its
        // bounding rectangle.
        TWmfSlot& S = FSlots[size_t(Slot)];
        S.Region = true;
        const size_t Scans = W.U(5);
        size_t I = 11;
        for (size_t Scan = 0; Scan < Scans && I + 3 <= W.Count; ++Scan) {
            const size_t Edges = W.U(I);
            const int32_t Top = W.S(I + 1), Bottom = W.S(I + 2);
            if (I + 3 + Edges > W.Count)
                break;
            for (size_t E = 0; E + 1 < Edges; E += 2)
                S.Rects.insert(S.Rects.end(), {W.S(I + 3 + E), Top, W.S(I + 4 + E), Bottom});
            I += 4 + Edges;
        }
        if (Scans == 0)
            S.Rects = {W.S(7), W.S(8), W.S(9), W.S(10)};
        break;
    }
    case 0x01F0: {  // DeleteObject
        const size_t Slot = W.U(0);
        if (Slot >= FSlots.size() || !FSlots[Slot].Used)
            break;
        FSlots[Slot] = TWmfSlot{};
        FFreeSlots.push_back(Slot);
        std::push_heap(FFreeSlots.begin(), FFreeSlots.end(), std::greater<>());
        One(40, int64_t(Slot) + 1);
        break;
    }
    case 0x012D: {  // SelectObject: a region selected is the clip
        const size_t Slot = W.U(0);
        if (Slot >= FSlots.size() || !FSlots[Slot].Used)
            break;
        if (FSlots[Slot].Region)
            WmfSelectRegion(Slot);
        else
            One(37, int64_t(Slot) + 1);
        break;
    }
    case 0x012C:  // SelectClipRegion
        WmfSelectRegion(W.U(0));
        break;
    case 0x0415:  // ExcludeClipRect
        Record(Box(29, 0).Done());
        break;
    case 0x0416:  // IntersectClipRect
        Record(Box(30, 0).Done());
        break;
    case 0x0220:  // OffsetClipRgn
        Point(26);
        break;
    case 0x012A:    // InvertRgn: the region
    case 0x012B:    // PaintRgn: the region
    case 0x0228:    // FillRegion: the region, the brush
    case 0x0429: {  // FrameRgn: the region, the brush, the rim's height and width
        const size_t Slot = W.U(0);
        if (Slot >= FSlots.size() || !FSlots[Slot].Region)
            break;
        const std::vector<int32_t>& Rects = FSlots[Slot].Rects;
        TBuild B(FBuilt, Function == 0x012A ? 73 : Function == 0x012B ? 74 : Function == 0x0228 ? 71 : 72);
        B.Zeros(16).Put(int64_t(32 + Rects.size() * 4));
        if (Function == 0x0228 || Function == 0x0429)
            B.Put(int64_t(W.U(1)) + 1);
        if (Function == 0x0429)
            B.Put(W.S(3)).Put(W.S(2));
        B.Put(32).Put(1).Put(int64_t(Rects.size() / 4)).Put(int64_t(Rects.size() * 4)).Zeros(16);
        for (const int32_t V : Rects)
            B.Put(V);
        Play(B);
        break;
    }
    case 0x061D: {  // PatBlt: operation, height, width, y, x
        TBuild B(FBuilt, 76);
        B.Zeros(16).Put(W.S(5)).Put(W.S(4)).Put(W.S(3)).Put(W.S(2)).Put(W.U32(0)).Zeros(100 - 44);
        Play(B);
        break;
    }
    case 0x0419:    // FloodFill: colour, y, x; up to the border
    case 0x0548: {  // ExtFloodFill: mode, colour, y, x
        const size_t At = Function == 0x0548 ? 1 : 0;
        TBuild B(FBuilt, 53);
        B.Put(W.S(At + 3)).Put(W.S(At + 2)).Put(W.U32(At)).Put(Function == 0x0548 ? W.U(0) : 0);
        Play(B);
        break;
    }
    case 0x0922:    // BitBlt of a device-dependent bitmap
    case 0x0B23:    // StretchBlt of one
    case 0x0940:    // DIBBitBlt
    case 0x0B41:    // DIBStretchBlt
    case 0x0F43:    // StretchDIBits
    case 0x0D33: {  // SetDIBitsToDevice
        // The words before the bitmap; a blit without one has a spare word
        // and paints as PatBlt does.
        const bool Device = Function == 0x0922 || Function == 0x0B23;
        const bool Stretch = Function == 0x0B41 || Function == 0x0B23;
        const bool Blit = Function == 0x0940 || Function == 0x0922 || Stretch;
        const size_t Before =
            Function == 0x0940 || Function == 0x0922 ? 8 : Stretch ? 10 : Function == 0x0F43 ? 11 : 9;
        if (Blit && W.Count == Before + 1) {
            TBuild B(FBuilt, 76);
            B.Zeros(16).Put(W.S(Before)).Put(W.S(Before - 1)).Put(W.S(Before - 2)).Put(W.S(Before - 3));
            B.Put(W.U32(0)).Zeros(100 - 44);
            Play(B);
            break;
        }
        const uint8_t* Dib = W.At(Before);
        size_t Bytes = W.BytesFrom(Before);
        const uint32_t Usage = Blit ? 0 : W.U(Function == 0x0F43 ? 2 : 0);
        // A device bitmap's rows follow its header; a monochrome one
        // blitted to the colour device takes the text colour for its 0
        // bits and the background colour for its 1 bits, as they are now.
        std::vector<uint8_t> Converted;
        size_t Info = 0;
        bool Mono = false;
        if (Device) {
            if (!WmfBitmap16Dib(Dib, Bytes, 10, FDc.TextColour, FDc.BkColour, Converted, Info, Mono))
                break;
            Dib = Converted.data();
            Bytes = Converted.size();
        } else {
            Info = DibInfoBytes(Dib, Bytes, Usage);
        }
        if (Info == 0)
            break;
        const int32_t XDest = W.S(Before - 1), YDest = W.S(Before - 2);
        const int32_t DestW = W.S(Before - 3), DestH = W.S(Before - 4);
        const int32_t SrcX = W.S(Before - 5), SrcY = W.S(Before - 6);
        if (Device) {
            // BitBlt and StretchBlt of a device bitmap: the source's rows
            // from the top.
            const int32_t SrcW = Stretch ? W.S(Before - 7) : DestW, SrcH = Stretch ? W.S(Before - 8) : DestH;
            const size_t InfoAt = 108, BitsAt = InfoAt + (Info + 3) / 4 * 4;
            TBuild B(FBuilt, 77);
            B.Zeros(16).Put(XDest).Put(YDest).Put(DestW).Put(DestH).Put(W.U32(0)).Put(SrcX).Put(SrcY);
            B.Zeros(24).Put(0).Put(0).Put(int64_t(InfoAt)).Put(int64_t(Info)).Put(int64_t(BitsAt));
            B.Put(int64_t(Bytes - Info)).Put(SrcW).Put(SrcH).Bytes(Dib, Info).Bytes(Dib + Info, Bytes - Info);
            Play(B);
            break;
        }
        // The DIB blits, StretchDIB and SetDIBitsToDevice: played as the
        // platform plays them, as StretchDIBits and SetDIBitsToDevice, the
        // source's rows counted as those count them.
        const bool ToDevice = Function == 0x0D33;
        const bool SameSize = ToDevice || Function == 0x0940;
        const int32_t SrcW = SameSize ? DestW : W.S(Before - 7), SrcH = SameSize ? DestH : W.S(Before - 8);
        const size_t InfoAt = ToDevice ? 76 : 80, BitsAt = InfoAt + (Info + 3) / 4 * 4;
        TBuild B(FBuilt, ToDevice ? 80 : 81);
        B.Zeros(16).Put(XDest).Put(YDest).Put(SrcX).Put(SrcY).Put(SrcW).Put(SrcH).Put(int64_t(InfoAt));
        B.Put(int64_t(Info)).Put(int64_t(BitsAt)).Put(int64_t(Bytes - Info)).Put(Usage);
        if (ToDevice)
            B.Put(W.U(2)).Put(W.U(1));
        else
            B.Put(W.U32(0)).Put(DestW).Put(DestH);
        B.Bytes(Dib, Info).Bytes(Dib + Info, Bytes - Info);
        Play(B);
        break;
    }
    default:
        break;
    }
}

void TEmfPlayer::AnimatePalette(uint32_t Start, uint32_t Count, const uint8_t* Entries, size_t Given)
{
    // The entries the palette reserved for animation (PC_RESERVED) take
    // the new colours, at once where the palette is selected.
    constexpr uint32_t Reserved = 0x01000000;
    const uint32_t Index = FDc.PaletteObject;
    if (Index == 0 || Index >= FObjects.size() || FObjects[Index].Kind != TEmfObjectKind::Palette ||
        !FObjects[Index].Palette)
        return;
    auto Animate = [&](std::shared_ptr<const std::vector<uint32_t>>& Palette) {
        auto Changed = std::make_shared<std::vector<uint32_t>>(*Palette);
        for (size_t I = 0; I < std::min<size_t>(Count, Given) && Start + I < Changed->size(); ++I)
            if (((*Changed)[Start + I] & Reserved) != 0)
                (*Changed)[Start + I] = Get32(Entries + 4 * I);
        Palette = std::move(Changed);
    };
    Animate(FObjects[Index].Palette);
    if (FDc.Palette)
        Animate(FDc.Palette);
}
