// What the whole read of a heavy metafile costs: valid EMFs of about a
// megabyte whose records make much SVG or much work for the renderer are
// read, or refused for their drawing's limit, within 256 MB beyond their
// file, the decoding program included.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/metafile/metafile_reader.h"
#include "platform/metafile/svg_flood.h"
#include "platform/system/streams.h"
#include "tests/helper_process.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/io/metafile/heavy_metafiles.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/peer_tools.h"

namespace {

using metafile_fixture::Bytes;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using namespace heavy_metafiles;

}  // namespace

// Helper: reads QUIRE_BUDGET_FILE as the component does, measuring its own
// resident growth and that of the decoding programs it starts (the sum of
// their peaks: more than the tree ever held at once).
TEST(MetafileBudget, DISABLED_Helper)
{
    const char* File = std::getenv("QUIRE_BUDGET_FILE");
    const char* ReportFile = std::getenv("QUIRE_BUDGET_REPORT");
    ASSERT_TRUE(File && ReportFile);
    const Bytes Data = peer::ReadFileBytes(File);
    // A small read first: what any read sets up for good is not counted.
    {
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        const Bytes Small = TEmf().Brush(Rgb(1, 2, 3)).Rectangle(0, 0, 10, 10).File(40, 30);
        S.WriteBuffer(Small.data(), int64_t(Small.size()));
        S.SetPosition(0);
        IO.LoadMetafileFromStream(&S, -1, -1, true);
    }
    TMemoryStream S;
    S.WriteBuffer(Data.data(), int64_t(Data.size()));
    S.SetPosition(0);
    TVevuzIzIO IO(nullptr);
    claim_probe::ResetPeak();
    const int64_t Base = claim_probe::StatusKb("self", "VmRSS");
    claim_probe::TChildSampler Children;
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    Children.Stop();
    const int64_t Self = claim_probe::StatusKb("self", "VmHWM") - Base;
    std::ofstream Out(ReportFile);
    Out << Self << ' ' << Children.GrowthKb() << ' ' << (IO.Aborting ? 1 : 0) << ' '
        << (IO.Params->DrawingLimitReached ? 1 : 0) << ' ' << IO.IEBitmap->GetWidth() << ' '
        << IO.IEBitmap->GetHeight() << '\n';
}

TEST(MetafileBudget, HeavyEmfsAreReadWithin256MBBeyondTheirFile)
{
    pdftest::ScratchDir Dir;
    struct TCase {
        const char* Name;
        Bytes Heavy;
        bool MustBeDrawn;
    };
    const TCase Cases[] = {
        {"40,000 ExcludeClipRects", ExcludedHoles(), true},
        {"40,000 ExcludeClipRects, the rectangle outlined", ExcludedHoles(true), true},
        {"one ExtTextOutW of 510,000 characters", LongText(), false},
        {"28,000 nested SaveDC with clips", NestedClips(), false},
        {"3,000 polylines of 1,000 points", ManyLines(3000), false},
    };
    for (const auto& [Name, Heavy, MustBeDrawn] : Cases) {
        SCOPED_TRACE(Name);
        ASSERT_LT(Heavy.size(), size_t(13) << 20);
        const std::string File = Dir / "heavy.emf", Report = Dir / "report.txt";
        ASSERT_TRUE(peer::WriteFileBytes(File, Heavy));
        // The sanitizer holds freed blocks back (256 MB of them by default),
        // which would count as the read's own memory.
        const char* Asan = std::getenv("ASAN_OPTIONS");
        const std::string AsanOptions =
            std::string("ASAN_OPTIONS=") + (Asan && *Asan ? std::string(Asan) + ":" : "") + "quarantine_size_mb=8";
        ASSERT_EQ(helper_process::Run("MetafileBudget.DISABLED_Helper",
                                      {"QUIRE_BUDGET_FILE=" + File, "QUIRE_BUDGET_REPORT=" + Report, AsanOptions}),
                  0);
        int64_t SelfKb = -1, ChildrenKb = -1;
        int Aborting = 1, Limit = 0;
        int32_t Width = 0, Height = 0;
        std::ifstream In(Report);
        ASSERT_TRUE(In >> SelfKb >> ChildrenKb >> Aborting >> Limit >> Width >> Height);
        std::printf("%s (%zu bytes): %s; this process grew by %lld kB, the decoding program by %lld kB\n", Name,
                    Heavy.size(), Aborting ? "refused" : "drawn", (long long)SelfKb, (long long)ChildrenKb);
        EXPECT_LT(SelfKb + ChildrenKb, int64_t(Heavy.size() / 1024) + (256 << 10));
        // Drawn whole, or refused as a valid picture whose drawing would
        // pass the limit, never as a damaged file; a clip region of many
        // rectangles is within the limit whatever is drawn under it.
        EXPECT_FALSE(MustBeDrawn && Aborting);
        if (Aborting) {
            EXPECT_TRUE(Limit);
        } else {
            EXPECT_EQ(Width, 4000);
            EXPECT_EQ(Height, 3000);
        }
    }
}

// Helper: converts QUIRE_BUDGET_FILE to SVG and writes the SVG's length
// and what the job told it took.
TEST(MetafileBudget, DISABLED_ConversionHelper)
{
    const char* File = std::getenv("QUIRE_BUDGET_FILE");
    const char* ReportFile = std::getenv("QUIRE_BUDGET_REPORT");
    ASSERT_TRUE(File && ReportFile);
    const Bytes Data = peer::ReadFileBytes(File);
    TIEMetafileHeader Header;
    ASSERT_TRUE(MetafileReadHeader(Data.data(), Data.size(), Header));
    TIEMetafileSvg Svg;
    ASSERT_TRUE(MetafileToSvg(Data, Header, Svg));
    std::ofstream(ReportFile) << Svg.Svg.size() << ' ' << Svg.JobBytes << '\n';
}

// The SVG is counted once, where the reader holds it: the job writes it
// into its result as it plays the records, keeping no copy of its own,
// and what it tells it took leaves out the result, which the reader
// takes over.
TEST(MetafileBudget, TheSvgIsCountedOnce)
{
    pdftest::ScratchDir Dir;
    const Bytes File = ManyLines(3000);
    const std::string Name = Dir / "lines.emf", Report = Dir / "report.txt";
    ASSERT_TRUE(peer::WriteFileBytes(Name, File));
    const char* Asan = std::getenv("ASAN_OPTIONS");
    const std::string AsanOptions =
        std::string("ASAN_OPTIONS=") + (Asan && *Asan ? std::string(Asan) + ":" : "") + "quarantine_size_mb=8";
    ASSERT_EQ(helper_process::Run("MetafileBudget.DISABLED_ConversionHelper",
                                  {"QUIRE_BUDGET_FILE=" + Name, "QUIRE_BUDGET_REPORT=" + Report, AsanOptions}),
              0);
    int64_t SvgBytes = 0, JobBytes = -1;
    std::ifstream In(Report);
    ASSERT_TRUE(In >> SvgBytes >> JobBytes);
    std::printf("%zu bytes of records, %lld of SVG; the job took %lld\n", File.size(), (long long)SvgBytes,
                (long long)JobBytes);
    EXPECT_GT(SvgBytes, int64_t(32) << 20);
    EXPECT_GE(JobBytes, 0);
    // Its copy of the records and what playing them takes (a sanitizer's
    // allocator adds some); the SVG counted there once more would pass
    // this.
    EXPECT_LT(JobBytes, int64_t(File.size()) + SvgBytes);
}

// The drawing is given what the job left of the budget beside the SVG,
// and is refused as over its limit when that is not even its least band
// and pass.
TEST(MetafileBudget, TheDrawingIsGivenWhatTheJobLeft)
{
    const Bytes File = ManyLines(300);
    TIEMetafileHeader Header;
    ASSERT_TRUE(MetafileReadHeader(File.data(), File.size(), Header));
    TIEMetafileSvg Svg;
    ASSERT_TRUE(MetafileToSvg(File, Header, Svg));
    EXPECT_GT(Svg.Svg.size(), size_t(2) << 20);
    EXPECT_LT(Svg.JobBytes, MetafileReadBudget);

    constexpr int64_t MB = int64_t(1) << 20;
    const int64_t Bitmap = int64_t(4000) * 3000 * 4;
    struct Case {
        int64_t JobBytes;
        bool Fits, ToFile;
    };
    for (const Case& C : {Case{0, true, false}, Case{60 * MB, true, false}, Case{150 * MB, true, true},
                          Case{200 * MB, false, true}}) {
        SCOPED_TRACE(C.JobBytes / MB);
        const TMetafileDrawRoom Room = MetafileDrawRoom(size_t(10 * MB), 4000, 3000, C.JobBytes);
        EXPECT_EQ(Room.Fits, C.Fits);
        if (!C.Fits)
            continue;
        EXPECT_EQ(Room.BitmapToFile, C.ToFile);
        // The job, the SVG, what the renderer keeps, the bitmap when in
        // memory, a band and a pass: within the budget.
        EXPECT_LE(C.JobBytes + 10 * MB + 32 * MB + (Room.BitmapToFile ? 0 : Bitmap) + Room.BandBytes + Room.PassBytes,
                  MetafileReadBudget);
    }
}

// A drawing that floods is drawn on one band of the whole picture: given
// one where the budget holds it beside the job, the SVG and a pass, else
// refused as over its limit.
TEST(MetafileBudget, ADrawingThatFloodsIsGivenTheWholePictureOrRefused)
{
    constexpr int64_t MB = int64_t(1) << 20;
    struct Case {
        int32_t Side;
        bool Fits, ToFile;
    };
    for (const Case& C : {Case{1000, true, false}, Case{3000, true, false}, Case{4500, true, true},
                          Case{6000, false, true}}) {
        SCOPED_TRACE(C.Side);
        const TMetafileDrawRoom Room = MetafileDrawRoom(size_t(10 * MB), C.Side, C.Side, 0, true);
        EXPECT_EQ(Room.Fits, C.Fits);
        if (!C.Fits)
            continue;
        EXPECT_EQ(Room.BitmapToFile, C.ToFile);
        EXPECT_EQ(Room.BandBytes, SvgFloodBytes(C.Side, C.Side));
        const int64_t Bitmap = int64_t(C.Side) * C.Side * 4;
        EXPECT_LE(10 * MB + 32 * MB + (Room.BitmapToFile ? 0 : Bitmap) + Room.BandBytes + Room.PassBytes,
                  MetafileReadBudget);
    }
}

// A bitmap kept in a temporary file and drawn in many passes of narrow
// bands (each band handed back and taken again between passes) is, pixel
// for pixel, the bitmap drawn in memory at once.
TEST(MetafileBudget, ABitmapInAFileDrawnInPassesIsTheOneDrawnAtOnce)
{
    TEmf E;
    for (int I = 0; I < 3000; ++I) {
        const int X = (I * 37) % 380, Y = (I * 53) % 280;
        E.Brush(Rgb(uint8_t(I), uint8_t(I * 7), uint8_t(I * 13))).Ellipse(X, Y, X + 10 + I % 30, Y + 8 + I % 20);
    }
    const Bytes File = E.File(400, 300);
    TIEMetafileHeader Header;
    ASSERT_TRUE(MetafileReadHeader(File.data(), File.size(), Header));
    TIEMetafileSvg Svg;
    ASSERT_TRUE(MetafileToSvg(File, Header, Svg));
    for (const bool WithAlpha : {true, false}) {
        SCOPED_TRACE(WithAlpha ? "with alpha" : "over white");
        TIEBitmap Whole, Passes;
        ASSERT_TRUE(MetafileRender(Svg, 400, 300, 0xFFFFFF, WithAlpha, &Whole));
        TMetafileDrawRoom Room;
        Room.BitmapToFile = true;
        Room.BandBytes = 400 * 4 * 16;
        Room.PassBytes = 1 << 20;
        ASSERT_TRUE(MetafileRender(Svg, 400, 300, 0xFFFFFF, WithAlpha, &Passes, nullptr, int64_t(File.size()), 0,
                                   nullptr, Room));
        int Wrong = 0;
        for (int32_t Y = 0; Y < 300; ++Y)
            for (int32_t X = 0; X < 400; ++X)
                Wrong += Whole.GetPixelAsRGB(X, Y) == Passes.GetPixelAsRGB(X, Y) &&
                                 (!WithAlpha || Whole.GetAlpha(X, Y) == Passes.GetAlpha(X, Y))
                             ? 0
                             : 1;
        EXPECT_EQ(Wrong, 0);
        EXPECT_GT(Whole.GetAlpha(200, 150) + Whole.GetAlpha(100, 100), 0);
    }
}
