// What an EMF draws, against pictures known by how the test wrote the
// file: a clip region holds early in a file and late in a large one (its
// definition far from the shape it clips, after many others), a pattern
// brush fills with its tiles, a text is drawn as rsvg-convert draws the
// same SVG; and a file whose records draw over the whole picture again and
// again is refused at its limit rather than drawn for hours.

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/metafile/metafile_reader.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/peer_tools.h"

namespace metafile_drawing {
namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;

constexpr uint32_t EmrIntersectClipRect = 30, EmrSaveDc = 33, EmrRestoreDc = 34, EmrSelectObject = 37,
                   EmrSetTextColor = 24, EmrSetBkMode = 18, EmrExtCreateFont = 82, EmrExtTextOutW = 84,
                   EmrDibPatternBrush = 94;

TMemoryStream* StreamOf(TMemoryStream& S, const Bytes& Data)
{
    S.SetSize(0);
    S.WriteBuffer(Data.data(), int64_t(Data.size()));
    S.SetPosition(0);
    return &S;
}

// The picture at its own size, coverage as alpha.
void Load(TVevuzIzIO& IO, const Bytes& File)
{
    TMemoryStream S;
    IO.LoadMetafileFromStream(StreamOf(S, File), -1, -1, true);
}

// Blue, red: the colours a pixel must have, as the bitmap gives them.
const TRGB Blue{255, 0, 0}, Red{0, 0, 255};

TEST(MetafileDrawing, AClipRegionHoldsEarlyAndLateInALargeFile)
{
    // A page-sized disc under a clip of the middle third of a 300 x 300
    // picture: only the middle third is drawn.
    TEmf Early;
    Early.Brush(Rgb(0, 0, 255)).Record(EmrIntersectClipRect, {100, 0, 200, 300}).Ellipse(0, 0, 300, 300);
    // The same disc at the end of a file of hundreds of clip regions, each
    // defined where it is set; its own region set, then many shapes drawn
    // under it, so that it is defined pieces before the disc it clips.
    TEmf Late;
    Late.Brush(Rgb(0, 0, 255));
    for (int I = 0; I < 400; ++I) {
        const int X = I % 90, Y = I / 90;
        Late.Record(EmrSaveDc, {})
            .Record(EmrIntersectClipRect, {X, Y, X + 1, Y + 1})
            .Rectangle(X, Y, X + 3, Y + 3)
            .Record(EmrRestoreDc, {-1});
    }
    Late.Record(EmrIntersectClipRect, {100, 0, 200, 300});
    for (int I = 0; I < 300; ++I)
        Late.Rectangle(140 + I % 20, 290, 141 + I % 20, 291);
    Late.Ellipse(0, 0, 300, 300);
    const std::pair<const char*, Bytes> Cases[] = {{"early", Early.File(300, 300)},
                                                   {"late, in a large file", Late.File(300, 300)}};
    for (const auto& [Name, File] : Cases) {
        SCOPED_TRACE(Name);
        TVevuzIzIO IO(nullptr);
        Load(IO, File);
        ASSERT_FALSE(IO.Aborting);
        TIEBitmap& B = *IO.IEBitmap;
        ASSERT_EQ(B.GetWidth(), 300);
        ASSERT_EQ(B.GetHeight(), 300);
        for (const int32_t Y : {60, 150, 240}) {
            for (const int32_t X : {10, 60, 95, 205, 250, 290})
                EXPECT_EQ(B.GetAlpha(X, Y), 0) << X << ", " << Y;
            for (const int32_t X : {105, 150, 195}) {
                EXPECT_EQ(B.GetAlpha(X, Y), 255) << X << ", " << Y;
                EXPECT_EQ(B.GetPixelAsRGB(X, Y), Blue) << X << ", " << Y;
            }
        }
    }
}

// An 8 x 8 pattern of four 4 x 4 squares, blue and red on one diagonal,
// red and blue on the other, fills a 64 x 64 square: each 4 x 4 square of
// the picture has its tile's colour.
TEST(MetafileDrawing, APatternBrushFillsWithItsTiles)
{
    // The DIB's rows run from the bottom up; Top(X, Y) is the colour at
    // the tile's row Y from the top.
    auto TopIsBlue = [](int X, int Y) { return ((X / 4) ^ (Y / 4)) == 0; };
    Bytes Info;
    for (const int64_t V : {40, 8, 8})
        Put32(Info, V);
    Put16(Info, 1);
    Put16(Info, 24);
    for (const int64_t V : {0, 8 * 8 * 3, 0, 0, 0, 0})
        Put32(Info, V);
    Bytes Bits;
    for (int Row = 0; Row < 8; ++Row)
        for (int X = 0; X < 8; ++X) {
            const bool IsBlue = TopIsBlue(X, 7 - Row);
            Bits.insert(Bits.end(), {uint8_t(IsBlue ? 255 : 0), 0, uint8_t(IsBlue ? 0 : 255)});
        }
    TEmf E;
    const int32_t Brush = E.NextObject();
    Bytes Body;
    // The brush's number, DIB colours, where the header and the bits lie
    // from the record's start, and their sizes.
    for (const int64_t V : {int64_t(Brush), int64_t(0), int64_t(32), int64_t(Info.size()),
                            int64_t(32 + Info.size()), int64_t(Bits.size())})
        Put32(Body, V);
    Body.insert(Body.end(), Info.begin(), Info.end());
    Body.insert(Body.end(), Bits.begin(), Bits.end());
    E.Raw(EmrDibPatternBrush, Body).Record(EmrSelectObject, {Brush}).Record(EmrSelectObject, {int64_t(0x80000008)});
    E.Rectangle(0, 0, 64, 64);
    TVevuzIzIO IO(nullptr);
    Load(IO, E.File(64, 64));
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), 64);
    for (int32_t Y = 2; Y < 62; Y += 4)
        for (int32_t X = 2; X < 62; X += 4) {
            EXPECT_EQ(B.GetAlpha(X, Y), 255) << X << ", " << Y;
            EXPECT_EQ(B.GetPixelAsRGB(X, Y), TopIsBlue(X % 8, Y % 8) ? Blue : Red) << X << ", " << Y;
        }
}

// "Hi there" at (10, 10) in a 40-pixel Liberation Sans font of Colour
// (a COLORREF), on a picture of 200 x 60 pixels: an EMF, or a WMF of the
// same.
Bytes HiThere(uint32_t Colour, bool Wmf = false)
{
    const std::u16string Text = u"Hi there";
    const std::string Face = "Liberation Sans";
    if (Wmf) {
        constexpr uint16_t CreateFont = 0x02FB, SelectObject = 0x012D, SetTextColor = 0x0209, SetBkMode = 0x0102,
                           TextOut = 0x0521;
        metafile_fixture::TWmf W;
        W.MapMode(8).Window(0, 0, 200, 60);
        Bytes Name(32, 0);
        std::copy(Face.begin(), Face.end(), Name.begin());
        const int32_t Font = W.NextObject();
        W.Raw(CreateFont, {-40, 0, 0, 0, 400, 0, 0, 0, 0}, Name).Record(SelectObject, {Font});
        W.Record(SetTextColor, {int32_t(Colour & 0xFFFF), int32_t(Colour >> 16)}).Record(SetBkMode, {1});
        // TextOut: the count, the string, y, x.
        Bytes Body;
        Put16(Body, int32_t(Text.size()));
        for (const char16_t C : Text)
            Body.push_back(uint8_t(C));
        Put16(Body, 10);
        Put16(Body, 10);
        W.Raw(TextOut, {}, Body);
        return W.File();
    }
    TEmf E;
    const int32_t Font = E.NextObject();
    Bytes Body;
    Put32(Body, Font);
    for (const int64_t V : {-40, 0, 0, 0, 400})
        Put32(Body, V);
    Body.insert(Body.end(), 8, 0);
    for (size_t I = 0; I < 32; ++I)
        Put16(Body, I < Face.size() ? Face[I] : 0);
    E.Raw(EmrExtCreateFont, Body)
        .Record(EmrSelectObject, {Font})
        .Record(EmrSetTextColor, {Colour})
        .Record(EmrSetBkMode, {1});
    Bytes Out;
    for (const int64_t V : {0, 0, 200, 60, 1})  // bounds, advanced graphics mode
        Put32(Out, V);
    for (int I = 0; I < 2; ++I)  // scales
        Put32(Out, 0x3F800000);
    const int64_t StringAt = 8 + int64_t(Out.size()) + 40, Chars = int64_t(Text.size());
    for (const int64_t V : {int64_t(10), int64_t(10), Chars, StringAt, int64_t(0), int64_t(0), int64_t(0),
                            int64_t(0), int64_t(0), StringAt + 2 * Chars})
        Put32(Out, V);
    for (const char16_t C : Text)
        Put16(Out, C);
    for (int64_t I = 0; I < Chars; ++I)
        Put32(Out, 22);
    E.Raw(EmrExtTextOutW, Out);
    return E.File(200, 60);
}

// Text over nothing, loaded with its coverage as alpha: text is drawn
// smooth, where shapes are not, and the pixels its edges cover in part
// have the text's own colour, whatever the background asked for the
// untouched ones, so that a page composing the picture gets no rim of
// another colour.
TEST(MetafileDrawing, ASmoothEdgeOverNothingKeepsItsOwnColour)
{
    struct TCase {
        const char* Name;
        bool Wmf;
        uint32_t Colour;  // COLORREF of the text
        TColor Background;
    };
    const TCase Cases[] = {
        {"EMF, white over a black background", false, 0xFFFFFF, 0},
        {"EMF, black over a white background", false, 0, 0xFFFFFF},
        {"WMF, white over a black background", true, 0xFFFFFF, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes File = HiThere(C.Colour, C.Wmf);
        TVevuzIzIO IO(nullptr);
        IO.SetBackground(C.Background);
        Load(IO, File);
        ASSERT_FALSE(IO.Aborting);
        TIEBitmap& B = *IO.IEBitmap;
        const TRGB Own{uint8_t(C.Colour >> 16), uint8_t(C.Colour >> 8), uint8_t(C.Colour)};
        int Edge = 0, Wrong = 0;
        for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
            for (int32_t X = 0; X < B.GetWidth(); ++X) {
                const uint8_t A = B.GetAlpha(X, Y);
                if (A == 0)
                    continue;
                Edge += A < 255 ? 1 : 0;
                const TRGB P = B.GetPixelAsRGB(X, Y);
                if (!(P == Own)) {
                    if (++Wrong <= 3)
                        ADD_FAILURE() << X << ", " << Y << " alpha " << int(A) << ": " << int(P.r) << ' '
                                      << int(P.g) << ' ' << int(P.b);
                }
            }
        EXPECT_GT(Edge, 50);
        EXPECT_EQ(Wrong, 0);
    }
}

TEST(MetafileDrawing, TextIsDrawnAsRsvgConvertDrawsIt)
{
    REQUIRE_PEER_TOOL("rsvg-convert", "convert");
    const Bytes File = HiThere(0);

    TVevuzIzIO IO(nullptr);
    IO.SetBackground(0xFFFFFF);
    TMemoryStream S;
    IO.LoadMetafileFromStream(StreamOf(S, File), -1, -1, false);
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), 200);
    ASSERT_EQ(B.GetHeight(), 60);

    // The same SVG drawn by rsvg-convert, its box put on the 200 x 60
    // picture as the reader puts it.
    TIEMetafileHeader Header;
    ASSERT_TRUE(MetafileReadHeader(File.data(), File.size(), Header));
    TIEMetafileSvg Svg;
    ASSERT_TRUE(MetafileToSvg(File, Header, Svg));
    const size_t Root = Svg.Svg.find("<svg");
    const size_t RootEnd = Svg.Svg.find('>', Root);
    ASSERT_NE(RootEnd, std::string::npos);
    Svg.Svg.replace(Root, RootEnd - Root,
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                    "width=\"200\" height=\"60\" viewBox=\"0 0 200 60\" preserveAspectRatio=\"none\"");
    pdftest::ScratchDir Dir;
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "text.svg", Bytes(Svg.Svg.begin(), Svg.Svg.end())));
    const Bytes Peer = peer::RunCaptureBytes("rsvg-convert -b white '" + (Dir / "text.svg") +
                                             "' | convert png:- -depth 8 rgb:-");
    ASSERT_EQ(Peer.size(), size_t(200 * 60 * 3));
    int Dark = 0, Differing = 0;
    for (int32_t Y = 0; Y < 60; ++Y)
        for (int32_t X = 0; X < 200; ++X) {
            const TRGB C = B.GetPixelAsRGB(X, Y);
            const uint8_t* P = &Peer[(size_t(Y) * 200 + size_t(X)) * 3];
            Dark += C.r < 128 ? 1 : 0;
            Differing += (std::abs(int(C.r) - int(P[0])) > 48 || std::abs(int(C.g) - int(P[1])) > 48 ||
                          std::abs(int(C.b) - int(P[2])) > 48)
                             ? 1
                             : 0;
        }
    // The letters cover some hundreds of pixels; they are where the peer
    // has them, but for a few antialiased edge pixels.
    EXPECT_GT(Dark, 300);
    EXPECT_LT(Differing, Dark / 20 + 5);
}

// The processor time of the calling thread, in seconds.
double ThreadCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// A small EMF of 3,000 ellipses that each cover an 8000 x 8000 picture:
// drawn whole it would take tens of minutes. It is refused once its
// drawing has taken the processor time its records allow, and told as a
// valid picture past that limit, not a damaged file.
TEST(MetafileDrawing, ADrawingPastItsLimitIsRefused)
{
    TEmf E;
    E.Brush(Rgb(200, 30, 30));
    constexpr int Count = 3000;
    for (int I = 0; I < Count; ++I)
        E.Ellipse(I % 50, I % 40, 39999 - I % 30, 39999 - I % 20);
    const Bytes File = E.File(40000, 40000);
    ASSERT_LT(File.size(), size_t(100) << 10);

    // The read runs on a thread of its own, so that a read that never ends
    // fails the test by a watchdog rather than hanging it.
    struct TState {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        bool Aborting = false, Empty = false, LimitTold = false;
        double Cpu = 0;
    };
    auto State = std::make_shared<TState>();
    auto IO = std::make_shared<TVevuzIzIO>(nullptr);
    std::thread Reader([State, IO, File] {
        const double Before = ThreadCpuSeconds();
        Load(*IO, File);
        const double Cpu = ThreadCpuSeconds() - Before;
        std::lock_guard<std::mutex> Guard(State->Lock);
        State->Finished = true;
        State->Aborting = IO->Aborting;
        State->Empty = IO->IEBitmap->IsEmpty();
        State->LimitTold = IO->Params->DrawingLimitReached;
        State->Cpu = Cpu;
        State->Done.notify_all();
    });
    {
        std::unique_lock<std::mutex> Guard(State->Lock);
        // Only a watchdog for a drawing that never ends.
        if (!State->Done.wait_for(Guard, std::chrono::seconds(600), [&] { return State->Finished; })) {
            Guard.unlock();
            IO->RequestStop();
            Reader.join();
            FAIL() << "the drawing was still running";
        }
    }
    Reader.join();
    EXPECT_TRUE(State->Aborting);
    EXPECT_TRUE(State->Empty);
    EXPECT_TRUE(State->LimitTold);
    // The limit its records allow, and what lies outside the drawing (the
    // header, the conversion's wait, the bitmap's rows) with a piece's
    // drawing past the limit, under the sanitizers.
    const double Limit = double(MetafileDrawLimitMs(Count + 5, 8000, 8000)) / 1000;
    EXPECT_LT(State->Cpu, Limit + 20) << "limit " << Limit;
}



// The parameters of a WMF whose header tells no size are measured by the
// decoding program: with no such program to run, the read raises the
// program's own failure and keeps it, rather than calling the file bad; a
// file that is bad is still only the abort flag.
TEST(MetafileParams, TheProgramsOwnFailureGoesThroughAndBadDataIsTheAbortFlag)
{
    const Bytes Bare = metafile_fixture::TWmf().Brush(Rgb(0, 0, 255)).Rectangle(5, 5, 100, 50).File();
    pdftest::ScratchDir Dir;
    const char* Saved = std::getenv("QUIRE_DECODE_PROGRAM");
    const std::string Old = Saved != nullptr ? Saved : "";
    setenv("QUIRE_DECODE_PROGRAM", (Dir / "nowhere/quirebind-decode").c_str(), 1);
    {
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        EXPECT_THROW(IO.ReadMetafileParams(StreamOf(S, Bare)), EDecoderUnavailable);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.ProgramFailure != nullptr);
    }
    if (Saved != nullptr)
        setenv("QUIRE_DECODE_PROGRAM", Old.c_str(), 1);
    else
        unsetenv("QUIRE_DECODE_PROGRAM");

    const std::pair<const char*, Bytes> Bad[] = {
        {"no metafile", Bytes(64, 0x41)},
        {"cut short", Bytes(Bare.begin(), Bare.begin() + int64_t(Bare.size() / 2))},
    };
    for (const auto& [Name, File] : Bad) {
        SCOPED_TRACE(Name);
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        EXPECT_NO_THROW(IO.ReadMetafileParams(StreamOf(S, File)));
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.ProgramFailure == nullptr);
    }
}

}  // namespace
}  // namespace metafile_drawing
