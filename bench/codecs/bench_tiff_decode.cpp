// Decoding TIFF pages in memory: a 100-megapixel RGB photo with LZW (and
// the horizontal predictor, as most writers store photos) and with
// Deflate, and a 2480 x 3508 Group 4 fax page (an A4 page at 300 dpi),
// ours against libtiff on the same bytes in the same run. libtiff writes
// the files, so that both sides read what the common writer makes.
//
// Each benchmark runs alternating pairs (libtiff, ours, libtiff, ours...)
// and reports the medians and the median of the per-pair ratios.
// --pairs N sets the number of pairs (default 5).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"

#ifdef QUIRE_HAVE_LIBTIFF
#include <tiffio.h>

#include "bench/bench_libtiff_memory.h"
#endif

namespace {

[[noreturn]] void Fail(const char* Why)
{
    std::fprintf(stderr, "bench_tiff_decode: %s\n", Why);
    std::exit(1);
}

int Pairs = 5;

constexpr int32_t PhotoSide = 10000;  // 100 megapixels
constexpr int32_t FaxWidth = 2480, FaxHeight = 3508;

// Our reader on a TIFF in memory; the milliseconds it took.
double OursDecode(const std::vector<uint8_t>& File, TIEBitmap& Bitmap)
{
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    std::unique_ptr<TIEMask> Mask;
    int32_t Pages = 0;
    const auto Start = bench::Clock::now();
    TiffDecodeStream(&Bitmap, &Stream, Pages, &Params, Progress, false, Mask, false, true, false);
    const double Ms = bench::Seconds(Start, bench::Clock::now()) * 1e3;
    if (Aborting || Bitmap.GetWidth() == 0)
        Fail("our reader refused a page");
    return Ms;
}

// A text-like fax page: lines of glyph-sized blots on white, 1 = black.
std::vector<uint8_t> FaxPage()
{
    const int32_t RowBytes = FaxWidth / 8;
    std::vector<uint8_t> Bits(size_t(RowBytes) * FaxHeight, 0);
    uint32_t Seed = 7;
    for (int32_t Line = 200; Line + 40 < FaxHeight - 200; Line += 60)
        for (int32_t X = 150; X + 30 < FaxWidth - 150; X += 28) {
            Seed = Seed * 1664525u + 1013904223u;
            if ((Seed >> 28) < 3)
                continue;
            const int32_t W = 8 + int32_t(Seed >> 29) * 3, H = 20 + int32_t((Seed >> 24) & 15);
            for (int32_t y = Line; y < Line + H; ++y)
                for (int32_t x = X; x < X + W; ++x)
                    if (((x * 7 + y * 3 + int32_t(Seed >> 20)) % 11) < 8)
                        Bits[size_t(y) * RowBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    return Bits;
}

#ifdef QUIRE_HAVE_LIBTIFF

using bench::TMemoryTiff;

// The photo as an RGB TIFF in strips of 32 rows with Compression (and the
// predictor).
std::vector<uint8_t> PhotoTiff(uint16_t Compression)
{
    TIEBitmap Photo;
    bench::FillPhotoLike(Photo, PhotoSide, PhotoSide, 11);
    TMemoryTiff M;
    TIFF* T = bench::OpenMemoryTiff(M, "w");
    if (!T)
        Fail("libtiff cannot open a memory TIFF");
    TIFFSetField(T, TIFFTAG_IMAGEWIDTH, uint32_t(PhotoSide));
    TIFFSetField(T, TIFFTAG_IMAGELENGTH, uint32_t(PhotoSide));
    TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(T, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(T, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(T, TIFFTAG_COMPRESSION, Compression);
    TIFFSetField(T, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, uint32_t(32));
    std::vector<uint8_t> Row(size_t(PhotoSide) * 3);
    for (int32_t y = 0; y < PhotoSide; ++y) {
        const uint8_t* Bgr = Photo.GetScanline(y);
        for (int32_t x = 0; x < PhotoSide; ++x) {
            Row[3 * size_t(x)] = Bgr[3 * x + 2];
            Row[3 * size_t(x) + 1] = Bgr[3 * x + 1];
            Row[3 * size_t(x) + 2] = Bgr[3 * x];
        }
        if (TIFFWriteScanline(T, Row.data(), uint32_t(y), 0) < 0)
            Fail("libtiff cannot write the photo");
    }
    TIFFClose(T);
    return std::move(M.Bytes);
}

std::vector<uint8_t> FaxTiff()
{
    std::vector<uint8_t> Bits = FaxPage();
    TMemoryTiff M;
    TIFF* T = bench::OpenMemoryTiff(M, "w");
    if (!T)
        Fail("libtiff cannot open a memory TIFF");
    TIFFSetField(T, TIFFTAG_IMAGEWIDTH, uint32_t(FaxWidth));
    TIFFSetField(T, TIFFTAG_IMAGELENGTH, uint32_t(FaxHeight));
    TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(T, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(T, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX4));
    TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, uint32_t(FaxHeight));
    if (TIFFWriteEncodedStrip(T, 0, Bits.data(), tmsize_t(Bits.size())) < 0)
        Fail("libtiff cannot write the fax page");
    TIFFClose(T);
    return std::move(M.Bytes);
}

// libtiff decoding every strip into a new picture buffer, as a load
// makes a new picture (ours allocates its bitmap each time too); the
// milliseconds.
double LibtiffDecode(std::vector<uint8_t>& File, std::vector<uint8_t>& Out)
{
    TMemoryTiff M;
    M.Bytes.swap(File);
    std::vector<uint8_t>().swap(Out);
    const auto Start = bench::Clock::now();
    TIFF* T = bench::OpenMemoryTiff(M, "r");
    if (!T)
        Fail("libtiff cannot open the page");
    const tmsize_t StripSize = TIFFStripSize(T);
    const uint32_t Strips = TIFFNumberOfStrips(T);
    Out.resize(size_t(StripSize) * Strips);
    for (uint32_t s = 0; s < Strips; ++s)
        if (TIFFReadEncodedStrip(T, s, Out.data() + size_t(s) * size_t(StripSize), StripSize) < 0)
            Fail("libtiff cannot read a strip");
    TIFFClose(T);
    const double Ms = bench::Seconds(Start, bench::Clock::now()) * 1e3;
    M.Bytes.swap(File);
    return Ms;
}

// Our pixels against libtiff's (red, green, blue against our blue, green,
// red; for the fax page, libtiff's 1 = black against our 1 = white).
void CheckSame(TIEBitmap& Ours, const std::vector<uint8_t>& Theirs)
{
    const int32_t W = Ours.GetWidth(), H = Ours.GetHeight();
    const bool Bilevel = Ours.GetPixelFormat() == ie1g;
    const size_t RowBytes = Bilevel ? size_t(W + 7) / 8 : size_t(W) * 3;
    for (int32_t y = 0; y < H; y += 97) {
        const uint8_t* O = Ours.GetScanline(y);
        const uint8_t* P = Theirs.data() + size_t(y) * RowBytes;
        for (size_t i = 0; i < RowBytes; ++i) {
            const uint8_t Expected = Bilevel ? uint8_t(~P[i]) : P[i - i % 3 + 2 - i % 3];
            if (O[i] != Expected)
                Fail("our pixels differ from libtiff's");
        }
    }
}

#endif

void Decode(benchmark::State& State, const char* Name, const std::vector<uint8_t>& (*File)())
{
    std::vector<uint8_t> Data = File();
    TIEBitmap Ours;
    Ours.MinFileSize = INT64_MAX;
    bench::TPairTimes Sides;
#ifdef QUIRE_HAVE_LIBTIFF
    std::vector<uint8_t> Theirs;
    LibtiffDecode(Data, Theirs);
    OursDecode(Data, Ours);
    CheckSame(Ours, Theirs);
    bench::RunPairs(
        State, Sides, [&] { return OursDecode(Data, Ours); }, [&] { return LibtiffDecode(Data, Theirs); },
        "libtiff_ms");
#else
    bench::RunPairs(State, Sides, [&] { return OursDecode(Data, Ours); }, nullptr, "");
#endif
    std::printf("%s: ours %.1f ms", Name, bench::Median(Sides.Ours));
    if (!Sides.Peer.empty())
        std::printf(", libtiff %.1f ms", bench::Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "libtiff");
}

#ifdef QUIRE_HAVE_LIBTIFF
const std::vector<uint8_t>& LzwPhoto()
{
    static const std::vector<uint8_t> File = PhotoTiff(COMPRESSION_LZW);
    return File;
}
const std::vector<uint8_t>& DeflatePhoto()
{
    static const std::vector<uint8_t> File = PhotoTiff(COMPRESSION_ADOBE_DEFLATE);
    return File;
}
const std::vector<uint8_t>& FaxFile()
{
    static const std::vector<uint8_t> File = FaxTiff();
    return File;
}
#endif

void BM_TiffDecodeLzwRgb100Mp(benchmark::State& State)
{
#ifdef QUIRE_HAVE_LIBTIFF
    Decode(State, "TiffDecode/LzwPredictorRgb100Mp", LzwPhoto);
#else
    State.SkipWithError("libtiff is needed to write the input");
#endif
}

void BM_TiffDecodeDeflateRgb100Mp(benchmark::State& State)
{
#ifdef QUIRE_HAVE_LIBTIFF
    Decode(State, "TiffDecode/DeflatePredictorRgb100Mp", DeflatePhoto);
#else
    State.SkipWithError("libtiff is needed to write the input");
#endif
}

void BM_TiffDecodeG4A4Page(benchmark::State& State)
{
#ifdef QUIRE_HAVE_LIBTIFF
    Decode(State, "TiffDecode/G4Page2480x3508", FaxFile);
#else
    State.SkipWithError("libtiff is needed to write the input");
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    Pairs = bench::TakePairsOption(argc, argv, Pairs);
    EnsureStaticInit();
    bench::RegisterPairs("TiffDecode/LzwPredictorRgb100Mp", BM_TiffDecodeLzwRgb100Mp, Pairs);
    bench::RegisterPairs("TiffDecode/DeflatePredictorRgb100Mp", BM_TiffDecodeDeflateRgb100Mp, Pairs);
    bench::RegisterPairs("TiffDecode/G4Page2480x3508", BM_TiffDecodeG4A4Page, Pairs * 4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
