// The brushes of a WMF as SVG paints: solid colours, the six hatches and
// pattern brushes as patterns laid from the brush origin, the picture's
// top-left corner, in pixels of the picture at its natural size (the SVG's
// user units), as the platform lays them in device pixels. A hatch draws its lines in the
// brush's colour, and the pixels between them in the background colour
// when the background mode is opaque; a pattern brush repeats its bitmap.

#include <cstdio>
#include <string>

#include "io/metafile/wmf_svg_device.h"

extern "C" {
#include <libwmf/macro.h>
}

namespace {

// The platform's hatches: eight rows of eight pixels, the leftmost pixel
// in the top bit.
constexpr uint8_t HatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal, down to the right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal, up to the right
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

std::string Colour(const wmfRGB& C)
{
    char Text[8];
    std::snprintf(Text, sizeof Text, "#%02x%02x%02x", C.r, C.g, C.b);
    return Text;
}

// The start of a pattern of Columns x Rows pixels from the brush origin.
void BeginPattern(wmfAPI* API, const std::string& Id, int Columns, int Rows)
{
    const TWmfSvgDevice& D = WmfSvgOf(API);
    WmfSvgPrint(API,
                "<pattern id=\"%s\" patternUnits=\"userSpaceOnUse\" x=\"%.4f\" y=\"%.4f\" width=\"%d\" "
                "height=\"%d\">",
                Id.c_str(), D.ViewX, D.ViewY, Columns, Rows);
}

std::string Hatch(wmfAPI* API, wmfDC* DC, unsigned Style, const wmfRGB& Lines)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    const bool Opaque = WMF_DC_OPAQUE(DC);
    const std::string Key = std::to_string(Style) + Colour(Lines) + (Opaque ? Colour(*WMF_DC_BACKGROUND(DC)) : "");
    auto Found = D.Hatches.find(Key);
    if (Found != D.Hatches.end())
        return Found->second;
    const std::string Id = D.NewId();
    BeginPattern(API, Id, 8, 8);
    if (Opaque)
        WmfSvgPrint(API, "<rect width=\"8\" height=\"8\" fill=\"%s\"/>", Colour(*WMF_DC_BACKGROUND(DC)).c_str());
    // Each run of set pixels in a row, a rectangle.
    WmfSvgPrint(API, "<path fill=\"%s\" d=\"", Colour(Lines).c_str());
    for (int Row = 0; Row < 8; ++Row)
        for (int X = 0; X < 8;) {
            if (!(HatchRows[Style][Row] & (0x80 >> X))) {
                ++X;
                continue;
            }
            int End = X;
            while (End < 8 && (HatchRows[Style][Row] & (0x80 >> End)))
                ++End;
            WmfSvgPrint(API, "M%d,%d h%d v1 h%d Z", X, Row, End - X, X - End);
            X = End;
        }
    WmfSvgPrint(API, "\"/></pattern>\n");
    D.Hatches.emplace(Key, Id);
    return Id;
}

// A pattern brush: its bitmap repeated, one of its pixels a pixel of the
// picture. Empty when the bitmap cannot be written.
std::string Pattern(wmfAPI* API, const wmfBMP& Bitmap)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    auto Found = D.Patterns.find(Bitmap.data);
    if (Found != D.Patterns.end())
        return Found->second;
    if (Bitmap.data == nullptr || Bitmap.width == 0 || Bitmap.height == 0)
        return {};
    const std::string Id = D.NewId();
    BeginPattern(API, Id, Bitmap.width, Bitmap.height);
    const bool Written = WmfSvgImage(API, Bitmap, 0, 0, Bitmap.width, Bitmap.height, "");
    WmfSvgPrint(API, "</pattern>\n");
    if (!Written)
        return {};
    D.Patterns.emplace(Bitmap.data, Id);
    return Id;
}

}  // namespace

std::string WmfSvgBrushPaint(wmfAPI* API, wmfDC* DC)
{
    wmfBrush* Brush = WMF_DC_BRUSH(DC);
    if (Brush == nullptr || WMF_BRUSH_STYLE(Brush) == BS_NULL)
        return "none";
    const wmfRGB& C = *WMF_BRUSH_COLOR(Brush);
    std::string Id;
    switch (WMF_BRUSH_STYLE(Brush)) {
    case BS_HATCHED:
        if (WMF_BRUSH_HATCH(Brush) <= HS_DIAGCROSS)
            Id = Hatch(API, DC, WMF_BRUSH_HATCH(Brush), C);
        break;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        Id = Pattern(API, *WMF_BRUSH_BITMAP(Brush));
        break;
    default:
        break;
    }
    return Id.empty() ? Colour(C) : "url(#" + Id + ")";
}

void WmfSvgBitmapFreed(wmfAPI* API, const void* Data)
{
    WmfSvgOf(API).Patterns.erase(Data);
}
