// The drawing runs in the decoding program: an allocation the renderer is
// refused there ends that program, never this one, and the read is refused
// for the program's want of memory (the system's refusal) or as a drawing
// past its limit (the job's own), never as a damaged file; a job whose
// processor time runs out on a valid file is the drawing's limit too.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/metafile/metafile_abort_watch.h"
#include "io/metafile/metafile_isolated.h"
#include "io/metafile/metafile_reader.h"
#include "platform/metafile/svg_raster.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/heavy_metafiles.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace metafile_isolation {
namespace {

using metafile_fixture::Bytes;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;

TMemoryStream* HoldingBytes(TMemoryStream& S, const Bytes& Data)
{
    S.SetSize(0);
    S.WriteBuffer(Data.data(), int64_t(Data.size()));
    S.SetPosition(0);
    return &S;
}

Bytes SmallEmf()
{
    return TEmf().Brush(Rgb(30, 200, 30)).Rectangle(5, 5, 50, 30).File(60, 40);
}

// Translucent ellipses over a 2000 x 2000 picture: seconds of drawing,
// far more than a tenth of a second of conversion.
Bytes SlowEmf()
{
    TEmf E;
    E.Brush(Rgb(200, 30, 30));
    for (int I = 0; I < 30000; ++I)
        E.Ellipse(I % 50, I % 40, 1999 - I % 30, 1999 - I % 20);
    return E.File(2000, 2000);
}

// The seams set for one test, and put back whatever it ends with.
struct TSeams {
    ~TSeams()
    {
        SetMetafileDrawFailure(0);
        SetMetafileJobLimitMs(0);
        SetMetafileReadStepHook(nullptr);
    }
};

// The SVG drawn as the reader drew it in its own process: the renderer's
// bands, and its passes' bands given back, composed into Bitmap.
bool DrawnHere(const TIEMetafileSvg& Svg, int32_t W, int32_t H, bool WithAlpha, const TMetafileDrawRoom& Room,
               TIEBitmap* Bitmap)
{
    return MetafileComposeInto(
        Bitmap, W, H, 0xFFFFFF, WithAlpha,
        [&](const TMetafileRowsSink& Sink, const TMetafileRowsReload& Reload) {
            TSvgDrawOptions Options;
            Options.Reload = Reload;
            Options.BandBytes = Room.BandBytes;
            Options.PassBytes = Room.PassBytes;
            return RenderSvgBands(Svg.Svg.data(), Svg.Svg.size(), Svg.ViewX, Svg.ViewY, Svg.ViewW, Svg.ViewH, W, H,
                                  Sink, Options) == TSvgDrawn::Drawn;
        },
        -1, Room.BitmapToFile);
}

// A small file read whole: the reader and the decoding program still work.
void ExpectAReadStillWorks()
{
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    IO.LoadMetafileFromStream(HoldingBytes(S, SmallEmf()), -1, -1, true);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 60);
    const TRGB In = IO.IEBitmap->GetPixelAsRGB(20, 20);
    EXPECT_EQ(int(In.g), 200);
}

}  // namespace

TEST(MetafileIsolation, TheLinesALibraryPrintsAsItAbortsTellARefusedAllocation)
{
    struct Case {
        const char* Text;
        bool Refused;
        int64_t Bytes;
    };
    const Case Cases[] = {
        {"memory allocation of 6 bytes failed\n", true, 6},
        {"(rsvg): warning\nmemory allocation of 123456789 bytes failed\n", true, 123456789},
        {"GLib: ../glib/gmem.c:106: failed to allocate 4096 bytes\n", true, 4096},
        {"==1==ERROR: AddressSanitizer failed to allocate 0x10000 (65536) bytes of LargeMmapAllocator\n", true, 0},
        {"==1==ERROR: AddressSanitizer: out of memory: allocator is trying to allocate 0x6 bytes\n", true, 0},
        {"thread '<unnamed>' panicked at 'The global thread pool has not been initialized.: ThreadPoolBuildError "
         "{ kind: IOError(Os { code: 11, kind: WouldBlock }) }'\nfatal runtime error: failed to initiate panic\n",
         true, 0},
        {"thread 'main' panicked at 'index out of bounds'\n", false, 0},
        {"", false, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        int64_t Bytes = -1;
        EXPECT_EQ(RefusedAllocation(C.Text, std::string(C.Text).size(), Bytes), C.Refused);
        if (C.Refused) {
            EXPECT_EQ(Bytes, C.Bytes);
        }
    }
}

// The renderer aborts on an allocation refused, as it does when the
// system (an address-space limit) or the job's own limit refuses it: the
// read is refused for the program's want of memory, or as a drawing past
// its limit, and the next read works.
TEST(MetafileIsolation, AnAllocationTheRendererIsRefusedEndsTheDecodingProgramNotTheReader)
{
    const TSeams Seams;
    const Bytes File = SmallEmf();
    {
        SCOPED_TRACE("refused by the system");
        SetMetafileDrawFailure(6);
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        EXPECT_THROW(IO.LoadMetafileFromStream(HoldingBytes(S, File), -1, -1, true), std::bad_alloc);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.ProgramFailure != nullptr);
        EXPECT_FALSE(IO.Params->DrawingLimitReached);
    }
    {
        SCOPED_TRACE("beyond the job's own limit");
        SetMetafileDrawFailure(int64_t(1) << 50);
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        IO.LoadMetafileFromStream(HoldingBytes(S, File), -1, -1, true);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.ProgramFailure == nullptr);
        EXPECT_TRUE(IO.Params->DrawingLimitReached);
    }
    SetMetafileDrawFailure(0);
    ExpectAReadStillWorks();
}

// A conversion or a drawing whose job runs out of processor time (its
// limit lowered to a millisecond, as a slow machine would make the true
// one) is refused as the drawing's limit, not as a damaged file.
TEST(MetafileIsolation, AJobPastItsProcessorTimeIsTheDrawingsLimit)
{
    const TSeams Seams;
    const Bytes File = SlowEmf();
    for (const TMetafileReadStep Step : {TMetafileReadStep::Converting, TMetafileReadStep::Drawing}) {
        SCOPED_TRACE(Step == TMetafileReadStep::Converting ? "conversion" : "drawing");
        std::atomic<bool> Reached{false};
        SetMetafileReadStepHook([&](TMetafileReadStep At, const std::atomic<bool>*) {
            if (At == Step) {
                Reached = true;
                SetMetafileJobLimitMs(1);
            }
        });
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        IO.LoadMetafileFromStream(HoldingBytes(S, File), -1, -1, true);
        SetMetafileJobLimitMs(0);
        EXPECT_TRUE(Reached);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.ProgramFailure == nullptr);
        EXPECT_TRUE(IO.Params->DrawingLimitReached);
    }
    SetMetafileReadStepHook(nullptr);
    ExpectAReadStillWorks();
}

// The picture drawn in the decoding program is, pixel for pixel and in its
// coverage, the renderer's own drawing composed here: at once, and in
// passes over narrow bands kept in the job's result between them, with
// the bitmap in memory and in a temporary file.
TEST(MetafileIsolation, TheDrawingInTheDecodingProgramIsTheRenderersOwn)
{
    TEmf Ellipses;
    for (int I = 0; I < 1000; ++I) {
        const int X = (I * 37) % 380, Y = (I * 53) % 280;
        Ellipses.Brush(Rgb(uint8_t(I), uint8_t(I * 7), uint8_t(I * 13)))
            .Ellipse(X, Y, X + 10 + I % 30, Y + 8 + I % 20);
    }
    // A clip of many holes cut out of the picture, filled through it.
    TEmf Holes;
    Holes.Brush(Rgb(20, 90, 200));
    for (int I = 0; I < 300; ++I) {
        const int X = (I * 37) % 380, Y = (I * 53) % 280;
        Holes.Record(29, {X, Y, X + 8, Y + 6});
    }
    Holes.Rectangle(0, 0, 399, 299);
    TWmf Wmf;
    Wmf.Window(0, 0, 300, 200).Brush(Rgb(30, 200, 30)).Ellipse(10, 10, 290, 190).Brush(Rgb(200, 0, 0));
    Wmf.Polygon({{0, 0}, {150, 199}, {299, 0}});
    struct Case {
        const char* Name;
        Bytes File;
        int32_t W, H;
    };
    const Case Cases[] = {
        {"ellipses", Ellipses.File(400, 300), 400, 300},
        {"ellipses enlarged", Ellipses.File(400, 300), 803, 602},
        {"WMF reduced", Wmf.File(), 77, 51},
        {"lines", heavy_metafiles::ManyLines(10), 600, 450},
        {"clip of many holes", Holes.File(400, 300), 400, 300},
    };
    for (const Case& C : Cases) {
        TIEMetafileHeader Header;
        ASSERT_TRUE(MetafileReadHeader(C.File.data(), C.File.size(), Header));
        TIEMetafileSvg Svg;
        ASSERT_TRUE(MetafileToSvg(C.File, Header, Svg, nullptr, C.W, C.H)) << C.Name;
        TMetafileDrawRoom Passes;
        Passes.BitmapToFile = true;
        Passes.BandBytes = int64_t(C.W) * 4 * 64;
        Passes.PassBytes = 1 << 20;
        for (const TMetafileDrawRoom& Room : {TMetafileDrawRoom{}, Passes})
            for (const bool WithAlpha : {true, false}) {
                SCOPED_TRACE(std::string(C.Name) + (Room.BitmapToFile ? ", in passes" : ", at once") +
                             (WithAlpha ? ", with alpha" : ", over white"));
                TIEBitmap Here, There;
                ASSERT_TRUE(DrawnHere(Svg, C.W, C.H, WithAlpha, Room, &Here));
                ASSERT_TRUE(MetafileRender(Svg, C.W, C.H, 0xFFFFFF, WithAlpha, &There, nullptr, -1, 0, nullptr, Room));
                ASSERT_EQ(There.GetWidth(), C.W);
                ASSERT_EQ(There.GetHeight(), C.H);
                ASSERT_EQ(There.HasAlphaChannel(), WithAlpha);
                int64_t Wrong = 0, Covered = 0;
                for (int32_t Y = 0; Y < C.H; ++Y)
                    for (int32_t X = 0; X < C.W; ++X) {
                        const TRGB A = Here.GetPixelAsRGB(X, Y), B = There.GetPixelAsRGB(X, Y);
                        const bool Same = A.r == B.r && A.g == B.g && A.b == B.b &&
                                          (!WithAlpha || Here.GetAlpha(X, Y) == There.GetAlpha(X, Y));
                        Wrong += Same ? 0 : 1;
                        Covered += WithAlpha && There.GetAlpha(X, Y) > 0 ? 1 : 0;
                    }
                EXPECT_EQ(Wrong, 0);
                if (WithAlpha) {
                    // Drawn, and transparent where nothing is.
                    EXPECT_GT(Covered, 0);
                    EXPECT_LT(Covered, int64_t(C.W) * C.H);
                }
            }
    }
}

}  // namespace metafile_isolation
