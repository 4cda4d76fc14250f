// The PCX reader on hand-made files: every layout it decodes, what it puts
// into the parameters, and broken files of every kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/streams/iestreams.h"
#include "tests/codecs/pcx/pcx_test_support.h"
#include "core/defaults/view_defaults.h"

namespace {

using namespace pcxtest;

// Header palette entry i: distinct colours for every index.
void FillHeaderPalette(TPcxHeader& H)
{
    for (int32_t i = 0; i < 16; ++i)
        SetHeaderColor(H, i, uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7));
}

Bytes Rgb(std::initializer_list<int32_t> Indices)
{
    Bytes Out;
    for (int32_t i : Indices)
        Out.insert(Out.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7)});
    return Out;
}

struct TLayoutCase {
    const char* Name;
    TPcxHeader Header;
    Bytes Data;
    TIEPixelFormat Format;
    Bytes Expected;  // RGB, top row first
    Bytes Trailer;   // after the lines, never coded
};

std::vector<TLayoutCase> LayoutCases()
{
    std::vector<TLayoutCase> Cases;
    auto Add = [&Cases](const char* Name, const TPcxHeader& H, const Bytes& Data, TIEPixelFormat Format,
                        const Bytes& Expected, const Bytes& Trailer = {}) {
        Cases.push_back(TLayoutCase{Name, H, Data, Format, Expected, Trailer});
    };
    {
        TPcxHeader H = Header(10, 2, 1, 1, 2);
        SetHeaderColor(H, 1, 255, 255, 255);
        Bytes E;
        const uint8_t Row0[2] = {0xA5, 0xC0};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool Set = y == 1 || ((Row0[x / 8] >> (7 - x % 8)) & 1);
                E.insert(E.end(), 3, Set ? 255 : 0);
            }
        Add("1 bit, black and white", H, {0xA5, 0xC0, 0xFF, 0xFF}, ie1g, E);
        // White first: the same picture with its bits the other way round.
        SetHeaderColor(H, 0, 255, 255, 255);
        SetHeaderColor(H, 1, 0, 0, 0);
        Add("1 bit, white and black", H, {0x5A, 0x3F, 0x00, 0x00}, ie1g, E);
        // No palette at all, as old files have it: black and white.
        H.Palette = {};
        Add("1 bit, no palette", H, {0xA5, 0xC0, 0xFF, 0xFF}, ie1g, E);
    }
    {
        TPcxHeader H = Header(3, 1, 1, 1, 2);
        SetHeaderColor(H, 0, 200, 0, 0);
        SetHeaderColor(H, 1, 0, 0, 200);
        Add("1 bit, two colours", H, {0x40, 0x00}, ie24RGB, {200, 0, 0, 0, 0, 200, 200, 0, 0});
    }
    {
        // Plane k gives bit k of the index.
        TPcxHeader H = Header(4, 1, 1, 4, 2);
        FillHeaderPalette(H);
        Add("1 bit in 4 planes", H, {0xA0, 0, 0xC0, 0, 0x00, 0, 0x10, 0}, ie24RGB, Rgb({3, 2, 1, 8}));
        TPcxHeader H2 = Header(4, 1, 1, 2, 2);
        FillHeaderPalette(H2);
        Add("1 bit in 2 planes", H2, {0xA0, 0, 0xC0, 0}, ie24RGB, Rgb({3, 2, 1, 0}));
    }
    {
        TPcxHeader H = Header(4, 1, 2, 1, 2);
        FillHeaderPalette(H);
        Add("2 bits", H, {0x1B, 0}, ie24RGB, Rgb({0, 1, 2, 3}));
        TPcxHeader H4 = Header(3, 1, 4, 1, 2);
        FillHeaderPalette(H4);
        Add("4 bits", H4, {0x12, 0x3F}, ie24RGB, Rgb({1, 2, 3}));
    }
    {
        TPcxHeader H = Header(3, 1, 8, 1, 4);
        Bytes Palette = {PcxPaletteMarker};
        for (int32_t i = 0; i < 256; ++i)
            Palette.insert(Palette.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
        Add("8 bits, palette at the end", H, {0, 1, 255, 0}, ie24RGB, {0, 0, 255, 1, 0, 254, 255, 127, 0}, Palette);
    }
    {
        TPcxHeader H = Header(2, 1, 8, 3, 2);
        Add("24 bits", H, {10, 20, 30, 40, 50, 60}, ie24RGB, {10, 30, 50, 20, 40, 60});
        TPcxHeader H4 = Header(2, 1, 8, 4, 2);
        Add("32 bits", H4, {10, 20, 30, 40, 50, 60, 128, 255}, ie24RGB, {10, 30, 50, 20, 40, 60});
    }
    return Cases;
}

TEST(PcxReader, EveryLayoutDecodesToItsColours)
{
    for (const TLayoutCase& C : LayoutCases()) {
        SCOPED_TRACE(C.Name);
        for (bool Coded : {false, true}) {
            TPcxHeader H = C.Header;
            Bytes Data = C.Data;
            if (Coded) {
                // The same lines as runs: every data byte as a run of one.
                H.Encoding = 1;
                Bytes Runs;
                for (uint8_t B : Data)
                    Runs.insert(Runs.end(), {0xC1, B});
                Data = Runs;
            }
            Data.insert(Data.end(), C.Trailer.begin(), C.Trailer.end());
            auto L = LoadPcx(PcxFile(H, Data));
            EXPECT_FALSE(L->Aborted);
            ASSERT_EQ(L->Bitmap.GetPixelFormat(), C.Format);
            EXPECT_EQ(RgbBytes(L->Bitmap), C.Expected);
        }
    }
}

TEST(PcxReader, FourthPlaneIsTheAlphaChannel)
{
    auto L = LoadPcx(PcxFile(Header(2, 1, 8, 4, 2), {10, 20, 30, 40, 50, 60, 128, 255}));
    ASSERT_TRUE(L->Bitmap.HasAlphaChannel());
    EXPECT_EQ(L->Bitmap.GetAlpha(0, 0), 128);
    EXPECT_EQ(L->Bitmap.GetAlpha(1, 0), 255);
}

TEST(PcxReader, ParametersComeFromTheHeader)
{
    TPcxHeader H = Header(4, 3, 1, 4, 2);
    H.Version = 3;
    H.XMin = 10;
    H.XMax = 13;
    H.YMin = 5;
    H.YMax = 7;
    H.HRes = 150;
    H.VRes = 75;
    FillHeaderPalette(H);
    const Bytes File = PcxFile(H, Bytes(24, 0));
    for (bool ParamsOnly : {true, false}) {
        SCOPED_TRACE(ParamsOnly ? "parameters only" : "whole picture");
        auto L = LoadPcx(File, ParamsOnly);
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(L->Params.Width, 4);
        EXPECT_EQ(L->Params.Height, 3);
        EXPECT_EQ(L->Params.OriginalWidth, 4);
        // One-bit planes make one 4-bit index.
        EXPECT_EQ(L->Params.BitsPerSample, 4);
        EXPECT_EQ(L->Params.SamplesPerPixel, 1);
        EXPECT_EQ(L->Params.PcxVersion, 3);
        EXPECT_EQ(L->Params.PcxCompression, 0);
        EXPECT_EQ(L->Params.DpiX(), 150);
        EXPECT_EQ(L->Params.DpiY(), 75);
        EXPECT_EQ(L->Params.ImageCount(), 1);
        ASSERT_EQ(L->Params.ColorMapCount, 16);
        EXPECT_EQ(L->Params.ColorMap[5].r, 80);
        EXPECT_EQ(L->Bitmap.IsEmpty(), ParamsOnly);
    }
    // A resolution of 0 in either direction means none is known.
    H.VRes = 0;
    auto L = LoadPcx(PcxFile(H, Bytes(24, 0)), true);
    EXPECT_EQ(L->Params.DpiX(), DefaultDpiX);
    EXPECT_EQ(L->Params.DpiY(), DefaultDpiY);
}

TEST(PcxReader, RunsCarryOverIntoTheNextLine)
{
    TPcxHeader H = Header(16, 2, 1, 1, 2, true);
    SetHeaderColor(H, 1, 255, 255, 255);
    auto L = LoadPcx(PcxFile(H, {0xC4, 0xFF}));
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(RgbBytes(L->Bitmap), Bytes(16 * 2 * 3, 255));
    // A run past the last line ends there; a run of 0 gives nothing.
    auto Long = LoadPcx(PcxFile(H, {0xC0, 0x00, 0xFF, 0xFF, 0xC0 | 63, 0xFF}));
    EXPECT_FALSE(Long->Aborted);
    EXPECT_EQ(RgbBytes(Long->Bitmap), Bytes(16 * 2 * 3, 255));
}

TEST(PcxReader, RunsAreWholeAcrossTheReadBuffersEdge)
{
    // The data are read from the stream 64 KB at a time: a run whose count
    // is the buffer's last byte takes its value from the next one; data
    // that end after a count give nothing for it.
    constexpr size_t Buffer = 64 * 1024;
    Bytes Data(Buffer - 1, 0x11);
    Data.insert(Data.end(), {0xC5, 0x22, 0x33});
    const Bytes Whole = [&] {
        Bytes B(Buffer - 1, 0x11);
        B.insert(B.end(), {0x22, 0x22, 0x22, 0x22, 0x22, 0x33});
        return B;
    }();
    for (const size_t Cut : {Data.size(), Buffer}) {
        SCOPED_TRACE(Cut);
        TIEMemStream Stream(Data.data(), int64_t(Cut));
        TPcxLineDecoder Decoder(&Stream, int64_t(Cut), true);
        Bytes Line(Whole.size(), 0xEE);
        EXPECT_EQ(Decoder.Fill(Line.data(), int64_t(Line.size())), Cut == Data.size());
        Bytes Expected = Whole;
        if (Cut != Data.size())
            std::fill(Expected.begin() + std::ptrdiff_t(Buffer - 1), Expected.end(), 0);
        EXPECT_EQ(Line, Expected);
    }
}

// A hand-made uncompressed 24-bit picture: row y, plane p, pixel x holds
// 40 y + 10 p + x + 1.
Bytes RgbFile(int32_t W, int32_t H)
{
    Bytes Data;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t p = 0; p < 3; ++p)
            for (int32_t x = 0; x < W; ++x)
                Data.push_back(uint8_t(40 * y + 10 * p + x + 1));
    return PcxFile(Header(W, H, 8, 3, uint16_t(W)), Data);
}

TEST(PcxReaderMalformed, ShortDataLeaveTheRowsNotReachedZero)
{
    const int32_t W = 4, H = 6;
    const Bytes Whole = RgbFile(W, H);
    const Bytes Full = RgbBytes(LoadPcx(Whole)->Bitmap);
    const int64_t Line = 3 * W;
    // Cut right after the header, inside a line, at a line's end.
    for (int64_t Rows : {0, 2, 5}) {
        for (int64_t Extra : {0, 5}) {
            SCOPED_TRACE(std::to_string(Rows) + " rows and " + std::to_string(Extra) + " bytes");
            const Bytes Cut(Whole.begin(), Whole.begin() + PcxHeaderSize + Rows * Line + Extra);
            auto L = LoadPcx(Cut);
            EXPECT_TRUE(L->Aborted);
            ASSERT_EQ(L->Bitmap.GetWidth(), W);
            ASSERT_EQ(L->Bitmap.GetHeight(), H);
            const Bytes Got = RgbBytes(L->Bitmap);
            const size_t Done = size_t(Rows * W * 3);
            EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + long(Done), Full.begin()));
            const size_t Untouched = size_t((Rows + 1) * W * 3);
            EXPECT_TRUE(std::all_of(Got.begin() + long(Untouched), Got.end(), [](uint8_t B) { return B == 0; }));
        }
    }
}

TEST(PcxReaderMalformed, BrokenHeadersAreRefusedBeforeAnythingIsAllocated)
{
    struct TCase {
        const char* Name;
        void (*Break)(TPcxHeader&);
    };
    const TCase Cases[] = {
        {"not a PCX", [](TPcxHeader& H) { H.Manufacturer = 11; }},
        {"unknown encoding", [](TPcxHeader& H) { H.Encoding = 2; }},
        {"3 bits", [](TPcxHeader& H) { H.BitsPerPixel = 3; }},
        {"16 bits", [](TPcxHeader& H) { H.BitsPerPixel = 16; }},
        {"no planes", [](TPcxHeader& H) { H.Planes = 0; }},
        {"two 8-bit planes", [](TPcxHeader& H) { H.Planes = 2; }},
        {"window ends left of its start", [](TPcxHeader& H) { H.XMin = 5, H.XMax = 4; }},
        {"window ends above its start", [](TPcxHeader& H) { H.YMin = 9, H.YMax = 1; }},
        {"lines shorter than the row", [](TPcxHeader& H) { H.BytesPerLine = 3; }},
        {"a huge window over a few bytes", [](TPcxHeader& H) { H.XMax = H.YMax = 0xFFFE, H.BytesPerLine = 0xFFFF; }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPcxHeader H = Header(4, 2, 8, 3, 4, true);
        C.Break(H);
        auto L = LoadPcx(PcxFile(H, Bytes(64, 0xC1)));
        EXPECT_TRUE(L->Aborted);
        EXPECT_TRUE(L->Bitmap.IsEmpty());
    }
    const Bytes Good = RgbFile(2, 2);
    for (size_t Size : {size_t(0), size_t(1), size_t(127)}) {
        auto L = LoadPcx(Bytes(Good.begin(), Good.begin() + long(Size)));
        EXPECT_TRUE(L->Aborted) << Size;
        EXPECT_TRUE(L->Bitmap.IsEmpty());
    }
}

TEST(PcxReaderMalformed, DataSizeBoundsThePicture)
{
    // A data size past the stream is cut to it; one shorter than the
    // picture ends it there, and the rest of the stream is not read.
    const Bytes Whole = RgbFile(4, 6);
    EXPECT_FALSE(LoadPcx(Whole, false, int64_t(Whole.size()) * 10)->Aborted);
    auto L = LoadPcx(Whole, false, PcxHeaderSize + 12 * 3);
    EXPECT_TRUE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetPixelRGB(0, 2).r, 40 * 2 + 1);
    EXPECT_EQ(L->Bitmap.GetPixelRGB(0, 3).r, 0);
}

}  // namespace
