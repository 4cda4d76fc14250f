// The paints and pens the EMF player writes its shapes with: solid
// colours, GDI's hatches and pattern brushes as SVG patterns, pens at their
// widths, ends, joins and dashes.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/metafile/emf_player_impl.h"
#include "io/metafile/emf_rop.h"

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

// A monochrome pattern's pixels (black for the bits drawn in the text
// colour, white for the rest) in the colours given.
TEmfPixels MonoColoured(const TEmfPixels& Mono, uint32_t TextColour, uint32_t BkColour)
{
    TEmfPixels Coloured = Mono;
    for (size_t I = 0; I + 2 < Coloured.Rgb.size(); I += 3) {
        const uint32_t C = Coloured.Rgb[I] != 0 ? BkColour : TextColour;
        Coloured.Rgb[I] = uint8_t(C);
        Coloured.Rgb[I + 1] = uint8_t(C >> 8);
        Coloured.Rgb[I + 2] = uint8_t(C >> 16);
    }
    return Coloured;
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
    // A line is never thinner than one pixel of the device it is drawn
    // on, however far the picture is scaled down or its pen is thin.
    if (!FDc.Pen.Geometric || !(FDc.Pen.Width > 0))
        return FPixel;
    // GDI draws a wide pen a whole number of pixels wide: the pixels
    // between the logical origin and the point the pen's width along x
    // from it, each rounded to a pixel (so where the origin falls within
    // a pixel counts). Its dashes, in widths, are whole pixels too.
    const TEmfMatrix M = Full();
    const TEmfPoint A = FGrid.Round(M.Apply(0, 0)), B = FGrid.Round(M.Apply(FDc.Pen.Width, 0));
    const double W = std::floor(std::hypot(B.X - A.X, B.Y - A.Y) + 0.5);
    if (!std::isfinite(W))
        return FPixel;
    return std::clamp(std::min(W, 1e7) * FPixel, FPixel, std::max(1e7, FPixel));
}

bool TEmfPlayer::PenHasEnds(double Width) const
{
    // A little room for the rounding of a transform that maps a unit to
    // a pixel.
    return FDc.Pen.Geometric && (!FDc.Pen.OneUnit || Width > FPixel * (1 + 1e-6));
}

TEmfObject* TEmfPlayer::ObjectSlot(uint32_t Index)
{
    if (Index == 0 || Index > 0xFFFF)
        return nullptr;
    if (FObjects.size() <= Index)
        FObjects.resize(size_t(Index) + 1);
    return &FObjects[Index];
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

void TEmfPlayer::PatternOnPixels()
{
    // A brush's pattern lies on the pixels of the device it fills, from
    // the brush origin there (the picture's corner being the device's),
    // whatever the picture's scale: its units are the device's pixels.
    // Written to nine digits: three decimals let a tile of a thousand
    // pixels drift by one.
    char Matrix[128];
    std::snprintf(Matrix, sizeof Matrix, " patternTransform=\"matrix(%.9g 0 0 %.9g %.9g %.9g)\"", FGrid.StepX,
                  FGrid.StepY, FGrid.X0, FGrid.Y0);
    FOut += Matrix;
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
            PatternOnPixels();
            FOut += " shape-rendering=\"crispEdges\">";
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
        auto Write = [&](const TEmfPixels& P) {
            const int Id = FNextId++;
            FOut += "<defs><pattern id=\"p" + std::to_string(Id) + "\" patternUnits=\"userSpaceOnUse\"";
            Attr("x", std::round(FDc.BrushOrg.X));
            Attr("y", std::round(FDc.BrushOrg.Y));
            Attr("width", P.Width);
            Attr("height", P.Height);
            PatternOnPixels();
            FOut += "><image image-rendering=\"optimizeSpeed\"";
            Attr("width", P.Width);
            Attr("height", P.Height);
            FOut += " xlink:href=\"";
            EmfAppendPngAddress(P, FOut);
            FOut += "\"/></pattern></defs>\n";
            return Id;
        };
        if (Def.Mono) {
            // The text colour for the black bits, the background colour
            // for the white ones, as they are now.
            const uint64_t Key = uint64_t(FDc.TextColour) << 24 | FDc.BkColour;
            auto Found = Def.MonoIds.find(Key);
            if (Found == Def.MonoIds.end())
                Found = Def.MonoIds.emplace(Key, Write(MonoColoured(Def.Pixels, FDc.TextColour, FDc.BkColour))).first;
            return "url(#p" + std::to_string(Found->second) + ')';
        }
        if (Def.Id < 0)
            Def.Id = Write(Def.Pixels);
        return "url(#p" + std::to_string(Def.Id) + ')';
    }
    EmfAppendColour(Paint, Brush.Colour);
    return Paint;
}

bool TEmfPlayer::BrushTile(const TEmfBrush& Brush, TEmfPixels& Tile) const
{
    if (Brush.Style == 2 && Brush.Hatch <= 5) {
        const bool Opaque = FDc.BkMode == 2;
        Tile = TEmfPixels{};
        Tile.Width = Tile.Height = 8;
        Tile.Rgb.resize(8 * 8 * 3);
        if (!Opaque)
            Tile.Alpha.resize(8 * 8);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X) {
                const bool Set = (Hatches[Brush.Hatch][Y] & (0x80 >> X)) != 0;
                const uint32_t C = Set ? Brush.Colour : FDc.BkColour;
                const size_t I = size_t(Y * 8 + X);
                Tile.Rgb[I * 3] = uint8_t(C);
                Tile.Rgb[I * 3 + 1] = uint8_t(C >> 8);
                Tile.Rgb[I * 3 + 2] = uint8_t(C >> 16);
                if (!Opaque)
                    Tile.Alpha[I] = Set ? 255 : 0;
            }
        return true;
    }
    if (Brush.Style == 3 && Brush.Pattern) {
        const TEmfPaintDef& Def = *Brush.Pattern;
        Tile = Def.Mono ? MonoColoured(Def.Pixels, FDc.TextColour, FDc.BkColour) : Def.Pixels;
        return Tile.Width > 0 && Tile.Height > 0;
    }
    return false;
}

std::string TEmfPlayer::RopAttributes(uint8_t Code) const
{
    std::string Out;
    TEmfPixels Tile;
    // A pattern's pixel is the brush's at the device pixel less the brush
    // origin, the device's pixels being the SVG's units less the picture's
    // corner.
    if (EmfRopUses(Code, EmfRopPattern) && BrushTile(FDc.Brush, Tile))
        EmfAppendRopTile(Out, Code, std::round(FDc.BrushOrg.X) - FPicture.X, std::round(FDc.BrushOrg.Y) - FPicture.Y,
                         Tile);
    else
        EmfAppendRop(Out, Code, FDc.Brush.Colour);
    return Out;
}

void TEmfPlayer::AppendStroke(double Width, uint32_t Colour, bool Dashed)
{
    const TEmfPen& Pen = FDc.Pen;
    FOut += " stroke=\"";
    EmfAppendColour(FOut, Colour);
    FOut += '"';
    if (Width != 1)
        Attr("stroke-width", Width);
    if (PenHasEnds(Width)) {
        // CreatePen's wide pens are round at their ends and joins.
        const uint32_t Cap = Pen.Style & 0xF00, Join = Pen.Style & 0xF000;
        FOut += Cap == 0x100 ? " stroke-linecap=\"square\"" : Cap == 0x200 ? "" : " stroke-linecap=\"round\"";
        FOut += Join == 0x1000 ? " stroke-linejoin=\"bevel\"" : Join == 0x2000 ? "" : " stroke-linejoin=\"round\"";
        if (Join == 0x2000)
            Attr("stroke-miterlimit", FDc.MiterLimit);
    }
    if (!Dashed)
        return;
    const std::vector<double> Dashes = PenDashes(Width);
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

std::vector<double> TEmfPlayer::PenDashes(double Width) const
{
    const TEmfPen& Pen = FDc.Pen;
    const uint32_t Style = Pen.Style & 0xF;
    std::vector<double> Dashes;
    if (Style == 7) {
        // A geometric pen's own dashes are in logical units, mapped as
        // they are, not with the pen's width rounded to pixels; a
        // cosmetic pen's are in pixels.
        Dashes = Pen.UserDashes;
        for (double& D : Dashes) {
            const TEmfPoint V = Pen.Geometric ? Full().ApplyVector(D, 0) : TEmfPoint{D * FPixel, 0};
            D = std::isfinite(V.X) && std::isfinite(V.Y) ? std::min(std::hypot(V.X, V.Y), 1e7) : 0;
        }
    } else if (Pen.Geometric) {
        for (const double D : GeometricDashes(Style))
            Dashes.push_back(D * Width);
    } else {
        for (const double D : CosmeticDashes(Style))
            Dashes.push_back(D * FPixel);
    }
    return Dashes;
}
