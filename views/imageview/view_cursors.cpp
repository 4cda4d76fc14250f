// TVevuzIzView: the view's cursors. The pictures are drawn here, on a
// 32 x 32 grid, from a few strokes (cross-hairs, arrows, a magnifier, a
// hand, turning arrows); every black stroke gets a white rim so that it
// shows on dark and light pictures alike. They go into the screen's cursor
// table once, under the ids 1778 ... 1814; where the platform cannot show
// a picture, each id gets the standard shape of the same role.

#include "views/imageview/vevuzizview.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/windowing/loop/application.h"

namespace {

constexpr int32_t Size = 32;

class TCursorPicture {
public:
    TCursorPicture() : Rows(Size, std::string(Size, ' ')) {}

    void Dot(int32_t X, int32_t Y)
    {
        if (X >= 0 && Y >= 0 && X < Size && Y < Size)
            Rows[size_t(Y)][size_t(X)] = '#';
    }
    void Line(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
    {
        const int32_t N = std::max(std::abs(X1 - X0), std::abs(Y1 - Y0));
        for (int32_t I = 0; I <= N; ++I)
            Dot(X0 + (N ? (X1 - X0) * I / N : 0), Y0 + (N ? (Y1 - Y0) * I / N : 0));
    }
    // An arrow head at (X, Y) pointing along (DX, DY) (each -1, 0 or 1).
    void Head(int32_t X, int32_t Y, int32_t DX, int32_t DY)
    {
        for (int32_t I = 1; I <= 3; ++I) {
            if (DX != 0 && DY != 0) {
                Line(X - DX * I, Y, X - DX * I, Y - DY * I);
                Line(X, Y - DY * I, X - DX * I, Y - DY * I);
            } else {
                const int32_t PX = DY, PY = DX;  // across the shaft
                Line(X - DX * I + PX * I, Y - DY * I + PY * I, X - DX * I - PX * I, Y - DY * I - PY * I);
            }
        }
    }
    void DoubleArrow(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
    {
        Line(X0, Y0, X1, Y1);
        const auto Sign = [](int32_t V) { return V > 0 ? 1 : V < 0 ? -1 : 0; };
        Head(X1, Y1, Sign(X1 - X0), Sign(Y1 - Y0));
        Head(X0, Y0, Sign(X0 - X1), Sign(Y0 - Y1));
    }
    void Circle(int32_t CX, int32_t CY, int32_t R, double From = 0, double To = 360)
    {
        for (double A = From; A <= To; A += 2) {
            const double T = A * 3.14159265358979 / 180;
            Dot(CX + int32_t(std::lround(R * std::cos(T))), CY + int32_t(std::lround(R * std::sin(T))));
        }
    }
    // A cross-hair with a gap at its centre (X, Y).
    void CrossHair(int32_t X, int32_t Y, int32_t Arm, int32_t Gap)
    {
        Line(X - Arm, Y, X - Gap, Y);
        Line(X + Gap, Y, X + Arm, Y);
        Line(X, Y - Arm, X, Y - Gap);
        Line(X, Y + Gap, X, Y + Arm);
    }
    void Plus(int32_t X, int32_t Y)
    {
        Line(X - 3, Y, X + 3, Y);
        Line(X, Y - 3, X, Y + 3);
    }
    void Minus(int32_t X, int32_t Y) { Line(X - 3, Y, X + 3, Y); }
    void Box(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
    {
        Line(X0, Y0, X1, Y0);
        Line(X1, Y0, X1, Y1);
        Line(X1, Y1, X0, Y1);
        Line(X0, Y1, X0, Y0);
    }
    // The white rim round every black pixel.
    std::vector<std::string> Finished() const
    {
        std::vector<std::string> R = Rows;
        for (int32_t Y = 0; Y < Size; ++Y)
            for (int32_t X = 0; X < Size; ++X) {
                if (Rows[size_t(Y)][size_t(X)] == '#')
                    continue;
                bool Near = false;
                for (int32_t DY = -1; DY <= 1 && !Near; ++DY)
                    for (int32_t DX = -1; DX <= 1 && !Near; ++DX) {
                        const int32_t NX = X + DX, NY = Y + DY;
                        Near = NX >= 0 && NY >= 0 && NX < Size && NY < Size && Rows[size_t(NY)][size_t(NX)] == '#';
                    }
                if (Near)
                    R[size_t(Y)][size_t(X)] = 'o';
            }
        return R;
    }

private:
    std::vector<std::string> Rows;
};

struct TCursorMade {
    TCursorPicture Picture;
    int32_t HotX = 15, HotY = 15;
    int32_t Fallback = IDC_CROSS;
};

TCursorMade Magnifier(bool In)
{
    TCursorMade M;
    M.Picture.Circle(12, 12, 8);
    M.Picture.Line(18, 18, 27, 27);
    M.Picture.Line(19, 18, 28, 27);
    if (In)
        M.Picture.Plus(12, 12);
    else
        M.Picture.Minus(12, 12);
    M.HotX = M.HotY = 12;
    M.Fallback = IDC_ARROW;
    return M;
}

// The selection cross-hairs: Kind 0 plain, 1 adding, 2 taking away;
// Second: the second family (a cross-hair with a small square).
TCursorMade SelectionCross(bool Second, int32_t Kind)
{
    TCursorMade M;
    M.Picture.CrossHair(15, 15, 10, 2);
    if (Second)
        M.Picture.Box(20, 4, 26, 10);
    if (Kind == 1)
        M.Picture.Plus(24, 24);
    else if (Kind == 2)
        M.Picture.Minus(24, 24);
    return M;
}

TCursorMade Sizing(int32_t Kind)
{
    TCursorMade M;
    switch (Kind) {
    case 0:  // left-top to right-bottom
        M.Picture.DoubleArrow(7, 7, 23, 23);
        M.Fallback = IDC_SIZENWSE;
        break;
    case 1:  // up and down
        M.Picture.DoubleArrow(15, 4, 15, 26);
        M.Fallback = IDC_SIZENS;
        break;
    case 2:  // right-top to left-bottom
        M.Picture.DoubleArrow(23, 7, 7, 23);
        M.Fallback = IDC_SIZENESW;
        break;
    default:  // left and right
        M.Picture.DoubleArrow(4, 15, 26, 15);
        M.Fallback = IDC_SIZEWE;
        break;
    }
    return M;
}

TCursorMade Move()
{
    TCursorMade M;
    M.Picture.DoubleArrow(15, 3, 15, 27);
    M.Picture.DoubleArrow(3, 15, 27, 15);
    M.Fallback = IDC_SIZEALL;
    return M;
}

TCursorMade Hand()
{
    TCursorMade M;
    TCursorPicture& P = M.Picture;
    // Four fingers, a thumb and the palm.
    for (int32_t F = 0; F < 4; ++F) {
        const int32_t X = 9 + 4 * F;
        P.Line(X, 6 + (F == 0 || F == 3 ? 2 : 0), X, 16);
        P.Line(X + 3, 6 + (F == 0 || F == 3 ? 2 : 0), X + 3, 16);
        P.Line(X, 5 + (F == 0 || F == 3 ? 2 : 0), X + 3, 5 + (F == 0 || F == 3 ? 2 : 0));
    }
    P.Line(9, 16, 4, 13);
    P.Line(4, 13, 9, 24);
    P.Line(9, 24, 12, 27);
    P.Line(12, 27, 22, 27);
    P.Line(22, 27, 25, 20);
    P.Line(25, 20, 25, 16);
    M.HotX = 15;
    M.HotY = 15;
    M.Fallback = IDC_SIZEALL;
    return M;
}

TCursorMade Pen()
{
    TCursorMade M;
    M.Picture.Line(3, 28, 24, 7);
    M.Picture.Line(6, 28, 27, 7);
    M.Picture.Line(24, 7, 27, 7);
    M.Picture.Line(3, 28, 6, 28);
    M.Picture.Line(3, 25, 3, 28);
    M.HotX = 3;
    M.HotY = 28;
    return M;
}

TCursorMade Eraser()
{
    TCursorMade M;
    M.Picture.Box(6, 14, 24, 24);
    M.Picture.Line(6, 19, 24, 19);
    M.HotX = 6;
    M.HotY = 24;
    return M;
}

// A cross-hair with a small mark of its own, for the vector objects' tools.
TCursorMade ToolCross(int32_t Mark)
{
    TCursorMade M;
    M.Picture.CrossHair(8, 8, 7, 1);
    TCursorPicture& P = M.Picture;
    switch (Mark % 7) {
    case 0: P.Line(17, 27, 28, 16); break;
    case 1: P.Box(17, 17, 28, 26); break;
    case 2: P.Circle(22, 22, 6); break;
    case 3: P.Line(17, 17, 28, 17), P.Line(22, 17, 22, 28); break;
    case 4: P.DoubleArrow(17, 22, 28, 22); break;
    case 5: P.Box(17, 17, 28, 26), P.Line(17, 17, 28, 26); break;
    default: P.Line(17, 26, 22, 17), P.Line(22, 17, 28, 26); break;
    }
    M.HotX = M.HotY = 8;
    return M;
}

// A quarter turn with an arrow head at each end, for the pointer on one
// side of the pivot: Side 0 left-below, 1 right-above, 2 right-below,
// 3 left-above.
TCursorMade Rotation(int32_t Side)
{
    TCursorMade M;
    static constexpr double From[4] = {90, 270, 0, 180};
    M.Picture.Circle(15, 15, 10, From[Side], From[Side] + 90);
    const auto At = [](double A, int32_t& X, int32_t& Y) {
        const double T = A * 3.14159265358979 / 180;
        X = 15 + int32_t(std::lround(10 * std::cos(T)));
        Y = 15 + int32_t(std::lround(10 * std::sin(T)));
    };
    int32_t X0, Y0, X1, Y1;
    At(From[Side], X0, Y0);
    At(From[Side] + 90, X1, Y1);
    const auto Sign = [](double V) { return V > 0.5 ? 1 : V < -0.5 ? -1 : 0; };
    // The heads point along the arc at its ends.
    const double T0 = From[Side] * 3.14159265358979 / 180, T1 = (From[Side] + 90) * 3.14159265358979 / 180;
    M.Picture.Head(X0, Y0, Sign(std::sin(T0)), Sign(-std::cos(T0)));
    M.Picture.Head(X1, Y1, Sign(-std::sin(T1)), Sign(std::cos(T1)));
    M.Fallback = IDC_HAND;
    return M;
}

HCURSOR Made(const TCursorMade& M)
{
    return CreatePictureCursor(M.Picture.Finished(), M.HotX, M.HotY, M.Fallback);
}

}  // namespace

void TVevuzIzView::SetupViewCursors()
{
    // The table outlives every view; the first view fills it.
    static bool Filled = false;
    if (!Filled) {
        Filled = true;
        {
            const auto Put = [](TCursor Id, const TCursorMade& M) { Screen->SetCursors(Id, Made(M)); };
            Put(crIEZoomOut, Magnifier(false));
            Put(crIEZoomIn, Magnifier(true));
            Put(crIECross, SelectionCross(false, 0));
            Put(crIEEraser, Eraser());
            Put(crIEHand, Hand());
            Put(crIEPen, Pen());
            Put(crIECross1, SelectionCross(true, 0));
            Put(crIECrossHair, SelectionCross(false, 0));
            Put(crIESizeNWSE, Sizing(0));
            Put(crIESizeNS, Sizing(1));
            Put(crIESizeNESW, Sizing(2));
            Put(crIESizeWE, Sizing(3));
            Put(crIEMove, Move());
            Put(crIECrossHairPlus, SelectionCross(false, 1));
            Put(crIECrossHairMinus, SelectionCross(false, 2));
            Put(crIECross2, SelectionCross(true, 0));
            Put(crIECross2Plus, SelectionCross(true, 1));
            // Two ids share one picture here, and two further on.
            const HCURSOR Cross2Minus = Made(SelectionCross(true, 2));
            Screen->SetCursors(1795, Cross2Minus);
            Screen->SetCursors(1796, Cross2Minus);
            for (TCursor Id = 1797; Id <= 1805; ++Id)
                Put(Id, ToolCross(Id - 1797));
            Screen->SetCursors(1806, Screen->Cursors(1805));
            for (TCursor Id = 1807; Id <= 1810; ++Id)
                Put(Id, ToolCross(Id - 1807 + 2));
            Put(crIERotateLeftBelow, Rotation(0));
            Put(crIERotateRightAbove, Rotation(1));
            Put(crIERotateRightBelow, Rotation(2));
            Put(crIERotateLeftAbove, Rotation(3));
        }
    }
    FDefaultCursor = FCurrentCursor = crIECrossHair;
    TControl::SetCursor(crIECrossHair);
}

void TVevuzIzView::SetCursor(TCursor Value)
{
    if (OnSetCursor)
        OnSetCursor(this, Value);
    FDefaultCursor = Value;
    FCurrentCursor = Value;
    TControl::SetCursor(Value);
}

void TVevuzIzView::SetTemporaryCursor(TCursor Value)
{
    if (OnSetCursor)
        OnSetCursor(this, Value);
    if (!FHasOwner)
        return;
    FCurrentCursor = Value;
    TControl::SetCursor(Value);
}

void TVevuzIzView::RestoreCursor()
{
    SetTemporaryCursor(FDefaultCursor);
}
