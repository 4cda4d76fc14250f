#pragma once

// Valid EMFs of about a megabyte whose records are heavy to draw: much SVG
// held parsed, or one text of very many glyphs.

#include <algorithm>
#include <cstdint>

#include "tests/io/metafile/metafile_fixtures.h"

namespace heavy_metafiles {

inline void PutLE32(metafile_fixture::Bytes& B, int64_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(uint8_t(V >> (8 * I)));
}

// The corner of the I-th of ExcludedHoles' holes; each is 8 x 6 pixels.
inline int HoleX(int I)
{
    return (I * 37) % 3960;
}
inline int HoleY(int I)
{
    return (I * 53) % 2960;
}

// 40,000 small holes cut out of the clip region, then the whole picture
// filled through it; Outlined, with the default pen (one black pixel) as
// well.
inline metafile_fixture::Bytes ExcludedHoles(bool Outlined = false)
{
    metafile_fixture::TEmf E;
    E.Brush(metafile_fixture::Rgb(20, 90, 200));
    if (Outlined)
        E.Record(37, {int64_t(0x80000007)});  // the stock black pen
    for (int I = 0; I < 40000; ++I) {
        const int X = HoleX(I), Y = HoleY(I);
        E.Record(29, {X, Y, X + 8, Y + 6});
    }
    E.Rectangle(0, 0, 3999, 2999);
    return E.File(4000, 3000);
}

// One line of 510,000 characters, without spacing of its own.
inline metafile_fixture::Bytes LongText()
{
    metafile_fixture::TEmf E;
    E.Record(24, {metafile_fixture::Rgb(200, 20, 20)});  // text colour
    const uint32_t Chars = 510000;
    metafile_fixture::Bytes Body;
    for (const int64_t V : {0, 0, 3999, 2999, 1, 0, 0})  // bounds, graphics mode, scales
        PutLE32(Body, V);
    const int64_t StringAt = 8 + 28 + 40;
    for (const int64_t V : {int64_t(10), int64_t(100), int64_t(Chars), StringAt, int64_t(0), int64_t(0), int64_t(0),
                            int64_t(3999), int64_t(2999), int64_t(0)})
        PutLE32(Body, V);
    for (uint32_t I = 0; I < Chars; ++I) {
        const uint16_t C = uint16_t('A' + I % 26);
        Body.push_back(uint8_t(C));
        Body.push_back(uint8_t(C >> 8));
    }
    while (Body.size() % 4 != 0)
        Body.push_back(0);
    E.Raw(84, Body);
    return E.File(4000, 3000);
}

// 28,000 states saved one inside another, each with a smaller clip, and a
// fill in the innermost.
inline metafile_fixture::Bytes NestedClips()
{
    metafile_fixture::TEmf E;
    E.Brush(metafile_fixture::Rgb(30, 160, 60));
    for (int I = 0; I < 28000; ++I) {
        E.Record(33, {});
        E.Record(30, {I / 20, I / 30, 3999 - I / 20, 2999 - I / 30});
    }
    E.Rectangle(0, 0, 3999, 2999);
    return E.File(4000, 3000);
}

// A large drawing of many lines: Lines polylines of 1,000 points each,
// short steps that wander over the picture, some 4 KB of records a line
// and three times that of SVG.
inline metafile_fixture::Bytes ManyLines(int Lines)
{
    metafile_fixture::TEmf E;
    metafile_fixture::Bytes Body;
    for (int L = 0; L < Lines; ++L) {
        Body.clear();
        for (const int64_t V : {0, 0, 3999, 2999, 1000})  // bounds, points
            PutLE32(Body, V);
        int X = (L * 811) % 3800 + 100, Y = (L * 457) % 2800 + 100;
        for (int I = 0; I < 1000; ++I) {
            X = std::clamp(X + int((I * 7 + L) % 23) - 11, 0, 3999);
            Y = std::clamp(Y + int((I * 13 + L * 3) % 19) - 9, 0, 2999);
            for (const int V : {X, Y}) {
                Body.push_back(uint8_t(V));
                Body.push_back(uint8_t(V >> 8));
            }
        }
        E.Raw(87, Body);
    }
    return E.File(4000, 3000);
}

}  // namespace heavy_metafiles
