// Writing TIFF pages: a 100-megapixel RGB picture as LZW (with the
// horizontal predictor) and as Deflate (libtiff with its own choice of
// deflate library, libdeflate where it was built with it, and with zlib,
// the library we code with), and an A4 page at 300 dpi
// (2480 x 3508, bilevel text-like glyphs) as Group 4, each beside libtiff
// writing the same pixels with the same compression, predictor and strip
// layout into memory, in the same run, in alternating pairs. Both sides
// write a whole file into a memory block; libtiff is handed its rows ready
// in file order, ours starts from the bitmap.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

#ifdef QUIRE_HAVE_LIBTIFF
#include <tiffio.h>

#include "bench/bench_libtiff_memory.h"
#endif

namespace {

using bench::Clock;
using bench::Median;

constexpr int32_t PhotoWidth = 12000;
constexpr int32_t PhotoHeight = 8334;  // 100 million pixels
constexpr int32_t PageWidth = 2480;
constexpr int32_t PageHeight = 3508;
// Our strips hold about this many bytes of bitmap rows; libtiff is given
// the same layout.
constexpr int64_t StripBytes = 524288;

TIEBitmap& Photo()
{
    static TIEBitmap* P = bench::NewPhotoLike(PhotoWidth, PhotoHeight, 11);
    return *P;
}

// 1 = white in the bitmap. Lines of words of glyph-like strokes between
// margins, a rule now and then.
TIEBitmap& Page()
{
    static TIEBitmap* P = [] {
        auto* B = new TIEBitmap(PageWidth, PageHeight, ie1g);
        for (int32_t y = 0; y < PageHeight; ++y)
            std::memset(B->GetScanline(y), 0xFF, size_t(B->GetRowLen()));
        auto Black = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                uint8_t* Row = B->GetScanline(y);
                for (int32_t x = x0; x < x1; ++x)
                    Row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
            }
        };
        std::mt19937 Rng(3508);
        auto Random = [&](int32_t N) { return int32_t(Rng() % uint32_t(N)); };
        for (int32_t Line = 220, n = 0; Line + 40 < PageHeight - 220; Line += 48, ++n) {
            if (n % 15 == 14) {
                Black(220, Line + 18, PageWidth - 220, Line + 21);
                continue;
            }
            for (int32_t x = 220 + (n % 15 == 0 ? 90 : 0); x + 32 < PageWidth - 220;) {
                for (int32_t g = 3 + Random(7); g > 0 && x + 32 < PageWidth - 220; --g) {
                    const int32_t W = 16 + Random(10);
                    const int32_t Top = Line + (Random(3) == 0 ? 0 : 9);
                    Black(x + 2, Top, x + 5, Line + 33);
                    if (Random(2))
                        Black(x + W - 6, Top + 6, x + W - 3, Line + 33);
                    if (Random(3) == 0)
                        Black(x + 2, Top + 6, x + W - 3, Top + 9);
                    Black(x + 2, Line + 30, x + W - 4, Line + 33);
                    x += W;
                }
                x += 13;
            }
        }
        return B;
    }();
    return *P;
}

// ---- Ours

struct TOurs {
    TMemoryStream Stream;
    int64_t Size = 0;
};

double OurEncode(TIEBitmap& Source, int32_t Compression, bool Bilevel, TOurs& Out)
{
    TIOParamsVals Params(nullptr);
    Params.TiffCompression = uint8_t(Compression);
    Params.BitsPerSample = Bilevel ? 1 : 8;
    Params.SamplesPerPixel = Bilevel ? 1 : 3;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Out.Stream.SetPosition(0);
    const auto T0 = Clock::now();
    TiffEncodeStream(&Out.Stream, false, &Source, Params, Progress);
    const auto T1 = Clock::now();
    Out.Size = Out.Stream.GetPosition();
    if (Aborting) {
        std::fprintf(stderr, "bench_tiff_encode: our writer failed\n");
        std::exit(1);
    }
    return bench::Seconds(T0, T1) * 1e3;
}

#ifdef QUIRE_HAVE_LIBTIFF

// ---- libtiff, writing into memory through its client I/O

using bench::TMemoryTiff;

// The rows as libtiff takes them: red, green, blue; 1 = black for the fax
// page (MinIsWhite).
struct TPeerInput {
    std::vector<uint8_t> Rows;
    int32_t Width, Height, Samples, Bits;
    int64_t RowBytes;
};

const TPeerInput& PhotoRows()
{
    static const TPeerInput In = [] {
        TPeerInput I{bench::PackedRows(Photo()), PhotoWidth, PhotoHeight, 3, 8, int64_t(PhotoWidth) * 3};
        for (size_t i = 0; i < I.Rows.size(); i += 3)
            std::swap(I.Rows[i], I.Rows[i + 2]);
        return I;
    }();
    return In;
}

const TPeerInput& PageRows()
{
    static const TPeerInput In = [] {
        const int64_t RowBytes = (PageWidth + 7) / 8;
        TPeerInput I{std::vector<uint8_t>(size_t(RowBytes * PageHeight)), PageWidth, PageHeight, 1, 1, RowBytes};
        for (int32_t y = 0; y < PageHeight; ++y)
            for (int64_t b = 0; b < RowBytes; ++b)
                I.Rows[size_t(y * RowBytes + b)] = uint8_t(~Page().GetScanline(y)[b]);
        return I;
    }();
    return In;
}

double PeerEncode(const TPeerInput& In, uint16_t Compression, uint16_t Predictor, int64_t RowsPerStrip, bool Zlib,
                  TMemoryTiff& Out, std::vector<uint8_t>& Scratch)
{
    Out.Position = Out.End = 0;
    const auto T0 = Clock::now();
    TIFF* T = bench::OpenMemoryTiff(Out, "w");
    TIFFSetField(T, TIFFTAG_IMAGEWIDTH, uint32_t(In.Width));
    TIFFSetField(T, TIFFTAG_IMAGELENGTH, uint32_t(In.Height));
    TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, uint16_t(In.Bits));
    TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, uint16_t(In.Samples));
    TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(T, TIFFTAG_PHOTOMETRIC, In.Samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(T, TIFFTAG_COMPRESSION, Compression);
    if (Predictor != 1)
        TIFFSetField(T, TIFFTAG_PREDICTOR, Predictor);
    TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, uint32_t(RowsPerStrip));
    if (Zlib)
        TIFFSetField(T, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    for (int64_t First = 0, Strip = 0; First < In.Height; First += RowsPerStrip, ++Strip) {
        const int64_t Rows = std::min<int64_t>(RowsPerStrip, In.Height - First);
        const size_t Bytes = size_t(Rows * In.RowBytes);
        // The predictor works in place: libtiff gets a copy, as a caller
        // that keeps its picture would give it.
        Scratch.assign(In.Rows.begin() + ptrdiff_t(First * In.RowBytes),
                       In.Rows.begin() + ptrdiff_t(First * In.RowBytes) + ptrdiff_t(Bytes));
        TIFFWriteEncodedStrip(T, uint32_t(Strip), Scratch.data(), tmsize_t(Bytes));
    }
    TIFFClose(T);
    const auto T1 = Clock::now();
    return bench::Seconds(T0, T1) * 1e3;
}

#endif

// ---- The pairs

struct TCase {
    const char* Name;
    bool Bilevel;
    int32_t OurCompression;
    uint16_t PeerCompression, PeerPredictor;
    bool PeerZlib;
};

const TCase Cases[] = {
    {"Lzw100MP", false, 5, 5, 2, false},
    {"Deflate100MP", false, 9, 8, 1, false},
    {"Deflate100MP_libtiff_over_zlib", false, 9, 8, 1, true},
    {"G4Page", true, 4, 4, 1, false},
};
constexpr int CaseCount = 4;

bench::TPairTimes Sides[CaseCount];
int64_t OurBytes[CaseCount], PeerBytes[CaseCount];

void RunCase(benchmark::State& State, int Index)
{
    const TCase& C = Cases[Index];
    TIEBitmap& Source = C.Bilevel ? Page() : Photo();
    TOurs Ours;
    auto RunOurs = [&] { return OurEncode(Source, C.OurCompression, C.Bilevel, Ours); };
    std::function<double()> RunPeer;
#ifdef QUIRE_HAVE_LIBTIFF
    const TPeerInput& In = C.Bilevel ? PageRows() : PhotoRows();
    // Our layout: strips of about StripBytes of bitmap rows; one strip for
    // Deflate.
    const int64_t Strips = std::max<int64_t>(int64_t(Source.GetHeight()) * Source.GetRowLen() / StripBytes, 1);
    const int64_t RowsPerStrip = C.OurCompression == 9 ? In.Height : std::max<int64_t>(In.Height / Strips, 1);
    TMemoryTiff Out;
    Out.Bytes.reserve(In.Rows.size() + (size_t(1) << 20));
    std::vector<uint8_t> Scratch;
    RunPeer = [&] {
        return PeerEncode(In, C.PeerCompression, C.PeerPredictor, RowsPerStrip, C.PeerZlib, Out, Scratch);
    };
#endif
    bench::RunPairs(State, Sides[Index], RunOurs, RunPeer, "libtiff_ms");
    OurBytes[Index] = Ours.Size;
#ifdef QUIRE_HAVE_LIBTIFF
    PeerBytes[Index] = int64_t(Out.End);
#endif
}

void BM_Lzw(benchmark::State& State)
{
    RunCase(State, 0);
}
void BM_Deflate(benchmark::State& State)
{
    RunCase(State, 1);
}
void BM_DeflateZlib(benchmark::State& State)
{
    RunCase(State, 2);
}
void BM_G4(benchmark::State& State)
{
    RunCase(State, 3);
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 5);
    EnsureStaticInit();
    bench::RegisterPairs("TiffEncode/Lzw100MP/ours_vs_libtiff", BM_Lzw, Pairs);
    bench::RegisterPairs("TiffEncode/Deflate100MP/ours_vs_libtiff", BM_Deflate, Pairs);
    bench::RegisterPairs("TiffEncode/Deflate100MP/ours_vs_libtiff_over_zlib", BM_DeflateZlib, Pairs);
    bench::RegisterPairs("TiffEncode/G4Page/ours_vs_libtiff", BM_G4, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int i = 0; i < CaseCount; ++i) {
        if (Sides[i].Ours.empty())
            continue;
        std::printf("%s, %zu pairs: ours %.1f ms (%lld bytes), libtiff %.1f ms (%lld bytes) (medians)", Cases[i].Name,
                    Sides[i].Ours.size(), Median(Sides[i].Ours), (long long)OurBytes[i], Median(Sides[i].Peer),
                    (long long)PeerBytes[i]);
        bench::PrintPairRatio(Sides[i], "libtiff");
    }
    return 0;
}
