// Clip regions of many rectangles read out of a piece of SVG, as runs of
// the target's pixels.

#include "platform/metafile/svg_region.h"
#include "platform/metafile/svg_tag_attribute.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The reader of a region's path data.
class TBoxes {
public:
    explicit TBoxes(std::string_view Text) : FAt(Text.data()), FEnd(Text.data() + Text.size()) {}

    bool AtEnd()
    {
        Skip();
        return FAt >= FEnd;
    }
    bool Letter(char C)
    {
        Skip();
        if (FAt >= FEnd || *FAt != C)
            return false;
        ++FAt;
        return true;
    }
    bool Number(double& V)
    {
        Skip();
        const auto Got = std::from_chars(FAt, FEnd, V);
        if (Got.ec != std::errc() || Got.ptr == FAt || !std::isfinite(V))
            return false;
        FAt = Got.ptr;
        return true;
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

// The start tag around the attribute at At: from its '<' to its '>'.
bool TagAround(std::string_view Text, size_t At, size_t& Begin, size_t& End)
{
    Begin = Text.rfind('<', At);
    End = Text.find('>', At);
    return Begin != std::string_view::npos && End != std::string_view::npos;
}

// A region definition: its name, its path data, and where its element
// lies in the piece.
struct TDefinition {
    std::string Name;
    std::string_view Data;
    size_t Begin = 0, End = 0;
};

// The user-space V on the target, rounded to the nearest edge of its
// pixels, a half up, as the platform rounds a clip's device coordinates.
int32_t PixelEdge(double V, double View, double Scale)
{
    constexpr double Far = double(1 << 30);
    const double P = std::floor((V - View) * Scale + 0.5);
    return int32_t(std::isfinite(P) ? std::clamp(P, -Far, Far) : 0);
}

// The region of the path data, in the target's pixels; empty when the
// data is not rectangles in band order.
TSvgRegion ReadRegion(std::string_view Data, double ViewX, double ViewY, double ScaleX, double ScaleY)
{
    TSvgRegion Out;
    TBoxes T(Data);
    double LastTop = -std::numeric_limits<double>::infinity(), LastBottom = LastTop;
    double LastRight = LastTop;
    while (!T.AtEnd()) {
        double L = 0, Top = 0, R = 0, B = 0, Back = 0;
        if (!T.Letter('M') || !T.Number(L) || !T.Number(Top) || !T.Letter('H') || !T.Number(R) || !T.Letter('V') ||
            !T.Number(B) || !T.Letter('H') || !T.Number(Back) || !T.Letter('Z') || Back != L || !(L < R) ||
            !(Top < B))
            return TSvgRegion();
        // A band of its own below the last, or the next run of the last.
        const bool Same = Top == LastTop && B == LastBottom;
        if (Same ? L < LastRight : Top < LastBottom)
            return TSvgRegion();
        LastTop = Top;
        LastBottom = B;
        LastRight = R;
        const int32_t PL = PixelEdge(L, ViewX, ScaleX), PR = PixelEdge(R, ViewX, ScaleX);
        const int32_t PT = PixelEdge(Top, ViewY, ScaleY), PB = PixelEdge(B, ViewY, ScaleY);
        if (PL < PR && PT < PB && !Out.Add(PT, PB, PL, PR))
            return TSvgRegion();
    }
    return Out;
}

// Each attribute data-clip-region in the piece: a use names a definition
// (url(#name)), a definition marks the clipPath that holds one.
template <typename F>
void ForEachMark(std::string_view Piece, F&& Found)
{
    const std::string Key(SvgClipRegionAttribute);
    for (size_t At = Piece.find(Key); At != std::string_view::npos; At = Piece.find(Key, At + Key.size())) {
        if (At == 0 || !SvgSpace(Piece[At - 1]))
            continue;
        size_t Begin = 0, End = 0;
        if (!TagAround(Piece, At, Begin, End))
            continue;
        bool Has = false;
        const std::string_view Value = SvgTagAttribute(Piece.substr(Begin, End - Begin), SvgClipRegionAttribute, &Has);
        if (Has)
            Found(Value, Begin, End);
    }
}

}  // namespace

const int32_t* TSvgRegion::Row(int32_t Y, size_t& Count) const
{
    Count = 0;
    const auto It = std::partition_point(FBands.begin(), FBands.end(), [Y](const TBand& B) { return B.Bottom <= Y; });
    if (It == FBands.end() || It->Top > Y)
        return nullptr;
    Count = It->Count;
    return FRuns.data() + It->First;
}

int64_t TSvgRegion::Bytes() const
{
    return int64_t(FBands.capacity() * sizeof(TBand) + FRuns.capacity() * sizeof(int32_t));
}

bool TSvgRegion::Add(int32_t Top, int32_t Bottom, int32_t L, int32_t R)
{
    if (!(Top < Bottom && L < R))
        return false;
    if (!FBands.empty() && FBands.back().Top == Top && FBands.back().Bottom == Bottom) {
        if (FRuns.back() > L)
            return false;
        if (FRuns.back() == L) {
            FRuns.back() = R;  // touches the run before: one run
        } else {
            FRuns.insert(FRuns.end(), {L, R});
            ++FBands.back().Count;
        }
    } else {
        if (!FBands.empty() && FBands.back().Bottom > Top)
            return false;
        FBands.push_back({Top, Bottom, uint32_t(FRuns.size()), 1});
        FRuns.insert(FRuns.end(), {L, R});
    }
    FLeft = std::min(FLeft, L);
    FRight = std::max(FRight, R);
    return true;
}

TSvgRegion TSvgRegion::Intersected(const TSvgRegion& Other) const
{
    TSvgRegion Out;
    size_t I = 0, J = 0;
    while (I < FBands.size() && J < Other.FBands.size()) {
        const TBand& A = FBands[I];
        const TBand& B = Other.FBands[J];
        const int32_t Top = std::max(A.Top, B.Top), Bottom = std::min(A.Bottom, B.Bottom);
        if (Top < Bottom) {
            // The rows both bands cross: the runs both hold.
            const int32_t* P = FRuns.data() + A.First;
            const int32_t* Q = Other.FRuns.data() + B.First;
            for (uint32_t K = 0, M = 0; K < A.Count && M < B.Count;) {
                const int32_t L = std::max(P[2 * K], Q[2 * M]), R = std::min(P[2 * K + 1], Q[2 * M + 1]);
                if (L < R)
                    Out.Add(Top, Bottom, L, R);
                if (P[2 * K + 1] < Q[2 * M + 1])
                    ++K;
                else
                    ++M;
            }
        }
        if (A.Bottom < B.Bottom)
            ++I;
        else
            ++J;
    }
    return Out;
}

bool SvgNamesClipRegion(std::string_view Piece)
{
    bool Names = false;
    ForEachMark(Piece, [&](std::string_view Value, size_t, size_t) { Names = Names || Value.starts_with("url(#"); });
    return Names;
}

std::shared_ptr<const TSvgRegion> SvgTakeClipRegion(std::string& Piece, double ViewX, double ViewY, double ScaleX,
                                                    double ScaleY, TSvgRegionCache& Cache)
{
    const std::string_view Text(Piece);
    std::vector<std::string> Names;
    std::vector<TDefinition> Definitions;
    ForEachMark(Text, [&](std::string_view Value, size_t Begin, size_t End) {
        if (Value.starts_with("url(#")) {
            const size_t Close = Value.find(')');
            std::string Name(Value.substr(5, Close == std::string_view::npos ? std::string_view::npos : Close - 5));
            if (std::find(Names.begin(), Names.end(), Name) == Names.end())
                Names.push_back(std::move(Name));
            return;
        }
        const std::string_view Tag = Text.substr(Begin, End - Begin);
        if (!Tag.starts_with("<clipPath") || Tag.back() == '/')
            return;
        const size_t Close = Text.find("</clipPath>", End);
        if (Close == std::string_view::npos)
            return;
        bool Has = false;
        TDefinition D;
        D.Name = std::string(SvgTagAttribute(Tag, "id", &Has));
        D.Begin = Begin;
        D.End = Close + 11;
        const size_t Path = Text.find("<path", End);
        if (Path != std::string_view::npos && Path < Close) {
            const size_t PathEnd = Text.find('>', Path);
            D.Data = SvgTagAttribute(Text.substr(Path, PathEnd - Path), "d", &Has);
        }
        Definitions.push_back(std::move(D));
    });
    std::shared_ptr<const TSvgRegion> Region;
    for (const std::string& Name : Names) {
        std::shared_ptr<const TSvgRegion> One;
        if (Cache.Region && Cache.Name == Name) {
            One = Cache.Region;
        } else {
            const auto Found = std::find_if(Definitions.begin(), Definitions.end(),
                                            [&](const TDefinition& D) { return D.Name == Name; });
            One = std::make_shared<const TSvgRegion>(
                Found == Definitions.end() ? TSvgRegion()
                                           : ReadRegion(Found->Data, ViewX, ViewY, ScaleX, ScaleY));
            Cache.Name = Name;
            Cache.Region = One;
        }
        Region = Region ? std::make_shared<const TSvgRegion>(Region->Intersected(*One)) : One;
    }
    // The renderer has no use for the definitions: out of the piece, last
    // first so that the places of the others hold.
    for (auto It = Definitions.rbegin(); It != Definitions.rend(); ++It)
        Piece.erase(It->Begin, It->End - It->Begin);
    return Region;
}
