#include "platform/metafile/svg_work.h"

#include "platform/metafile/svg_flood.h"
#include "platform/metafile/svg_region.h"
#include "platform/metafile/svg_tag_attribute.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

// The scan conversion the renderer runs for a fill or a stroke steps every
// edge down every row it crosses, some tens of nanoseconds each; an edge
// that crosses three thousand rows is that many steps. Before that, every
// edge is built, sorted and cut where edges meet, some microseconds each
// whatever its length and whether or not it falls in the band drawn; a
// stroke's edges are first widened into an outline, twice that, and more
// with round joins and caps, whose arcs grow with the width. A dashed
// stroke is first cut into its dashes, each a small shape of its own.
// Paths of level and upright edges alone are drawn as boxes, without that
// stepping. A clip path is filled again for every group it clips; a clip
// region (svg_region.h) is read once for its piece, a rectangle at a time,
// and laid over row by row, a run at a time.

namespace {

// The work of each edge before its rows are stepped: filled, stroked.
constexpr double FillEdge = 250, StrokeEdge = 500;
// For each pixel of the picture a flood fill is drawn on.
constexpr double FloodPixel = 0.25;
// For each pixel of a stroke's width, each edge of a round join or cap.
constexpr double RoundEdgePerPixel = 20;
// For each rectangle of a clip region read, each row of each of its runs.
constexpr double RegionBox = 12, RegionRunRow = 1;

// The numbers and command letters of path data or a list of points.
class TTokens {
public:
    explicit TTokens(std::string_view Text) : FAt(Text.data()), FEnd(Text.data() + Text.size()) {}

    // The next command letter, or 0 when a number (or the end) comes first.
    char Command()
    {
        Skip();
        if (FAt < FEnd && std::isalpha(static_cast<unsigned char>(*FAt)) && *FAt != 'e' && *FAt != 'E')
            return *FAt++;
        return 0;
    }
    bool Number(double& V)
    {
        Skip();
        if (FAt < FEnd && *FAt == '+')
            ++FAt;
        const auto Got = std::from_chars(FAt, FEnd, V);
        if (Got.ec != std::errc() || Got.ptr == FAt)
            return false;
        FAt = Got.ptr;
        if (!std::isfinite(V))
            V = 0;
        return true;
    }
    bool AtEnd()
    {
        Skip();
        return FAt >= FEnd;
    }
    // Passes by one character that is neither a number nor a command.
    void Pass()
    {
        if (FAt < FEnd)
            ++FAt;
    }

private:
    void Skip()
    {
        while (FAt < FEnd && (SvgSpace(*FAt) || *FAt == ','))
            ++FAt;
    }
    const char* FAt;
    const char* FEnd;
};

// A path's edges in device pixels.
struct TEdges {
    double ScaleX, ScaleY;
    double Rows = 0;    // the rows each edge crosses, summed
    double Length = 0;  // the edges' length
    double Count = 0;
    bool Boxes = true;  // every edge level or upright

    void Edge(double X0, double Y0, double X1, double Y1)
    {
        const double Dx = (X1 - X0) * ScaleX, Dy = (Y1 - Y0) * ScaleY;
        Rows += std::fabs(Dy) + 1;
        Length += std::hypot(Dx, Dy);
        Count += 1;
        if (Dx != 0 && Dy != 0)
            Boxes = false;
    }
};

void WalkPoints(std::string_view Points, TEdges& E)
{
    TTokens T(Points);
    double FirstX = 0, FirstY = 0, X0 = 0, Y0 = 0, X = 0, Y = 0;
    bool First = true;
    while (T.Number(X) && T.Number(Y)) {
        if (First) {
            FirstX = X;
            FirstY = Y;
        } else {
            E.Edge(X0, Y0, X, Y);
        }
        First = false;
        X0 = X;
        Y0 = Y;
    }
    // Filled, the points are a closed shape.
    if (!First)
        E.Edge(X0, Y0, FirstX, FirstY);
}

// Path data, relative and absolute commands alike; a curve counts the edges
// of its control polygon, an arc its chord and the height of its ellipse.
void WalkPath(std::string_view Data, TEdges& E)
{
    TTokens T(Data);
    double X = 0, Y = 0, StartX = 0, StartY = 0;
    char Command = 0;
    while (!T.AtEnd()) {
        if (const char C = T.Command(); C != 0)
            Command = C;
        const bool Relative = std::islower(static_cast<unsigned char>(Command)) != 0;
        const double Bx = Relative ? X : 0, By = Relative ? Y : 0;
        double V[7];
        auto Take = [&](int N) {
            for (int I = 0; I < N; ++I)
                if (!T.Number(V[I]))
                    return false;
            return true;
        };
        switch (std::toupper(static_cast<unsigned char>(Command))) {
        case 'Z':
            E.Edge(X, Y, StartX, StartY);
            X = StartX;
            Y = StartY;
            Command = 0;
            continue;
        case 'M':
            if (!Take(2))
                return;
            X = StartX = Bx + V[0];
            Y = StartY = By + V[1];
            Command = Relative ? 'l' : 'L';
            continue;
        case 'L':
        case 'T':
            if (!Take(2))
                return;
            E.Edge(X, Y, Bx + V[0], By + V[1]);
            X = Bx + V[0];
            Y = By + V[1];
            continue;
        case 'H':
            if (!Take(1))
                return;
            E.Edge(X, Y, Bx + V[0], Y);
            X = Bx + V[0];
            continue;
        case 'V':
            if (!Take(1))
                return;
            E.Edge(X, Y, X, By + V[0]);
            Y = By + V[0];
            continue;
        case 'C':
        case 'S':
        case 'Q': {
            const int Pairs = std::toupper(static_cast<unsigned char>(Command)) == 'C' ? 3 : 2;
            if (!Take(Pairs * 2))
                return;
            double Px = X, Py = Y;
            for (int I = 0; I < Pairs; ++I) {
                E.Edge(Px, Py, Bx + V[2 * I], By + V[2 * I + 1]);
                Px = Bx + V[2 * I];
                Py = By + V[2 * I + 1];
            }
            E.Boxes = false;
            X = Px;
            Y = Py;
            continue;
        }
        case 'A': {
            if (!Take(7))
                return;
            const double Rx = std::fabs(V[0]) * E.ScaleX, Ry = std::fabs(V[1]) * E.ScaleY;
            E.Edge(X, Y, Bx + V[5], By + V[6]);
            E.Rows += 2 * Ry;
            E.Length += M_PI * std::max(Rx, Ry);
            E.Boxes = false;
            X = Bx + V[5];
            Y = By + V[6];
            continue;
        }
        default:
            // Something the renderer will refuse: the rest costs nothing.
            T.Pass();
            Command = 0;
            continue;
        }
    }
}

double Period(std::string_view Dashes)
{
    TTokens T(Dashes);
    double Sum = 0, V = 0;
    while (T.Number(V))
        Sum += std::fabs(V);
    return Sum;
}

// The work of one element's start tag; within a clip path, as its fill
// alone.
double ElementWork(std::string_view Tag, double ScaleX, double ScaleY, bool Clip = false)
{
    const std::string_view Data = SvgTagAttribute(Tag, "d"), Points = SvgTagAttribute(Tag, "points");
    if (Data.empty() && Points.empty())
        return 0;
    TEdges E{ScaleX, ScaleY};
    if (!Data.empty())
        WalkPath(Data, E);
    else
        WalkPoints(Points, E);
    const std::string_view Fill = SvgTagAttribute(Tag, "fill"), Stroke = SvgTagAttribute(Tag, "stroke");
    double Work = 0;
    if (Fill != "none" || Clip)
        Work += E.Boxes ? E.Count : E.Rows + FillEdge * E.Count;
    if (Clip)
        return Work;
    if (!Stroke.empty() && Stroke != "none") {
        double Width = 1;
        TTokens W(SvgTagAttribute(Tag, "stroke-width"));
        if (W.Number(Width))
            Width = std::fabs(Width);
        const double Wide = Width * std::max(ScaleX, ScaleY);
        const double Period = ::Period(SvgTagAttribute(Tag, "stroke-dasharray")) * std::min(ScaleX, ScaleY);
        const bool Dashed = Period > 0;
        Work += E.Boxes && !Dashed ? E.Count : 2 * (E.Rows + E.Count * Wide) + StrokeEdge * E.Count;
        const std::string_view Join = SvgTagAttribute(Tag, "stroke-linejoin"), Cap = SvgTagAttribute(Tag, "stroke-linecap");
        if (!(E.Boxes && !Dashed) && (Join == "round" || Cap == "round"))
            Work += E.Count * RoundEdgePerPixel * Wide;
        // The renderer draws dashes finer than a tenth of a pixel as a
        // plain stroke; coarser ones one at a time.
        if (Dashed)
            Work += E.Length / std::max(Period, 0.1);
    }
    return Work;
}

// The work of a clip region's path (its rectangles' edges): each
// rectangle read, each row of it laid over.
double RegionWork(std::string_view Tag, double ScaleX, double ScaleY)
{
    const std::string_view Data = SvgTagAttribute(Tag, "d");
    if (Data.empty())
        return 0;
    TEdges E{ScaleX, ScaleY};
    WalkPath(Data, E);
    // A rectangle's four edges cross its rows twice, and one row more
    // each.
    return RegionBox * E.Count / 4 + RegionRunRow * std::max(0.0, E.Rows - E.Count) / 2;
}

// The characters of the text whose start tag ends at End, up to its end
// tag: those of its spans included, their tags left out.
double TextCharacters(std::string_view Text, size_t End)
{
    if (End >= Text.size() || Text[End - 1] == '/')
        return 0;
    const size_t Close = Text.find("</text", End);
    const std::string_view Body = Text.substr(End + 1, Close == std::string_view::npos ? Close : Close - End - 1);
    double Count = 0;
    bool InTag = false;
    for (const char C : Body) {
        if (C == '<')
            InTag = true;
        else if (C == '>')
            InTag = false;
        else if (!InTag && !SvgSpace(C) && (static_cast<unsigned char>(C) & 0xC0) != 0x80)
            Count += 1;
    }
    return Count;
}

}  // namespace

int64_t SvgDrawWork(const std::string& Piece, double ScaleX, double ScaleY, int64_t SurfacePixels)
{
    const std::string_view Text(Piece);
    const double Sx = std::isfinite(ScaleX) ? std::fabs(ScaleX) : 0;
    const double Sy = std::isfinite(ScaleY) ? std::fabs(ScaleY) : 0;
    double Work = 0;
    // The clip paths' fills, and their work as clip regions, by their
    // names, and the names each group or shape is clipped by, however
    // often.
    struct TClip {
        double Fill = 0, Region = 0;
    };
    std::unordered_map<std::string_view, TClip> Clips;
    std::vector<std::string_view> Uses, RegionUses;
    TClip* InClip = nullptr;
    size_t At = 0;
    while ((At = Text.find('<', At)) != std::string_view::npos) {
        if (Text.compare(At, 11, "</clipPath>") == 0) {
            InClip = nullptr;
            At += 11;
            continue;
        }
        if (Text.compare(At, 4, "<!--") == 0) {
            At = Text.find("-->", At + 4);
            continue;
        }
        if (Text.compare(At, 9, "<![CDATA[") == 0) {
            At = Text.find("]]>", At + 9);
            continue;
        }
        if (At + 1 >= Text.size() || !std::isalpha(static_cast<unsigned char>(Text[At + 1]))) {
            ++At;
            continue;
        }
        // The start tag's end: the first '>' outside a quoted value.
        size_t End = At + 1;
        char Quote = 0;
        for (; End < Text.size(); ++End) {
            const char C = Text[End];
            if (Quote != 0) {
                if (C == Quote)
                    Quote = 0;
            } else if (C == '"' || C == '\'') {
                Quote = C;
            } else if (C == '>') {
                break;
            }
        }
        const std::string_view Tag = Text.substr(At, End - At);
        if (const std::string_view Use = SvgTagAttribute(Tag, "clip-path"); Use.size() > 6 && Use.substr(0, 5) == "url(#")
            Uses.push_back(Use.substr(5, Use.find(')') == std::string_view::npos ? std::string_view::npos
                                                                                  : Use.find(')') - 5));
        if (const std::string_view Use = SvgTagAttribute(Tag, SvgClipRegionAttribute);
            Use.size() > 6 && Use.substr(0, 5) == "url(#")
            RegionUses.push_back(Use.substr(5, Use.find(')') == std::string_view::npos ? std::string_view::npos
                                                                                        : Use.find(')') - 5));
        if (Tag.substr(1, 8) == "clipPath" && Tag.size() > 9 && SvgSpace(Tag[9])) {
            InClip = &Clips[SvgTagAttribute(Tag, "id")];
            if (Tag.back() == '/')
                InClip = nullptr;
            At = End;
            continue;
        }
        if (InClip != nullptr) {
            InClip->Fill += ElementWork(Tag, Sx, Sy, true);
            InClip->Region += RegionWork(Tag, Sx, Sy);
            At = End;
            continue;
        }
        Work += ElementWork(Tag, Sx, Sy);
        if (!SvgTagAttribute(Tag, SvgFloodAttribute).empty())
            Work += FloodPixel * double(std::max<int64_t>(SurfacePixels, 0));
        if (Tag.substr(1, 4) == "text" && (Tag.size() == 5 || SvgSpace(Tag[5]) || Tag[5] == '/')) {
            const double Characters = TextCharacters(Text, End);
            Work += Characters * Characters * 5 / 4;
        }
        At = End;
    }
    for (const std::string_view Name : Uses)
        if (const auto Found = Clips.find(Name); Found != Clips.end())
            Work += Found->second.Fill;
    for (const std::string_view Name : RegionUses)
        if (const auto Found = Clips.find(Name); Found != Clips.end())
            Work += Found->second.Region;
    return Work < 9e18 ? int64_t(Work) : INT64_MAX;
}
