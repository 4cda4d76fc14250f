// The WMF's shapes as SVG: lines, polygons, rectangles, ellipses, arcs,
// pattern fills and painted regions, in exact colours (libwmf's own device
// names the nearest SVG colour), with the pen's width, the brush's paint
// and the clip region in force.

#include <algorithm>
#include <cmath>
#include <string>

#include "io/metafile/wmf_svg_device.h"

extern "C" {
#include <libwmf/macro.h>
}

namespace {

// The attributes that paint an element as DC does, and clip it; any
// definition they name is written before them, so the element that
// follows has its definitions behind it.
std::string Style(wmfAPI* API, wmfDC* DC, bool Fill, bool Stroke = true, bool PaintedRegion = false)
{
    std::string S;
    char Part[160];
    if (Fill) {
        S = " fill=\"" + WmfSvgBrushPaint(API, DC) + "\"";
        S += WMF_DC_POLYFILL(DC) == WINDING ? " fill-rule=\"nonzero\"" : " fill-rule=\"evenodd\"";
    } else {
        S = " fill=\"none\"";
    }
    wmfPen* Pen = WMF_DC_PEN(DC);
    if (!Stroke || Pen == nullptr || WMF_PEN_STYLE(Pen) == PS_NULL) {
        S += " stroke=\"none\"";
    } else {
        const wmfRGB* C = WMF_PEN_COLOR(Pen);
        // The pen's width is in device units of x, which the user space
        // keeps on both axes; a pen of no width is one pixel wide whatever
        // the scale.
        const double Width = std::abs(WmfSvgOf(API).X(WMF_PEN_WIDTH(Pen)));
        if (Width < 1e-6)
            std::snprintf(Part, sizeof Part,
                          " stroke=\"#%02x%02x%02x\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"", C->r,
                          C->g, C->b);
        else
            std::snprintf(Part, sizeof Part, " stroke=\"#%02x%02x%02x\" stroke-width=\"%.4f\"", C->r, C->g, C->b,
                          Width);
        S += Part;
    }
    return S + (PaintedRegion ? WmfSvgPaintedRegionClip(API) : WmfSvgClip(API));
}

void Close(wmfAPI* API, const std::string& Style)
{
    std::fputs(Style.c_str(), WmfSvgOf(API).Out);
    std::fputs("/>\n", WmfSvgOf(API).Out);
}

// A rect element between two device corners in any order: a window turned
// upside down gives the bottom corner first.
void PrintRect(wmfAPI* API, const wmfD_Coord& A, const wmfD_Coord& B)
{
    const TWmfSvgDevice& D = WmfSvgOf(API);
    const double X0 = D.X(A.x), X1 = D.X(B.x), Y0 = D.Y(A.y), Y1 = D.Y(B.y);
    WmfSvgPrint(API, "<rect x=\"%.4f\" y=\"%.4f\" width=\"%.4f\" height=\"%.4f\"", std::min(X0, X1),
                std::min(Y0, Y1), std::abs(X1 - X0), std::abs(Y1 - Y0));
}

void DrawRectangle(wmfAPI* API, wmfDrawRectangle_t* R)
{
    const std::string S = Style(API, R->dc, true);
    PrintRect(API, R->TL, R->BR);
    const TWmfSvgDevice& D = WmfSvgOf(API);
    WmfSvgPrint(API, " rx=\"%.4f\" ry=\"%.4f\"", std::abs(D.X(R->width)) / 2, std::abs(D.Y(R->height)) / 2);
    Close(API, S);
}

void DrawEllipse(wmfAPI* API, wmfDrawArc_t* E)
{
    const std::string S = Style(API, E->dc, true);
    const TWmfSvgDevice& D = WmfSvgOf(API);
    const double X0 = D.X(E->TL.x), X1 = D.X(E->BR.x), Y0 = D.Y(E->TL.y), Y1 = D.Y(E->BR.y);
    WmfSvgPrint(API, "<ellipse cx=\"%.4f\" cy=\"%.4f\" rx=\"%.4f\" ry=\"%.4f\"", (X0 + X1) / 2, (Y0 + Y1) / 2,
                std::abs(X1 - X0) / 2, std::abs(Y1 - Y0) / 2);
    Close(API, S);
}

void PrintPoints(wmfAPI* API, const wmfD_Coord* Points, unsigned Count, bool Closed)
{
    const TWmfSvgDevice& D = WmfSvgOf(API);
    for (unsigned i = 0; i < Count; ++i)
        WmfSvgPrint(API, "%s%.4f,%.4f ", i == 0 ? "M" : "L", D.X(Points[i].x), D.Y(Points[i].y));
    if (Closed)
        WmfSvgPrint(API, "Z ");
}

void DrawPolygon(wmfAPI* API, wmfPolyLine_t* P)
{
    if (P->count < 2)
        return;
    const std::string S = Style(API, P->dc, true);
    WmfSvgPrint(API, "<path d=\"");
    PrintPoints(API, P->pt, P->count, true);
    WmfSvgPrint(API, "\"");
    Close(API, S);
}

void DrawPolyLine(wmfAPI* API, wmfPolyLine_t* P)
{
    if (P->count < 2)
        return;
    const std::string S = Style(API, P->dc, false);
    WmfSvgPrint(API, "<path d=\"");
    PrintPoints(API, P->pt, P->count, false);
    WmfSvgPrint(API, "\"");
    Close(API, S);
}

void DrawPolyPolygon(wmfAPI* API, wmfPolyPoly_t* P)
{
    const std::string S = Style(API, P->dc, true);
    WmfSvgPrint(API, "<path d=\"");
    for (unsigned i = 0; i < P->npoly; ++i)
        if (P->pt[i] != nullptr && P->count[i] >= 2)
            PrintPoints(API, P->pt[i], P->count[i], true);
    WmfSvgPrint(API, "\"");
    Close(API, S);
}

void DrawLine(wmfAPI* API, wmfDrawLine_t* L)
{
    const std::string S = Style(API, L->dc, false);
    const TWmfSvgDevice& D = WmfSvgOf(API);
    WmfSvgPrint(API, "<path d=\"M%.4f,%.4f L%.4f,%.4f\"", D.X(L->from.x), D.Y(L->from.y), D.X(L->to.x),
                D.Y(L->to.y));
    Close(API, S);
}

// Arcs run counter-clockwise on the screen from the ray through Start to
// the ray through End; Kind 0 arc, 1 pie, 2 chord.
void DrawArcKind(wmfAPI* API, wmfDrawArc_t* A, int Kind)
{
    const TWmfSvgDevice& D = WmfSvgOf(API);
    const double X0 = D.X(A->TL.x), X1 = D.X(A->BR.x), Y0 = D.Y(A->TL.y), Y1 = D.Y(A->BR.y);
    const double Cx = (X0 + X1) / 2, Cy = (Y0 + Y1) / 2;
    const double Rx = std::abs(X1 - X0) / 2, Ry = std::abs(Y1 - Y0) / 2;
    if (!(Rx > 0) || !(Ry > 0))
        return;
    // libwmf gives the rays' points relative to the centre.
    auto Angle = [&](const wmfD_Coord& P) { return std::atan2(-D.Y(P.y) / Ry, D.X(P.x) / Rx); };
    const double A0 = Angle(A->start), A1 = Angle(A->end);
    double Sweep = A1 - A0;
    while (Sweep <= 0)
        Sweep += 2 * M_PI;
    const double SX = Cx + Rx * std::cos(A0), SY = Cy - Ry * std::sin(A0);
    const double EX = Cx + Rx * std::cos(A1), EY = Cy - Ry * std::sin(A1);
    const std::string S = Style(API, A->dc, Kind != 0);
    WmfSvgPrint(API, "<path d=\"M%.4f,%.4f A%.4f,%.4f 0 %d 0 %.4f,%.4f", SX, SY, Rx, Ry, Sweep > M_PI ? 1 : 0, EX,
                EY);
    if (Kind == 1)
        WmfSvgPrint(API, " L%.4f,%.4f Z", Cx, Cy);
    else if (Kind == 2)
        WmfSvgPrint(API, " Z");
    WmfSvgPrint(API, "\"");
    Close(API, S);
}

void DrawArc(wmfAPI* API, wmfDrawArc_t* A)
{
    DrawArcKind(API, A, 0);
}

void DrawPie(wmfAPI* API, wmfDrawArc_t* A)
{
    DrawArcKind(API, A, 1);
}

void DrawChord(wmfAPI* API, wmfDrawArc_t* A)
{
    DrawArcKind(API, A, 2);
}

// Pattern fills of rectangles (PatBlt with the brush), whatever else the
// raster operation would do.
void RopDraw(wmfAPI* API, wmfROP_Draw_t* R)
{
    if (R->ROP != PATCOPY)
        return;
    const std::string S = Style(API, R->dc, true, false);
    PrintRect(API, R->TL, R->BR);
    Close(API, S);
}

void RegionPaint(wmfAPI* API, wmfPolyRectangle_t* R)
{
    if (R->count == 0)
        return;
    const std::string S = Style(API, R->dc, true, false, true);
    for (unsigned i = 0; i < R->count; ++i) {
        PrintRect(API, R->TL[i], R->BR[i]);
        Close(API, S);
    }
}

}  // namespace

void WmfSvgDrawShapes(wmfFunctionReference* F)
{
    F->draw_rectangle = DrawRectangle;
    F->draw_ellipse = DrawEllipse;
    F->draw_polygon = DrawPolygon;
    F->draw_polypolygon = DrawPolyPolygon;
    F->poly_line = DrawPolyLine;
    F->draw_line = DrawLine;
    F->draw_arc = DrawArc;
    F->draw_pie = DrawPie;
    F->draw_chord = DrawChord;
    F->rop_draw = RopDraw;
    F->region_paint = RegionPaint;
}
