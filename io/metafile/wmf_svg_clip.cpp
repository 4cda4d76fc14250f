// The clip region of a WMF as SVG clip paths: libwmf works the region out
// (IntersectClipRect, ExcludeClipRect, SelectClipRgn, OffsetClipRgn, and
// the region a RestoreDC brings back) and tells it as rectangles of device
// units whenever it changes; its definition is written only once something
// is drawn under it, so that a file that changes its clip many times over
// between two drawings writes it once.

#include <algorithm>
#include <cstdio>

#include "io/metafile/wmf_svg_device.h"

void WmfSvgRegionClip(wmfAPI* API, wmfPolyRectangle_t* R)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    D.PriorClip.swap(D.Clip);
    D.PriorClipId.swap(D.ClipId);
    D.ClipId.clear();
    D.Clip.clear();
    // An empty region clips everything away: the file's own regions all
    // come from the clip planted before its first record.
    for (unsigned i = 0; i < R->count; ++i) {
        const double X0 = R->TL[i].x, X1 = R->BR[i].x, Y0 = R->TL[i].y, Y1 = R->BR[i].y;
        if (X0 != X1 && Y0 != Y1)
            D.Clip.insert(D.Clip.end(), {std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1), std::max(Y0, Y1)});
    }
    if (!D.Clipped && D.Clip.size() == 4)
        std::copy(D.Clip.begin(), D.Clip.end(), D.Whole);
    D.Clipped = true;
}

std::string WmfSvgClip(wmfAPI* API)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    if (!D.Clipped)
        return {};
    // The planted clip's edges lie where the logical units end under the
    // mapping of the first record, which may fall inside what later
    // mappings draw: there the region has no edge, and a rectangle reaches
    // past the picture's side.
    const double Past[4] = {D.ViewX - D.ViewW - 1, D.ViewY - D.ViewH - 1, D.ViewX + 2 * D.ViewW + 1,
                            D.ViewY + 2 * D.ViewH + 1};
    auto Edge = [&](size_t I, int Side) {
        const double V = D.Clip[I + size_t(Side)];
        if (V == D.Whole[Side])
            return Past[Side];
        return Side % 2 == 0 ? D.X(V) : D.Y(V);
    };
    // One rectangle holding the whole picture clips nothing of it.
    if (D.Clip.size() == 4 && Edge(0, 0) <= D.ViewX && Edge(0, 1) <= D.ViewY && Edge(0, 2) >= D.ViewX + D.ViewW &&
        Edge(0, 3) >= D.ViewY + D.ViewH)
        return {};
    if (D.ClipId.empty()) {
        D.ClipId = D.NewId();
        WmfSvgPrint(API, "<clipPath id=\"%s\">", D.ClipId.c_str());
        if (!D.Clip.empty()) {
            WmfSvgPrint(API, "<path d=\"");
            for (size_t i = 0; i + 4 <= D.Clip.size(); i += 4)
                WmfSvgPrint(API, "M%.4f,%.4f H%.4f V%.4f H%.4f Z", Edge(i, 0), Edge(i, 1), Edge(i, 2), Edge(i, 3),
                            Edge(i, 0));
            WmfSvgPrint(API, "\"/>");
        }
        WmfSvgPrint(API, "</clipPath>\n");
    }
    return " clip-path=\"url(#" + D.ClipId + ")\"";
}

std::string WmfSvgPaintedRegionClip(wmfAPI* API)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    if (!D.Clipped || !D.Clip.empty())
        return WmfSvgClip(API);
    D.Clip.swap(D.PriorClip);
    D.ClipId.swap(D.PriorClipId);
    std::string Clip = WmfSvgClip(API);
    D.Clip.swap(D.PriorClip);
    D.ClipId.swap(D.PriorClipId);
    return Clip;
}
