// Group 4 fax coding of one A4 page at 300 dpi (2480 x 3508, a generated
// page of text-like glyphs): our row encoder and decoder against libtiff's
// CCITT Group 4 codec on the same page, in the same run. libtiff works on an
// in-memory TIFF (no file system) with the page as one strip, so both sides
// do the coding and little else. The tiffcp program (`tiffcp -c g4`, and
// `tiffcp -c none` to decode) is timed on the same page in the same run,
// process start and file I/O included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>

#include "codecs/ccitt/tifccitt.h"
#include "platform/system/streams.h"
#include "tests/peer_tools.h"

#ifdef QUIRE_HAVE_LIBTIFF
#include <tiffio.h>

#include "bench/bench_libtiff_memory.h"
#endif

namespace {

constexpr int32_t PageWidth = 2480;
constexpr int32_t PageHeight = 3508;
constexpr int64_t RowBytes = (PageWidth + 7) / 8;

// 1 = black. Margins of 200 pixels; lines of text 50 pixels apart, each a
// run of words of glyphs 18 to 26 pixels wide made of strokes, with rules
// and a few solid blocks between paragraphs.
std::vector<uint8_t> MakePage()
{
    std::vector<uint8_t> Page(size_t(RowBytes * PageHeight), 0);
    auto Set = [&](int32_t X, int32_t Y) { Page[size_t(Y * RowBytes + X / 8)] |= uint8_t(0x80 >> (X % 8)); };
    auto Box = [&](int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
        for (int32_t Y = Y0; Y < Y1; ++Y)
            for (int32_t X = X0; X < X1; ++X)
                Set(X, Y);
    };
    std::mt19937 Rng(2480);
    auto Random = [&](int32_t N) { return int32_t(Rng() % uint32_t(N)); };
    const int32_t Margin = 200;
    for (int32_t Line = Margin, Row = 0; Line + 40 < PageHeight - Margin; Line += 50, ++Row) {
        if (Row % 12 == 11) {
            Box(Margin, Line + 20, PageWidth - Margin, Line + 23);  // a rule
            continue;
        }
        int32_t X = Margin + (Row % 12 == 0 ? 80 : 0);
        const int32_t End = PageWidth - Margin - (Row % 12 == 10 ? 900 : 0);
        while (X + 30 < End) {
            for (int32_t Glyphs = 2 + Random(8); Glyphs > 0 && X + 30 < End; --Glyphs) {
                const int32_t W = 18 + Random(9);
                const int32_t Top = Line + (Random(4) == 0 ? 0 : 10);
                const int32_t Bottom = Line + 34 + (Random(6) == 0 ? 10 : 0);
                Box(X + 2, Top, X + 5, Bottom);  // a stem
                if (Random(2))
                    Box(X + W - 6, Top + 8, X + W - 3, Bottom);  // a second stem
                if (Random(2))
                    Box(X + 2, Top + 8, X + W - 3, Top + 11);  // a bar
                Box(X + 2, Bottom - 3, X + W - 3 - Random(6), Bottom);  // a foot
                X += W;
            }
            X += 14;  // space between words
        }
    }
    return Page;
}

const std::vector<uint8_t>& Page()
{
    static const std::vector<uint8_t> P = MakePage();
    return P;
}

std::vector<uint8_t> OurG4(const std::vector<uint8_t>& Bits)
{
    TMemoryStream S;
    uint8_t PendingByte = 0;
    int32_t PendingBits = 0;
    uint8_t* RefLine = nullptr;
    for (int32_t Y = 0; Y < PageHeight; ++Y)
        CcittEncodeG4Row(Bits.data() + Y * RowBytes, PageWidth, &S, PendingByte, PendingBits, RefLine, nullptr, 1);
    CcittEncodeG4Row(nullptr, 0, &S, PendingByte, PendingBits, RefLine, nullptr, 1);
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return std::vector<uint8_t>(P, P + S.GetSize());
}

// Decoded rows hold 1 = white.
void OurG4Decode(const std::vector<uint8_t>& Coded, std::vector<uint8_t>& Rows)
{
    std::vector<uint8_t> RefLine(size_t(RowBytes), 0xFF);
    int64_t BitPos = 0;
    for (int32_t Y = 0; Y < PageHeight; ++Y)
        BitPos = CcittDecode2D(Rows.data() + Y * RowBytes, Coded.data(), int64_t(Coded.size()), PageWidth,
                               RefLine.data(), BitPos, 1, false);
}

void Fail(const char* What)
{
    std::fprintf(stderr, "bench_ccitt: %s\n", What);
    std::exit(1);
}

void SetCounters(benchmark::State& State, size_t CodedBytes)
{
    State.SetBytesProcessed(int64_t(State.iterations()) * RowBytes * PageHeight);
    State.counters["coded_bytes"] = double(CodedBytes);
    State.counters["rows_per_s"] =
        benchmark::Counter(double(PageHeight), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_QuireG4Encode(benchmark::State& State)
{
    size_t Size = 0;
    for (auto _ : State) {
        const std::vector<uint8_t> Coded = OurG4(Page());
        Size = Coded.size();
        benchmark::DoNotOptimize(Coded.data());
    }
    SetCounters(State, Size);
}
BENCHMARK(BM_QuireG4Encode)->Unit(benchmark::kMillisecond);

void BM_QuireG4Decode(benchmark::State& State)
{
    const std::vector<uint8_t> Coded = OurG4(Page());
    std::vector<uint8_t> Rows(Page().size());
    OurG4Decode(Coded, Rows);
    for (size_t i = 0; i < Rows.size(); ++i)
        if (uint8_t(~Rows[i]) != Page()[i])
            Fail("our G4 decoding does not give the page back");
    for (auto _ : State) {
        OurG4Decode(Coded, Rows);
        benchmark::DoNotOptimize(Rows.data());
    }
    SetCounters(State, Coded.size());
}
BENCHMARK(BM_QuireG4Decode)->Unit(benchmark::kMillisecond);

#ifdef QUIRE_HAVE_LIBTIFF

using bench::TMemoryTiff;

// The page as one strip of a TIFF in memory, coded with Compression.
TMemoryTiff PageTiff(std::vector<uint8_t>& Bits, uint16_t Compression)
{
    TMemoryTiff M;
    M.Bytes.reserve(1 << 20);
    TIFF* T = bench::OpenMemoryTiff(M, "w");
    if (!T)
        Fail("libtiff cannot open a memory TIFF");
    TIFFSetField(T, TIFFTAG_IMAGEWIDTH, uint32_t(PageWidth));
    TIFFSetField(T, TIFFTAG_IMAGELENGTH, uint32_t(PageHeight));
    TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(T, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(T, TIFFTAG_COMPRESSION, Compression);
    TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, uint32_t(PageHeight));
    if (TIFFWriteEncodedStrip(T, 0, Bits.data(), tmsize_t(Bits.size())) < 0)
        Fail("libtiff cannot write the page");
    TIFFClose(T);
    return M;
}

TMemoryTiff LibtiffG4(std::vector<uint8_t>& Bits)
{
    return PageTiff(Bits, COMPRESSION_CCITTFAX4);
}

void BM_LibtiffG4Encode(benchmark::State& State)
{
    std::vector<uint8_t> Bits = Page();  // libtiff may work in the caller's buffer
    size_t Size = 0;
    for (auto _ : State) {
        TMemoryTiff M = LibtiffG4(Bits);
        Size = M.Bytes.size();
        benchmark::DoNotOptimize(M.Bytes.data());
    }
    SetCounters(State, Size);
}
BENCHMARK(BM_LibtiffG4Encode)->Unit(benchmark::kMillisecond);

void BM_LibtiffG4Decode(benchmark::State& State)
{
    std::vector<uint8_t> Bits = Page();
    TMemoryTiff M = LibtiffG4(Bits);
    std::vector<uint8_t> Rows(Page().size());
    auto DecodeOnce = [&] {
        TIFF* T = bench::OpenMemoryTiff(M, "r");
        if (!T || TIFFReadEncodedStrip(T, 0, Rows.data(), tmsize_t(Rows.size())) < 0)
            Fail("libtiff cannot read the page");
        TIFFClose(T);
    };
    DecodeOnce();
    if (Rows != Page())
        Fail("libtiff's G4 decoding does not give the page back");
    // The same page both ways: libtiff decodes our coding, we decode its.
    std::vector<uint8_t> Ours(Page().size());
    TMemoryTiff Check = M;
    TIFF* T = bench::OpenMemoryTiff(Check, "r");
    uint64_t* Offsets = nullptr;
    uint64_t* Counts = nullptr;
    if (!T || !TIFFGetField(T, TIFFTAG_STRIPOFFSETS, &Offsets) || !TIFFGetField(T, TIFFTAG_STRIPBYTECOUNTS, &Counts))
        Fail("libtiff's TIFF has no strip");
    const std::vector<uint8_t> Theirs(M.Bytes.begin() + std::ptrdiff_t(Offsets[0]),
                                      M.Bytes.begin() + std::ptrdiff_t(Offsets[0] + Counts[0]));
    TIFFClose(T);
    OurG4Decode(Theirs, Ours);
    for (size_t i = 0; i < Ours.size(); ++i)
        if (uint8_t(~Ours[i]) != Page()[i])
            Fail("we do not decode libtiff's G4 page");

    for (auto _ : State) {
        DecodeOnce();
        benchmark::DoNotOptimize(Rows.data());
    }
    SetCounters(State, Theirs.size());
}
BENCHMARK(BM_LibtiffG4Decode)->Unit(benchmark::kMillisecond);

// The same work by the tiffcp program, as a user would run it: these
// figures include starting the process and the file I/O, which the
// in-memory figures above leave out.
// A scratch folder for tiffcp's files, removed when the program ends.
struct TScratchFolder {
    std::string Path;
    TScratchFolder()
    {
        char Template[] = "/tmp/bench_ccitt_XXXXXX";
        if (const char* Made = mkdtemp(Template))
            Path = Made;
    }
    ~TScratchFolder()
    {
        std::error_code Ignored;
        if (!Path.empty())
            std::filesystem::remove_all(Path, Ignored);
    }
};

const std::string& TiffcpFolder()
{
    static const TScratchFolder Folder;
    return Folder.Path;
}

bool TiffcpRuns()
{
    return peer::HaveTool("tiffcp") && !TiffcpFolder().empty();
}

void WriteFile(const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    if (!peer::WriteFileBytes(Name, Bytes))
        Fail("cannot write a file for tiffcp");
}

// An uncompressed TIFF of the page in the scratch folder.
std::string PlainTiff()
{
    std::vector<uint8_t> Bits = Page();
    const std::string Name = TiffcpFolder() + "/plain.tif";
    WriteFile(Name, PageTiff(Bits, COMPRESSION_NONE).Bytes);
    return Name;
}

void RunTiffcp(const std::string& Arguments)
{
    if (!peer::RunQuiet("tiffcp " + Arguments))
        Fail("tiffcp failed");
}

size_t FileSize(const std::string& Name)
{
    FILE* F = std::fopen(Name.c_str(), "rb");
    if (!F)
        return 0;
    std::fseek(F, 0, SEEK_END);
    const long Size = std::ftell(F);
    std::fclose(F);
    return Size > 0 ? size_t(Size) : 0;
}

void BM_TiffcpG4Encode(benchmark::State& State)
{
    if (!TiffcpRuns()) {
        State.SkipWithError("tiffcp (package libtiff-tools) is not installed");
        return;
    }
    const std::string Plain = PlainTiff(), Coded = TiffcpFolder() + "/g4.tif";
    for (auto _ : State)
        RunTiffcp("-c g4 -r " + std::to_string(PageHeight) + " " + Plain + " " + Coded);
    SetCounters(State, FileSize(Coded));
}
BENCHMARK(BM_TiffcpG4Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffcpG4Decode(benchmark::State& State)
{
    if (!TiffcpRuns()) {
        State.SkipWithError("tiffcp (package libtiff-tools) is not installed");
        return;
    }
    const std::string Coded = TiffcpFolder() + "/g4.tif", Plain = TiffcpFolder() + "/decoded.tif";
    RunTiffcp("-c g4 -r " + std::to_string(PageHeight) + " " + PlainTiff() + " " + Coded);
    for (auto _ : State)
        RunTiffcp("-c none " + Coded + " " + Plain);
    SetCounters(State, FileSize(Coded));
}
BENCHMARK(BM_TiffcpG4Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace

BENCHMARK_MAIN();
