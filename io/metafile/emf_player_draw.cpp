// The EMF player's shapes, lines, paths and regions.

#include <algorithm>
#include <cmath>

#include "io/metafile/emf_cut.h"
#include "io/metafile/emf_pixel_lines.h"
#include "io/metafile/emf_player_impl.h"
#include "io/metafile/emf_rop.h"

void TEmfPlayer::Draw(const TEmfPath& Path, bool Fill, bool Stroke, bool Closed, const TEmfPoint* Placed)
{
    const bool DoFill = Fill && FDc.Brush.Style != 1, DoStroke = Stroke && !FDc.Pen.Null;
    if ((!DoFill && !DoStroke) || Path.Empty())
        return;
    // A mix other than the pen's copy combines the fill, then an outline
    // of one pixel drawn over it, with the pixels below each on its own,
    // so that the outline's pixels are mixed twice; a wider pen's outline
    // (or a geometric one's) is drawn as an area the fill leaves out,
    // every pixel mixed once, with the pen where the outline lies and
    // with the brush elsewhere. R2_NOP leaves the pixels.
    constexpr int32_t CopyPen = 13, Nop = 11;
    const bool Mixed = FDc.Mix != CopyPen;
    if (FDc.Mix == Nop)
        return;
    if (Mixed && DoFill && DoStroke && std::lround(PenWidth() / FPixel) <= 1) {
        const TEmfPen Pen = FDc.Pen;
        FDc.Pen.Null = true;
        Draw(Path, true, false, Closed, Placed);
        FDc.Pen = Pen;
        const TEmfBrush Brush = FDc.Brush;
        FDc.Brush.Style = 1;
        Draw(Path, false, true, Closed, Placed);
        FDc.Brush = Brush;
        return;
    }
    std::string Mix;
    if (Mixed)
        EmfAppendRop(Mix, EmfRopOfMix(FDc.Mix), 0);
    const double Width = DoStroke ? PenWidth() : 0;
    // A pen of a pixel or less draws GDI's one-pixel lines, whatever its
    // kind; a wider one is the renderer's stroke.
    const bool Wide = DoStroke && std::lround(Width / FPixel) > 1;
    // Mitred corners reach out up to five widths.
    UseClip(&Path, Width * 5 + 1);
    // A path placed on the pixels already is only moved.
    const auto OnGrid = [&](double DX, double DY) {
        return Placed != nullptr ? Path.Shifted(DX * FGrid.StepX, DY * FGrid.StepY) : FGrid.Snapped(Path, DX, DY);
    };
    const TEmfPoint FillMove = Placed != nullptr ? *Placed : PolygonFill;
    const TEmfPath Filled = DoFill ? OnGrid(FillMove.X, FillMove.Y) : TEmfPath();
    // A wide pen of an odd number of pixels is centred on pixels, not on
    // their edges: across the line, and for a closed figure both ways.
    double SX = 0, SY = 0;
    if (Wide && std::lround(Width / FPixel) % 2 == 1) {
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
    const TEmfPath Stroked = Wide ? OnGrid(SX, SY) : TEmfPath();
    // A pixel more: the points are rounded to the pixels yet.
    InkPath(Wide ? Stroked : Path, Wide ? Width / 2 : FPixel * 2);
    if (FMeasureOnly)
        return;
    const uint32_t Style = FDc.Pen.Style & 0xF;
    // Styled pens: only cosmetic ones and geometric ones draw dashes; in
    // the opaque background mode the gaps take the background colour.
    const bool Dashed = DoStroke && Style >= 1 && Style <= 8 && Style != 5 && Style != 6 &&
                        (FDc.Pen.Geometric ? (FDc.Pen.Style & 0x10000) != 0 : true);
    const std::string Paint = DoFill ? FillPaint(FDc.Brush) : std::string("none");
    // A figure of thousands of edges is drawn in parts, each quick to
    // draw. The bands of a fill meet on the pixels' edges, where no
    // pixel's centre lies: each pixel is drawn by one band alone. A mixed
    // fill under a wide pen is mixed with its outline, as one (below).
    const bool MixedBoth = Mixed && DoFill && DoStroke;
    if (DoFill && !MixedBoth) {
        const bool Cut = EmfPathEdges(Filled) > EmfPartEdges;
        const std::vector<TEmfPath> Bands = Cut ? EmfFillBands(Filled, EmfPartEdges, FGrid) : std::vector<TEmfPath>();
        for (const TEmfPath& Band : Cut ? Bands : std::vector<TEmfPath>{Filled}) {
            FOut += "<path d=\"";
            EmfAppendPathData(FOut, Band);
            FOut += "\" fill=\"" + Paint + '"' + Mix;
            if (FDc.FillMode != 2 && (Cut || !EmfPathWindsOnce(Band)))
                FOut += " fill-rule=\"evenodd\"";
            FOut += "/>\n";
        }
    }
    if (!DoStroke)
        return;
    if (!Wide) {
        DrawPixelLines(Path, Dashed, Mix);
        return;
    }
    const auto FilledPart = [&](const TEmfPath& Part) {
        FOut += "<path d=\"";
        EmfAppendPathData(FOut, Part);
        FOut += "\" fill=\"" + Paint + '"';
        if (FDc.FillMode != 2)
            FOut += " fill-rule=\"evenodd\"";
    };
    const auto StrokedPart = [&](const TEmfPath& Part) {
        FOut += "<path d=\"";
        EmfAppendPathData(FOut, Part);
        FOut += "\" fill=\"none\"";
        AppendStroke(Width, FDc.Pen.Colour, false);
    };
    // A wide stroke of thousands of edges is drawn in parts, each quick
    // to draw; not a dashed one, whose dashes would start again in each,
    // nor one of square ends, which would stick out at the joins, unless
    // it is mixed. A mixed one is cut into bands across the picture, each
    // mixing the pixels of its own box: parts that overlap would mix the
    // pixels they share twice.
    const bool SquareEnds = PenHasEnds(Width) && (FDc.Pen.Style & 0xF00) == 0x100;
    if (EmfPathEdges(Stroked) > EmfPartEdges && !Dashed && (Mixed || !SquareEnds)) {
        if (!Mixed) {
            for (const TEmfPath& Run : EmfStrokeRuns(Stroked, EmfPartEdges)) {
                StrokedPart(Run);
                FOut += "/>\n";
            }
            return;
        }
        // How far the outline reaches from its line: a square end's
        // corner, a mitre's point as far as its limit lets it (the
        // renderer's own, 4, where a pen has no joins of its own), a pixel
        // more for the rounding.
        const bool Ends = PenHasEnds(Width);
        const double Mitre = !Ends ? 4 : (FDc.Pen.Style & 0xF000) == 0x2000 ? FDc.MiterLimit : 0;
        const double Reach = Width / 2 * std::max(std::sqrt(2.0), Mitre) + FPixel;
        // Each band's box: its rows, as far across as the figure reaches.
        double L = INFINITY, T = INFINITY, R = -INFINITY, B = -INFINITY;
        for (const TEmfPoint& P : Stroked.Points()) {
            L = std::min(L, P.X);
            T = std::min(T, P.Y);
            R = std::max(R, P.X);
            B = std::max(B, P.Y);
        }
        const double Margin = std::max(Reach, FPixel);
        L -= Margin;
        T -= Margin;
        R += Margin;
        B += Margin;
        for (const TEmfBand& Band : EmfBands(Stroked, EmfPartEdges, MixedBoth, true, Reach)) {
            std::string Within = Mix;
            EmfAppendRopWithin(Within, std::max(L, Band.Left), std::max(T, Band.Top), std::min(R, Band.Right),
                               std::min(B, Band.Bottom));
            // A fill and its outline mixed together, as one: the outline's
            // pixels take the pen alone.
            const bool Both = !Band.Fill.Empty() && !Band.Stroke.Empty();
            if (Both)
                FOut += "<g" + Within + ">\n";
            if (!Band.Fill.Empty()) {
                FilledPart(Band.Fill);
                FOut += (Both ? std::string() : Within) + "/>\n";
            }
            if (!Band.Stroke.Empty()) {
                StrokedPart(Band.Stroke);
                FOut += (Both ? std::string() : Within) + "/>\n";
            }
            if (Both)
                FOut += "</g>\n";
        }
        return;
    }
    std::string Data;
    EmfAppendPathData(Data, Stroked);
    // In the opaque background mode a dashed line's gaps take the
    // background colour: the whole line in it, the dashes over it; a mixed
    // fill goes under its outline. Mixed, they are one group, so that each
    // pixel is mixed once, with the colour it shows.
    const bool Gaps = Dashed && FDc.BkMode == 2;
    const bool Grouped = Mixed && (Gaps || MixedBoth);
    if (Grouped)
        FOut += "<g" + Mix + ">\n";
    const std::string Own = Grouped ? std::string() : Mix;
    if (MixedBoth) {
        FilledPart(Filled);
        FOut += "/>\n";
    }
    if (Gaps) {
        FOut += "<path d=\"" + Data + "\" fill=\"none\"" + Own;
        AppendStroke(Width, FDc.BkColour, false);
        FOut += "/>\n";
    }
    FOut += "<path d=\"" + Data + "\" fill=\"none\"" + Own;
    AppendStroke(Width, FDc.Pen.Colour, Dashed);
    FOut += "/>\n";
    if (Grouped)
        FOut += "</g>\n";
}

void TEmfPlayer::DrawPixelLines(const TEmfPath& Path, bool Dashed, const std::string& Mix)
{
    std::vector<double> Dashes;
    if (Dashed)
        for (const double D : PenDashes(FPixel))
            Dashes.push_back(D / FPixel);
    // The dashes, and in the opaque background mode the gaps, written as
    // they come, a few hundred pieces an element: the pieces of a part
    // never share a pixel with another part's.
    const bool Gaps = Dashed && FDc.BkMode == 2;
    constexpr size_t PartPieces = EmfPartEdges / 4;
    std::string Pieces[2];
    size_t Count[2] = {0, 0};
    const uint32_t Colours[2] = {FDc.BkColour, FDc.Pen.Colour};
    const auto Write = [&](int Kind) {
        if (Count[Kind] == 0)
            return;
        FOut += "<path d=\"";
        FOut += Pieces[Kind];
        FOut += "\" fill=\"";
        EmfAppendColour(FOut, Colours[Kind]);
        FOut += '"' + Mix + "/>\n";
        Pieces[Kind].clear();
        Count[Kind] = 0;
    };
    EmfPixelLines(Path, FGrid, Dashes, [&](bool Drawn, const TEmfPoint* Corners) {
        if (!Drawn && !Gaps)
            return;
        const int Kind = Drawn ? 1 : 0;
        std::string& Into = Pieces[Kind];
        for (int I = 0; I < 4; ++I) {
            Into += I == 0 ? 'M' : 'L';
            EmfAppendNumber(Into, Corners[I].X);
            Into += ',';
            EmfAppendNumber(Into, Corners[I].Y);
        }
        Into += 'Z';
        if (++Count[Kind] >= PartPieces)
            Write(Kind);
    });
    Write(0);
    Write(1);
}

void TEmfPlayer::Ink(double L, double T, double R, double B)
{
    if (!std::isfinite(L) || !std::isfinite(T) || !std::isfinite(R) || !std::isfinite(B))
        return;
    if (!FInked) {
        FInkL = L, FInkT = T, FInkR = R, FInkB = B;
        FInked = true;
        return;
    }
    FInkL = std::min(FInkL, L);
    FInkT = std::min(FInkT, T);
    FInkR = std::max(FInkR, R);
    FInkB = std::max(FInkB, B);
}

void TEmfPlayer::InkPath(const TEmfPath& Path, double Margin)
{
    const auto& Points = Path.Points();
    if (Points.empty())
        return;
    double L = Points[0].X, T = Points[0].Y, R = L, B = T;
    for (const TEmfPoint& P : Points) {
        L = std::min(L, P.X);
        T = std::min(T, P.Y);
        R = std::max(R, P.X);
        B = std::max(B, P.Y);
    }
    Ink(L - Margin, T - Margin, R + Margin, B + Margin);
}

// Kind 0 rectangle, 1 ellipse, 2 rounded rectangle, on the device's
// pixels as GDI puts them (PixelBox).
void TEmfPlayer::DrawBox(int Kind, double L, double T, double R, double B, double CornerW, double CornerH)
{
    TEmfMatrix M = Full();
    TEmfPath Path;
    if (L > R)
        std::swap(L, R);
    if (T > B)
        std::swap(T, B);
    const bool OnPixels = !FInPath && M.AxisAligned();
    if (OnPixels) {
        const TEmfPoint A = M.Apply(L, T), C = M.Apply(R, B);
        PixelBox(Kind == 0, A, C, L, T, R, B);
        CornerW *= std::abs(M.M11);
        CornerH *= std::abs(M.M22);
        // An inside-frame pen keeps within the box.
        if ((FDc.Pen.Style & 0xF) == 6 && !FDc.Pen.Null && FDc.Pen.Geometric) {
            const double Inset = std::min({(PenWidth() - FPixel) / 2, (R - L) / 2, (B - T) / 2});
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
        // In a path the figure runs as the arc direction says (as an arc
        // does, counter-clockwise by default), so that under the winding
        // rule two shapes drawn opposite ways leave a hole where they
        // overlap. The ellipse is built counter-clockwise, the others
        // clockwise.
        const bool BuiltClockwise = Kind != 1;
        FPath.Append(BuiltClockwise == FDc.Clockwise ? Path : Path.Reversed());
        FFigureOpen = false;
        return;
    }
    Draw(Path, true, true, true, OnPixels ? &BoxFill(Kind == 0) : nullptr);
}

const TEmfPoint& TEmfPlayer::BoxFill(bool Rectangle) const
{
    // A curved shape without an outline covers the pixels whose centres
    // lie within the box's curve.
    static constexpr TEmfPoint Centres{0, 0};
    return Rectangle || !FDc.Pen.Null ? PolygonFill : Centres;
}

void TEmfPlayer::PixelBox(bool Rectangle, TEmfPoint A, TEmfPoint C, double& L, double& T, double& R, double& B) const
{
    const TEmfPoint P = FGrid.Round(A), Q = FGrid.Round(C);
    double PL = std::min(P.X, Q.X), PT = std::min(P.Y, Q.Y), PR = std::max(P.X, Q.X), PB = std::max(P.Y, Q.Y);
    // The box's right column and bottom row: a rectangle in the compatible
    // mode, with a pen or without, leaves them out; in the advanced mode
    // it keeps them, its outline drawn through them and its fill stopping
    // short of them. The curved shapes' outlines leave them out in both
    // modes, their fills without an outline keep them.
    const bool Shorter = Rectangle ? !FAdvanced : !FDc.Pen.Null;
    if (Shorter) {
        PR = std::max(PL, PR - 1);
        PB = std::max(PT, PB - 1);
    }
    const TEmfPoint From = FGrid.At(PL, PT), To = FGrid.At(PR, PB);
    L = From.X;
    T = From.Y;
    R = To.X;
    B = To.Y;
}

void TEmfPlayer::ShapeRecord(const TEmfRecord& R)
{
    const TEmfMatrix M = Full();
    const double L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    switch (R.Type) {
    case 15: {  // SetPixelV
        if (FInPath)
            break;
        // The device pixel the point rounds to.
        const TEmfPoint P = FGrid.Round(M.Apply(L, T));
        const TEmfPoint A = FGrid.At(P.X, P.Y), C = FGrid.At(P.X + 1, P.Y + 1);
        TEmfPath Pixel;
        Pixel.MoveTo(A);
        Pixel.LineTo({C.X, A.Y});
        Pixel.LineTo(C);
        Pixel.LineTo({A.X, C.Y});
        Pixel.Close();
        Ink(A.X, A.Y, C.X, C.Y);
        if (FMeasureOnly)
            break;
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
        TEmfPoint Start{double(R.I32(24)), double(R.I32(28))}, End{double(R.I32(32)), double(R.I32(36))};
        TEmfPath Path;
        TEmfPath& Into = FInPath ? FPath : Path;
        // Drawn at once, the shape's box is placed on the pixels as an
        // ellipse's is, the arc then worked out on the device.
        TEmfMatrix On = M;
        double BL = L, BT = T, BR = Rt, BB = B;
        bool Clockwise = FDc.Clockwise;
        const bool OnPixels = !FInPath && R.Type != 55 && M.AxisAligned();
        if (OnPixels) {
            PixelBox(false, M.Apply(L, T), M.Apply(Rt, B), BL, BT, BR, BB);
            Start = M.Apply(Start.X, Start.Y);
            End = M.Apply(End.X, End.Y);
            // A mirrored transform turns the arc the other way round on
            // the device.
            Clockwise = Clockwise != (M.M11 * M.M22 < 0);
            On = TEmfMatrix{};
        }
        if (R.Type == 47) {
            const TEmfPoint C = On.Apply((BL + BR) / 2, (BT + BB) / 2);
            Into.MoveTo(C);
        } else if (R.Type == 55 && !(FInPath && FFigureOpen)) {
            Into.MoveTo(M.Apply(FDc.Current.X, FDc.Current.Y));
        }
        const TEmfPoint Last = AddArc(Into, On, BL, BT, BR, BB, Start, End, Clockwise, R.Type == 47 || R.Type == 55);
        if (R.Type == 46 || R.Type == 47)
            Into.Close();
        if (R.Type == 55)
            FDc.Current = Last;
        if (FInPath) {
            FFigureOpen = R.Type == 45 || R.Type == 55;
            break;
        }
        Draw(Path, R.Type == 46 || R.Type == 47, true, R.Type == 46 || R.Type == 47, OnPixels ? &BoxFill(false) : nullptr);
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

// PolyDraw: points each with its type, a move, a line or one of three
// points of a curve, the last of a figure marked to close it; a line or a
// curve first goes on from the current position. Points of a malformed
// type (a curve short of its three points) draw nothing, as the platform
// refuses the call.
void TEmfPlayer::PolyDrawRecord(const TEmfRecord& R)
{
    constexpr uint8_t CloseFigure = 1, LineTo = 2, BezierTo = 4, MoveTo = 6;
    const bool Short = R.Type == 92;
    const uint32_t Count = R.U32(24);
    std::vector<TEmfPoint> Points;
    if (!ReadPoints(R, 28, Count, Short, Points) || Points.empty())
        return;
    const size_t TypesAt = 28 + Points.size() * (Short ? 4 : 8);
    if (!R.Has(TypesAt, Points.size()))
        return;
    const uint8_t* Types = R.Data + TypesAt;
    for (size_t I = 0; I < Points.size();) {
        const uint8_t T = Types[I] & ~CloseFigure;
        if (T == BezierTo) {
            if (I + 3 > Points.size() || (Types[I + 1] & ~CloseFigure) != BezierTo ||
                (Types[I + 2] & ~CloseFigure) != BezierTo)
                return;
            I += 3;
        } else if (T == LineTo || T == MoveTo) {
            ++I;
        } else {
            return;
        }
    }
    const TEmfMatrix M = Full();
    TEmfPath Path;
    TEmfPath& Into = FInPath ? FPath : Path;
    bool Open = FInPath && FFigureOpen;
    TEmfPoint Start = FDc.Current;
    auto Begin = [&]() {
        if (!Open) {
            Into.MoveTo(M.Apply(FDc.Current.X, FDc.Current.Y));
            Start = FDc.Current;
            Open = true;
        }
    };
    for (size_t I = 0; I < Points.size();) {
        const uint8_t T = Types[I] & ~CloseFigure;
        size_t Last = I;
        if (T == MoveTo) {
            Into.MoveTo(M.Apply(Points[I].X, Points[I].Y));
            Start = Points[I];
            Open = true;
        } else if (T == LineTo) {
            Begin();
            Into.LineTo(M.Apply(Points[I].X, Points[I].Y));
        } else {
            Begin();
            Into.CubicTo(M.Apply(Points[I].X, Points[I].Y), M.Apply(Points[I + 1].X, Points[I + 1].Y),
                         M.Apply(Points[I + 2].X, Points[I + 2].Y));
            Last = I + 2;
        }
        FDc.Current = Points[Last];
        if ((Types[Last] & CloseFigure) && T != MoveTo) {
            Into.Close();
            // The next line starts a figure of its own from where this one
            // began.
            FDc.Current = Start;
            Open = false;
        }
        I = Last + 1;
    }
    if (FInPath) {
        FFigureOpen = Open;
        return;
    }
    Draw(Path, false, true, false);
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
        // A fill closes every open figure, and so does the stroke drawn
        // with it; a stroke alone leaves them open.
        Draw(R.Type == 64 ? FPath : FPath.AllClosed(), R.Type != 64, R.Type != 62, R.Type == 63);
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

TEmfPath TEmfPlayer::PathOfRegion(const TEmfRegion& Region)
{
    TEmfPath Path;
    for (const TEmfRegion::TBand& B : Region.Bands())
        for (size_t I = 0; I + 1 < B.Runs.size(); I += 2) {
            Path.MoveTo({double(B.Runs[I]), double(B.Top)});
            Path.LineTo({double(B.Runs[I + 1]), double(B.Top)});
            Path.LineTo({double(B.Runs[I + 1]), double(B.Bottom)});
            Path.LineTo({double(B.Runs[I]), double(B.Bottom)});
            Path.Close();
        }
    return Path;
}

void TEmfPlayer::RegionRecord(const TEmfRecord& R)
{
    TEmfPath Path;
    if (FInPath)
        return;
    // A region's path filled whole by the winding rule, with Brush where
    // one is named and the DC's own otherwise; the DC as it was after.
    const auto FillRegion = [this](const TEmfPath& Area, const TEmfBrush* Brush) {
        const TEmfBrush Saved = FDc.Brush;
        const int32_t Mode = FDc.FillMode;
        if (Brush != nullptr)
            FDc.Brush = *Brush;
        FDc.FillMode = 2;
        Draw(Area, true, false, true);
        FDc.Brush = Saved;
        FDc.FillMode = Mode;
    };
    if (R.Type == 72) {  // FrameRgn: the region's rim, W pixels across and H down, with the brush it names
        const TEmfBrush* Brush = BrushAt(R.U32(28));
        if (Brush == nullptr || !RegionPath(R, 40, Path))
            return;
        const TEmfPoint Stroke = Full().ApplyVector(R.I32(32), R.I32(36));
        const int32_t W = int32_t(std::clamp(std::lround(std::abs(Stroke.X)), 0L, 1L << 20));
        const int32_t H = int32_t(std::clamp(std::lround(std::abs(Stroke.Y)), 0L, 1L << 20));
        const TEmfRegion Region = TEmfRegion::FromPolygons(Path.Polygons(), true);
        // Its inside is what has the region all about it, W pixels either
        // way and H up and down; the rest is the rim. The reach grows by
        // doubling: what is inside by Reach, moved by at most 2 Reach + 1
        // either way and kept where both stay, is inside by the sum.
        TEmfRegion Inside = Region;
        for (const bool Across : {true, false}) {
            const int32_t Far = Across ? W : H;
            for (int32_t Reach = 0; Reach < Far;) {
                const int32_t Step = std::min(Far - Reach, 2 * Reach + 1);
                TEmfRegion Ahead = Inside, Behind = Inside;
                Ahead.Offset(Across ? Step : 0, Across ? 0 : Step);
                Behind.Offset(Across ? -Step : 0, Across ? 0 : -Step);
                Inside = Inside.Combined(Ahead, TEmfRegionOp::And).Combined(Behind, TEmfRegionOp::And);
                Reach += Step;
            }
        }
        FillRegion(PathOfRegion(Region.Combined(Inside, TEmfRegionOp::Diff)), Brush);
        return;
    }
    if (R.Type == 71) {  // FillRgn, with the brush it names
        const TEmfBrush* Brush = BrushAt(R.U32(28));
        if (Brush != nullptr && RegionPath(R, 32, Path))
            FillRegion(Path, Brush);
    } else if (R.Type == 73) {  // InvertRgn: every pixel of the region inverted
        if (!RegionPath(R, 28, Path))
            return;
        const TEmfPen Pen = FDc.Pen;
        const int32_t Mix = FDc.Mix;
        constexpr int32_t NotDestination = 6;  // R2_NOT
        const TEmfBrush Any{0, 0, 0, nullptr};
        FDc.Pen.Null = true;
        FDc.Mix = NotDestination;
        FillRegion(Path, &Any);
        FDc.Pen = Pen;
        FDc.Mix = Mix;
    } else if (RegionPath(R, 28, Path)) {  // PaintRgn, with the brush in force
        FillRegion(Path, nullptr);
    }
}
