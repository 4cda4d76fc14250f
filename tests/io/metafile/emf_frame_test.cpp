// Where an EMF's picture lies: the header's frame, turned into reference
// device units through the device's size in pixels and whole millimetres,
// is the picture, as the platform's player maps it; the bounds stand in
// where the frame is unsound.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/bmp/bmp_layout.h"
#include "io/component/vevuzizio.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/metafile/wmf_pictures.h"

namespace emf_frame {
namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::TEmf;
using wmf_pictures::Drawn;

constexpr uint32_t Blue = 0x0000FF, Red = 0xFF0000, Green = 0x00FF00, Black = 0x000000, Yellow = 0xFFFF00;

// What a test sets in the header: bounds (device pixels) and frame
// (hundredths of a millimetre), both as left, top, right, bottom with both
// ends included; the reference device in pixels, whole millimetres and
// micrometres.
struct THeader {
    std::array<int32_t, 4> Bounds, Frame;
    std::array<int32_t, 2> Device, Millimetres, Micrometres;
};

// A reference device of exactly 96 pixels an inch, as a screen of 960 x
// 960 pixels on 254 mm: 2540 hundredths of a millimetre are 96 pixels.
constexpr std::array<int32_t, 2> Screen{960, 960}, ScreenMm{254, 254}, ScreenUm{254000, 254000};

Bytes WithHeader(Bytes File, const THeader& H)
{
    auto Put = [&](size_t At, auto Values) {
        for (const int32_t V : Values) {
            BmpPut32(&File[At], uint32_t(V));
            At += 4;
        }
    };
    Put(8, H.Bounds);
    Put(24, H.Frame);
    Put(72, H.Device);
    Put(80, H.Millimetres);
    Put(100, H.Micrometres);
    return File;
}

TEmf& Box(TEmf& E, int32_t L, int32_t T, int32_t R, int32_t B, uint32_t RRGGBB)
{
    E.Brush(wmf_pictures::Ref(RRGGBB));
    return E.Polygon({{L, T}, {R, T}, {R, B}, {L, B}});
}

struct TSpot {
    int32_t X, Y;
    uint32_t Colour;
};

void ExpectSpots(TIEBitmap& B, const std::vector<TSpot>& Spots)
{
    for (const TSpot& S : Spots) {
        const TRGB C = B.GetPixelAsRGB(S.X, S.Y);
        EXPECT_EQ(B.GetAlpha(S.X, S.Y), 255) << S.X << ", " << S.Y;
        EXPECT_EQ((uint32_t(C.r) << 16) | (uint32_t(C.g) << 8) | C.b, S.Colour) << S.X << ", " << S.Y;
    }
}

// Bounds that cover a quarter of what is drawn: the whole drawing is in
// the picture, where the frame puts it, neither enlarged nor cut.
TEST(EmfFrame, BoundsShortOfTheDrawingLeaveItWholeWithinTheFrame)
{
    TEmf E;
    Box(E, 0, 0, 192, 96, Blue);
    Box(E, 150, 60, 190, 90, Red);
    const Bytes File = WithHeader(E.File(192, 96), {{40, 20, 79, 39}, {0, 0, 5079, 2539}, Screen, ScreenMm, ScreenUm});
    TVevuzIzIO IO(nullptr);
    wmf_pictures::ExpectPicture(wmf_pictures::Load(IO, File), 192, 96, [](int32_t X, int32_t Y) {
        return Drawn(X >= 150 && X < 190 && Y >= 60 && Y < 90 ? Red : Blue);
    });
}

// A LibreOffice header: the device's millimetres rounded to whole ones
// (100 x 75 where it is 105.83 x 79.37), the frame the picture's true size
// (400 x 300 pixels at 96 an inch). The frame maps through the whole
// millimetres, not the micrometres: it spans 423.3 x 317.5 device units,
// and a rim drawn out to its corners meets the picture's four edges.
TEST(EmfFrame, AFrameThroughWholeMillimetresSetsTheScale)
{
    TEmf E;
    Box(E, 0, 0, 424, 318, Black);
    Box(E, 12, 12, 411, 305, Yellow);
    const Bytes File =
        WithHeader(E.File(400, 300), {{0, 0, 399, 299}, {0, 0, 10582, 7936}, {400, 300}, {100, 75}, {105830, 79370}});
    TVevuzIzIO IO(nullptr);
    TIEBitmap& B = wmf_pictures::Load(IO, File);
    ASSERT_EQ(B.GetWidth(), 400);
    ASSERT_EQ(B.GetHeight(), 300);
    // The inner box's edges at 11.3 and 388.4 pixels across, 11.3 and 288.2
    // down.
    ExpectSpots(B, {{1, 150, Black},
                    {10, 150, Black},
                    {398, 150, Black},
                    {389, 150, Black},
                    {200, 1, Black},
                    {200, 298, Black},
                    {150, 289, Black},
                    {12, 150, Yellow},
                    {387, 150, Yellow},
                    {200, 287, Yellow},
                    {200, 150, Yellow}});
}

// A frame at negative device coordinates, a box left of it and one across
// its right and bottom edges: what lies outside the frame is cut at it,
// as the platform's player cuts it.
TEST(EmfFrame, WhatLiesOutsideTheFrameIsCut)
{
    TEmf E;
    Box(E, -200, -48, -96, 48, Red);
    Box(E, -96, -48, 96, 48, Blue);
    Box(E, 48, 0, 150, 100, Green);
    const Bytes File = WithHeader(E.File(192, 96),
                                  {{-200, -48, 149, 99}, {-2540, -1270, 2539, 1269}, Screen, ScreenMm, ScreenUm});
    TVevuzIzIO IO(nullptr);
    wmf_pictures::ExpectPicture(wmf_pictures::Load(IO, File), 192, 96, [](int32_t X, int32_t Y) {
        return Drawn(X >= 144 && Y >= 48 ? Green : Blue);
    });
}

// Frames the platform would draw unscaled, mirrored, not at all or blank:
// the bounds are the picture, its size (not the frame's 384 x 192 where it
// tells one) and its place.
TEST(EmfFrame, AnUnsoundFrameGivesWayToTheBounds)
{
    TEmf E;
    Box(E, 10, 20, 106, 116, Blue);
    Box(E, 106, 20, 202, 116, Red);
    const std::array<int32_t, 4> Bounds{10, 20, 201, 115};
    const std::pair<const char*, THeader> Cases[] = {
        {"empty frame", {Bounds, {0, 0, 0, 0}, Screen, ScreenMm, ScreenUm}},
        {"frame of no height", {Bounds, {0, 0, 5079, 0}, Screen, ScreenMm, ScreenUm}},
        {"reversed frame", {Bounds, {5079, 2539, 0, 0}, Screen, ScreenMm, ScreenUm}},
        {"no reference device", {Bounds, {0, 0, 10159, 5079}, {0, 0}, {0, 0}, {0, 0}}},
        {"no millimetres", {Bounds, {0, 0, 10159, 5079}, Screen, {0, 0}, ScreenUm}},
        {"frame missing the bounds", {Bounds, {25400, 25400, 35559, 30479}, Screen, ScreenMm, ScreenUm}},
    };
    for (const auto& [Name, Header] : Cases) {
        SCOPED_TRACE(Name);
        TVevuzIzIO IO(nullptr);
        wmf_pictures::ExpectPicture(wmf_pictures::Load(IO, WithHeader(E.File(192, 96), Header)), 192, 96,
                                    [](int32_t X, int32_t) { return Drawn(X < 96 ? Blue : Red); });
    }
}

}  // namespace
}  // namespace emf_frame
