// Damaged and hostile metafiles: a record whose numbers sit at the ends of
// their range is drawn as far as it can be or passed by, and the read goes
// on to draw the rest of the picture (in a sanitized build, a fault in the
// decoding program would end its job and fail the read).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace metafile_damage {
namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;

const uint32_t Red = Rgb(255, 0, 0);
constexpr int32_t Least = INT32_MIN, Most = INT32_MAX;

struct TPixel {
    int32_t X, Y;
    uint32_t Colour;  // COLORREF
};

// The 300 x 300 picture of File read, and the pixels given of the colours
// given.
void ExpectDrawn(const Bytes& File, const std::vector<TPixel>& Pixels)
{
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), 300);
    ASSERT_EQ(B.GetHeight(), 300);
    for (const TPixel& P : Pixels) {
        const TRGB C = B.GetPixelAsRGB(P.X, P.Y);
        EXPECT_EQ(B.GetAlpha(P.X, P.Y), 255) << "at " << P.X << ", " << P.Y;
        EXPECT_EQ(Rgb(C.r, C.g, C.b), P.Colour) << "at " << P.X << ", " << P.Y;
    }
}

struct TVertex {
    int32_t X, Y;
};

// GradientFill of triangles (Mode 2) or rectangles (0, 1) of the vertices,
// each black; Indexes name them.
void Gradient(TEmf& E, uint32_t Mode, std::initializer_list<TVertex> Vertices,
              std::initializer_list<uint32_t> Indexes)
{
    Bytes Body(16, 0);
    const size_t Each = Mode == 2 ? 3 : 2;
    for (const int64_t V : {int64_t(Vertices.size()), int64_t(Indexes.size() / Each), int64_t(Mode)})
        Put32(Body, V);
    for (const TVertex& V : Vertices) {
        Put32(Body, V.X);
        Put32(Body, V.Y);
        for (int I = 0; I < 4; ++I)
            Put16(Body, 0);
    }
    for (const uint32_t I : Indexes)
        Put32(Body, I);
    E.Raw(118, Body);
}

struct TCase {
    const char* Name;
    void (*Write)(TEmf& E);
};

// Each record after a red square (0, 0) to (100, 100); the square is still
// there when the read ends.
TEST(MetafileDamage, AnEmfRecordAtTheEndsOfItsRangeLeavesTheRestOfThePicture)
{
    const TCase Cases[] = {
        {"GradientFill of a triangle across the whole coordinate range",
         [](TEmf& E) { Gradient(E, 2, {{Least, Least}, {Most, Least}, {0, Most}}, {0, 1, 2}); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEmf E;
        E.Brush(Red).Rectangle(0, 0, 101, 101);
        C.Write(E);
        ExpectDrawn(E.File(300, 300), {{50, 50, Red}});
    }
}

}  // namespace
}  // namespace metafile_damage
