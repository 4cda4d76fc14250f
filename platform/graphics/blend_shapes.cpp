/*
 * Builds figures out of lines and elliptical arcs and paints them filled or stroked,
 * translucently, through Qt. TBlendPath collects elements into figures; nothing is drawn until
 * FillPathBlended or StrokePathBlended reads them. Both flatten each figure to points, cut those
 * to a box slightly larger than the surface, shift them to Qt's pixel centres in ToQtPath and fill
 * the result once. Fills are cut as polygons, strokes as separate runs by TStrokeRuns, which also
 * applies the dashes. The painter is fetched only after the cutting has left something to draw.
 */
#include "platform/graphics/blend_shapes.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/windowing/qt_bridge.h"

namespace {

// At this size doubles still step by 2^-19 of a pixel, so sums and differences of held coordinates
// keep useful precision.
constexpr double kCoordLimit = 8589934592.0;  // 2^33
// Largest distance between an arc and its chords, in pixels.
constexpr double kFlatness = 0.05;
// Bounds the points of one arc, however large its radii.
constexpr double kMaxArcSteps = 262144.0;

bool Finite(std::initializer_list<double> Values)
{
    return std::all_of(Values.begin(), Values.end(), [](double V) { return std::isfinite(V); });
}

// NaN passes through the clamp unchanged, so callers test with Finite first.
double Held(double V)
{
    return std::clamp(V, -kCoordLimit, kCoordLimit);
}

// The parametric angle of the ellipse point that lies in direction Theta
// (y-up radians) from the centre, lifted to stay within a quarter turn of
// Theta so that a sweep keeps its turns.
double ParametricAngle(double Theta, double RX, double RY)
{
    // The point at parameter t is (RX cos t, RY sin t), so tan t = RX sin Theta / (RY cos Theta).
    // With RX 2, RY 1 and Theta 45 degrees, t is about 63.4 degrees; on a circle t equals Theta.
    const double T = std::atan2(RX * std::sin(Theta), RY * std::cos(Theta));
    // atan2 forgets whole turns. For Theta = -2 pi it gives about 0, and the rounded -1 turn
    // brings back -2 pi; without this a full ellipse would shrink to a point.
    return T + 2 * std::numbers::pi * std::nearbyint((Theta - T) / (2 * std::numbers::pi));
}

struct TRectF {
    double L, T, R, B;
};

// Liang-Barsky: the part [T0, T1] of A + t (B - A), 0 <= t <= 1, inside
// Box; false when none is.
bool ClipSegment(const QPointF& A, const QPointF& B, const TRectF& Box, double& T0, double& T1)
{
    // T0 and T1 are meaningful only when the result is true. Example in x: A = -10, B = 30 and a
    // box from 0 to 20 give T0 = 10/40 = 0.25 and T1 = 30/40 = 0.75.
    T0 = 0;
    T1 = 1;
    const double DX = B.x() - A.x(), DY = B.y() - A.y();
    const double P[4] = {-DX, DX, -DY, DY};
    const double Q[4] = {A.x() - Box.L, Box.R - A.x(), A.y() - Box.T, Box.B - A.y()};
    for (int I = 0; I < 4; ++I) {
        // The segment runs parallel to this edge, so it is wholly on one side and the division
        // below must be skipped. A segment of no length passes here four times and is kept if its
        // point is inside.
        if (P[I] == 0) {
            if (Q[I] < 0)
                return false;
            continue;
        }
        // A negative P means the line enters across this edge and raises T0; a positive one means
        // it leaves and lowers T1.
        const double R = Q[I] / P[I];
        if (P[I] < 0)
            T0 = std::max(T0, R);
        else
            T1 = std::min(T1, R);
        if (T0 > T1)
            return false;
    }
    return true;
}

bool Inside(const QPointF& P, const TRectF& Box)
{
    // Edges count as inside, in agreement with ClipSegment and with crossings laid exactly on an
    // edge.
    return P.x() >= Box.L && P.x() <= Box.R && P.y() >= Box.T && P.y() <= Box.B;
}

QPointF Along(const QPointF& A, const QPointF& B, double T)
{
    return A + (B - A) * T;
}

// A figure as points in pixel-centre coordinates; a closed figure ends on
// its first point.
std::vector<QPointF> Flatten(const TBlendPath::TFigure& Figure)
{
    std::vector<QPointF> Points;
    // Dropping repeated neighbours lets elements that meet share one point. Elements that don't
    // meet are joined by a straight line, simply because their points follow one another.
    auto Add = [&](const QPointF& P) {
        if (Points.empty() || Points.back() != P)
            Points.push_back(P);
    };
    for (const TBlendPath::TElement& E : Figure.Elements) {
        if (!E.Arc) {
            Add(QPointF(E.X1, E.Y1));
            Add(QPointF(E.X2, E.Y2));
            continue;
        }
        const double Radius = std::max(E.RX, E.RY);
        // A chord over angle s strays from its arc by about Radius * s * s / 8; solving for
        // kFlatness gives the step. Radius 10 gives 0.2 radians, hence 32 chords for a full
        // circle. Tiny arcs use quarter turns, which also avoids dividing by zero.
        const double Step = Radius > kFlatness ? std::sqrt(8 * kFlatness / Radius) : std::numbers::pi / 2;
        const double Steps = std::clamp(std::ceil(std::fabs(E.T1 - E.T0) / Step), 1.0, kMaxArcSteps);
        const int64_t N = int64_t(Steps);
        for (int64_t I = 0; I <= N; ++I) {
            const double T = E.T0 + (E.T1 - E.T0) * double(I) / double(N);
            // The sine is subtracted because the angles are y-up while the coordinates are y-down.
            Add(QPointF(E.CX + E.RX * std::cos(T), E.CY - E.RY * std::sin(T)));
        }
    }
    if (Figure.Closed && Points.size() > 1 && Points.front() != Points.back())
        Points.push_back(Points.front());
    return Points;
}

// The canvas's surface in pixel-centre logical coordinates, widened by
// Margin; false when nothing can be drawn.
bool GuardBox(TCanvas::Impl& C, double Margin, TRectF& Box)
{
    const QSize Size = C.DeviceSize();
    if (Size.isEmpty())
        return false;
    bool Invertible = false;
    const QTransform ToLogical = C.DeviceTransform().inverted(&Invertible);
    if (!Invertible)
        return false;
    const QRectF R = ToLogical.mapRect(QRectF(QPointF(0, 0), QSizeF(Size)));
    // The 0.5 turns Qt's coordinates into pixel-centre ones. An untransformed surface 100 wide
    // with margin 4 gives -4.5 to 103.5.
    Box = {R.left() - 0.5 - Margin, R.top() - 0.5 - Margin, R.right() - 0.5 + Margin, R.bottom() - 0.5 + Margin};
    return true;
}

// Sutherland-Hodgman against one edge of Box; the parts outside are laid
// along the edge, which keeps the alternate rule's result inside Box.
std::vector<QPointF> ClipPolygonEdge(const std::vector<QPointF>& In, int Edge, const TRectF& Box)
{
    // Edge runs 0 left, 1 right, 2 top, 3 bottom, and Cross must use the same numbering.
    auto In_ = [&](const QPointF& P) {
        switch (Edge) {
        case 0: return P.x() >= Box.L;
        case 1: return P.x() <= Box.R;
        case 2: return P.y() >= Box.T;
        default: return P.y() <= Box.B;
        }
    };
    // Called only when A and B lie on different sides of the edge, so the divisor can't be zero.
    // For a left edge at 0, (-10, 0) to (10, 20) gives T = 0.5 and the crossing (0, 10).
    auto Cross = [&](const QPointF& A, const QPointF& B) {
        double T;
        switch (Edge) {
        case 0: T = (Box.L - A.x()) / (B.x() - A.x()); break;
        case 1: T = (Box.R - A.x()) / (B.x() - A.x()); break;
        case 2: T = (Box.T - A.y()) / (B.y() - A.y()); break;
        default: T = (Box.B - A.y()) / (B.y() - A.y()); break;
        }
        QPointF P = Along(A, B, T);
        // The crossing lies on the edge exactly.
        if (Edge == 0)
            P.setX(Box.L);
        else if (Edge == 1)
            P.setX(Box.R);
        else if (Edge == 2)
            P.setY(Box.T);
        else
            P.setY(Box.B);
        return P;
    };
    std::vector<QPointF> Out;
    Out.reserve(In.size() + 4);
    for (size_t I = 0; I < In.size(); ++I) {
        const QPointF& A = In[I];
        // The modulo supplies the closing side from the last point to the first, so the input must
        // not repeat its first point at the end.
        const QPointF& B = In[(I + 1) % In.size()];
        const bool AIn = In_(A), BIn = In_(B);
        if (AIn)
            Out.push_back(A);
        if (AIn != BIn)
            Out.push_back(Cross(A, B));
    }
    return Out;
}

// Qt's pixel centres lie at half coordinates. Aliased, Qt fills a pixel
// whose centre lies exactly on a right or bottom edge and leaves it out on
// a left or top one; a shift of a thirty-second less turns that round, so
// a shape covers the centres from its left edge up to its right edge.
QPainterPath ToQtPath(const std::vector<std::vector<QPointF>>& Pieces, const std::vector<bool>& Closed,
                      bool Antialias)
{
    // The aliased shift comes to 0.46875. Pieces and Closed must have the same length, as they are
    // read by one index.
    const double S = Antialias ? 0.5 : 0.5 - 1.0 / 32;
    const QPointF Shift(S, S);
    QPainterPath Path;
    // Figures in one path combine by the alternate rule: a small rectangle inside a larger one
    // leaves a hole.
    Path.setFillRule(Qt::OddEvenFill);
    for (size_t I = 0; I < Pieces.size(); ++I) {
        const std::vector<QPointF>& Piece = Pieces[I];
        if (Piece.empty())
            continue;
        Path.moveTo(Piece[0] + Shift);
        for (size_t K = 1; K < Piece.size(); ++K)
            Path.lineTo(Piece[K] + Shift);
        // Closing the subpath gives a stroke a join at its start point instead of two flat ends.
        if (Closed[I])
            Path.closeSubpath();
    }
    return Path;
}

// Lengths are in pen widths, drawn and skipped by turns, starting with a drawn one. Each list has
// an even count, so even indexes stay dashes after wrapping round. An empty list means a solid
// line.
const std::vector<double>& DashUnits(TBlendDash Dash)
{
    static const std::vector<double> Solid, DashU{3, 1}, Dot{1, 1}, DashDot{3, 1, 1, 1}, DashDotDot{3, 1, 1, 1, 1, 1};
    switch (Dash) {
    case bdDash: return DashU;
    case bdDot: return Dot;
    case bdDashDot: return DashDot;
    case bdDashDotDot: return DashDotDot;
    default: return Solid;
    }
}

// Splits the figures into the open or closed runs that are drawn: the
// parts inside Box, and with a dash pattern only its dashes.
class TStrokeRuns {
public:
    // Pieces and Closed grow together, one flag for each piece. A closed piece doesn't repeat its
    // first point.
    std::vector<std::vector<QPointF>> Pieces;
    std::vector<bool> Closed;

    TStrokeRuns(const TRectF& Box, std::vector<double> Pattern) : Box(Box), Pattern(std::move(Pattern))
    {
        // The member has to be named through this: the parameter of the same name hides it and has
        // already been moved from.
        for (double V : this->Pattern)
            Period += V;
    }

    // Expects the points as Flatten returns them, a closed figure ending on its first point.
    // Figures of fewer than two points draw nothing.
    void Figure(std::vector<QPointF> Points, bool IsClosed)
    {
        if (Points.size() < 2)
            return;
        if (Pattern.empty()) {
            SolidFigure(std::move(Points), IsClosed);
            return;
        }
        // Every figure starts with a whole dash, whatever the previous one left over.
        Index = 0;
        Left = Pattern[0];
        for (size_t I = 0; I + 1 < Points.size(); ++I)
            DashedSegment(Points[I], Points[I + 1]);
        End();
    }

private:
    void SolidFigure(std::vector<QPointF> Points, bool IsClosed)
    {
        // An uncut figure stays in one piece, and only here can a piece be marked closed. The
        // repeated last point goes because ToQtPath closes the subpath itself.
        if (std::all_of(Points.begin(), Points.end(), [&](const QPointF& P) { return Inside(P, Box); })) {
            if (IsClosed)
                Points.pop_back();
            Pieces.push_back(std::move(Points));
            Closed.push_back(IsClosed);
            return;
        }
        // A closed figure that leaves Box is walked from a point outside,
        // so that every corner inside keeps its join.
        if (IsClosed) {
            Points.pop_back();
            // One is always found, since the test above failed. The repeated end point is removed
            // before the rotation and put back for the new start.
            const auto Out = std::find_if(Points.begin(), Points.end(), [&](const QPointF& P) { return !Inside(P, Box); });
            std::rotate(Points.begin(), Out, Points.end());
            Points.push_back(Points.front());
        }
        // A run goes on while segments stay inside the box and ends wherever the line enters or
        // leaves it. Extend drops the start point that a segment shares with the one before.
        for (size_t I = 0; I + 1 < Points.size(); ++I) {
            double T0, T1;
            if (!ClipSegment(Points[I], Points[I + 1], Box, T0, T1)) {
                End();
                continue;
            }
            if (T0 > 0)
                End();
            Extend(Along(Points[I], Points[I + 1], T0));
            Extend(Along(Points[I], Points[I + 1], T1));
            if (T1 < 1)
                End();
        }
        End();
    }

    void DashedSegment(const QPointF& A, const QPointF& B)
    {
        const double Length = std::hypot(B.x() - A.x(), B.y() - A.y());
        if (!(Length > 0))
            return;
        double T0, T1;
        if (!ClipSegment(A, B, Box, T0, T1)) {
            // Invisible stretches still use up the pattern, so dashes don't move with the
            // clipping.
            Skip(Length);
            return;
        }
        // When T0 is 0 this returns without ending the run, so a dash that bends round a corner
        // keeps its join.
        Skip(T0 * Length);
        double S = T0 * Length;
        const double Stop = T1 * Length;
        while (S < Stop) {
            // With the pattern 6, 2 and a visible length of 10, this draws 0 to 6, skips to 8 and
            // draws 8 to 10; the 4 left of that dash carry over to the next segment.
            const double Take = std::min(Left, Stop - S);
            if (Index % 2 == 0) {
                Extend(Along(A, B, S / Length));
                Extend(Along(A, B, (S + Take) / Length));
            }
            S += Take;
            Left -= Take;
            // The tolerance absorbs rounding, which could otherwise leave a speck of an element to
            // be walked separately.
            if (Left <= 1e-9)
                NextElement();
        }
        if (T1 < 1)
            Skip((1 - T1) * Length);
    }

    // Moves along the pattern by D without drawing.
    void Skip(double D)
    {
        if (!(D > 0))
            return;
        End();
        // Whole periods leave the phase as it was, so dropping them bounds the loop for far-off
        // coordinates. With period 8, a distance of 1003 acts like 3.
        if (D > Period)
            D = std::fmod(D, Period);
        while (D > 0) {
            const double Take = std::min(Left, D);
            D -= Take;
            Left -= Take;
            if (Left <= 1e-9)
                NextElement();
        }
    }

    void NextElement()
    {
        // Only dashes collect points, so the run ends when the element just used up is a dash.
        if (Index % 2 == 0)
            End();
        Index = (Index + 1) % Pattern.size();
        Left = Pattern[Index];
    }

    void Extend(const QPointF& P)
    {
        if (Current.empty() || Current.back() != P)
            Current.push_back(P);
    }

    void End()
    {
        // A run needs two points to have a direction. Clearing afterwards also puts the moved-from
        // vector back into a known state.
        if (Current.size() > 1) {
            Pieces.push_back(std::move(Current));
            Closed.push_back(false);
        }
        Current.clear();
    }

    TRectF Box;
    std::vector<double> Pattern;
    double Period = 0;
    // Index is the pattern element in progress and Left the length still to go in it; both carry
    // over from segment to segment within a figure.
    size_t Index = 0;
    double Left = 0;
    std::vector<QPointF> Current;
};

// Past the miter limit, SvgMiterJoin falls back to a bevel while MiterJoin cuts the point off.
Qt::PenJoinStyle QtJoin(TBlendJoin Join)
{
    switch (Join) {
    case bjMiter: return Qt::SvgMiterJoin;
    case bjBevel: return Qt::BevelJoin;
    case bjMiterClipped: return Qt::MiterJoin;
    default: return Qt::RoundJoin;
    }
}

QColor WithAlpha(TColor Color, uint8_t Alpha)
{
    QColor C = ToQColor(Color);
    C.setAlpha(Alpha);
    return C;
}

QImage HatchTile(const TBlendBrush& Brush)
{
    QImage Tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    const QRgb Fore = WithAlpha(Brush.Color, Brush.Alpha).rgba();
    const QRgb Back = WithAlpha(Brush.BackColor, Brush.BackAlpha).rgba();
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) {
            // F runs down to the right along X = Y, B down to the left along X + Y = 8 and through
            // the corner pixel, so both continue unbroken across neighbouring tiles.
            const bool H = Y == 0, V = X == 0, F = (X - Y + 8) % 8 == 0, B = (X + Y) % 8 == 0;
            bool On = false;
            switch (Brush.Hatch) {
            case bhHorizontal: On = H; break;
            case bhVertical: On = V; break;
            case bhForwardDiagonal: On = F; break;
            case bhBackwardDiagonal: On = B; break;
            case bhCross: On = H || V; break;
            case bhDiagonalCross: On = F || B; break;
            }
            // The tile's format stores colours already multiplied by alpha, and setPixel doesn't
            // convert: red 255 at alpha 128 must be stored as 128.
            Tile.setPixel(X, Y, qPremultiply(On ? Fore : Back));
        }
    return Tile;
}

}  // namespace

// Creates a figure only when an element arrives, so StartFigure calls in a row leave no empty ones
// behind.
TBlendPath::TFigure& TBlendPath::OpenFigure()
{
    if (!FigureOpen) {
        Figures.emplace_back();
        FigureOpen = true;
    }
    return Figures.back();
}

void TBlendPath::StartFigure()
{
    FigureOpen = false;
}

void TBlendPath::CloseFigure()
{
    if (FigureOpen)
        Figures.back().Closed = true;
    FigureOpen = false;
}

void TBlendPath::AddLine(double X1, double Y1, double X2, double Y2)
{
    // One NaN or infinity drops the whole element, and no figure is opened for it.
    if (!Finite({X1, Y1, X2, Y2}))
        return;
    TElement E;
    E.X1 = Held(X1);
    E.Y1 = Held(Y1);
    E.X2 = Held(X2);
    E.Y2 = Held(Y2);
    OpenFigure().Elements.push_back(E);
}

void TBlendPath::AddArc(double X, double Y, double Width, double Height, double StartAngle, double SweepAngle)
{
    if (!Finite({X, Y, Width, Height, StartAngle, SweepAngle}))
        return;
    X = Held(X);
    Y = Held(Y);
    Width = Held(Width);
    Height = Held(Height);
    // A negative size is turned into the same box measured from its other side: X 10 and Width -4
    // become X 6 and Width 4.
    if (Width < 0) {
        X += Width;
        Width = -Width;
    }
    if (Height < 0) {
        Y += Height;
        Height = -Height;
    }
    // More than one turn would retrace the ellipse, and under the alternate rule could cancel its
    // own fill.
    SweepAngle = std::clamp(SweepAngle, -360.0, 360.0);
    // Clockwise on the screen is clockwise in y-down terms: negate for y-up.
    const double Start = std::remainder(StartAngle, 360.0);
    const double ToRad = std::numbers::pi / 180;
    TElement E;
    E.Arc = true;
    E.RX = Width / 2;
    E.RY = Height / 2;
    E.CX = X + E.RX;
    E.CY = Y + E.RY;
    // Both ends are converted separately, so the sweep is right for the directions seen on the
    // ellipse. On a circle, start 0 and sweep 90 give 0 and -pi/2, which Flatten draws from the
    // right-hand point to the bottom.
    E.T0 = ParametricAngle(-Start * ToRad, E.RX, E.RY);
    E.T1 = ParametricAngle(-(Start + SweepAngle) * ToRad, E.RX, E.RY);
    OpenFigure().Elements.push_back(E);
}

void TBlendPath::AddEllipse(double X, double Y, double Width, double Height)
{
    StartFigure();
    AddArc(X, Y, Width, Height, 0, 360);
    CloseFigure();
}

void TBlendPath::AddRectangle(double X, double Y, double Width, double Height)
{
    StartFigure();
    // Two opposite sides are enough: the right side comes from joining the lines, the left one
    // from closing the figure.
    AddLine(X, Y, X + Width, Y);
    AddLine(X + Width, Y + Height, X, Y + Height);
    CloseFigure();
}

void TBlendPath::AddPolygon(const std::vector<TPoint>& Points)
{
    // With no points no figure is open afterwards, so CloseFigure can't close an earlier one.
    StartFigure();
    AddLines(Points);
    CloseFigure();
}

// The figure is left open, so AddPolygon can close it and later elements can continue it.
void TBlendPath::AddLines(const std::vector<TPoint>& Points)
{
    StartFigure();
    for (size_t I = 0; I + 1 < Points.size(); ++I)
        AddLine(Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y);
    if (Points.size() == 1)
        AddLine(Points[0].X, Points[0].Y, Points[0].X, Points[0].Y);
}

void FillPathBlended(TCanvas& Canvas, const TBlendPath& Path, const TBlendBrush& Brush, bool Antialias)
{
    if (Path.Empty() || (Brush.Alpha == 0 && (!Brush.Hatched || Brush.BackAlpha == 0)))
        return;
    TRectF Box;
    if (!GuardBox(Canvas.impl(), 4, Box))
        return;
    std::vector<std::vector<QPointF>> Pieces;
    for (const TBlendPath::TFigure& Figure : Path.FigureList()) {
        std::vector<QPointF> Points = Flatten(Figure);
        // The clipper closes the ring itself. Open figures are therefore filled as if closed.
        if (Points.size() > 1 && Points.front() == Points.back())
            Points.pop_back();
        if (Points.size() < 3)
            continue;
        // Each pass works on the previous one's output, and a figure wholly beyond one edge ends
        // up empty.
        for (int Edge = 0; Edge < 4 && !Points.empty(); ++Edge)
            Points = ClipPolygonEdge(Points, Edge, Box);
        if (Points.size() >= 3)
            Pieces.push_back(std::move(Points));
    }
    if (Pieces.empty())
        return;
    QPainter* P = Canvas.impl().Begin();
    if (!P)
        return;
    P->setRenderHint(QPainter::Antialiasing, Antialias);
    QBrush QtBrush;
    if (Brush.Hatched) {
        // The painter's transform also applies to the brush, so its inverse cancels it.
        QtBrush = QBrush(HatchTile(Brush));
        // The hatch follows the surface's pixels, not the canvas origin.
        QtBrush.setTransform(P->transform().inverted());
    } else {
        QtBrush = QBrush(WithAlpha(Brush.Color, Brush.Alpha));
    }
    P->fillPath(ToQtPath(Pieces, std::vector<bool>(Pieces.size(), true), Antialias), QtBrush);
}

void StrokePathBlended(TCanvas& Canvas, const TBlendPath& Path, const TBlendPen& Pen, bool Antialias)
{
    if (Path.Empty() || Pen.Alpha == 0)
        return;
    // NaN, infinite and thin widths become one pixel.
    const double Width = std::isfinite(Pen.Width) && Pen.Width >= 1 ? std::min(Pen.Width, 1048576.0) : 1.0;
    TRectF Box;
    // Miters reach at most 5 widths from their joint, so 6 widths keep the ends and joins made by
    // cutting off the surface. A width of 10 gives a margin of 64.
    if (!GuardBox(Canvas.impl(), 6 * Width + 4, Box))
        return;
    std::vector<double> Pattern = DashUnits(Pen.Dash);
    // The dash units become lengths, so bdDash with width 2 draws 6 and skips 2.
    for (double& V : Pattern)
        V *= Width;
    TStrokeRuns Runs(Box, std::move(Pattern));
    for (const TBlendPath::TFigure& Figure : Path.FigureList())
        Runs.Figure(Flatten(Figure), Figure.Closed);
    if (Runs.Pieces.empty())
        return;
    QPainter* P = Canvas.impl().Begin();
    if (!P)
        return;
    P->setRenderHint(QPainter::Antialiasing, Antialias);
    // The outline of the stroke is filled, so that thin pens follow the
    // same pixel-centre rule as fills (Qt draws them its own way).
    QPainterPathStroker Stroker;
    Stroker.setWidth(Width);
    Stroker.setCapStyle(Qt::FlatCap);
    Stroker.setJoinStyle(QtJoin(Pen.Join));
    // Qt measures the miter from the joint point, in pen widths.
    Stroker.setMiterLimit(5);
    QPainterPath Outline = Stroker.createStroke(ToQtPath(Runs.Pieces, Runs.Closed, Antialias));
    // A stroke's outline overlaps itself at joins and crossings, where the alternate rule would
    // leave holes. Filling it all at once also keeps a translucent pen from darkening there.
    Outline.setFillRule(Qt::WindingFill);
    P->fillPath(Outline, WithAlpha(Pen.Color, Pen.Alpha));
}
