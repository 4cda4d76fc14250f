// Arithmetic-coded scans whose data meet a marker long before their last
// row. A valid picture whose rest codes to nothing (a flat page, a blank
// lower half, a page ruled above a blank rest) is read whole, as djpeg
// decodes it; a claim its data do not hold (a real picture's frame header
// raised, its data lost to a missing restart marker or a code no encoder
// writes) gives the rows its data reached and a bitmap, and a page, of that
// size.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/jpeg/jpeg_error_trampoline.h"
#include "io/component/vevuzizio.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace jpegtest;

namespace {

// Pixels of Bitmap (ie8g or ie24RGB) that differ from djpeg's decode of
// File, compared a row at a time as djpeg writes them, so that a huge
// picture needs no file of its decode; -1 when the sizes differ or djpeg
// fails.
int64_t PixelsDifferingFromDjpeg(const std::string& File, TIEBitmap& Bitmap)
{
    FILE* Pipe = popen(("djpeg '" + File + "' 2>/dev/null").c_str(), "r");
    if (!Pipe)
        return -1;
    char Magic[3] = {};
    int W = 0, H = 0, MaxVal = 0;
    int64_t Differing = -1;
    if (std::fscanf(Pipe, "%2s %d %d %d", Magic, &W, &H, &MaxVal) == 4 && std::fgetc(Pipe) != EOF &&
        W == Bitmap.GetWidth() && H == Bitmap.GetHeight() && MaxVal == 255) {
        const int Channels = std::strcmp(Magic, "P5") == 0 ? 1 : 3;
        const bool Grey = Bitmap.GetPixelFormat() == ie8g;
        Bytes Row(size_t(W) * size_t(Channels));
        Differing = 0;
        for (int32_t Y = 0; Y < H && Differing >= 0; ++Y) {
            if (std::fread(Row.data(), 1, Row.size(), Pipe) != Row.size()) {
                Differing = -1;
                break;
            }
            const uint8_t* Ours = Bitmap.GetScanline(Y);
            for (int32_t X = 0; X < W; ++X) {
                const uint8_t* Q = Row.data() + size_t(X) * size_t(Channels);
                const uint8_t* P = Ours + (Grey ? X : 3 * X);
                const bool Same = Grey ? P[0] == Q[0]
                                       : P[0] == Q[Channels - 1] && P[1] == Q[Channels / 2] && P[2] == Q[0];
                Differing += Same ? 0 : 1;
            }
        }
    }
    return pclose(Pipe) == 0 ? Differing : -1;
}

// Rows of a picture made one at a time: a texture of gradients under noise
// down to row TextureRows, a plain colour below.
struct TPlainBelow {
    int32_t W;
    int32_t Components;
    int32_t TextureRows;
    uint8_t Plain[3];
    Bytes Row = Bytes(size_t(W) * size_t(Components));

    const uint8_t* operator()(int32_t Y)
    {
        std::mt19937 Random(uint32_t(Y) + 1);
        for (int32_t X = 0; X < W; ++X)
            for (int32_t C = 0; C < Components; ++C)
                Row[size_t(X) * size_t(Components) + size_t(C)] =
                    Y < TextureRows ? uint8_t(((X + Y + 40 * C) & 0x7F) + (Random() & 0x7F)) : Plain[C];
        return Row.data();
    }
};

// Rows of a plain page with one bar of ink, 4 pixels wide and a third of the
// way across, from row Top down to row End: a ruled line or a margin note
// above a blank rest. Components are grey, or Y, Cb and Cr.
struct TBarPage {
    int32_t W;
    int32_t Components;
    int32_t Top, End;
    uint8_t Paper[3];
    uint8_t Ink[3];
    Bytes Row = Bytes(size_t(W) * size_t(Components));

    const uint8_t* operator()(int32_t Y)
    {
        const bool Inked = Y >= Top && Y < End;
        for (int32_t X = 0; X < W; ++X)
            for (int32_t C = 0; C < Components; ++C)
                Row[size_t(X) * size_t(Components) + size_t(C)] =
                    Inked && X >= W / 3 && X < W / 3 + 4 ? Ink[C] : Paper[C];
        return Row.data();
    }
};

// Rows of a band of noise down to row Band, then a checkerboard of flat
// squares of Square pixels in colours A and B (grey, or Y, Cb and Cr).
struct TCheckerboardBelow {
    int32_t W;
    int32_t Components;
    int32_t Band;
    int32_t Square;
    uint8_t A[3];
    uint8_t B[3];
    Bytes Row = Bytes(size_t(W) * size_t(Components));

    const uint8_t* operator()(int32_t Y)
    {
        std::mt19937 Random(uint32_t(Y) + 1);
        for (int32_t X = 0; X < W; ++X) {
            const uint8_t* Square = (X / this->Square + Y / this->Square) % 2 ? B : A;
            for (int32_t C = 0; C < Components; ++C)
                Row[size_t(X) * size_t(Components) + size_t(C)] =
                    Y < Band ? uint8_t(((X + Y + 40 * C) & 0x7F) + (Random() & 0x7F)) : Square[C];
        }
        return Row.data();
    }
};

// Rows of a page of flat blocks, Y, Cb and Cr, in which each component's
// blocks cycle with a period of their own: the luma's levels go 100, 100,
// 124 block after block in coding order (the MCU's luma blocks across, then
// down), and Cb alternates between 116 and 140 from MCU to MCU. At quality
// 90 (a DC step of 3 in both tables) every change of DC is one of 64 steps,
// whose magnitude has all its bits below the top one alike, and after each
// change, or none, the next one is always the same: every decision the
// coder makes is the one its context has always met, so the data end in the
// first MCU row. With an odd number of MCUs a row, no multiple of three,
// the rows repeat only after six MCU rows.
struct TCyclingBlocks {
    int32_t W;
    Sampling Luma;  // of a 4:2:0 page 2 x 2, of a 1 x 4 page 1 x 4
    Bytes Row = Bytes(size_t(W) * 3);

    const uint8_t* operator()(int32_t Y)
    {
        const int32_t McuW = 8 * Luma.H, McuH = 8 * Luma.V;
        const int32_t McusAcross = (W + McuW - 1) / McuW;
        for (int32_t X = 0; X < W; ++X) {
            const int32_t Mcu = (Y / McuH) * McusAcross + X / McuW;
            const int32_t Block = Mcu * Luma.H * Luma.V + (Y % McuH) / 8 * Luma.H + (X % McuW) / 8;
            uint8_t* P = Row.data() + size_t(X) * 3;
            P[0] = Block % 3 == 2 ? 124 : 100;
            P[1] = Mcu % 2 ? 140 : 116;
            P[2] = 128;
        }
        return Row.data();
    }
};

// A hash of each row of B, top first.
std::vector<size_t> RowHashes(TIEBitmap& B)
{
    const size_t Bytes = size_t(B.GetWidth()) * (B.GetPixelFormat() == ie8g ? 1 : 3);
    std::vector<size_t> Hashes;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        Hashes.push_back(
            std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(B.GetScanline(Y)), Bytes)));
    return Hashes;
}

// The same of the rows the library decodes from Data, without a word about
// what it meets (as djpeg does).
std::vector<size_t> LibraryRowHashes(const Bytes& Data)
{
    jpeg_decompress_struct Info;
    jpeg_error_mgr Error;
    Info.err = jpeg_std_error(&Error);
    Error.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
    jpeg_read_header(&Info, TRUE);
    jpeg_start_decompress(&Info);
    Bytes Row(size_t(Info.output_width) * size_t(Info.output_components));
    JSAMPROW Target = Row.data();
    std::vector<size_t> Hashes;
    while (Info.output_scanline < Info.output_height) {
        jpeg_read_scanlines(&Info, &Target, 1);
        Hashes.push_back(std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(Row.data()), Row.size())));
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    return Hashes;
}

// The shortest period, up to Longest, with which the rows from row First up
// to row Last repeat (each the row that period above it), by their hashes;
// 0 for none.
int32_t ShortestRowPeriod(const std::vector<size_t>& Hashes, int32_t First, int32_t Last, int32_t Longest)
{
    for (int32_t P = 1; P <= Longest && P <= First; ++P) {
        bool Repeats = true;
        for (int32_t Y = First; Repeats && Y < Last; ++Y)
            Repeats = Hashes[size_t(Y)] == Hashes[size_t(Y - P)];
        if (Repeats)
            return P;
    }
    return 0;
}

// The output row at which the library's entropy decoder of a single-scan
// picture met a marker, decoding row by row; the height when it met none
// before the last row.
int32_t RowWhereTheDataEnd(const Bytes& Data)
{
    jpeg_decompress_struct Info;
    jpeg_error_mgr Error;
    Info.err = jpeg_std_error(&Error);
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
    jpeg_read_header(&Info, TRUE);
    jpeg_start_decompress(&Info);
    Bytes Row(size_t(Info.output_width) * size_t(Info.output_components));
    JSAMPROW Target = Row.data();
    int32_t Where = int32_t(Info.output_height);
    while (Info.output_scanline < Info.output_height && Where == int32_t(Info.output_height)) {
        jpeg_read_scanlines(&Info, &Target, 1);
        if (Info.unread_marker != 0)
            Where = int32_t(Info.output_scanline);
    }
    jpeg_abort_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    return Where;
}

// The library's code of a message, by its text (the arithmetic decoder's
// codes are named only where jerror.h comes after the library's
// configuration).
int32_t MessageCode(const char* Text)
{
    jpeg_error_mgr Manager;
    jpeg_std_error(&Manager);
    for (int32_t Code = 0; Code <= Manager.last_jpeg_message; ++Code)
        if (Manager.jpeg_message_table[Code] && std::strcmp(Manager.jpeg_message_table[Code], Text) == 0)
            return Code;
    return -1;
}

// A picture whose data end long before its last row (the encoder leaves out
// the zero bytes its plain rest codes to), with far more of it made from
// nothing than the page's worth the reader takes without condition.
struct TPlainRest {
    const char* Name;
    int32_t W, H;
    int32_t Components;  // grey, or Y, Cb and Cr
    int32_t PlainFrom;   // the first row of the plain rest
    std::function<const uint8_t*(int32_t)> Rows;
    bool Native;  // an ie8g bitmap
    bool Progressive = false;
    int Quality = 95;
    Sampling LumaSampling = {};  // the library's 4:2:0, or 1 x 1 for 4:4:4, ...
    std::vector<jpeg_scan_info> Script = {};  // when not empty, wins over Progressive
};

// C's picture coded by arithmetic coding.
Bytes CodedPage(const TPlainRest& C)
{
    const J_COLOR_SPACE Space = C.Components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
    return JpegFromRows(C.W, C.H, C.Components, Space, false, C.Rows, true, C.Progressive, C.Script, 0, C.Quality,
                        C.LumaSampling);
}

// Writes Data, C's picture coded, into File and reads it: whole, without
// the flag or a warning, pixel for pixel as djpeg decodes it. The bitmap
// read is handed back.
std::unique_ptr<TIEBitmap> ExpectReadWholeAsDjpegDecodesIt(const TPlainRest& C, const Bytes& Data,
                                                           const std::string& File)
{
    // More is made from nothing than the reader takes without condition
    // once the data met their EOI (16 Mpixel).
    EXPECT_GT(int64_t(C.H - C.PlainFrom) * C.W, int64_t(16) << 20);
    if (C.PlainFrom == 0) {
        EXPECT_LT(Data.size(), 1000u);
    }
    if (!WriteFileBytes(File, Data)) {
        ADD_FAILURE() << "cannot write " << File;
        return nullptr;
    }

    DecodeOptions O;
    O.NativePixelFormat = C.Native;
    Decoded D = Decode(Data, O);
    EXPECT_FALSE(D.Aborting);
    EXPECT_EQ(D.Rows, C.H);
    EXPECT_EQ(D.Params->JpegWarningTotal, 0);
    if (C.H == 30000) {
        EXPECT_EQ(D.Bitmap->GetLocation(), ieFile);
    }
    EXPECT_EQ(PixelsDifferingFromDjpeg(File, *D.Bitmap), 0);
    return std::move(D.Bitmap);
}

void ExpectReadWholeAsDjpegDecodesIt(const TPlainRest& C, const std::string& File)
{
    ExpectReadWholeAsDjpegDecodesIt(C, CodedPage(C), File);
}

}  // namespace

// The flat grey page is the 125-byte file of 30000 x 30000 that cjpeg makes
// of a flat PGM; its bitmap goes to a temporary file.
TEST(JpegRowsFromNothing, APictureWhoseRestCodesToNothingReadsWholeAsDjpegDecodesIt)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    const TPlainRest Cases[] = {
        {"flat grey page, 30000 x 30000", 30000, 30000, 1, 0, TPlainBelow{30000, 1, 0, {128}}, true},
        {"flat colour page, 4800 x 3600", 4800, 3600, 3, 0, TPlainBelow{4800, 3, 0, {150, 90, 200}}, false},
        {"photo with a blank lower part, ending on an iMCU row", 4096, 4800, 3, 608,
         TPlainBelow{4096, 3, 608, {235, 128, 128}}, false},
        {"photo with a blank lower part, ending inside an iMCU row", 4096, 4800, 3, 605,
         TPlainBelow{4096, 3, 605, {235, 128, 128}}, false},
        {"grey photo with a black lower part", 6000, 3400, 1, 301, TPlainBelow{6000, 1, 301, {0}}, true},
    };
    for (const TPlainRest& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExpectReadWholeAsDjpegDecodesIt(C, Dir / "picture.jpg");
    }
}

// A page ruled down to some row above a blank rest (a large scan, 70
// Mpixel at A3 and 600 dpi, is such a page). Where the bar ends is a decision the coder expects and costs
// nothing, so the data end while the bar is still there: the plain rows made
// from nothing below differ from the last row with data, yet are the page's.
// On a colour page the first of them also has its chroma smoothed with the
// inked row above.
TEST(JpegRowsFromNothing, APageRuledAboveAPlainRestReadsWholeAsDjpegDecodesIt)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    const auto Ruled = [](int32_t Components, int32_t Top, int32_t End) {
        return TBarPage{8192, Components, Top, End, {255, 128, 128}, {0, 90, 200}};
    };
    const TPlainRest Cases[] = {
        {"grey, down to row 100", 8192, 8192, 1, 100, Ruled(1, 0, 100), true},
        {"grey, down to row 1000", 8192, 8192, 1, 1000, Ruled(1, 0, 1000), true},
        {"grey, down to row 2500", 8192, 8192, 1, 2500, Ruled(1, 0, 2500), true},
        {"grey, down to row 5000", 8192, 8192, 1, 5000, Ruled(1, 0, 5000), true},
        {"grey, from row 2000 to row 4000", 8192, 8192, 1, 4000, Ruled(1, 2000, 4000), true},
        {"colour, down to row 1000", 8192, 8192, 3, 1000, Ruled(3, 0, 1000), false},
    };
    for (const TPlainRest& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExpectReadWholeAsDjpegDecodesIt(C, Dir / "picture.jpg");
    }
}

// The same pages coded progressively. Each scan's data end where its own
// part of the page goes plain, and what follows is made from nothing pass
// by pass, into the coefficients of the whole page, before any row is
// delivered. At quality 95 every scan ends early; at cjpeg's default of 75
// the refinement of the page's DC carries a bit per block to the last row.
TEST(JpegRowsFromNothing, AProgressivePageRuledAboveAPlainRestReadsWholeAsDjpegDecodesIt)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    const auto Ruled = [](int32_t Components, int32_t End) {
        return TBarPage{8192, Components, 0, End, {255, 128, 128}, {0, 90, 200}};
    };
    const TPlainRest Cases[] = {
        {"grey, down to row 100", 8192, 8192, 1, 100, Ruled(1, 100), true, true},
        {"grey, down to row 1000", 8192, 8192, 1, 1000, Ruled(1, 1000), true, true},
        {"grey, down to row 5000", 8192, 8192, 1, 5000, Ruled(1, 5000), true, true},
        {"grey, down to row 1000, quality 75", 8192, 8192, 1, 1000, Ruled(1, 1000), true, true, 75},
        {"colour, down to row 1000", 8192, 8192, 3, 1000, Ruled(3, 1000), false, true},
        {"colour, down to row 3000, quality 75", 8192, 8192, 3, 3000, Ruled(3, 3000), false, true, 75},
    };
    for (const TPlainRest& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExpectReadWholeAsDjpegDecodesIt(C, Dir / "picture.jpg");
    }
}

// A checkerboard of flat squares below a band of noise (a transparency
// backdrop, say). Its block-to-block differences alternate, each the one
// its context expects, so its data end with the band, and the rows made
// from nothing below are the checkerboard's: two bands of rows in turn,
// not one row over and over. Grey and 4:4:4 colour in 8-pixel squares (the
// rows repeat every 16), and 4:2:0 colour whose chroma alone alternates,
// in 16-pixel squares (every 32, each band's edge rows smoothed with the
// next band's, the picture's last row with itself). An odd number of blocks
// a row carries the alternation from row to row; the pictures are just
// past what the reader takes without condition (16 Mpixel of rows).
TEST(JpegRowsFromNothing, ACheckerboardBelowItsDataReadsWholeAsDjpegDecodesIt)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    constexpr int32_t H = 4224;
    const TPlainRest Cases[] = {
        {"grey, 8-pixel squares", 4104, H, 1, 16, TCheckerboardBelow{4104, 1, 16, 8, {100}, {124}}, true, false, 90},
        {"grey, 8-pixel squares, in a 24-bit bitmap", 4104, H, 1, 16, TCheckerboardBelow{4104, 1, 16, 8, {100}, {124}},
         false, false, 90},
        {"colour 4:4:4, 8-pixel squares", 4104, H, 3, 16,
         TCheckerboardBelow{4104, 3, 16, 8, {100, 100, 124}, {124, 124, 100}}, false, false, 90, {1, 1}},
        {"colour 4:2:0, 16-pixel squares of chroma", 4112, H, 3, 16,
         TCheckerboardBelow{4112, 3, 16, 16, {100, 100, 124}, {100, 124, 100}}, false, false, 90},
    };
    for (const TPlainRest& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes Data = CodedPage(C);
        ASSERT_LE(RowWhereTheDataEnd(Data), 2 * 16 + 16) << "the checkerboard no longer codes to nothing";
        ExpectReadWholeAsDjpegDecodesIt(C, Data, Dir / "picture.jpg");
    }
}

// The pages of flat blocks whose components cycle each with a period of
// its own (TCyclingBlocks), 8192 rows tall, just wide enough that the rows
// made from nothing go on well past the page's worth of them the reader
// takes without condition. Progressive pages send the DC whole in their
// first scan: the library's own progression refines it a bit a block at a
// fixed probability, which the coder never learns to expect, so its data
// would run to the last row.
struct TCyclingPage {
    TPlainRest Page;
    int32_t McuH;
    int32_t Period;  // in pixel rows
};

std::vector<TCyclingPage> CyclingPages()
{
    const auto Scan = [](std::initializer_list<int> Components, int Ss, int Se, int Ah, int Al) {
        jpeg_scan_info S{};
        S.comps_in_scan = int(Components.size());
        int i = 0;
        for (int C : Components)
            S.component_index[i++] = C;
        S.Ss = Ss;
        S.Se = Se;
        S.Ah = Ah;
        S.Al = Al;
        return S;
    };
    const std::vector<jpeg_scan_info> Progression = {
        Scan({0, 1, 2}, 0, 0, 0, 0), Scan({0}, 1, 5, 0, 2),  Scan({2}, 1, 63, 0, 1),
        Scan({1}, 1, 63, 0, 1),      Scan({0}, 6, 63, 0, 2), Scan({0}, 1, 63, 2, 1),
        Scan({2}, 1, 63, 1, 0),      Scan({1}, 1, 63, 1, 0), Scan({0}, 1, 63, 1, 0)};
    const auto Page = [&](const char* Name, int32_t W, Sampling Luma, bool Progressive) {
        TPlainRest P{Name, W, 8192, 3, 8 * Luma.V, TCyclingBlocks{W, Luma}, false, Progressive, 90, Luma};
        if (Progressive)
            P.Script = Progression;
        return TCyclingPage{P, 8 * Luma.V, 6 * 8 * Luma.V};
    };
    return {Page("4:2:0, sequential", 4112, {2, 2}, false), Page("4:2:0, progressive", 4112, {2, 2}, true),
            Page("1 x 4, sequential", 4120, {1, 4}, false), Page("1 x 4, progressive", 4120, {1, 4}, true)};
}

// Such a page's data end in its first MCU row, and the rows made from
// nothing repeat only after the least common multiple of the luma's three
// MCU rows and the chroma's two, six MCU rows: 96 pixel rows at 4:2:0, 192
// at 1 x 4, longer than a fixed window of rows would hold. Sequential and
// progressive, it reads whole as djpeg decodes it.
TEST(JpegRowsFromNothing, APageWhoseComponentsCycleEachWithItsOwnPeriodReadsWholeAsDjpegDecodesIt)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    for (const TCyclingPage& C : CyclingPages()) {
        SCOPED_TRACE(C.Page.Name);
        const Bytes Data = CodedPage(C.Page);
        ASSERT_LT(Data.size(), 1000u) << "the page no longer codes to nothing";
        if (!C.Page.Progressive) {
            ASSERT_LE(RowWhereTheDataEnd(Data), C.McuH);
        }
        const std::unique_ptr<TIEBitmap> Read = ExpectReadWholeAsDjpegDecodesIt(C.Page, Data, Dir / "picture.jpg");
        ASSERT_TRUE(Read);
        // The rows past the first MCU rows (and above the last, smoothed
        // with itself) repeat with the period meant, and none shorter.
        EXPECT_EQ(ShortestRowPeriod(RowHashes(*Read), 2 * C.Period, C.Page.H - 1, C.Period), C.Period);
    }
}

// The same pages damaged. Cut short, the file ends before its EOI: the
// source runs dry, and the read is flagged with the rows the data reached
// (a single scan's first MCU rows; every row of a progressive page, whose
// cut falls in its last scan, as for any multi-scan picture once every
// component had a whole scan). Cut in the middle of the first scan's data
// and closed with an EOI, the file is a legal coding of what zero data
// make from there, which here repeats nothing: flagged, with no more rows
// than the page's worth taken without condition (and some rows of the MCU
// row the data reached).
TEST(JpegRowsFromNothing, ThePagesWhoseComponentsCycleDamagedAreFlagged)
{
    for (const TCyclingPage& C : CyclingPages()) {
        SCOPED_TRACE(C.Page.Name);
        const Bytes Whole = CodedPage(C.Page);
        const auto [FirstStart, FirstEnd] = ScanData(Whole).front();
        ASSERT_GT(FirstEnd - FirstStart, 4u);

        const Decoded Cut = Decode(Bytes(Whole.begin(), Whole.end() - 2));
        EXPECT_TRUE(Cut.Aborting);
        EXPECT_LE(Cut.Rows, C.Page.Progressive ? C.Page.H : 2 * C.McuH);

        // Some cuts leave a legal coding of another periodic page (a plain
        // one, say), which djpeg too reads whole without a word and no
        // reader can tell from a page made so: the cut nearest the middle
        // whose decode, by the library, repeats nothing over the lower half
        // of the page.
        Bytes Closed;
        const size_t Middle = (FirstEnd - FirstStart) / 2;
        for (size_t Step = 0; Step < FirstEnd - FirstStart && Closed.empty(); ++Step) {
            const size_t Kept = Step % 2 ? Middle + (Step + 1) / 2 : Middle - Step / 2;
            if (Kept == 0 || Kept >= FirstEnd - FirstStart)
                continue;
            Bytes Candidate(Whole.begin(), Whole.begin() + long(FirstStart + Kept));
            Candidate.push_back(0xFF);
            Candidate.push_back(0xD9);
            const std::vector<size_t> Library = LibraryRowHashes(Candidate);
            if (int32_t(Library.size()) == C.Page.H &&
                ShortestRowPeriod(Library, C.Page.H / 2, C.Page.H - 1, C.Page.H / 4) == 0)
                Closed = Candidate;
        }
        ASSERT_FALSE(Closed.empty()) << "every cut leaves a periodic page";
        const Decoded D = Decode(Closed);
        EXPECT_TRUE(D.Aborting);
        const int32_t Allowance = int32_t((int64_t(16) << 20) / (int64_t(C.Page.W) * C.McuH) + 1) * C.McuH;
        EXPECT_GT(D.Rows, 0);
        EXPECT_LE(D.Rows, Allowance + 2 * C.McuH);
    }
}

// A real (textured) picture whose frame header claims far more than its
// data were coded for. Its data meet their EOI inside the first rows and
// what zero data make below keeps changing from row to row: the read stops
// at the page's worth of rows made from nothing, with the flag, and the
// bitmap is cut to the rows read. A restart marker that is missing where the data
// end, or a code no encoder writes, tells that the data are lost there:
// no row from nothing at all.
TEST(JpegRowsFromNothing, AClaimItsDataDoNotHoldGivesTheRowsTheyReached)
{
    // A sequence of block codes the arithmetic decoder refuses as a code no
    // encoder writes (after which it reads no more of a scan without
    // restarts). Made from noise after a grey picture's headers: one block
    // after another, whatever the width, so the small picture finds one.
    const Bytes Grey = RawJpeg(256, 256, 1, JCS_GRAYSCALE, false, Bytes(size_t(256) * 256, 128), true);
    const size_t DataStart = ScanData(Grey).front().first;
    const int32_t BadCodeWarning = JpegClassicMessageNumber(MessageCode("Corrupt JPEG data: bad arithmetic code"));
    ASSERT_GE(BadCodeWarning, 0);
    Bytes BadCode;
    std::mt19937 Random(1);
    for (int Attempt = 0; Attempt < 5000 && BadCode.empty(); ++Attempt) {
        Bytes Candidate(Grey.begin(), Grey.begin() + long(DataStart));
        for (int i = 0; i < 400; ++i)
            Candidate.push_back(uint8_t(Random() % 255));  // never FF: no marker inside
        Candidate.push_back(0xFF);
        Candidate.push_back(0xD9);
        DecodeOptions O;
        O.NativePixelFormat = true;
        const Decoded D = Decode(Candidate, O);
        if (D.Params->JpegWarningCode == BadCodeWarning)
            BadCode = Candidate;
    }
    ASSERT_FALSE(BadCode.empty()) << "no noise gave a bad arithmetic code";

    const Bytes Photo = RawJpeg(480, 368, 3, JCS_YCbCr, false, TexturedSamples(480, 368, 5), true);
    const Bytes PhotoWithRestarts =
        RawJpeg(480, 368, 3, JCS_YCbCr, false, TexturedSamples(480, 368, 5), true, false, {}, 1);
    struct Case {
        const char* Name;
        Bytes File;
        int32_t MaxRows;  // what may be read
    };
    // The photo's data end in its first iMCU row (of 16 rows) at these
    // widths; the decoder has taken in the next by the time it is seen. The
    // grey picture's bad code comes within its 1024 blocks, the first two
    // iMCU rows (of 8) at 8000 wide.
    const auto RowsWithData = [](int32_t Width) { return 32 + (int32_t(16 << 20) / Width + 16); };
    const Case Cases[] = {
        {"raised to 65500 x 65500", ClaimingSize(Photo, 65500, 65500), RowsWithData(65500)},
        {"raised to 30000 x 30000", ClaimingSize(Photo, 30000, 30000), RowsWithData(30000)},
        {"with restart markers, raised to 30000 x 30000", ClaimingSize(PhotoWithRestarts, 30000, 30000), 16},
        {"a bad code, raised to 8000 x 8000", ClaimingSize(BadCode, 8000, 8000), 16},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        DecodeOptions O;
        O.MinFileSize = 0;  // the claim's untouched rows cost nothing in a file
        const Decoded D = Decode(C.File, O);
        EXPECT_TRUE(D.Aborting);
        EXPECT_GT(D.Rows, 0);
        EXPECT_LE(D.Rows, C.MaxRows);
        EXPECT_EQ(D.Bitmap->GetHeight(), D.Rows);
        EXPECT_EQ(D.Params->Height, D.Rows);
    }
}

// The program's road for such a file: load it, add it as a page, write the
// PDF. The page is the rows the data reached, not the 65500 x 65500 claimed.
TEST(JpegRowsFromNothing, AClaimItsDataDoNotHoldCostsThePageWhatItHeld)
{
    REQUIRE_PEER_TOOL("pdfimages");
    ScratchDir Dir;
    const Bytes Photo = RawJpeg(480, 368, 3, JCS_YCbCr, false, TexturedSamples(480, 368, 5), true);
    ASSERT_TRUE(WriteFileBytes(Dir / "claim.jpg", ClaimingSize(Photo, 65500, 65500)));
    int32_t Rows = 0;
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Dir / "book.pdf");
        IO.LoadFromFile(Dir / "claim.jpg");
        EXPECT_TRUE(IO.Aborting);
        EXPECT_FALSE(IO.ProgramFailure);
        Rows = IO.IEBitmap->GetHeight();
        ASSERT_GT(Rows, 0);
        ASSERT_LT(Rows, 2000);
        IO.AddPdfPage();
        IO.ClosePdfFile();
    }
    // The listing's one image line: page, number, type, width, height, ...
    int Status = -1;
    const std::string List = peer::RunCapture("pdfimages -list '" + Dir / "book.pdf" + "'", &Status);
    ASSERT_EQ(Status, 0) << List;
    std::istringstream Lines(List);
    std::string Line, Type;
    int Page = 0, Number = -1, Width = 0, Height = 0;
    while (std::getline(Lines, Line))
        if (std::istringstream(Line) >> Page >> Number >> Type >> Width >> Height)
            break;
    EXPECT_EQ(Page, 1) << List;
    EXPECT_EQ(Width, 65500) << List;
    EXPECT_EQ(Height, Rows) << List;
}
