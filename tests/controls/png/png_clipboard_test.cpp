// The PNG picture through the clipboard: put there as a bitmap of the
// picture drawn on white, taken back as an RGB or palette picture, refused
// cleanly without a picture there; other programs see it and feed it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/system/exceptions.h"
#include "platform/windowing/input/clipboard_bitmap.h"
#include "platform/windowing/input/clipboard_put.h"
#include "platform/windowing/input/clipboard_text.h"
#include "platform/windowing/loop/application.h"
#include "png_test_support.h"
#include "tests/peer_tools.h"

using namespace pngtest;

namespace {

TColor Rgb(int r, int g, int b)
{
    return TColor(r | g << 8 | b << 16);
}

// RGB: red 28x, green 60y, blue 250 - 20x + y.
TColor RgbAt(int x, int y)
{
    return Rgb(28 * x, 60 * y, 250 - 20 * x + y);
}
Bytes RgbPng(int W, int H)
{
    Bytes Rows;
    for (int y = 0; y < H; ++y) {
        Rows.push_back(0);
        for (int x = 0; x < W; ++x) {
            const TColor c = RgbAt(x, y);
            Rows.insert(Rows.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    }
    return Cat({Signature, Ihdr(uint32_t(W), uint32_t(H), 8, 2), Chunk("IDAT", Deflate(Rows)), Chunk("IEND", {})});
}

// Palette of three colours, index (x + 2y) mod 3; Trns gives the entries'
// alpha.
const TColor PaletteColours[3] = {Rgb(200, 10, 10), Rgb(10, 200, 10), Rgb(10, 10, 200)};
int PaletteIndexAt(int x, int y)
{
    return (x + 2 * y) % 3;
}
Bytes PalettePng(int W, int H, const Bytes& Trns = {})
{
    Bytes Rows;
    for (int y = 0; y < H; ++y) {
        Rows.push_back(0);
        for (int x = 0; x < W; ++x)
            Rows.push_back(uint8_t(PaletteIndexAt(x, y)));
    }
    Bytes Plte;
    for (TColor c : PaletteColours)
        Plte.insert(Plte.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    return Cat({Signature, Ihdr(uint32_t(W), uint32_t(H), 8, 3), Chunk("PLTE", Plte),
                Trns.empty() ? Bytes{} : Chunk("tRNS", Trns), Chunk("IDAT", Deflate(Rows)), Chunk("IEND", {})});
}

// RGBA: the RGB colours above with alpha 37x + 50y (wrapping).
uint8_t AlphaAt(int x, int y)
{
    return uint8_t(37 * x + 50 * y);
}
Bytes RgbaPng(int W, int H)
{
    Bytes Rows;
    for (int y = 0; y < H; ++y) {
        Rows.push_back(0);
        for (int x = 0; x < W; ++x) {
            const TColor c = RgbAt(x, y);
            Rows.insert(Rows.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), AlphaAt(x, y)});
        }
    }
    return Cat({Signature, Ihdr(uint32_t(W), uint32_t(H), 8, 6), Chunk("IDAT", Deflate(Rows)), Chunk("IEND", {})});
}

// Colour c with alpha a over white, channel by channel.
TColor OverWhite(TColor c, int a)
{
    TColor Out = 0;
    for (int Shift : {0, 8, 16}) {
        const int s = (c >> Shift) & 0xFF;
        Out |= TColor((s * a + 255 * (255 - a) + 127) / 255) << Shift;
    }
    return Out;
}

bool Near(TColor a, TColor b)
{
    for (int Shift : {0, 8, 16})
        if (std::abs(((a >> Shift) & 0xFF) - ((b >> Shift) & 0xFF)) > 1)
            return false;
    return true;
}

} // namespace

TEST(PngClipboard, PicturesComeBackAsTheyLookOnWhite)
{
    constexpr int W = 7, H = 5;
    const struct {
        const char* Name;
        Bytes File;
        std::function<TColor(int, int)> Want;
    } Cases[] = {
        {"RGB", RgbPng(W, H), RgbAt},
        {"palette", PalettePng(W, H), [](int x, int y) { return PaletteColours[PaletteIndexAt(x, y)]; }},
        {"palette with a transparent entry", PalettePng(W, H, {255, 0}),
         [](int x, int y) { return PaletteIndexAt(x, y) == 1 ? clWhite : PaletteColours[PaletteIndexAt(x, y)]; }},
        {"palette with translucent entries", PalettePng(W, H, {128, 255, 30}),
         [](int x, int y) {
             const int Alpha[3] = {128, 255, 30};
             return OverWhite(PaletteColours[PaletteIndexAt(x, y)], Alpha[PaletteIndexAt(x, y)]);
         }},
        {"RGBA", RgbaPng(W, H), [](int x, int y) { return OverWhite(RgbAt(x, y), AlphaAt(x, y)); }},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        TPNGObject Source;
        Load(Source, c.File);
        uint32_t Format = 0;
        Source.SaveToClipboardFormat(Format);
        EXPECT_EQ(Format, CF_BITMAP);

        TPNGObject Back;
        Back.LoadFromClipboardFormat(Format);
        ASSERT_EQ(Back.Width(), W);
        ASSERT_EQ(Back.Height(), H);
        EXPECT_EQ(Back.Header()->ColorType, 2);  // drawn into a 32-bit bitmap
        EXPECT_EQ(Back.TransparencyMode(), ptmNone);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_PRED2(Near, Back.GetPixel(x, y), c.Want(x, y)) << x << "," << y;
        // And what was read back writes and reads as itself.
        TPNGObject Again;
        Load(Again, Save(Back));
        EXPECT_EQ(Again.GetPixel(W - 1, H - 1), Back.GetPixel(W - 1, H - 1));
    }
}

TEST(PngClipboard, PaletteBitmapsBecomePalettePictures)
{
    for (TPixelFormat Format : {pf1bit, pf8bit}) {
        TBitmap B;
        B.SetPixelFormat(Format);
        B.SetSize(11, 3);
        const TPaletteEntry Entries[2] = {{250, 40, 0, 0}, {0, 90, 200, 0}};
        B.SetPaletteEntries(0, 2, Entries);
        if (Format == pf8bit)  // pixel (1, 1) is entry 1
            B.ScanLine(1)[1] = 1;
        else
            B.ScanLine(1)[0] = 0x40;
        uint32_t Id = 0;
        SaveBitmapToClipboardFormat(B, Id);
        TPNGObject P;
        P.LoadFromClipboardFormat(Id);
        EXPECT_EQ(P.Header()->ColorType, 3) << Format;
        EXPECT_EQ(P.Header()->BitDepth, Format == pf8bit ? 8 : 1) << Format;
        EXPECT_EQ(P.TransparencyMode(), ptmNone);
        EXPECT_EQ(P.GetPixel(1, 1), Rgb(0, 90, 200)) << Format;
        EXPECT_EQ(P.GetPixel(0, 1), Rgb(250, 40, 0)) << Format;
        EXPECT_EQ(P.GetPixel(10, 2), Rgb(250, 40, 0)) << Format;
    }
}

TEST(PngClipboard, WithoutAPictureThereNothingChanges)
{
    TPNGObject P;
    Load(P, RgbPng(3, 2));
    const Bytes Before = Save(P);

    ASSERT_TRUE(SetClipboardText("words"));
    EXPECT_THROW(P.LoadFromClipboardFormat(CF_BITMAP), EInvalidGraphic);
    EXPECT_EQ(Save(P), Before);

    // An empty picture puts nothing there.
    TPNGObject Empty;
    uint32_t Format = 0;
    EXPECT_THROW(Empty.SaveToClipboardFormat(Format), EInvalidGraphic);
    EXPECT_EQ(ClipboardText(), "words");

    // A picture is there, but another format is asked for.
    P.SaveToClipboardFormat(Format);
    TPNGObject Other;
    Load(Other, PalettePng(2, 2));
    const Bytes OtherBefore = Save(Other);
    EXPECT_THROW(Other.LoadFromClipboardFormat(CF_BITMAP + 1), EInvalidGraphic);
    EXPECT_EQ(Save(Other), OtherBefore);
}

namespace {

// Runs Command while this process keeps answering the X server (another
// program may be asking it for the clipboard's data). The command is killed
// after 20 seconds, so that one that hangs fails the test rather than
// holding it up: the thread that waits for it always ends.
std::string RunAnswering(const std::string& Command)
{
    std::string Out;
    int Status = -1;
    std::atomic<bool> Done{false};
    std::thread Run([&] {
        Out = peer::RunCapture("timeout -k 5 20 " + Command, &Status);
        Done = true;
    });
    while (!Done) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Run.join();
    EXPECT_TRUE(Status != 124 && Status != 137) << Command << ": no answer within 20 seconds";
    return Out;
}

// The RGBA of bitmap pixel (x, y), whatever its format.
std::array<int, 4> BitmapRgba(const TBitmap& B, int x, int y)
{
    const uint8_t* Row = B.ScanLine(y);
    TPaletteEntry e;
    switch (B.PixelFormat()) {
    case pf1bit:
        B.GetPaletteEntries((Row[x >> 3] >> (7 - (x & 7))) & 1, 1, &e);
        return {e.peRed, e.peGreen, e.peBlue, 255};
    case pf8bit:
        B.GetPaletteEntries(Row[x], 1, &e);
        return {e.peRed, e.peGreen, e.peBlue, 255};
    case pf24bit:
        return {Row[3 * x + 2], Row[3 * x + 1], Row[3 * x], 255};
    default:
        return {Row[4 * x + 2], Row[4 * x + 1], Row[4 * x], B.AlphaFormat() == afDefined ? Row[4 * x + 3] : 255};
    }
}

} // namespace

// Under a real X server other programs list the picture among the
// clipboard's targets and read it as PNG, and PNG files they put there load
// as bitmaps and pictures. The test runs itself again under xvfb-run; it is
// skipped where xvfb-run or xclip is missing.
TEST(PngClipboardX11, OtherProgramsSeeAndFeedTheClipboard)
{
    if (std::getenv("QUIRE_PNG_X11_CHILD") == nullptr) {
        REQUIRE_PEER_TOOL("xvfb-run", "xclip");
        int Status = -1;
        const std::string Out = peer::RunTool(
            // libxkbcommon-x11 hands strndup key names that end at their
            // length, not at a NUL, which strict string checks read past.
            // The child runs this one test whatever shard its parent is.
            // The free display is looked for from a number of this
            // process's own: two programs that look from the same one at
            // once may both take it.
            "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "
            "ASAN_OPTIONS=\"$ASAN_OPTIONS:strict_string_checks=0\" "
            "QUIRE_PNG_X11_CHILD=1 QT_QPA_PLATFORM=xcb xvfb-run -a -n " + std::to_string(100 + getpid() % 5000) + " /proc/" + std::to_string(getpid()) +
                "/exe --gtest_filter=PngClipboardX11.OtherProgramsSeeAndFeedTheClipboard",
            &Status);
        EXPECT_EQ(Status, 0) << Out;
        EXPECT_NE(Out.find("[  PASSED  ] 1 test."), std::string::npos) << Out;
        return;
    }

    // Taken back at once after another program took it, before this
    // process has heard of that: what we put there is what others read.
    // (xclip makes its claim from the background process it leaves: the
    // server is asked until the claim has reached it.)
    for (int Round = 0; Round < 5; ++Round) {
        SCOPED_TRACE(Round);
        ASSERT_TRUE(SetClipboardText("before"));
        ASSERT_TRUE(ClipboardIsOurs());
        ASSERT_TRUE(peer::RunQuiet("echo theirs | xclip -selection clipboard -i"));
        for (int I = 0; I < 500 && ClipboardIsOurs(); ++I)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(ClipboardIsOurs());
        ASSERT_TRUE(SetClipboardText("ours"));
        EXPECT_EQ(RunAnswering("xclip -selection clipboard -o"), "ours");
    }

    // Ours, seen and read by another program.
    TPNGObject Ours;
    Load(Ours, RgbPng(9, 4));
    uint32_t Format = 0;
    Ours.SaveToClipboardFormat(Format);
    const std::string Targets = RunAnswering("xclip -selection clipboard -t TARGETS -o 2>&1");
    EXPECT_NE(Targets.find("image/png"), std::string::npos) << Targets;
    const std::string Png = RunAnswering("xclip -selection clipboard -t image/png -o");
    const TPeerImage Seen = DecodeWithLibpng(Bytes(Png.begin(), Png.end()));
    ASSERT_TRUE(Seen.Ok);
    ASSERT_EQ(Seen.Width, 9u);
    ASSERT_EQ(Seen.Height, 4u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            ASSERT_EQ(Rgb(Seen.At(x, y)[0], Seen.At(x, y)[1], Seen.At(x, y)[2]), RgbAt(int(x), int(y)));

    // Theirs: PNG files put there by xclip, in the layouts they arrive in.
    TScratch Scratch;
    ASSERT_TRUE(MakeFixtures(Scratch.Dir, 9, 7));
    WriteFile(Scratch.Dir + "/palette.png", PalettePng(9, 7));
    const struct {
        const char* File;
        TPixelFormat Format;
        TAlphaFormat Alpha;
    } Cases[] = {
        {"palette.png", pf8bit, afIgnored},
        {"ct0_d1_i0.png", pf1bit, afIgnored},
        {"ct0_d8_i0.png", pf32bit, afIgnored},
        {"ct2_d8_i1.png", pf32bit, afIgnored},
        {"ct3_d4_i0.png", pf32bit, afDefined},  // its colour table has alpha
        {"ct4_d8_i0.png", pf32bit, afDefined},
        {"ct6_d8_i0.png", pf32bit, afDefined},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.File);
        const std::string Path = Scratch.Dir + "/" + c.File;
        ASSERT_TRUE(SetClipboardText("no picture yet"));
        ASSERT_TRUE(peer::RunQuiet("xclip -selection clipboard -t image/png -i '" + Path + "'"));
        for (int I = 0; I < 250 && !IsClipboardBitmapAvailable(); ++I) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        TBitmap B;
        ASSERT_NO_THROW(LoadBitmapFromClipboardFormat(B, CF_BITMAP));
        EXPECT_EQ(B.PixelFormat(), c.Format);
        EXPECT_EQ(B.AlphaFormat(), c.Alpha);
        const TPeerImage Want = DecodeWithLibpng(ReadFile(Path));
        ASSERT_EQ(uint32_t(B.Width()), Want.Width);
        ASSERT_EQ(uint32_t(B.Height()), Want.Height);
        for (uint32_t y = 0; y < Want.Height; ++y)
            for (uint32_t x = 0; x < Want.Width; ++x) {
                const auto Got = BitmapRgba(B, int(x), int(y));
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ(Got[size_t(i)], Want.At(x, y)[i]) << x << "," << y << " channel " << i;
            }
        if (c.Alpha == afDefined)
            continue;
        TPNGObject Theirs;
        Theirs.LoadFromClipboardFormat(CF_BITMAP);
        for (uint32_t y = 0; y < Want.Height; ++y)
            for (uint32_t x = 0; x < Want.Width; ++x)
                ASSERT_EQ(Theirs.GetPixel(int(x), int(y)), Rgb(Want.At(x, y)[0], Want.At(x, y)[1], Want.At(x, y)[2]));
    }
}
