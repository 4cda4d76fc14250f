// The EMF player's flood fills: ExtFloodFill written as an element the
// renderer fills where it falls, over the pixels drawn before it
// (platform/metafile/svg_flood.h): marked data-flood="M #rrggbb X Y",
// painted with the brush and clipped as any fill, covering the whole
// surface the fill may reach.

#include <cmath>

#include "io/metafile/emf_player_impl.h"

void TEmfPlayer::FloodRecord(const TEmfRecord& R)
{
    // Not a figure of a path; a null brush fills nothing.
    if (FInPath || FDc.Brush.Style == 1)
        return;
    const TEmfPoint Seed = Full().Apply(R.I32(8), R.I32(12));
    if (!std::isfinite(Seed.X) || !std::isfinite(Seed.Y) || std::abs(Seed.X) > 1e9 || std::abs(Seed.Y) > 1e9)
        return;
    const double X = std::floor(Seed.X), Y = std::floor(Seed.Y);
    // What the fill takes is known only to the renderer: the seed's pixel
    // stands for it in the extent of what is drawn.
    Ink(X, Y, X + 1, Y + 1);
    if (FMeasureOnly)
        return;
    const TEmfPath Surface = PathOfRegion(FEverywhere);
    UseClip();
    const std::string Paint = FillPaint(FDc.Brush);
    FOut += "<path d=\"";
    EmfAppendPathData(FOut, Surface);
    FOut += "\" fill=\"" + Paint + "\" data-flood=\"";
    // FLOODFILLSURFACE is 1; anything else fills up to the border.
    FOut += R.U32(20) == 1 ? "S #" : "B #";
    static const char Hex[] = "0123456789abcdef";
    const uint32_t Colour = R.U32(16);
    for (const uint32_t Byte : {Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF}) {
        FOut += Hex[Byte >> 4];
        FOut += Hex[Byte & 15];
    }
    // The centre of the pixel the seed rounds to, in the document's own
    // user space: the device's, moved by the picture's corner.
    const TEmfPoint Pixel = FGrid.Round(Seed), Centre = FGrid.At(Pixel.X + 0.5, Pixel.Y + 0.5);
    FOut += ' ';
    Num(Centre.X - FPicture.X);
    FOut += ' ';
    Num(Centre.Y - FPicture.Y);
    FOut += "\" shape-rendering=\"crispEdges\"/>\n";
}
