// WMF records that draw over what is already drawn or with an old
// device-dependent bitmap, played through the same device context as an
// EMF's, against pictures known by how the test wrote the file: a
// region's rim and its inversion.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/io/metafile/wmf_pictures.h"

namespace wmf_records {
namespace {

using namespace wmf_pictures;

constexpr uint16_t FrameRgn = 0x0429, InvertRgn = 0x012A;
constexpr uint32_t Blue = 0x0000FF, Yellow = 0xFFFF00, Black = 0x000000;

// An L of two bands: 50-250 across rows 50-100, 50-150 across 100-150.
const std::vector<TBand> LShape = {{50, 100, {{50, 250}}}, {100, 150, {{50, 150}}}};
bool InL(int32_t X, int32_t Y)
{
    return (Y >= 50 && Y < 100 && X >= 50 && X < 250) || (Y >= 100 && Y < 150 && X >= 50 && X < 150);
}

TEST(WmfRecords, FrameRgnDrawsTheRimOfTheRegion)
{
    // A rim 3 pixels across and 5 down, in the brush the record names:
    // the pixels of the region less those it holds all about them.
    TWmf W = Picture(300, 200);
    const int32_t Rgn = W.NextObject();
    W.Raw(CreateRegion, {}, Region(LShape));
    const int32_t Brush = W.NextObject();
    const uint32_t C = Ref(Blue);
    W.Record(CreateBrush, {0, int32_t(C & 0xFFFF), int32_t(C >> 16), 0});
    W.Record(FrameRgn, {Rgn, Brush, 5, 3});
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 300, 200, [](int32_t X, int32_t Y) {
        if (!InL(X, Y))
            return TPixel{};
        for (int32_t DY = -5; DY <= 5; ++DY)
            for (int32_t DX = -3; DX <= 3; ++DX)
                if (!InL(X + DX, Y + DY))
                    return Drawn(Blue);
        return TPixel{};
    });
}

TEST(WmfRecords, InvertRgnInvertsThePixelsOfTheRegion)
{
    // Over blue, yellow; over nothing, which is the device's white, black.
    TWmf W = Picture(300, 200);
    NullPen(W);
    SolidBrush(W, Blue).Rectangle(0, 0, 101, 201);
    const int32_t Rgn = W.NextObject();
    W.Raw(CreateRegion, {}, Region(LShape));
    W.Record(InvertRgn, {Rgn});
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 300, 200, [](int32_t X, int32_t Y) {
        if (InL(X, Y))
            return Drawn(X < 100 ? Yellow : Black);
        return X < 100 ? Drawn(Blue) : TPixel{};
    });
}

}  // namespace
}  // namespace wmf_records
