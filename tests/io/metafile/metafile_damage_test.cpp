// Damaged and hostile metafiles: a record whose numbers sit at the ends of
// their range is drawn as far as it can be or passed by, and the read goes
// on to draw the rest of the picture (in a sanitized build, a fault in the
// decoding program would end its job and fail the read).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/peer_tools.h"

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

// The 300 x 300 picture of File read: the pixels given of the colours
// given, those Untouched not drawn.
void ExpectDrawn(const Bytes& File, const std::vector<TPixel>& Pixels,
                 const std::vector<std::pair<int32_t, int32_t>>& Untouched = {})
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
    for (const auto& [X, Y] : Untouched)
        EXPECT_EQ(B.GetAlpha(X, Y), 0) << "at " << X << ", " << Y;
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

// The bits of a float, as a record's value.
int64_t FloatBits(float F)
{
    uint32_t Bits;
    std::memcpy(&Bits, &F, 4);
    return Bits;
}

// ScaleViewportExtEx by XNum / XDen and YNum / YDen.
void ScaleViewport(TEmf& E, int64_t XNum, int64_t XDen, int64_t YNum, int64_t YDen)
{
    E.Record(31, {XNum, XDen, YNum, YDen});
}

// ModifyWorldTransform by a scale of Factor both ways, multiplied on the
// right (after the transform in force), or set when Set.
void ScaleWorld(TEmf& E, float Factor, bool Set = false)
{
    const int64_t F = FloatBits(Factor);
    if (Set)
        E.Record(35, {F, 0, 0, F, 0, 0});
    else
        E.Record(36, {F, 0, 0, F, 0, 0, 3});
}

struct TCase {
    const char* Name;
    void (*Write)(TEmf& E);
};

// The case's records and a red square (0, 0) to (100, 100), after them or
// before: the square is there when the read ends, and nothing else is
// drawn at (150, 150).
void ExpectSquare(const TCase& C, bool SquareAfter)
{
    SCOPED_TRACE(C.Name);
    TEmf E;
    if (!SquareAfter)
        E.Brush(Red).Rectangle(0, 0, 101, 101);
    C.Write(E);
    if (SquareAfter)
        E.Brush(Red).Rectangle(0, 0, 101, 101);
    ExpectDrawn(E.File(300, 300), {{50, 50, Red}}, {{150, 150}});
}

// Each record after a red square (0, 0) to (100, 100); the square is still
// there when the read ends.
TEST(MetafileDamage, AnEmfRecordAtTheEndsOfItsRangeLeavesTheRestOfThePicture)
{
    const TCase Cases[] = {
        {"GradientFill of a triangle across the whole coordinate range",
         [](TEmf& E) { Gradient(E, 2, {{Least, Least}, {Most, Least}, {0, Most}}, {0, 1, 2}); }},
    };
    for (const TCase& C : Cases)
        ExpectSquare(C, false);
}

// Scales of the page or the world repeated far past what the platform's
// transforms hold are refused, each leaving the transform as it was: a
// scale back down then gives back the page the records began with, and
// the red square (0, 0) to (100, 100) drawn after lands there.
TEST(MetafileDamage, ScalesRepeatedPastTheirRangeLeaveTheTransform)
{
    const TCase Cases[] = {
        {"viewport extents scaled up by two billion forty times, then down once",
         [](TEmf& E) {
             E.Record(17, {8});  // MM_ANISOTROPIC
             for (int I = 0; I < 40; ++I)
                 ScaleViewport(E, Most, 1, Most, 1);
             ScaleViewport(E, 1, Most, 1, Most);
         }},
        {"world scaled by 1e30 a dozen times, then by 1e-30 once",
         [](TEmf& E) {
             ScaleWorld(E, 1e30F, true);
             for (int I = 0; I < 12; ++I)
                 ScaleWorld(E, 1e30F);
             ScaleWorld(E, 1e-30F);
         }},
    };
    for (const TCase& C : Cases)
        ExpectSquare(C, true);
}

// A text of 20 pixels in a picture of 10 x 10 drawn at 2000 x 2000 is
// larger than the renderer's fonts take at that scale: it is left out,
// with nothing reported and nothing lost, and the rest is drawn (run in a
// program of its own, whose output and end are looked at).
TEST(MetafileDamage, TextPastWhatFontsTakeAtTheDrawingsScaleIsLeftOutQuietly)
{
    if (std::getenv("QUIRE_METAFILE_FONT_CHILD") != nullptr) {
        TEmf E;
        const int32_t Font = E.NextObject();
        Bytes LogFont;
        for (const int64_t V : {int64_t(Font), int64_t(-20), int64_t(0), int64_t(0), int64_t(0), int64_t(400)})
            Put32(LogFont, V);
        LogFont.resize(LogFont.size() + 8 + 64, 0);
        const std::string Face = "Arial";
        for (size_t I = 0; I < Face.size(); ++I)
            LogFont[32 + 2 * I] = uint8_t(Face[I]);
        E.Raw(82, LogFont).Record(37, {Font});
        Bytes Text(16, 0);  // ExtTextOutW of "Hi" at (1, 8)
        for (const int64_t V : {int64_t(1), int64_t(0x3F800000), int64_t(0x3F800000), int64_t(1), int64_t(8),
                                int64_t(2), int64_t(76), int64_t(0), int64_t(0), int64_t(0), int64_t(0), int64_t(0),
                                int64_t(0)})
            Put32(Text, V);
        for (const char C : std::string("Hi"))
            Put16(Text, C);
        E.Raw(84, Text);
        E.Brush(Red).Rectangle(0, 0, 6, 6);
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        const Bytes File = E.File(10, 10);
        S.WriteBuffer(File.data(), int64_t(File.size()));
        S.SetPosition(0);
        IO.LoadMetafileFromStream(&S, 2000, 2000, true);
        ASSERT_FALSE(IO.Aborting);
        ASSERT_EQ(IO.IEBitmap->GetWidth(), 2000);
        const TRGB C = IO.IEBitmap->GetPixelAsRGB(200, 200);
        EXPECT_EQ(Rgb(C.r, C.g, C.b), Red);
        return;
    }
    int Status = -1;
    const std::string Out = peer::RunTool(
        std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX QUIRE_METAFILE_FONT_CHILD=1 /proc/") +
            std::to_string(getpid()) + "/exe --gtest_filter=MetafileDamage.TextPastWhatFontsTakeAtTheDrawingsScale*",
        &Status);
    EXPECT_EQ(Status, 0) << Out;
    EXPECT_NE(Out.find("[  PASSED  ] 1 test."), std::string::npos) << Out;
    for (const char* Word : {"WARNING", "CRITICAL", "LeakSanitizer"})
        EXPECT_EQ(Out.find(Word), std::string::npos) << Word << "\n" << Out;
}

}  // namespace
}  // namespace metafile_damage
