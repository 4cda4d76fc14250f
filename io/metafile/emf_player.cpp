// The EMF player: the walk of the records, the device context's state and
// the objects selected into it.

#include "io/metafile/emf_player.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "io/metafile/emf_player_impl.h"

namespace {

constexpr uint32_t StockObject = 0x80000000;

// A one-bit DIB's header given a palette of black, then white, added when
// the header comes without one (CreateMonoBrush's DIB_PAL_INDICES, whose
// bits index no table). False when it is not one bit deep.
bool MakeMonochromePalette(std::vector<uint8_t>& Info)
{
    if (Info.size() < 12)
        return false;
    auto Get = [&](size_t At, size_t Bytes) {
        uint32_t V = 0;
        for (size_t I = 0; I < Bytes; ++I)
            V |= uint32_t(Info[At + I]) << (8 * I);
        return V;
    };
    const uint32_t HeaderBytes = Get(0, 4);
    const bool Core = HeaderBytes == 12;
    if (!Core && (HeaderBytes < 40 || Info.size() < 40 || HeaderBytes > Info.size()))
        return false;
    if (Get(Core ? 10 : 14, 2) != 1)
        return false;
    const size_t Entry = Core ? 3 : 4;
    if (Info.size() - HeaderBytes < 2 * Entry)
        Info.resize(HeaderBytes + 2 * Entry);
    if (!Core)
        std::fill_n(Info.begin() + 32, 4, uint8_t(0));  // both entries used
    std::fill_n(Info.begin() + HeaderBytes, Entry, uint8_t(0));
    std::fill_n(Info.begin() + HeaderBytes + int64_t(Entry), 3, uint8_t(255));
    return true;
}

// The GDI records that put pixels on the device.
bool DrawsOnTheDevice(uint32_t Type)
{
    switch (Type) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8:  // PolyBezier to PolyPolygon
    case 15:                                                   // SetPixelV
    case 41: case 42: case 43: case 44: case 45: case 46: case 47:  // AngleArc to Pie
    case 53: case 54: case 55: case 56:                        // ExtFloodFill, LineTo, ArcTo, PolyDraw
    case 62: case 63: case 64:                                 // FillPath, StrokeAndFillPath, StrokePath
    case 71: case 72: case 73: case 74:                        // FillRgn, FrameRgn, InvertRgn, PaintRgn
    case 76: case 77: case 78: case 79: case 80: case 81:      // BitBlt to StretchDIBits
    case 83: case 84: case 85: case 86: case 87: case 88: case 89: case 90: case 91: case 92:
    case 96: case 97: case 108:                                // PolyTextOut, SmallTextOut
    case 114: case 116: case 118:                              // AlphaBlend, TransparentBlt, GradientFill
        return true;
    default:
        return false;
    }
}

}  // namespace

TEmfContent EmfContent(const uint8_t* Data, size_t Size)
{
    constexpr uint32_t Comment = 70, End = 14, PlusIdentifier = 0x2B464D45;  // "EMF+"
    TEmfContent Content;
    TEmfRecord Header{Data, Size, 1};
    if (Data == nullptr || Size < 88 || Header.U32(0) != 1)
        return Content;
    size_t At = Header.U32(4);
    if (At < 88 || At % 4 != 0)
        return Content;
    while (At <= Size && Size - At >= 8 && !(Content.GdiDrawing && Content.PlusRecords)) {
        TEmfRecord R{Data + At, 8, 0};
        R.Type = R.U32(0);
        const uint32_t Bytes = R.U32(4);
        if (Bytes < 8 || Bytes % 4 != 0 || Bytes > Size - At || R.Type == End)
            break;
        R.Size = Bytes;
        if (R.Type == Comment)
            Content.PlusRecords = Content.PlusRecords || (R.U32(8) >= 4 && R.U32(12) == PlusIdentifier);
        else
            Content.GdiDrawing = Content.GdiDrawing || DrawsOnTheDevice(R.Type);
        At += Bytes;
    }
    return Content;
}

bool EmfPlayToSvg(const uint8_t* Data, size_t Size, size_t Room, const TEmfSvgSink& Sink, int32_t DrawW,
                  int32_t DrawH)
{
    TEmfPlayer Player(Data, Size, Room, Sink, DrawW, DrawH);
    return Player.Play();
}

void TEmfPlayer::SetGrid(double X, double Y, double W, double H)
{
    FGrid = TEmfGrid{};
    FPixel = 1;
    if (!std::isfinite(X) || !std::isfinite(Y) || !(W > 0 && W < 1e12) || !(H > 0 && H < 1e12))
        return;
    FGrid.X0 = X;
    FGrid.Y0 = Y;
    FGrid.Columns = W;
    FGrid.Rows = H;
    if (FDrawW > 0 && FDrawH > 0 && W / FDrawW > 1e-6 && H / FDrawH > 1e-6) {
        FGrid.StepX = W / FDrawW;
        FGrid.StepY = H / FDrawH;
        // GDI's transforms hold single-precision numbers.
        FGrid.PerUnitX = double(float(FDrawW / W));
        FGrid.PerUnitY = double(float(FDrawH / H));
        FGrid.Columns = FDrawW;
        FGrid.Rows = FDrawH;
    }
    FPixel = std::sqrt(FGrid.StepX * FGrid.StepY);
}

bool TEmfPlayer::Flush()
{
    if (FOut.empty())
        return true;
    FWritten += FOut.size();
    const bool Taken = FSink(FOut.data(), FOut.size());
    FOut.clear();
    return Taken;
}

bool TEmfPlayer::Play()
{
    TEmfRecord Header{FData, FSize, 1};
    if (FData == nullptr || FSize < 88 || Header.U32(0) != 1 || Header.U32(40) != 0x464D4520)
        return false;
    FPicture = EmfPictureBox(FData, FSize);
    const double W = FPicture.W > 0 ? FPicture.W : 1, H = FPicture.H > 0 ? FPicture.H : 1;
    // The SVG's view is the picture: its pixels are those the picture is
    // drawn on.
    SetGrid(FPicture.X, FPicture.Y, W, H);
    // A clip with no region stands for the whole surface: the picture and
    // a margin, whose numbers the renderer's fixed point holds (an edge
    // millions of pixels away would wrap around).
    constexpr double Margin = 64;
    auto Edge = [](double V) { return int32_t(std::clamp<double>(V, INT32_MIN / 2, INT32_MAX / 2)); };
    FEverywhere = TEmfRegion::Rect(Edge(std::floor(FPicture.X) - Margin), Edge(std::floor(FPicture.Y) - Margin),
                                   Edge(std::ceil(FPicture.X + W) + Margin), Edge(std::ceil(FPicture.Y + H) + Margin));
    const int32_t DevW = Header.I32(72), DevH = Header.I32(76), MmW = Header.I32(80), MmH = Header.I32(84);
    const uint32_t HeaderBytes = Header.U32(4);
    const int32_t UmW = HeaderBytes >= 108 ? Header.I32(100) : 0, UmH = HeaderBytes >= 108 ? Header.I32(104) : 0;
    if (DevW > 0 && DevH > 0 && UmW > 0 && UmH > 0) {
        FPixelsPerMmX = DevW * 1000.0 / UmW;
        FPixelsPerMmY = DevH * 1000.0 / UmH;
    } else if (DevW > 0 && DevH > 0 && MmW > 0 && MmH > 0) {
        FPixelsPerMmX = double(DevW) / MmW;
        FPixelsPerMmY = double(DevH) / MmH;
    }
    // The text goes to the sink a piece at a time, between records.
    constexpr size_t PieceBytes = size_t(1) << 20;
    FOut.reserve(std::min<size_t>(FRoom, PieceBytes + PieceBytes / 4));
    FOut += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    Attr("width", W);
    Attr("height", H);
    FOut += " viewBox=\"0 0 ";
    Num(W);
    FOut += ' ';
    Num(H);
    FOut += "\">\n<g transform=\"translate(";
    Num(-FPicture.X);
    FOut += ' ';
    Num(-FPicture.Y);
    FOut += std::string(")\"") + EmfCrisp + ">\n";
    size_t At = HeaderBytes;
    if (At < 88 || At % 4 != 0)
        return false;
    while (At <= FSize && FSize - At >= 8) {
        TEmfRecord R{FData + At, 0, 0};
        R.Size = 8;
        R.Type = R.U32(0);
        const uint32_t Bytes = R.U32(4);
        if (Bytes < 8 || Bytes % 4 != 0 || Bytes > FSize - At || R.Type == 14)
            break;
        R.Size = Bytes;
        Record(R);
        if (OverRoom() || (FOut.size() >= PieceBytes && !Flush()))
            return false;
        At += Bytes;
    }
    for (; FGroupsOpen > 0; --FGroupsOpen)
        FOut += "</g>\n";
    FOut += "</g>\n</svg>\n";
    return !OverRoom() && Flush();
}

void TEmfPlayer::Record(const TEmfRecord& R)
{
    switch (R.Type) {
    case 9: case 10: case 11: case 12: case 13: case 17: case 18: case 19: case 20: case 21: case 22: case 24:
    case 25: case 27: case 31: case 32: case 33: case 34: case 35: case 36: case 57: case 58:
        StateRecord(R);
        break;
    case 37: case 38: case 39: case 40: case 82: case 93: case 94: case 95:
        ObjectRecord(R);
        break;
    case 26: case 29: case 30: case 67: case 75:
        ClipRecord(R);
        break;
    case 15: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 54: case 55:
        ShapeRecord(R);
        break;
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 85: case 86: case 87: case 88: case 89: case 90:
    case 91:
        PolyRecord(R);
        break;
    case 59: case 60: case 61: case 62: case 63: case 64: case 68:
        PathRecord(R);
        break;
    case 56: case 92:
        PolyDrawRecord(R);
        break;
    case 71: case 72: case 73: case 74:
        RegionRecord(R);
        break;
    case 83: case 84: case 96: case 97:
        TextRecord(R);
        break;
    case 76: case 77: case 80: case 81:
        BitmapRecord(R);
        break;
    case 78: case 79: case 114: case 116: case 118:
        BlendRecord(R);
        break;
    case 48: case 49: case 50: case 51: case 52:
        PaletteRecord(R);
        break;
    case 53:
        FloodRecord(R);
        break;
    default:
        break;
    }
}

// --- State -----------------------------------------------------------------

TEmfMatrix TEmfPlayer::Page() const
{
    double SX = FDc.WindowExt.X != 0 ? FDc.ViewportExt.X / FDc.WindowExt.X : 1;
    double SY = FDc.WindowExt.Y != 0 ? FDc.ViewportExt.Y / FDc.WindowExt.Y : 1;
    if (FDc.MapMode == 1) {
        SX = SY = 1;
    } else if (FDc.MapMode == 7) {
        // Isotropic: the smaller scale both ways, each keeping its sign.
        const double S = std::min(std::abs(SX), std::abs(SY));
        SX = std::copysign(S, SX);
        SY = std::copysign(S, SY);
    }
    TEmfMatrix M;
    M.M11 = SX;
    M.M22 = SY;
    M.Dx = FDc.ViewportOrg.X - FDc.WindowOrg.X * SX;
    M.Dy = FDc.ViewportOrg.Y - FDc.WindowOrg.Y * SY;
    return M;
}

TEmfMatrix TEmfPlayer::Full() const
{
    return FDc.World.Then(Page());
}

// The window and viewport extents of a fixed map mode: logical units of a
// tenth or hundredth of a millimetre, a hundredth or thousandth of an
// inch, or a twip, with y up.
void TEmfPlayer::FixedMapMode()
{
    double UnitsPerMm = 0;
    switch (FDc.MapMode) {
    case 2:
        UnitsPerMm = 10;
        break;
    case 3:
        UnitsPerMm = 100;
        break;
    case 4:
        UnitsPerMm = 100 / 25.4;
        break;
    case 5:
        UnitsPerMm = 1000 / 25.4;
        break;
    case 6:
        UnitsPerMm = 1440 / 25.4;
        break;
    default:
        return;
    }
    FDc.WindowExt = {UnitsPerMm, UnitsPerMm};
    FDc.ViewportExt = {FPixelsPerMmX, -FPixelsPerMmY};
}

void TEmfPlayer::StateRecord(const TEmfRecord& R)
{
    const bool Scalable = FDc.MapMode == 7 || FDc.MapMode == 8;
    const TEmfPoint P{double(R.I32(8)), double(R.I32(12))};
    switch (R.Type) {
    case 9:  // SetWindowExtEx
        if (Scalable && P.X != 0 && P.Y != 0)
            FDc.WindowExt = P;
        break;
    case 10:
        FDc.WindowOrg = P;
        break;
    case 11:  // SetViewportExtEx
        if (Scalable && P.X != 0 && P.Y != 0)
            FDc.ViewportExt = P;
        break;
    case 12:
        FDc.ViewportOrg = P;
        break;
    case 13:
        FDc.BrushOrg = P;
        break;
    case 17: {
        const int32_t Mode = R.I32(8);
        if (Mode < 1 || Mode > 8)
            break;
        const bool WasScalable = Scalable;
        FDc.MapMode = Mode;
        if (Mode == 1) {
            FDc.WindowExt = FDc.ViewportExt = {1, 1};
        } else if (Mode <= 6) {
            FixedMapMode();
        } else if (Mode == 7 && !WasScalable) {
            // Isotropic starts as MM_LOMETRIC does; anisotropic keeps the
            // extents in force.
            FDc.MapMode = 2;
            FixedMapMode();
            FDc.MapMode = 7;
        }
        break;
    }
    case 18:
        FDc.BkMode = R.I32(8);
        break;
    case 19:
        FDc.FillMode = R.I32(8);
        break;
    case 20:
        if (R.I32(8) >= 1 && R.I32(8) <= 16)
            FDc.Mix = R.I32(8);
        break;
    case 21:
        FDc.StretchMode = R.I32(8);
        break;
    case 22:
        FDc.TextAlign = R.U32(8);
        break;
    case 24:
        FDc.TextColour = Colour(R.U32(8));
        break;
    case 25:
        FDc.BkColour = Colour(R.U32(8));
        break;
    case 27:
        FDc.Current = P;
        if (FInPath) {
            FPath.MoveTo(Full().Apply(P.X, P.Y));
            FFigureOpen = true;
        }
        break;
    case 31:
    case 32: {  // ScaleViewportExtEx, ScaleWindowExtEx
        const int32_t XNum = R.I32(8), XDen = R.I32(12), YNum = R.I32(16), YDen = R.I32(20);
        if (!Scalable || XNum == 0 || XDen == 0 || YNum == 0 || YDen == 0)
            break;
        TEmfPoint& E = R.Type == 31 ? FDc.ViewportExt : FDc.WindowExt;
        // The platform holds extents as 32-bit integers: a scale that
        // would take one past them, or below a unit, leaves both, so that
        // scales repeated never make the page's transform infinite.
        const TEmfPoint Scaled{E.X * XNum / XDen, E.Y * YNum / YDen};
        auto Held = [](double V) { return std::abs(V) >= 1 && std::abs(V) <= INT32_MAX; };
        if (Held(Scaled.X) && Held(Scaled.Y))
            E = Scaled;
        break;
    }
    case 33:
        // A file of endless saves is bounded by its own size.
        FSaved.push_back(FDc);
        break;
    case 34: {
        const int32_t N = R.I32(8);
        const int64_t Level = N < 0 ? int64_t(FSaved.size()) + N : int64_t(N) - 1;
        if (Level < 0 || Level >= int64_t(FSaved.size()))
            break;
        FDc = FSaved[size_t(Level)];
        FSaved.resize(size_t(Level));
        break;
    }
    case 35:
    case 36: {
        TEmfMatrix X{R.F32(8), R.F32(12), R.F32(16), R.F32(20), R.F32(24), R.F32(28)};
        const uint32_t Mode = R.Type == 35 ? 4 : R.U32(32);
        if (Mode == 1) {
            FDc.World = TEmfMatrix{};
            break;
        }
        if (!X.Finite())
            break;
        TEmfMatrix World = Mode == 2 ? X.Then(FDc.World) : Mode == 3 ? FDc.World.Then(X) : Mode == 4 ? X : FDc.World;
        // GDI refuses a transform that folds the plane flat, and one whose
        // numbers its single-precision transform cannot hold (products
        // of large transforms repeated would reach infinity).
        constexpr double Most = std::numeric_limits<float>::max();
        bool Held = true;
        for (const double V : {World.M11, World.M12, World.M21, World.M22, World.Dx, World.Dy})
            Held = Held && std::abs(V) <= Most;
        if (Held && std::abs(World.M11 * World.M22 - World.M12 * World.M21) > 1e-12)
            FDc.World = World;
        break;
    }
    case 57:
        FDc.Clockwise = R.I32(8) == 2;
        break;
    case 58:
        if (R.F32(8) >= 1)
            FDc.MiterLimit = R.F32(8);
        break;
    default:
        break;
    }
}

// --- Objects ---------------------------------------------------------------

void TEmfPlayer::ObjectRecord(const TEmfRecord& R)
{
    const uint32_t Index = R.U32(8);
    if (R.Type == 37) {
        if (Index & StockObject) {
            const uint32_t Stock = Index & ~StockObject;
            static const uint32_t Greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
            if (Stock <= 5) {
                FDc.Brush = TEmfBrush{};
                FDc.Brush.Style = Stock == 5 ? 1 : 0;
                FDc.Brush.Colour = Stock < 5 ? Greys[Stock] : 0;
            } else if (Stock <= 8) {
                FDc.Pen = TEmfPen{};
                FDc.Pen.Null = Stock == 8;
                FDc.Pen.Colour = Stock == 6 ? 0xFFFFFF : 0;
            } else if (Stock >= 10 && Stock <= 17 && Stock != 15) {
                FDc.Font = TEmfFont{};
            }
            return;
        }
        if (Index < FObjects.size()) {
            const TEmfObject& O = FObjects[Index];
            if (O.Kind == TEmfObjectKind::Pen)
                FDc.Pen = O.Pen;
            else if (O.Kind == TEmfObjectKind::Brush)
                FDc.Brush = O.Brush;
            else if (O.Kind == TEmfObjectKind::Font)
                FDc.Font = O.Font;
        }
        return;
    }
    TEmfObject* Slot = ObjectSlot(Index);
    if (Slot == nullptr)
        return;
    TEmfObject& O = *Slot;
    O = TEmfObject{};
    switch (R.Type) {
    case 38: {  // CreatePen: a width in logical units is geometric, round-ended
        O.Kind = TEmfObjectKind::Pen;
        O.Pen.Style = R.U32(12) & 0xF;
        O.Pen.Null = O.Pen.Style == 5;
        O.Pen.Width = std::abs(R.I32(16));
        // Only a width of 0 is one pixel whatever the transform. A styled
        // pen one unit wide keeps a cosmetic pen's dashes.
        O.Pen.OneUnit = O.Pen.Width == 1 && (O.Pen.Style == 0 || O.Pen.Style == 6);
        O.Pen.Geometric = O.Pen.Width > 1 || O.Pen.OneUnit;
        O.Pen.Colour = Colour(R.U32(24));
        break;
    }
    case 95: {  // ExtCreatePen
        O.Kind = TEmfObjectKind::Pen;
        const uint32_t Style = R.U32(28);
        // The geometric bit is kept: only such a pen draws its style's
        // dashes at its width.
        O.Pen.Style = Style & 0x1FFFF;
        O.Pen.Null = (Style & 0xF) == 5 || R.U32(36) == 1;
        O.Pen.Geometric = (Style & 0x10000) != 0;
        O.Pen.Width = O.Pen.Geometric ? std::abs(R.I32(32)) : 1;
        O.Pen.Colour = Colour(R.U32(40));
        const uint32_t Entries = std::min<uint32_t>(R.U32(48), 16);
        if ((Style & 0xF) == 7)
            for (uint32_t I = 0; I < Entries && R.Has(52 + 4 * I, 4); ++I)
                O.Pen.UserDashes.push_back(R.U32(52 + 4 * I));
        break;
    }
    case 39: {
        O.Kind = TEmfObjectKind::Brush;
        O.Brush.Style = R.U32(12);
        O.Brush.Colour = Colour(R.U32(16));
        O.Brush.Hatch = R.U32(20);
        if (O.Brush.Style != 0 && O.Brush.Style != 1 && O.Brush.Style != 2)
            O.Brush.Style = 0;  // a pattern without its bitmap: its colour
        if (O.Brush.Style == 2 && O.Brush.Hatch > 5)
            O.Brush.Style = 0;
        break;
    }
    case 93:
    case 94: {  // CreateMonoBrush, CreateDIBPatternBrushPt
        O.Kind = TEmfObjectKind::Brush;
        O.Brush.Style = 3;
        O.Brush.Colour = 0;
        const uint32_t InfoAt = R.U32(16), InfoBytes = R.U32(20), BitsAt = R.U32(24), BitsBytes = R.U32(28);
        auto Def = std::make_shared<TEmfPaintDef>();
        // A pattern of palette indexes takes the colours of the palette
        // selected when it is made. A monochrome one is drawn in the text
        // and background colours in force where it fills, whatever its
        // palette: read with a palette of black and white, the colours put
        // in at each fill.
        std::vector<uint8_t> Info;
        if (R.Has(InfoAt, InfoBytes))
            Info.assign(R.Data + InfoAt, R.Data + InfoAt + InfoBytes);
        Def->Mono = R.Type == 93 && MakeMonochromePalette(Info);
        const uint32_t Usage = R.Type == 93 ? 0 : R.U32(12);
        const bool Read = Usage == 1 ? ReadRecordDib(R, 1, InfoAt, InfoBytes, BitsAt, BitsBytes, Def->Pixels)
                                     : Usage == 0 && !Info.empty() && R.Has(BitsAt, BitsBytes) &&
                                           EmfReadDib(Info.data(), Info.size(), R.Data + BitsAt, BitsBytes,
                                                      Def->Pixels);
        if (Read && Def->Pixels.Alpha.empty() && int64_t(Def->Pixels.Width) * Def->Pixels.Height <= int64_t(1) << 20)
            O.Brush.Pattern = std::move(Def);
        else
            O.Brush.Style = 1;
        break;
    }
    case 82: {
        O.Kind = TEmfObjectKind::Font;
        O.Font.Height = R.I32(12);
        O.Font.Escapement = R.I32(20);
        O.Font.Weight = R.I32(28) > 0 ? R.I32(28) : 400;
        O.Font.Italic = R.Has(32, 1) && R.Data[32] != 0;
        O.Font.Underline = R.Has(33, 1) && R.Data[33] != 0;
        O.Font.StrikeOut = R.Has(34, 1) && R.Data[34] != 0;
        std::u16string Face;
        for (size_t I = 0; I < 32 && R.Has(40 + 2 * I, 2); ++I) {
            const char16_t C = char16_t(uint16_t(R.I16(40 + 2 * I)));
            if (C == 0)
                break;
            Face += C;
        }
        EmfAppendUtf16(O.Font.Family, Face.data(), Face.size());
        break;
    }
    case 40:
        O.Kind = TEmfObjectKind::None;
        break;
    default:
        break;
    }
}
