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
#include <cctype>
#include <string>
#include <string_view>

#include "codecs/common/isolated_decode.h"
#include "io/metafile/emf_player.h"
#include "io/metafile/metafile_isolated.h"
#include "io/metafile/wmf_frame.h"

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

// The answer: the view and Length bytes of SVG (none when only measuring),
// the result file made just long enough for them.
bool PutResult(TDecodeOutput& Out, size_t Room, const char* Svg, size_t Length, double X, double Y, double W,
               double H)
{
    if ((Svg == nullptr) != (Length == 0) || Length > Room || !(W > 0) || !(H > 0))
        return false;
    uint8_t* Buffer = Out.Reserve(ResultBytes + Length, true);
    if (Buffer == nullptr)
        return false;
    const TConvertResult Result{Length, X, Y, W, H};
    std::memcpy(Buffer, &Result, ResultBytes);
    if (Length > 0)
        std::memcpy(Buffer + ResultBytes, Svg, Length);
    return true;
}

// libwmf's SVG device writes every colour as the nearest SVG colour name,
// so the filled and stroked shapes are written here instead, in exact
// colours, into the device's own output; text and pictures stay libwmf's.
// Coordinates are libwmf's device units as they are.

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
    const double Width = std::abs(WMF_PEN_WIDTH(Pen));
    // A pen of no width is one device pixel wide whatever the scale.
    if (Width < 1e-6)
        Print(API, " stroke=\"#%02x%02x%02x\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"/>\n", C->r, C->g,
              C->b);
    else
        Print(API, " stroke=\"#%02x%02x%02x\" stroke-width=\"%.4f\"/>\n", C->r, C->g, C->b, Width);
}

// The start of a rect element between two corners in any order: a window
// turned upside down gives the bottom corner first.
void PrintRect(wmfAPI* API, const wmfD_Coord& A, const wmfD_Coord& B)
{
    Print(API, "<rect x=\"%.4f\" y=\"%.4f\" width=\"%.4f\" height=\"%.4f\"", std::min(double(A.x), double(B.x)),
          std::min(double(A.y), double(B.y)), std::abs(double(B.x) - A.x), std::abs(double(B.y) - A.y));
}

void DrawRectangle(wmfAPI* API, wmfDrawRectangle_t* R)
{
    PrintRect(API, R->TL, R->BR);
    Print(API, " rx=\"%.4f\" ry=\"%.4f\"", std::abs(R->width) / 2, std::abs(R->height) / 2);
    PrintStyle(API, R->dc, true);
}

void DrawEllipse(wmfAPI* API, wmfDrawArc_t* E)
{
    Print(API, "<ellipse cx=\"%.4f\" cy=\"%.4f\" rx=\"%.4f\" ry=\"%.4f\"", (double(E->TL.x) + double(E->BR.x)) / 2,
          (double(E->TL.y) + double(E->BR.y)) / 2, std::abs(double(E->BR.x) - double(E->TL.x)) / 2,
          std::abs(double(E->BR.y) - double(E->TL.y)) / 2);
    PrintStyle(API, E->dc, true);
}

void PrintPoints(wmfAPI* API, const wmfD_Coord* Points, unsigned Count, bool Close)
{
    for (unsigned i = 0; i < Count; ++i)
        Print(API, "%s%.4f,%.4f ", i == 0 ? "M" : "L", double(Points[i].x), double(Points[i].y));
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
    Print(API, "<path d=\"M%.4f,%.4f L%.4f,%.4f\"", double(L->from.x), double(L->from.y), double(L->to.x),
          double(L->to.y));
    PrintStyle(API, L->dc, false);
}

// Arcs run counter-clockwise on the screen from the ray through Start to
// the ray through End; Kind 0 arc, 1 pie, 2 chord.
void DrawArcKind(wmfAPI* API, wmfDrawArc_t* A, int Kind)
{
    const double Cx = (double(A->TL.x) + double(A->BR.x)) / 2, Cy = (double(A->TL.y) + double(A->BR.y)) / 2;
    const double Rx = std::abs(double(A->BR.x) - A->TL.x) / 2, Ry = std::abs(double(A->BR.y) - A->TL.y) / 2;
    if (!(Rx > 0) || !(Ry > 0))
        return;
    // libwmf gives the rays' points relative to the centre.
    auto Angle = [&](const wmfD_Coord& P) { return std::atan2(-double(P.y) / Ry, double(P.x) / Rx); };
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
    PrintRect(API, R->TL, R->BR);
    wmfPen* Saved = WMF_DC_PEN(R->dc);
    R->dc->pen = nullptr;
    PrintStyle(API, R->dc, true);
    R->dc->pen = Saved;
}

void RegionPaint(wmfAPI* API, wmfPolyRectangle_t* R)
{
    for (unsigned i = 0; i < R->count; ++i) {
        PrintRect(API, R->TL[i], R->BR[i]);
        wmfPen* Saved = WMF_DC_PEN(R->dc);
        R->dc->pen = nullptr;
        PrintStyle(API, R->dc, true);
        R->dc->pen = Saved;
    }
}

// The probes' device points, taken from the first pixels libwmf draws;
// later pixels are the file's own and go to the SVG device.
struct TProbeCatch {
    int Seen = 0;
    wmfD_Coord Points[2] = {};
    void (*DevicePixel)(wmfAPI*, wmfDrawPixel_t*) = nullptr;
};
TProbeCatch Probes;

void DrawPixel(wmfAPI* API, wmfDrawPixel_t* P)
{
    if (Probes.Seen < 2) {
        Probes.Points[Probes.Seen++] = P->pt;
        return;
    }
    if (Probes.DevicePixel != nullptr)
        Probes.DevicePixel(API, P);
}

// The WMF as SVG: libwmf's SVG device with the shapes written by us, all in
// libwmf's device units (the device's own mapping set to the identity), and
// the picture's rectangle among them: the placeable header's box or the
// window, as the probes planted in the records show it, else the extent of
// what is drawn. SizeOnly, for a file that tells no rectangle: that extent
// alone, from libwmf's scan, without the drawing.
bool WmfToSvg(std::vector<uint8_t>& Data, TDecodeOutput& Out, size_t Room, bool SizeOnly)
{
    TWmfFrame Frame;
    const bool Framed = WmfPlantFrameProbes(Data.data(), Data.size(), Frame);
    std::vector<uint8_t>& Played = Framed ? Frame.Data : Data;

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
    Probes = TProbeCatch{};
    Probes.Seen = Framed ? 0 : 2;
    Probes.DevicePixel = F->draw_pixel;
    F->draw_pixel = DrawPixel;
    bool Done = false;
    wmfD_Rect Drawn;
    if (wmf_mem_open(API, Played.data(), long(Played.size())) == wmf_E_None) {
        if (wmf_scan(API, 0, &Drawn) != wmf_E_None) {
        } else if (SizeOnly && !Framed) {
            Done = PutResult(Out, Room, nullptr, 0, Drawn.TL.x, Drawn.TL.y, double(Drawn.BR.x) - Drawn.TL.x,
                             double(Drawn.BR.y) - Drawn.TL.y);
        } else {
            // The text goes to a memory file whose buffer grows by doubling:
            // libwmf's own memory stream grows by a little at a time, a copy
            // of everything written so far each time the allocator cannot
            // grow a block in place.
            char* Text = nullptr;
            size_t Length = 0;
            FILE* Memory = open_memstream(&Text, &Length);
            wmf_svg_t* Device = WMF_SVG_GetData(API);
            Device->out = Memory != nullptr ? wmf_stream_create(API, Memory) : nullptr;
            Device->bbox.TL = {0, 0};
            Device->bbox.BR = {1, 1};
            Device->width = 1;
            Device->height = 1;
            Device->flags |= WMF_SVG_INLINE_IMAGES;
            wmfD_Rect Extent;
            const bool Drew = Device->out != nullptr && wmf_play(API, 0, &Extent) == wmf_E_None;
            // The stream over a file is not destroyed: libwmf's destroy
            // handles its own memory streams only, and the API's end frees
            // what it allocated.
            Device->out = nullptr;
            if (Memory != nullptr && std::fclose(Memory) != 0)
                Length = 0;
            if (Drew) {
                double X = Drawn.TL.x, Y = Drawn.TL.y;
                double W = double(Drawn.BR.x) - Drawn.TL.x, H = double(Drawn.BR.y) - Drawn.TL.y;
                double FX, FY, FW, FH;
                if (Framed && Probes.Seen == 2 &&
                    WmfFrameOnDevice(Frame, Probes.Points[0].x, Probes.Points[0].y, Probes.Points[1].x,
                                     Probes.Points[1].y, FX, FY, FW, FH)) {
                    X = FX;
                    Y = FY;
                    W = FW;
                    H = FH;
                }
                Done = Length > 0 && PutResult(Out, Room, Text, Length, X, Y, W, H);
            }
            std::free(Text);
        }
        wmf_mem_close(API);
    }
    wmf_api_destroy(API);
    return Done;
}

bool IsHexColour(const char* Name, size_t Length)
{
    if (Length != 3 && Length != 6)
        return false;
    for (size_t I = 0; I < Length; ++I)
        if (!std::isxdigit(static_cast<unsigned char>(Name[I])))
            return false;
    return true;
}

// libemf2svg paints with a pattern brush as fill="#name", which names no
// colour; the paint is the pattern it defined under that name,
// fill="url(#name)". False (Out untouched) when the text holds no such
// paint.
bool PaintsByName(const char* Text, size_t Length, std::string& Out)
{
    const std::string_view All(Text, Length);
    bool Any = false;
    size_t Copied = 0;
    size_t At = 0;
    for (;;) {
        const size_t Fill = All.find("=\"#", At);
        if (Fill == std::string_view::npos)
            break;
        At = Fill + 3;
        const bool Paint = (Fill >= 4 && All.substr(Fill - 4, 4) == "fill") ||
                           (Fill >= 6 && All.substr(Fill - 6, 6) == "stroke");
        const size_t End = All.find('"', At);
        if (!Paint || End == std::string_view::npos || IsHexColour(Text + At, End - At))
            continue;
        if (!Any)
            Out.reserve(Length + Length / 16);
        Any = true;
        Out.append(All.substr(Copied, Fill + 2 - Copied)).append("url(").append(All.substr(At - 1, End - At + 1));
        Out += ')';
        Copied = End;
        At = End;
    }
    if (Any)
        Out.append(All.substr(Copied));
    return Any;
}

// The EMF's records played by our own player (emf_player.h); a file of
// EMF+ records, which GDI+ draws instead of the records beside them, by
// libemf2svg. Either SVG is in the reference device's pixels, moved so
// that the bounds' corner is at 0.
bool EmfToSvg(std::vector<uint8_t>& Data, int64_t BoundsW, int64_t BoundsH, TDecodeOutput& Out, size_t Room)
{
    bool PlusRecords = false;
    if (emf2svg_is_emfplus(reinterpret_cast<char*>(Data.data()), Data.size(), &PlusRecords) == 0 || !PlusRecords) {
        std::string Played;
        return EmfPlayToSvg(Data.data(), Data.size(), Room, Played) && !Played.empty() &&
               PutResult(Out, Room, Played.data(), Played.size(), 0, 0, double(std::max<int64_t>(BoundsW, 1)),
                         double(std::max<int64_t>(BoundsH, 1)));
    }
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
    std::string Named;
    if (PaintsByName(Text, Length, Named)) {
        std::free(Text);
        Text = nullptr;
    }
    const char* Svg = Text != nullptr ? Text : Named.data();
    Length = Text != nullptr ? Length : Named.size();
    // Without bounds the parent takes the document's own box.
    return Length > 0 && PutResult(Out, Room, Svg, Length, 0, 0, double(std::max<int64_t>(BoundsW, 1)),
                                   double(std::max<int64_t>(BoundsH, 1)));
}

int32_t Get32s(const uint8_t* P)
{
    uint32_t V;
    std::memcpy(&V, P, 4);
    return int32_t(V);
}

}  // namespace

size_t MetafileSvgRoom(size_t InputBytes)
{
    constexpr size_t PerByte = 32, Least = size_t(4) << 20;
    return InputBytes > (MaxSvgRoom - Least) / PerByte ? MaxSvgRoom : InputBytes * PerByte + Least;
}

std::vector<std::string> MetafileJobArgs(const TIEMetafileHeader& Header, bool SizeOnly)
{
    std::vector<std::string> Args{"metafile", Header.Enhanced ? "1" : "0", std::to_string(Header.Width),
                                  std::to_string(Header.Height), Header.SizeFromHeader ? "1" : "0"};
    if (SizeOnly)
        Args.push_back("size");
    return Args;
}

bool MetafileJobHeader(int Count, char** Args, TIEMetafileHeader& Header, bool& SizeOnly)
{
    if (Count != 4 && !(Count == 5 && std::strcmp(Args[4], "size") == 0))
        return false;
    SizeOnly = Count == 5;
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

bool MetafileConvertJob(const TIEMetafileHeader& Header, std::vector<uint8_t>& Data, TDecodeOutput& Out,
                        bool SizeOnly)
{
    QuietChild();
    const size_t Room = MetafileSvgRoom(Data.size());
    int64_t BoundsW = 0, BoundsH = 0;
    MetafileEmfBounds(Header, Data, BoundsW, BoundsH);
    if (Header.Enhanced)
        return !SizeOnly && EmfToSvg(Data, BoundsW, BoundsH, Out, Room);
    return WmfToSvg(Data, Out, Room, SizeOnly);
}
