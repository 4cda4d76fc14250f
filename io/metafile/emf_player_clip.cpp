// The EMF player's clip: regions of device pixels combined as GDI
// combines them, clip paths, and the SVG groups that clip what is drawn.

#include <algorithm>
#include <cmath>

#include "io/metafile/emf_player_impl.h"

namespace {

// Holds the clip as one shared object, a region of device pixels plus a list of paths, and what is
// drawn shows only where all of these overlap. Clip records replace that object through SetClip,
// or edit its region in place while nothing else refers to it. Nothing is written until UseClip
// runs ahead of a drawn element; it compares the clip whose groups are open with the current one
// by pointer, not by content. A clip whose ids are already in the output must therefore be
// replaced and never altered.
bool IsAll(const TEmfClip& C)
{
    return C.All && C.Paths.empty();
}

// Keeps the later lround and int32_t conversion in range: 3e9 becomes 1e9, while NaN and both
// infinities become 0.
double Clamped(double V)
{
    return std::isfinite(V) ? std::clamp(V, -1e9, 1e9) : 0;
}

// A region of more runs than this is written as a clip region the raster
// lays what it clips inside, run by run (platform/metafile/svg_region.h):
// as a clip path the renderer would fill it again for every element it
// clips. Fewer are a clip path, cheap enough.
constexpr size_t ManyRuns = 256;

}  // namespace

// --- Clip ------------------------------------------------------------------

void TEmfPlayer::SetClip(TEmfClip&& Clip)
{
    // A clip built by copying the old one carries its ids, whose definitions lack whatever was
    // just added, and a run count that may be stale.
    Clip.Ids.clear();
    Clip.Counted = false;
    // A new object even for equal contents, so that UseClip sees a different pointer and other
    // holders of the old clip keep it unchanged.
    FDc.Clip = std::make_shared<TEmfClip>(std::move(Clip));
}

TEmfRegion TEmfPlayer::RegionOfLogicalRect(double L, double T, double R, double B) const
{
    const TEmfMatrix M = Full();
    if (M.AxisAligned()) {
        const TEmfPoint A = M.Apply(L, T), C = M.Apply(R, B);
        return TEmfRegion::Rect(int32_t(std::lround(Clamped(A.X))), int32_t(std::lround(Clamped(A.Y))),
                                int32_t(std::lround(Clamped(C.X))), int32_t(std::lround(Clamped(C.Y))));
    }
    // Turned or sheared, the rectangle is no longer one on the device, so its four corners go
    // through the polygon fill.
    TEmfPath Path;
    Path.MoveTo(M.Apply(L, T));
    Path.LineTo(M.Apply(R, T));
    Path.LineTo(M.Apply(R, B));
    Path.LineTo(M.Apply(L, B));
    return TEmfRegion::FromPolygons(Path.Polygons(), false);
}

// The clip's paths cut into its region, pixel by pixel, as GDI keeps any
// clip.
TEmfRegion TEmfPlayer::ClipAsRegion(const TEmfClip& Clip) const
{
    TEmfRegion Region =
        Clip.All ? FEverywhere : Clip.Region;
    for (const auto& P : Clip.Paths)
        Region = Region.Combined(TEmfRegion::FromPolygons(P->Path.Polygons(), P->Winding), TEmfRegionOp::And);
    return Region;
}

void TEmfPlayer::CombineClip(const TEmfRegion& Region, TEmfRegionOp Op)
{
    const TEmfClip& Old = *FDc.Clip;
    TEmfClip New;
    New.All = false;
    if (Op == TEmfRegionOp::Copy) {
        New.Region = Region;
    } else if (Op == TEmfRegionOp::And || Op == TEmfRegionOp::Diff) {
        // Within the paths as before: the region alone changes.
        New.Paths = Old.Paths;
        const TEmfRegion Base =
            Old.All ? FEverywhere : Old.Region;
        // Everything cut by Region is Region itself; only a Diff has to start from FEverywhere.
        New.Region = Op == TEmfRegionOp::And && Old.All ? Region : Base.Combined(Region, Op);
    } else {
        // Paths can only narrow a clip, so an Or or Xor cannot be kept beside them: they are cut
        // into pixels first and the new clip has none.
        New.Region = ClipAsRegion(Old).Combined(Region, Op);
    }
    SetClip(std::move(New));
}

void TEmfPlayer::CombineClipRect(int32_t L, int32_t T, int32_t R, int32_t B, TEmfRegionOp Op)
{
    if (Op != TEmfRegionOp::And && Op != TEmfRegionOp::Diff) {
        CombineClip(TEmfRegion::Rect(L, T, R, B), Op);
        return;
    }
    TEmfClip& Old = *FDc.Clip;
    // Editing in place spares a copy of the region for each record in a long run of them. It needs
    // both tests: no ids, so no written definition goes out of step, and a sole owner, so no other
    // holder sees its clip change.
    if (!Old.All && Old.Ids.empty() && FDc.Clip.use_count() == 1) {
        Old.Region.CombineRect(L, T, R, B, Op);
        Old.Counted = false;
        return;
    }
    TEmfClip New;
    New.All = false;
    New.Paths = Old.Paths;
    if (Old.All && Op == TEmfRegionOp::And) {
        New.Region = TEmfRegion::Rect(L, T, R, B);
    } else {
        New.Region = Old.All ? FEverywhere : Old.Region;
        New.Region.CombineRect(L, T, R, B, Op);
    }
    SetClip(std::move(New));
}

void TEmfPlayer::ClipRecord(const TEmfRecord& R)
{
    switch (R.Type) {
    case 29:
    case 30: {  // ExcludeClipRect, IntersectClipRect
        const auto Op = R.Type == 29 ? TEmfRegionOp::Diff : TEmfRegionOp::And;
        const TEmfMatrix M = Full();
        if (M.AxisAligned()) {
            const TEmfPoint A = M.Apply(R.I32(8), R.I32(12)), C = M.Apply(R.I32(16), R.I32(20));
            CombineClipRect(int32_t(std::lround(Clamped(A.X))), int32_t(std::lround(Clamped(A.Y))),
                            int32_t(std::lround(Clamped(C.X))), int32_t(std::lround(Clamped(C.Y))), Op);
        } else {
            CombineClip(RegionOfLogicalRect(R.I32(8), R.I32(12), R.I32(16), R.I32(20)), Op);
        }
        break;
    }
    case 26: {  // OffsetClipRgn, in logical units
        if (IsAll(*FDc.Clip))
            break;
        const TEmfPoint D = Full().ApplyVector(R.I32(8), R.I32(12));
        TEmfClip New;
        New.All = false;
        // With the paths turned into pixels, one offset moves the whole clip.
        New.Region = ClipAsRegion(*FDc.Clip);
        New.Region.Offset(int32_t(std::lround(Clamped(D.X))), int32_t(std::lround(Clamped(D.Y))));
        SetClip(std::move(New));
        break;
    }
    case 75: {  // ExtSelectClipRgn: a region in device pixels
        const uint32_t Bytes = R.U32(8);
        // Modes out of range go to the nearest end: 0 is taken as 1, and 9 as 5.
        const auto Op = TEmfRegionOp(std::clamp<int32_t>(R.I32(12), 1, 5));
        if (Bytes == 0) {
            // No region: the copy takes the clip away; the rest do nothing.
            if (Op == TEmfRegionOp::Copy)
                SetClip(TEmfClip{});
            break;
        }
        const uint32_t Count = R.U32(24);
        // Dividing the room left avoids overflow in Count * 16: a record of 80 bytes has room for
        // (80 - 48) / 16 = 2 rectangles.
        if (!R.Has(16, 32) || Count > (R.Size - 48) / 16)
            break;
        if (Count == 1) {
            CombineClipRect(R.I32(48), R.I32(52), R.I32(56), R.I32(60), Op);
            break;
        }
        // With a Count of 0 this stays empty, and an And then clips everything away.
        TEmfRegion Region;
        for (uint32_t I = 0; I < Count; ++I) {
            const size_t At = 48 + size_t(I) * 16;
            Region.CombineRect(R.I32(At), R.I32(At + 4), R.I32(At + 8), R.I32(At + 12), TEmfRegionOp::Or);
        }
        CombineClip(Region, Op);
        break;
    }
    case 67: {  // SelectClipPath
        if (FInPath)
            break;
        const auto Op = TEmfRegionOp(std::clamp<int32_t>(R.I32(8), 1, 5));
        auto Path = std::make_shared<TEmfClipPath>();
        Path->Path = FPath;
        // The fill mode is taken now; a later change of it leaves this clip alone.
        Path->Winding = FDc.FillMode == 2;
        // Selecting uses the path up, whatever the mode.
        FPath.Clear();
        FFigureOpen = false;
        if (Op == TEmfRegionOp::Copy || Op == TEmfRegionOp::And) {
            TEmfClip New;
            if (Op == TEmfRegionOp::And) {
                New = *FDc.Clip;
            }
            New.Paths.push_back(std::move(Path));
            SetClip(std::move(New));
        } else {
            CombineClip(TEmfRegion::FromPolygons(Path->Path.Polygons(), Path->Winding), Op);
        }
        break;
    }
    default:
        break;
    }
}

// Writes a definition for each path and then one for the region, whose id must come last since
// OpenClipGroups marks the last group. Region, where given, stands in for the clip's own.
void TEmfPlayer::WriteClipDef(TEmfClip& Clip, const TEmfRegion* Region, bool Spans)
{
    std::vector<int> Ids;
    auto Start = [&](bool Marked = false) {
        Ids.push_back(FNextId++);
        FOut += "<defs><clipPath id=\"c" + std::to_string(Ids.back()) +
                (Marked ? "\" data-clip-region=\"rects\"><path d=\"" : "\"><path d=\"");
    };
    for (const auto& P : Clip.Paths) {
        Start();
        EmfAppendPathData(FOut, P->Path);
        FOut += P->Winding ? "\" clip-rule=\"nonzero\"/></clipPath></defs>\n"
                           : "\" clip-rule=\"evenodd\"/></clipPath></defs>\n";
    }
    if (!Clip.All) {
        if (Region == nullptr)
            Region = &Clip.Region;
        Start(Spans);
        // A lone move encloses no area, so an empty region hides all it clips.
        if (Region->Empty())
            FOut += "M0,0";
        // Runs holds pairs of left and right edges: a run from 3 to 7 in a band from 2 to 5
        // becomes M3,2H7V5H3Z.
        for (const TEmfRegion::TBand& Band : Region->Bands())
            for (size_t I = 0; I + 1 < Band.Runs.size(); I += 2) {
                FOut += 'M';
                Num(Band.Runs[I]);
                FOut += ',';
                Num(Band.Top);
                FOut += 'H';
                Num(Band.Runs[I + 1]);
                FOut += 'V';
                Num(Band.Bottom);
                FOut += 'H';
                Num(Band.Runs[I]);
                FOut += 'Z';
            }
        FOut += "\"/></clipPath></defs>\n";
    }
    Clip.Ids = std::move(Ids);
}

void TEmfPlayer::UseClip(const TEmfPath* Drawn, double Margin)
{
    TEmfClip& Clip = *FDc.Clip;
    if (!Clip.All && !Clip.Counted) {
        Clip.Runs = Clip.Region.Runs();
        Clip.Counted = true;
    }
    // A region of many runs written whole for each small shape drawn under
    // it, its holes cut one by one between the shapes, would take the
    // square of its records: such a shape is clipped by the part of the
    // region its box crosses, written for it alone.
    constexpr size_t ManyRuns = 256;
    if (Drawn != nullptr && !Clip.All && Clip.Paths.empty() && Clip.Runs > ManyRuns && !Drawn->Empty()) {
        double L = 1e300, T = 1e300, R = -1e300, B = -1e300;
        for (const TEmfPoint& P : Drawn->Points()) {
            L = std::min(L, P.X);
            T = std::min(T, P.Y);
            R = std::max(R, P.X);
            B = std::max(B, P.Y);
        }
        auto Edge = [](double V) { return int32_t(std::clamp(V, -1e9, 1e9)); };
        // Widened by the margin and a pixel more, so that rounding cannot cut the shape's edge.
        const TEmfRegion Part = Clip.Region.Cropped(Edge(std::floor(L - Margin) - 1), Edge(std::floor(T - Margin) - 1),
                                                    Edge(std::ceil(R + Margin) + 1), Edge(std::ceil(B + Margin) + 1));
        // Worth a definition of its own only below a quarter of the runs: of 1000, a part of 249
        // qualifies and one of 250 does not.
        if (Part.Runs() * 4 < Clip.Runs) {
            for (; FGroupsOpen > 0; --FGroupsOpen)
                FOut += "</g>\n";
            // Left null, so that the next call closes these groups instead of taking them for the
            // whole clip's.
            FOpenClip.reset();
            TEmfClip Alone;
            Alone.All = false;
            const bool Spans = Part.Runs() > ManyRuns;
            WriteClipDef(Alone, &Part, Spans);
            OpenClipGroups(Alone.Ids, Spans);
            return;
        }
    }
    if (FGroupsOpen > 0 && FOpenClip == FDc.Clip)
        return;
    if (FGroupsOpen == 0 && IsAll(Clip))
        return;
    for (; FGroupsOpen > 0; --FGroupsOpen)
        FOut += "</g>\n";
    FOpenClip.reset();
    if (IsAll(Clip))
        return;
    const bool Spans = !Clip.All && Clip.Runs > ManyRuns;
    // Definitions are written once; coming back to the same clip object only opens groups on its
    // ids again.
    if (Clip.Ids.empty())
        WriteClipDef(Clip, nullptr, Spans);
    OpenClipGroups(Clip.Ids, Spans);
    // This second reference also stops CombineClipRect from editing the clip in place while its
    // groups are open.
    FOpenClip = FDc.Clip;
}

// The groups nest, one to an id, which is what intersects the paths and the region. FGroupsOpen
// must match, as UseClip closes that many.
void TEmfPlayer::OpenClipGroups(const std::vector<int>& Ids, bool Spans)
{
    for (size_t I = 0; I < Ids.size(); ++I)
        FOut += (Spans && I + 1 == Ids.size() ? "<g data-clip-region=\"url(#c" : "<g clip-path=\"url(#c") +
                std::to_string(Ids[I]) + ")\">\n";
    FGroupsOpen = Ids.size();
}
