// The JPEG codec against its floor, libjpeg-turbo called directly with the
// same settings: decoding a 4000 x 3000 photograph-like JPEG (quality 90,
// 2x2 chroma) into a 24-bit bitmap, and encoding that bitmap again at
// quality 90. The difference is the codec's own glue (stream managers, the
// error trampoline, row hand-over, bitmap allocation).
//
// Peer: libjpeg-turbo itself (the *Floor benchmarks below; also
// `djpeg -bmp picture.jpg` and `cjpeg -quality 90` on the file written to
// $QUIRE_BENCH_INPUTS/picture.jpg when that variable names a folder).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/bench_support.h"
#include "codecs/jpeg/jpegfilt.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"

namespace {

// Four timed loops work on one shared input, which TheInputs builds once: a computed picture and
// the JPEG our own encoder makes of it. Both decoding loops read that same JPEG, and both encoding
// loops compress that same picture, so each codec benchmark differs from its floor only in the
// calls it makes. Results are dropped after each pass.
constexpr int32_t Width = 4000, Height = 3000;

// Smooth gradients with some texture, like a photograph.
std::unique_ptr<TIEBitmap> Photo()
{
    auto B = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
    for (int32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < Width; ++X) {
            // T stays within -1 to 1, so the first byte runs from 28 to 228. The second peaks at
            // 6998 * 255 / 7000 = 254 and the third at 63 + 149 = 212, so no channel wraps round
            // and adds false edges.
            const double T = std::sin(X * 0.013) * std::cos(Y * 0.011);
            Row[X * 3 + 0] = uint8_t(128 + 100 * T);
            Row[X * 3 + 1] = uint8_t((X + Y) * 255 / (Width + Height));
            Row[X * 3 + 2] = uint8_t(((X * 7) ^ (Y * 3)) & 0x3F) + uint8_t(Y * 150 / Height);
        }
    }
    return B;
}

struct Inputs {
    std::unique_ptr<TIEBitmap> Picture;
    std::vector<uint8_t> Jpeg;
};

const Inputs& TheInputs()
{
    // Built on the first call and kept for the whole run. The benchmarks fetch it before their
    // loops, so neither the drawing nor this first encoding is timed.
    static const Inputs I = [] {
        EnsureStaticInit();
        Inputs R;
        R.Picture = Photo();
        TIOParamsVals Params(nullptr);
        Params.JpegQuality = 90;
        TMemoryStream Out;
        TIEProgressRecord Progress;
        JpegEncodeStream(&Out, R.Picture.get(), Params, Progress);
        R.Jpeg = bench::StreamBytes(Out);
        bench::KeepInput("picture.jpg", R.Jpeg);
        return R;
    }();
    return I;
}

void BM_JpegDecode(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State) {
        // A new stream each pass starts at the first byte again; the bitmap is also new, so its
        // allocation is part of the time.
        TIEMemStream In(I.Jpeg.data(), int64_t(I.Jpeg.size()));
        TIEBitmap Bitmap;
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        benchmark::DoNotOptimize(
            JpegDecodeStream(&In, nullptr, &Bitmap, Params, Progress, false, false, true, false, true, true, -1, false));
    }
    State.SetItemsProcessed(State.iterations());
}

void BM_JpegDecodeFloor(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State) {
        // A fresh picture each time, as a program reading files needs.
        std::unique_ptr<uint8_t[]> Pixels(new uint8_t[size_t(Width) * Height * 3]);
        jpeg_decompress_struct Info;
        jpeg_error_mgr Error;
        // The error handler has to be in place before the create call, which can already report
        // errors through it.
        Info.err = jpeg_std_error(&Error);
        jpeg_create_decompress(&Info);
        jpeg_mem_src(&Info, I.Jpeg.data(), I.Jpeg.size());
        jpeg_read_header(&Info, TRUE);
        // Reading the header sets a default output colour space, so this choice must come after it
        // and before decompression starts.
        Info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&Info);
        while (Info.output_scanline < Info.output_height) {
            // Rows are packed without padding: row 2 starts at byte 2 * 4000 * 3 = 24000.
            // jpeg_read_scanlines advances output_scanline, which ends the loop.
            JSAMPROW Row = Pixels.get() + size_t(Info.output_scanline) * Width * 3;
            jpeg_read_scanlines(&Info, &Row, 1);
        }
        jpeg_finish_decompress(&Info);
        jpeg_destroy_decompress(&Info);
        benchmark::DoNotOptimize(Pixels.get());
    }
    State.SetItemsProcessed(State.iterations());
}

void BM_JpegEncode(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State) {
        TMemoryStream Out;
        TIOParamsVals Params(nullptr);
        Params.JpegQuality = 90;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        JpegEncodeStream(&Out, I.Picture.get(), Params, Progress);
        benchmark::DoNotOptimize(Out.Memory());
    }
    State.SetItemsProcessed(State.iterations());
}

void BM_JpegEncodeFloor(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State) {
        jpeg_compress_struct Info;
        jpeg_error_mgr Error;
        Info.err = jpeg_std_error(&Error);
        jpeg_create_compress(&Info);
        // A null pointer and zero size make jpeg_mem_dest allocate the buffer itself and grow it
        // as needed.
        unsigned char* Out = nullptr;
        unsigned long OutSize = 0;
        jpeg_mem_dest(&Info, &Out, &OutSize);
        Info.image_width = Width;
        Info.image_height = Height;
        Info.input_components = 3;
        Info.in_color_space = JCS_EXT_BGR;
        // The defaults depend on in_color_space, so that is set first; the quality then replaces
        // the default tables.
        jpeg_set_defaults(&Info);
        jpeg_set_quality(&Info, 90, TRUE);
        jpeg_start_compress(&Info, TRUE);
        for (int32_t Y = 0; Y < Height; ++Y) {
            JSAMPROW Row = I.Picture->GetScanline(Y);
            jpeg_write_scanlines(&Info, &Row, 1);
        }
        jpeg_finish_compress(&Info);
        jpeg_destroy_compress(&Info);
        // Destroying the compressor leaves the output buffer to the caller, so without this each
        // pass would leak one JPEG.
        std::free(Out);
    }
    State.SetItemsProcessed(State.iterations());
}

}  // namespace

BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncodeFloor)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
