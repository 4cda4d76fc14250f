#include "platform/metafile/svg_flood.h"

#include "platform/metafile/svg_rop.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Where the marked element's attribute starts (at its name), found as a
// whole name; npos when the text has none.
size_t FindMarker(std::string_view Text)
{
    const std::string Key = std::string(SvgFloodAttribute) + "=\"";
    size_t At = Text.find(Key);
    while (At != std::string_view::npos && At > 0 && Text[At - 1] != ' ' && Text[At - 1] != '\n' &&
           Text[At - 1] != '\t')
        At = Text.find(Key, At + 1);
    return At;
}

// The walk's runs held at once, at most: a run (row, first and last
// column) is twelve bytes, and an eighth of the pixels' count of them is
// room for any picture but a maze.
int64_t MostRuns(int32_t Width, int32_t Height)
{
    return std::max<int64_t>(4096, int64_t(Width) * Height / 16);
}

}  // namespace

bool SvgFloods(std::string_view Document)
{
    return FindMarker(Document) != std::string_view::npos;
}

TSvgFlood SvgFloodFill(std::string_view Piece)
{
    TSvgFlood Flood;
    size_t At = FindMarker(Piece);
    if (At == std::string_view::npos)
        return Flood;
    At += SvgFloodAttribute.size() + 2;
    const size_t End = Piece.find('"', At);
    if (End == std::string_view::npos)
        return Flood;
    const std::string_view Value = Piece.substr(At, End - At);
    // M #rrggbb X Y
    if (Value.size() < 13 || (Value[0] != 'B' && Value[0] != 'S') || Value[1] != ' ' || Value[2] != '#' ||
        Value[9] != ' ')
        return Flood;
    for (int I = 0; I < 3; ++I) {
        if (!SvgHexByte(Value, 3 + 2 * size_t(I), Flood.Colour[I]))
            return Flood;
    }
    const char* P = Value.data() + 10;
    const char* Stop = Value.data() + Value.size();
    auto Got = std::from_chars(P, Stop, Flood.X);
    if (Got.ec != std::errc() || Got.ptr >= Stop || *Got.ptr != ' ')
        return Flood;
    Got = std::from_chars(Got.ptr + 1, Stop, Flood.Y);
    if (Got.ec != std::errc() || Got.ptr != Stop || !std::isfinite(Flood.X) || !std::isfinite(Flood.Y))
        return Flood;
    Flood.Surface = Value[0] == 'S';
    Flood.Active = true;
    return Flood;
}

std::string SvgFloodAreaPiece(const std::string& Piece)
{
    std::string Out = Piece;
    const size_t At = FindMarker(Out);
    if (At == std::string::npos)
        return Out;
    // The marked element's start tag: its fill's value made black.
    const size_t Begin = Out.rfind('<', At), End = Out.find('>', At);
    if (Begin == std::string::npos || End == std::string::npos)
        return Out;
    for (size_t F = Out.find(" fill=\"", Begin); F != std::string::npos && F < End; F = Out.find(" fill=\"", F + 1)) {
        const size_t Value = F + 7, Close = Out.find('"', Value);
        if (Close == std::string::npos || Close > End)
            break;
        Out.replace(Value, Close - Value, "#000000");
        break;
    }
    return Out;
}

int64_t SvgFloodBytes(int32_t Width, int32_t Height)
{
    const int64_t W = std::max(Width, 1), H = std::max(Height, 1);
    const int64_t Surface = W * H * 4, Part = W * ((H + 3) / 4) * 4;
    const int64_t Marks = 2 * ((W * H + 63) / 64) * 8;
    return Surface + Part + Marks + MostRuns(Width, Height) * 12;
}

void TSvgPixelBits::Reset(int32_t W, int32_t H)
{
    Width = W;
    Height = H;
    Words.assign(size_t((uint64_t(W) * uint64_t(H) + 63) / 64), 0);
}

bool SvgFloodWalk(const TSvgFlood& Flood, const uint8_t* Pixels, int64_t Stride, const TSvgPixelBits& Inside,
                  int32_t SeedX, int32_t SeedY, TSvgPixelBits& Filled, int32_t& FirstRow, int32_t& LastRow)
{
    const int32_t Width = Inside.Width, Height = Inside.Height;
    Filled.Reset(Width, Height);
    FirstRow = Height;
    LastRow = -1;
    if (SeedX < 0 || SeedY < 0 || SeedX >= Width || SeedY >= Height)
        return true;
    // The colour given in the surface's order: blue, green, red.
    const uint8_t Want[3] = {Flood.Colour[2], Flood.Colour[1], Flood.Colour[0]};
    auto Takes = [&](int32_t X, int32_t Y) {
        if (!Inside.Get(X, Y) || Filled.Get(X, Y))
            return false;
        const uint8_t* P = Pixels + int64_t(Y) * Stride + int64_t(X) * 4;
        // The pixel over the device's white.
        const uint32_t Clear = 255u - P[3];
        const bool Same = uint32_t(P[0]) + Clear == Want[0] && uint32_t(P[1]) + Clear == Want[1] &&
                          uint32_t(P[2]) + Clear == Want[2];
        return Flood.Surface ? Same : !Same;
    };
    struct TRun {
        int32_t Y, Left, Right;
    };
    std::vector<TRun> Runs;
    const size_t Most = size_t(MostRuns(Width, Height));
    // The room counted for them, taken at once: its pages are touched
    // only as far as the walk goes.
    Runs.reserve(Most);
    bool Over = false;
    // The run of pixels the fill takes about (X, Y), taken, and kept for
    // a look at the rows above and below it.
    auto Take = [&](int32_t X, int32_t Y) {
        int32_t L = X, R = X;
        while (L > 0 && Takes(L - 1, Y))
            --L;
        while (R + 1 < Width && Takes(R + 1, Y))
            ++R;
        for (int32_t I = L; I <= R; ++I)
            Filled.Set(I, Y);
        FirstRow = std::min(FirstRow, Y);
        LastRow = std::max(LastRow, Y);
        if (Runs.size() < Most)
            Runs.push_back({Y, L, R});
        else
            Over = true;
        return R;
    };
    if (!Takes(SeedX, SeedY))
        return true;
    Take(SeedX, SeedY);
    while (!Runs.empty()) {
        const TRun Run = Runs.back();
        Runs.pop_back();
        for (const int32_t Y : {Run.Y - 1, Run.Y + 1}) {
            if (Y < 0 || Y >= Height)
                continue;
            for (int32_t X = Run.Left; X <= Run.Right; ++X)
                if (Takes(X, Y))
                    X = Take(X, Y) + 1;
            if (Over) {
                Filled.Reset(Width, Height);
                FirstRow = Height;
                LastRow = -1;
                return false;
            }
        }
    }
    return true;
}
