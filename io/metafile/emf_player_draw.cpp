// The EMF player's shapes, lines, paths and regions, and the paints and
// pens they are written with.

#include <algorithm>
#include <cmath>

#include "io/metafile/emf_player_impl.h"

namespace {

constexpr uint32_t StockObject = 0x80000000;

// GDI's hatches: eight rows of eight pixels, the high bit leftmost.
constexpr uint8_t Hatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // top left to bottom right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // bottom left to top right
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// The dashes of a cosmetic pen's styles, in pixels.
const std::vector<double>& CosmeticDashes(uint32_t Style)
{
    static const std::vector<double> Table[] = {{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
    static const std::vector<double> Alternate{1, 1};
    return Style == 8 ? Alternate : Table[Style < 5 ? Style : 0];
}

// The dashes of a geometric pen's styles, in widths of the pen.
const std::vector<double>& GeometricDashes(uint32_t Style)
{
    static const std::vector<double> Table[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
    return Table[Style < 5 ? Style : 0];
}

}  // namespace

void TEmfPlayer::Attr(const char* Name, double V)
{
    FOut += ' ';
    FOut += Name;
    FOut += "=\"";
    Num(V);
    FOut += '"';
}

double TEmfPlayer::PenWidth() const
{
    if (!FDc.Pen.Geometric || !(FDc.Pen.Width > 0))
        return 1;
    const TEmfPoint V = Full().ApplyVector(FDc.Pen.Width, 0);
    const double W = std::hypot(V.X, V.Y);
    return std::isfinite(W) ? std::clamp(W, 1.0, 1e7) : 1;
}

const TEmfBrush* TEmfPlayer::BrushAt(uint32_t Index) const
{
    static const TEmfBrush Stock[] = {{0, 0xFFFFFF, 0, nullptr}, {0, 0xC0C0C0, 0, nullptr},
                                      {0, 0x808080, 0, nullptr}, {0, 0x404040, 0, nullptr},
                                      {0, 0, 0, nullptr},        {1, 0, 0, nullptr}};
    if (Index & StockObject)
        return (Index & ~StockObject) <= 5 ? &Stock[Index & ~StockObject] : nullptr;
    if (Index < FObjects.size() && FObjects[Index].Kind == TEmfObjectKind::Brush)
        return &FObjects[Index].Brush;
    return nullptr;
}

std::string TEmfPlayer::FillPaint(const TEmfBrush& Brush)
{
    std::string Paint;
    if (Brush.Style == 1)
        return "none";
    if (Brush.Style == 2) {
        // One pattern a hatch, colour, background and origin.
        const bool Opaque = FDc.BkMode == 2;
        const int32_t OX = int32_t(std::lround(FDc.BrushOrg.X)) & 7, OY = int32_t(std::lround(FDc.BrushOrg.Y)) & 7;
        const uint64_t Key = uint64_t(Brush.Hatch) | uint64_t(Brush.Colour) << 3 |
                             uint64_t(Opaque ? FDc.BkColour | 0x1000000 : 0) << 27 | uint64_t(OX) << 52 |
                             uint64_t(OY) << 55;
        auto Found = FHatchIds.find(Key);
        int Id;
        if (Found != FHatchIds.end()) {
            Id = Found->second;
        } else {
            Id = FNextId++;
            FHatchIds.emplace(Key, Id);
            FOut += "<defs><pattern id=\"p" + std::to_string(Id) +
                    "\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"";
            Attr("x", OX);
            Attr("y", OY);
            FOut += '>';
            if (Opaque) {
                FOut += "<rect width=\"8\" height=\"8\" fill=\"";
                EmfAppendColour(FOut, FDc.BkColour);
                FOut += "\"/>";
            }
            FOut += "<path d=\"";
            for (int Y = 0; Y < 8; ++Y)
                for (int X = 0; X < 8; ++X)
                    if (Hatches[Brush.Hatch][Y] & (0x80 >> X))
                        FOut += 'M' + std::to_string(X) + ',' + std::to_string(Y) + "h1v1h-1z";
            FOut += "\" fill=\"";
            EmfAppendColour(FOut, Brush.Colour);
            FOut += "\"/></pattern></defs>\n";
        }
        return "url(#p" + std::to_string(Id) + ')';
    }
    if (Brush.Style == 3 && Brush.Pattern) {
        TEmfPaintDef& Def = *Brush.Pattern;
        if (Def.Id < 0) {
            Def.Id = FNextId++;
            const TEmfPixels& P = Def.Pixels;
            FOut += "<defs><pattern id=\"p" + std::to_string(Def.Id) + "\" patternUnits=\"userSpaceOnUse\"";
            Attr("x", FDc.BrushOrg.X);
            Attr("y", FDc.BrushOrg.Y);
            Attr("width", P.Width);
            Attr("height", P.Height);
            FOut += "><image";
            Attr("width", P.Width);
            Attr("height", P.Height);
            FOut += " xlink:href=\"";
            EmfAppendPngAddress(P, FOut);
            FOut += "\"/></pattern></defs>\n";
        }
        return "url(#p" + std::to_string(Def.Id) + ')';
    }
    EmfAppendColour(Paint, Brush.Colour);
    return Paint;
}

void TEmfPlayer::AppendStroke(double Width, uint32_t Colour, bool Dashed)
{
    const TEmfPen& Pen = FDc.Pen;
    FOut += " stroke=\"";
    EmfAppendColour(FOut, Colour);
    FOut += '"';
    if (Width != 1)
        Attr("stroke-width", Width);
    const uint32_t Style = Pen.Style & 0xF;
    if (Pen.Geometric) {
        // CreatePen's wide pens are round at their ends and joins.
        const uint32_t Cap = Pen.Style & 0xF00, Join = Pen.Style & 0xF000;
        FOut += Cap == 0x100 ? " stroke-linecap=\"square\"" : Cap == 0x200 ? "" : " stroke-linecap=\"round\"";
        FOut += Join == 0x1000 ? " stroke-linejoin=\"bevel\"" : Join == 0x2000 ? "" : " stroke-linejoin=\"round\"";
        if (Join == 0x2000)
            Attr("stroke-miterlimit", FDc.MiterLimit);
    }
    if (!Dashed)
        return;
    std::vector<double> Dashes;
    if (Style == 7) {
        Dashes = Pen.UserDashes;
        if (Pen.Geometric)
            for (double& D : Dashes)
                D = D * Width / std::max(Pen.Width, 1.0);
    } else if (Pen.Geometric) {
        for (const double D : GeometricDashes(Style))
            Dashes.push_back(D * Width);
    } else {
        Dashes = CosmeticDashes(Style);
    }
    if (Dashes.empty())
        return;
    FOut += " stroke-dasharray=\"";
    for (size_t I = 0; I < Dashes.size(); ++I) {
        if (I > 0)
            FOut += ' ';
        Num(std::max(Dashes[I], 0.001));
    }
    FOut += '"';
}

void TEmfPlayer::Draw(const TEmfPath& Path, bool Fill, bool Stroke, bool Closed)
{
    const bool DoFill = Fill && FDc.Brush.Style != 1, DoStroke = Stroke && !FDc.Pen.Null;
    if ((!DoFill && !DoStroke) || Path.Empty())
        return;
    const double Width = DoStroke ? PenWidth() : 0;
    // Mitred corners reach out up to five widths.
    UseClip(&Path, Width * 5 + 1);
    const std::string Paint = DoFill ? FillPaint(FDc.Brush) : std::string("none");
    // A pen of an odd number of pixels is centred on pixels, not on their
    // edges: across the line, and for a closed figure both ways.
    double SX = 0, SY = 0;
    if (DoStroke && std::lround(Width) % 2 == 1) {
        SX = SY = 0.5;
        if (!Closed) {
            bool Level = true, Upright = true;
            const auto& Points = Path.Points();
            for (size_t I = 1; I < Points.size(); ++I) {
                Level = Level && Points[I].Y == Points[0].Y;
                Upright = Upright && Points[I].X == Points[0].X;
            }
            if (Level && !Upright)
                SX = 0;
            else if (Upright && !Level)
                SY = 0;
        }
    }
    const TEmfPath& Drawn = SX != 0 || SY != 0 ? Path.Shifted(SX, SY) : Path;
    const uint32_t Style = FDc.Pen.Style & 0xF;
    // Styled pens: only cosmetic ones and geometric ones draw dashes; in
    // the opaque background mode the gaps take the background colour.
    const bool Dashed = DoStroke && Style >= 1 && Style <= 8 && Style != 5 && Style != 6 &&
                        (FDc.Pen.Geometric ? (FDc.Pen.Style & 0x10000) != 0 : true);
    std::string Data;
    EmfAppendPathData(Data, Drawn);
    if (Dashed && FDc.BkMode == 2) {
        FOut += "<path d=\"" + Data + "\" fill=\"none\"";
        AppendStroke(Width, FDc.BkColour, false);
        FOut += "/>\n";
    }
    FOut += "<path d=\"";
    FOut += Data;
    FOut += "\" fill=\"" + Paint + '"';
    if (DoFill && FDc.FillMode != 2)
        FOut += " fill-rule=\"evenodd\"";
    if (DoStroke)
        AppendStroke(Width, FDc.Pen.Colour, Dashed);
    FOut += "/>\n";
}

// Kind 0 rectangle, 1 ellipse, 2 rounded rectangle: GDI leaves out the
// box's right column and bottom row.
void TEmfPlayer::DrawBox(int Kind, double L, double T, double R, double B, double CornerW, double CornerH)
{
    TEmfMatrix M = Full();
    TEmfPath Path;
    if (!FInPath && M.AxisAligned()) {
        const TEmfPoint A = M.Apply(L, T), C = M.Apply(R, B);
        L = std::min(A.X, C.X);
        T = std::min(A.Y, C.Y);
        R = std::max(L, std::max(A.X, C.X) - 1);
        B = std::max(T, std::max(A.Y, C.Y) - 1);
        CornerW *= std::abs(M.M11);
        CornerH *= std::abs(M.M22);
        // An inside-frame pen keeps within the box.
        if ((FDc.Pen.Style & 0xF) == 6 && !FDc.Pen.Null && FDc.Pen.Geometric) {
            const double Inset = std::min({(PenWidth() - 1) / 2, (R - L) / 2, (B - T) / 2});
            L += Inset;
            T += Inset;
            R -= Inset;
            B -= Inset;
        }
        M = TEmfMatrix{};
    }
    if (Kind == 1) {
        AddEllipse(Path, M, L, T, R, B);
    } else if (Kind == 2) {
        AddRoundRect(Path, M, L, T, R, B, CornerW, CornerH);
    } else {
        Path.MoveTo(M.Apply(L, T));
        Path.LineTo(M.Apply(R, T));
        Path.LineTo(M.Apply(R, B));
        Path.LineTo(M.Apply(L, B));
        Path.Close();
    }
    if (FInPath) {
        FPath.Append(Path);
        FFigureOpen = false;
        return;
    }
    Draw(Path, true, true, true);
}

void TEmfPlayer::ShapeRecord(const TEmfRecord& R)
{
    const TEmfMatrix M = Full();
    const double L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    switch (R.Type) {
    case 15: {  // SetPixelV
        if (FInPath)
            break;
        const TEmfPoint P = M.Apply(L, T);
        const double X = std::floor(P.X), Y = std::floor(P.Y);
        TEmfPath Pixel;
        Pixel.MoveTo({X, Y});
        Pixel.LineTo({X + 1, Y});
        Pixel.LineTo({X + 1, Y + 1});
        Pixel.LineTo({X, Y + 1});
        Pixel.Close();
        UseClip();
        FOut += "<path d=\"";
        EmfAppendPathData(FOut, Pixel);
        FOut += "\" fill=\"";
        EmfAppendColour(FOut, R.U32(16) & 0xFFFFFF);
        FOut += "\"/>\n";
        break;
    }
    case 42:
        DrawBox(1, L, T, Rt, B, 0, 0);
        break;
    case 43:
        DrawBox(0, L, T, Rt, B, 0, 0);
        break;
    case 44:
        DrawBox(2, L, T, Rt, B, R.I32(24), R.I32(28));
        break;
    case 45:
    case 46:
    case 47:
    case 55: {  // Arc, Chord, Pie, ArcTo
        const TEmfPoint Start{double(R.I32(24)), double(R.I32(28))}, End{double(R.I32(32)), double(R.I32(36))};
        TEmfPath Path;
        TEmfPath& Into = FInPath ? FPath : Path;
        if (R.Type == 47) {
            const TEmfPoint C = M.Apply((L + Rt) / 2, (T + B) / 2);
            Into.MoveTo(C);
        } else if (R.Type == 55 && !(FInPath && FFigureOpen)) {
            Into.MoveTo(M.Apply(FDc.Current.X, FDc.Current.Y));
        }
        const TEmfPoint Last = AddArc(Into, M, L, T, Rt, B, Start, End, FDc.Clockwise, R.Type == 47 || R.Type == 55);
        if (R.Type == 46 || R.Type == 47)
            Into.Close();
        if (R.Type == 55)
            FDc.Current = Last;
        if (FInPath) {
            FFigureOpen = R.Type == 45 || R.Type == 55;
            break;
        }
        Draw(Path, R.Type == 46 || R.Type == 47, true, R.Type == 46 || R.Type == 47);
        break;
    }
    case 41: {  // AngleArc: a line from the current position, then the arc
        TEmfPath Path;
        TEmfPath& Into = FInPath ? FPath : Path;
        if (!(FInPath && FFigureOpen))
            Into.MoveTo(M.Apply(FDc.Current.X, FDc.Current.Y));
        const double Radius = R.U32(16), Start = R.F32(20), Sweep = R.F32(24);
        AddAngleArc(Into, M, L, T, Radius, Start, Sweep, true);
        if (std::isfinite(Start) && std::isfinite(Sweep)) {
            const double A = (Start + Sweep) * M_PI / 180;
            FDc.Current = {L + Radius * std::cos(A), T - Radius * std::sin(A)};
        }
        if (FInPath)
            FFigureOpen = true;
        else
            Draw(Path, false, true, false);
        break;
    }
    case 54: {  // LineTo
        const TEmfPoint To = M.Apply(L, T);
        if (FInPath) {
            if (!FFigureOpen)
                FPath.MoveTo(M.Apply(FDc.Current.X, FDc.Current.Y));
            FPath.LineTo(To);
            FFigureOpen = true;
        } else {
            TEmfPath Path;
            Path.MoveTo(M.Apply(FDc.Current.X, FDc.Current.Y));
            Path.LineTo(To);
            Draw(Path, false, true, false);
        }
        FDc.Current = {L, T};
        break;
    }
    default:
        break;
    }
}

bool TEmfPlayer::ReadPoints(const TEmfRecord& R, size_t At, uint32_t Count, bool Short,
                            std::vector<TEmfPoint>& Out) const
{
    const size_t Each = Short ? 4 : 8;
    if (At > R.Size || Count > (R.Size - At) / Each)
        return false;
    Out.resize(Count);
    for (uint32_t I = 0; I < Count; ++I) {
        const size_t P = At + I * Each;
        Out[I] = Short ? TEmfPoint{double(R.I16(P)), double(R.I16(P + 2))}
                       : TEmfPoint{double(R.I32(P)), double(R.I32(P + 4))};
    }
    return true;
}

void TEmfPlayer::AddFigure(TEmfPath& Path, const std::vector<TEmfPoint>& Points, size_t From, size_t Count,
                           bool Bezier, bool Close, bool Continue)
{
    const TEmfMatrix M = Full();
    size_t I = From;
    if (Continue) {
        if (!(FInPath && FFigureOpen))
            Path.MoveTo(M.Apply(FDc.Current.X, FDc.Current.Y));
    } else {
        if (Count == 0)
            return;
        Path.MoveTo(M.Apply(Points[I].X, Points[I].Y));
        ++I;
    }
    const size_t End = From + Count;
    if (Bezier) {
        for (; I + 3 <= End; I += 3)
            Path.CubicTo(M.Apply(Points[I].X, Points[I].Y), M.Apply(Points[I + 1].X, Points[I + 1].Y),
                         M.Apply(Points[I + 2].X, Points[I + 2].Y));
    } else {
        for (; I < End; ++I)
            Path.LineTo(M.Apply(Points[I].X, Points[I].Y));
    }
    if (Close)
        Path.Close();
}

void TEmfPlayer::PolyRecord(const TEmfRecord& R)
{
    const bool Short = R.Type >= 85;
    const uint32_t Kind = Short ? R.Type - 83 : R.Type;  // the 32-bit record's number
    std::vector<TEmfPoint> Points;
    TEmfPath Path;
    TEmfPath& Into = FInPath ? FPath : Path;
    if (Kind == 7 || Kind == 8) {
        const uint32_t Polys = R.U32(24), Count = R.U32(28);
        if (Polys > (R.Size - std::min<size_t>(R.Size, 32)) / 4 ||
            !ReadPoints(R, 32 + size_t(Polys) * 4, Count, Short, Points))
            return;
        size_t From = 0;
        for (uint32_t I = 0; I < Polys; ++I) {
            const uint32_t N = R.U32(32 + size_t(I) * 4);
            if (N > Points.size() - From)
                break;
            AddFigure(Into, Points, From, N, false, Kind == 8, false);
            From += N;
        }
        FFigureOpen = FInPath && Kind == 7;
        if (!FInPath)
            Draw(Path, Kind == 8, true, Kind == 8);
        return;
    }
    if (!ReadPoints(R, 28, R.U32(24), Short, Points))
        return;
    const bool To = Kind == 5 || Kind == 6, Bezier = Kind == 2 || Kind == 5;
    if (Points.empty())
        return;
    AddFigure(Into, Points, 0, Points.size(), Bezier, Kind == 3, To);
    if (To)
        FDc.Current = Points.back();
    if (FInPath) {
        FFigureOpen = Kind != 3;
        return;
    }
    Draw(Path, Kind == 3, true, Kind == 3);
}

void TEmfPlayer::PathRecord(const TEmfRecord& R)
{
    switch (R.Type) {
    case 59:
        FInPath = true;
        FPath.Clear();
        FFigureOpen = false;
        break;
    case 60:
        FInPath = false;
        break;
    case 61:
        if (FInPath) {
            FPath.Close();
            FFigureOpen = false;
        }
        break;
    case 62:
    case 63:
    case 64:
        if (FInPath)
            break;
        Draw(FPath, R.Type != 64, R.Type != 62, R.Type == 63);
        FPath.Clear();
        break;
    case 68:
        FInPath = false;
        FPath.Clear();
        break;
    default:
        break;
    }
}

bool TEmfPlayer::RegionPath(const TEmfRecord& R, size_t At, TEmfPath& Path) const
{
    const uint32_t Count = R.U32(At + 8);
    if (!R.Has(At, 32) || Count > (R.Size - At - 32) / 16)
        return false;
    const TEmfMatrix M = Full();
    for (uint32_t I = 0; I < Count; ++I) {
        const size_t P = At + 32 + size_t(I) * 16;
        const double L = R.I32(P), T = R.I32(P + 4), Rt = R.I32(P + 8), B = R.I32(P + 12);
        Path.MoveTo(M.Apply(L, T));
        Path.LineTo(M.Apply(Rt, T));
        Path.LineTo(M.Apply(Rt, B));
        Path.LineTo(M.Apply(L, B));
        Path.Close();
    }
    return true;
}

void TEmfPlayer::RegionRecord(const TEmfRecord& R)
{
    TEmfPath Path;
    if (FInPath)
        return;
    if (R.Type == 71) {  // FillRgn, with the brush it names
        const TEmfBrush* Brush = BrushAt(R.U32(28));
        if (Brush == nullptr || !RegionPath(R, 32, Path))
            return;
        const TEmfBrush Saved = FDc.Brush;
        const int32_t Mode = FDc.FillMode;
        FDc.Brush = *Brush;
        FDc.FillMode = 2;
        Draw(Path, true, false, true);
        FDc.Brush = Saved;
        FDc.FillMode = Mode;
    } else if (RegionPath(R, 28, Path)) {  // PaintRgn, with the brush in force
        const int32_t Mode = FDc.FillMode;
        FDc.FillMode = 2;
        Draw(Path, true, false, true);
        FDc.FillMode = Mode;
    }
}
