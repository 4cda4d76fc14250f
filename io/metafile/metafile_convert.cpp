// WMF and EMF to SVG through libwmf and libemf2svg, run in the decoding
// program (io/metafile/metafile_isolated.h): the SVG text goes back through
// its result file, with the rectangle of the SVG's user space the picture
// covers.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "io/metafile/metafile_isolated.h"

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>
#include <libwmf/svg.h>
}

namespace {

// In the child only: nothing the libraries print reaches the terminal, and
// numbers are written with a decimal point whatever the user's locale.
void QuietChild()
{
    const int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (Null >= 0) {
        dup2(Null, 1);
        dup2(Null, 2);
        close(Null);
    }
    std::setlocale(LC_ALL, "C");
}

bool PutResult(uint8_t* Buffer, size_t Room, const char* Svg, size_t Length, double X, double Y, double W, double H)
{
    if (Svg == nullptr || Length == 0 || Length > Room - ResultBytes || !(W > 0) || !(H > 0))
        return false;
    const TConvertResult Result{Length, X, Y, W, H};
    std::memcpy(Buffer, &Result, ResultBytes);
    std::memcpy(Buffer + ResultBytes, Svg, Length);
    return true;
}

// libwmf's SVG device writes every colour as the nearest SVG colour name,
// so the filled and stroked shapes are written here instead, in exact
// colours, into the device's own output; text and pictures stay libwmf's.
struct TSvgWriter {
    wmfD_Rect Box;
    double ScaleX = 1, ScaleY = 1;
};
TSvgWriter Writer;

double Sx(float X)
{
    return (double(X) - Writer.Box.TL.x) * Writer.ScaleX;
}

double Sy(float Y)
{
    return (double(Y) - Writer.Box.TL.y) * Writer.ScaleY;
}

void Print(wmfAPI* API, const char* Format, ...)
{
    char Line[512];
    va_list Args;
    va_start(Args, Format);
    std::vsnprintf(Line, sizeof Line, Format, Args);
    va_end(Args);
    wmf_stream_printf(API, WMF_SVG_GetData(API)->out, const_cast<char*>("%s"), Line);
}

// The fill and stroke attributes of the device context.
void PrintStyle(wmfAPI* API, wmfDC* DC, bool Fill)
{
    wmfBrush* Brush = WMF_DC_BRUSH(DC);
    if (Fill && Brush != nullptr && WMF_BRUSH_STYLE(Brush) != BS_NULL) {
        const wmfRGB* C = WMF_BRUSH_COLOR(Brush);
        Print(API, " fill=\"#%02x%02x%02x\" fill-rule=\"%s\"", C->r, C->g, C->b,
              WMF_DC_POLYFILL(DC) == WINDING ? "nonzero" : "evenodd");
    } else {
        Print(API, " fill=\"none\"");
    }
    wmfPen* Pen = WMF_DC_PEN(DC);
    if (Pen == nullptr || WMF_PEN_STYLE(Pen) == PS_NULL) {
        Print(API, " stroke=\"none\"/>\n");
        return;
    }
    const wmfRGB* C = WMF_PEN_COLOR(Pen);
    const double Width = std::abs(WMF_PEN_WIDTH(Pen) * Writer.ScaleX);
    // A pen of no width is one device pixel wide whatever the scale.
    if (Width < 1e-6)
        Print(API, " stroke=\"#%02x%02x%02x\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"/>\n", C->r, C->g,
              C->b);
    else
        Print(API, " stroke=\"#%02x%02x%02x\" stroke-width=\"%.4f\"/>\n", C->r, C->g, C->b, Width);
}

void DrawRectangle(wmfAPI* API, wmfDrawRectangle_t* R)
{
    Print(API, "<rect x=\"%.4f\" y=\"%.4f\" width=\"%.4f\" height=\"%.4f\" rx=\"%.4f\" ry=\"%.4f\"", Sx(R->TL.x),
          Sy(R->TL.y), Sx(R->BR.x) - Sx(R->TL.x), Sy(R->BR.y) - Sy(R->TL.y), std::abs(R->width * Writer.ScaleX) / 2,
          std::abs(R->height * Writer.ScaleY) / 2);
    PrintStyle(API, R->dc, true);
}

void DrawEllipse(wmfAPI* API, wmfDrawArc_t* E)
{
    Print(API, "<ellipse cx=\"%.4f\" cy=\"%.4f\" rx=\"%.4f\" ry=\"%.4f\"", (Sx(E->TL.x) + Sx(E->BR.x)) / 2,
          (Sy(E->TL.y) + Sy(E->BR.y)) / 2, std::abs(Sx(E->BR.x) - Sx(E->TL.x)) / 2,
          std::abs(Sy(E->BR.y) - Sy(E->TL.y)) / 2);
    PrintStyle(API, E->dc, true);
}

void PrintPoints(wmfAPI* API, const wmfD_Coord* Points, unsigned Count, bool Close)
{
    for (unsigned i = 0; i < Count; ++i)
        Print(API, "%s%.4f,%.4f ", i == 0 ? "M" : "L", Sx(Points[i].x), Sy(Points[i].y));
    if (Close)
        Print(API, "Z ");
}

void DrawPolygon(wmfAPI* API, wmfPolyLine_t* P)
{
    if (P->count < 2)
        return;
    Print(API, "<path d=\"");
    PrintPoints(API, P->pt, P->count, true);
    Print(API, "\"");
    PrintStyle(API, P->dc, true);
}

void DrawPolyLine(wmfAPI* API, wmfPolyLine_t* P)
{
    if (P->count < 2)
        return;
    Print(API, "<path d=\"");
    PrintPoints(API, P->pt, P->count, false);
    Print(API, "\"");
    PrintStyle(API, P->dc, false);
}

void DrawPolyPolygon(wmfAPI* API, wmfPolyPoly_t* P)
{
    Print(API, "<path d=\"");
    for (unsigned i = 0; i < P->npoly; ++i)
        if (P->pt[i] != nullptr && P->count[i] >= 2)
            PrintPoints(API, P->pt[i], P->count[i], true);
    Print(API, "\"");
    PrintStyle(API, P->dc, true);
}

void DrawLine(wmfAPI* API, wmfDrawLine_t* L)
{
    Print(API, "<path d=\"M%.4f,%.4f L%.4f,%.4f\"", Sx(L->from.x), Sy(L->from.y), Sx(L->to.x), Sy(L->to.y));
    PrintStyle(API, L->dc, false);
}

// Arcs run counter-clockwise on the screen from the ray through Start to
// the ray through End; Kind 0 arc, 1 pie, 2 chord.
void DrawArcKind(wmfAPI* API, wmfDrawArc_t* A, int Kind)
{
    const double Cx = (Sx(A->TL.x) + Sx(A->BR.x)) / 2, Cy = (Sy(A->TL.y) + Sy(A->BR.y)) / 2;
    const double Rx = std::abs(Sx(A->BR.x) - Sx(A->TL.x)) / 2, Ry = std::abs(Sy(A->BR.y) - Sy(A->TL.y)) / 2;
    if (!(Rx > 0) || !(Ry > 0))
        return;
    // libwmf gives the rays' points relative to the centre.
    auto Angle = [&](const wmfD_Coord& P) { return std::atan2(-double(P.y) * Writer.ScaleY / Ry, double(P.x) * Writer.ScaleX / Rx); };
    const double A0 = Angle(A->start), A1 = Angle(A->end);
    double Sweep = A1 - A0;
    while (Sweep <= 0)
        Sweep += 2 * M_PI;
    const double X0 = Cx + Rx * std::cos(A0), Y0 = Cy - Ry * std::sin(A0);
    const double X1 = Cx + Rx * std::cos(A1), Y1 = Cy - Ry * std::sin(A1);
    Print(API, "<path d=\"M%.4f,%.4f A%.4f,%.4f 0 %d 0 %.4f,%.4f", X0, Y0, Rx, Ry, Sweep > M_PI ? 1 : 0, X1, Y1);
    if (Kind == 1)
        Print(API, " L%.4f,%.4f Z", Cx, Cy);
    else if (Kind == 2)
        Print(API, " Z");
    Print(API, "\"");
    PrintStyle(API, A->dc, Kind != 0);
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
    Print(API, "<rect x=\"%.4f\" y=\"%.4f\" width=\"%.4f\" height=\"%.4f\"", Sx(R->TL.x), Sy(R->TL.y),
          Sx(R->BR.x) - Sx(R->TL.x), Sy(R->BR.y) - Sy(R->TL.y));
    wmfPen* Saved = WMF_DC_PEN(R->dc);
    R->dc->pen = nullptr;
    PrintStyle(API, R->dc, true);
    R->dc->pen = Saved;
}

void RegionPaint(wmfAPI* API, wmfPolyRectangle_t* R)
{
    for (unsigned i = 0; i < R->count; ++i) {
        Print(API, "<rect x=\"%.4f\" y=\"%.4f\" width=\"%.4f\" height=\"%.4f\"", Sx(R->TL[i].x), Sy(R->TL[i].y),
              Sx(R->BR[i].x) - Sx(R->TL[i].x), Sy(R->BR[i].y) - Sy(R->TL[i].y));
        wmfPen* Saved = WMF_DC_PEN(R->dc);
        R->dc->pen = nullptr;
        PrintStyle(API, R->dc, true);
        R->dc->pen = Saved;
    }
}

// The rectangle of the whole picture in libwmf's device units (points for
// placeable files, logical units otherwise, the window origin at 0); the
// extent of what is drawn when the file tells no size.
struct TWmfLayout {
    bool Placeable = false;
    int64_t PlaceableW = 0, PlaceableH = 0, Inch = 0;
};

bool WmfPictureBox(const TIEMetafileHeader& Header, const TWmfLayout& Layout, const wmfD_Rect& Drawn, wmfD_Rect& Box)
{
    Box = Drawn;
    if (Layout.Placeable && Layout.Inch > 0 && Layout.PlaceableW > 0 && Layout.PlaceableH > 0) {
        Box.TL = {0, 0};
        Box.BR = {float(double(Layout.PlaceableW) * 72 / double(Layout.Inch)),
                  float(double(Layout.PlaceableH) * 72 / double(Layout.Inch))};
    } else if (!Layout.Placeable && Header.SizeFromHeader) {
        Box.TL = {0, 0};
        Box.BR = {float(Header.Width), float(Header.Height)};
    }
    const double W = double(Box.BR.x) - Box.TL.x, H = double(Box.BR.y) - Box.TL.y;
    return W > 0 && H > 0 && W < 1e7 && H < 1e7;
}

// The WMF as SVG: libwmf's SVG device with the shapes written by us.
bool WmfToSvg(const TIEMetafileHeader& Header, const TWmfLayout& Layout, std::vector<uint8_t>& Data, uint8_t* Buffer,
              size_t Room)
{
    wmfAPI* API = nullptr;
    wmfAPI_Options Options;
    std::memset(&Options, 0, sizeof Options);
    Options.function = wmf_svg_function;
    const unsigned long Flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&API, Flags, &Options) != wmf_E_None || API == nullptr)
        return false;
    auto* F = static_cast<wmfFunctionReference*>(API->function_reference);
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
    bool Done = false;
    wmfD_Rect Drawn, Box;
    if (wmf_mem_open(API, Data.data(), long(Data.size())) == wmf_E_None && wmf_scan(API, 0, &Drawn) == wmf_E_None &&
        WmfPictureBox(Header, Layout, Drawn, Box)) {
        wmf_svg_t* Device = WMF_SVG_GetData(API);
        Device->out = wmf_stream_create(API, nullptr);
        Device->bbox = Box;
        Device->width = unsigned(std::max(1.0, std::ceil(double(Box.BR.x) - Box.TL.x)));
        Device->height = unsigned(std::max(1.0, std::ceil(double(Box.BR.y) - Box.TL.y)));
        Device->flags |= WMF_SVG_INLINE_IMAGES;
        Writer.Box = Box;
        Writer.ScaleX = Device->width / (double(Box.BR.x) - Box.TL.x);
        Writer.ScaleY = Device->height / (double(Box.BR.y) - Box.TL.y);
        if (Device->out != nullptr && wmf_play(API, 0, &Box) == wmf_E_None) {
            char* Text = nullptr;
            unsigned long Length = 0;
            wmf_stream_destroy(API, Device->out, &Text, &Length);
            Device->out = nullptr;
            Done = PutResult(Buffer, Room, Text, Length, 0, 0, Device->width, Device->height);
        }
        wmf_mem_close(API);
    }
    wmf_api_destroy(API);
    return Done;
}

TWmfLayout WmfLayoutOf(const std::vector<uint8_t>& Data)
{
    TWmfLayout L;
    if (Data.size() >= 22 && Data[0] == 0xD7 && Data[1] == 0xCD && Data[2] == 0xC6 && Data[3] == 0x9A) {
        auto Get16s = [&](size_t At) { return int16_t(uint16_t(Data[At] | Data[At + 1] << 8)); };
        L.Placeable = true;
        L.PlaceableW = std::abs(int64_t(Get16s(10)) - Get16s(6));
        L.PlaceableH = std::abs(int64_t(Get16s(12)) - Get16s(8));
        L.Inch = int64_t(uint16_t(Get16s(14)));
    }
    return L;
}

// libemf2svg: its SVG is in the reference device's pixels, moved so that
// the bounds' corner is at 0.
bool EmfToSvg(std::vector<uint8_t>& Data, int64_t BoundsW, int64_t BoundsH, uint8_t* Buffer, size_t Room)
{
    generatorOptions Options;
    std::memset(&Options, 0, sizeof Options);
    char NoNameSpace[] = "";
    Options.nameSpace = NoNameSpace;
    Options.verbose = false;
    Options.emfplus = true;
    Options.svgDelimiter = true;
    char* Text = nullptr;
    size_t Length = 0;
    if (emf2svg(reinterpret_cast<char*>(Data.data()), Data.size(), &Text, &Length, &Options) == 0 ||
        Text == nullptr)
        return false;
    // Without bounds the parent takes the document's own box.
    return PutResult(Buffer, Room, Text, Length, 0, 0, double(std::max<int64_t>(BoundsW, 1)),
                     double(std::max<int64_t>(BoundsH, 1)));
}

int32_t Get32s(const uint8_t* P)
{
    uint32_t V;
    std::memcpy(&V, P, 4);
    return int32_t(V);
}

}  // namespace

std::vector<std::string> MetafileJobArgs(const TIEMetafileHeader& Header)
{
    return {"metafile", Header.Enhanced ? "1" : "0", std::to_string(Header.Width), std::to_string(Header.Height),
            Header.SizeFromHeader ? "1" : "0"};
}

bool MetafileJobHeader(int Count, char** Args, TIEMetafileHeader& Header)
{
    if (Count != 4)
        return false;
    Header.Enhanced = Args[0][0] == '1';
    Header.Width = std::strtoll(Args[1], nullptr, 10);
    Header.Height = std::strtoll(Args[2], nullptr, 10);
    Header.SizeFromHeader = Args[3][0] == '1';
    return true;
}

void MetafileEmfBounds(const TIEMetafileHeader& Header, const std::vector<uint8_t>& Data, int64_t& Width,
                       int64_t& Height)
{
    Width = Height = 0;
    if (Header.Enhanced && Data.size() >= 24) {
        Width = int64_t(Get32s(Data.data() + 16)) - Get32s(Data.data() + 8) + 1;
        Height = int64_t(Get32s(Data.data() + 20)) - Get32s(Data.data() + 12) + 1;
    }
}

bool MetafileConvertJob(const TIEMetafileHeader& Header, std::vector<uint8_t>& Data, uint8_t* Buffer, size_t Room)
{
    QuietChild();
    int64_t BoundsW = 0, BoundsH = 0;
    MetafileEmfBounds(Header, Data, BoundsW, BoundsH);
    if (Header.Enhanced)
        return EmfToSvg(Data, BoundsW, BoundsH, Buffer, Room);
    return WmfToSvg(Header, WmfLayoutOf(Data), Data, Buffer, Room);
}
