// The JPEG 2000 codec against its floor, OpenJPEG called directly with the
// same settings: decoding a 4000 x 3000 photograph-like picture (JP2, 10:1
// irreversible, one layer) into 24-bit rows, and encoding those rows again
// with the same settings. The difference is the codec's own glue (stream
// callbacks over the library's streams, the header checks, the plane-to-row
// conversion and bitmap allocation, the row-to-plane fill).
//
// Peer: OpenJPEG itself (the *Floor benchmarks below; also `opj_decompress`
// and `opj_compress -r 10 -I` on the file written to
// $QUIRE_BENCH_INPUTS/picture.jp2 when that variable names a folder).
//
// A thumbnail (200 x 150 asked) reads the reduced resolution the code
// stream offers: BM_Jpeg2000Thumbnail against OpenJPEG's own decode at the
// same reduction (BM_Jpeg2000ThumbnailFloor), on the picture above or, when
// $QUIRE_BENCH_J2K names a JPEG 2000 file (a 12000 x 9000 one-tile picture,
// say), on that file, whose reduction is then the one `opj_decompress -r N`
// is compared with (printed once).
//
// Our decode runs in the decoding program, the floor in this process: on a
// virtual machine, whose cores change speed with their neighbours' load,
// the two may run on cores of different speed for a whole run. Pin the run
// to one core (`taskset -c N bench_jpeg2000`) so that both sides share it;
// the decoding program inherits the pinning.

#include <benchmark/benchmark.h>

#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/jpeg2000/iej2000.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"

namespace {

constexpr int32_t Width = 4000, Height = 3000;
constexpr double Rate = 0.1;  // 10:1

struct Inputs {
    TIEBitmap* Picture = nullptr;
    std::vector<uint8_t> Rows;  // packed BGR, first row first
    std::vector<uint8_t> Jp2;
};

const Inputs& TheInputs()
{
    static const Inputs I = [] {
        EnsureStaticInit();
        Inputs R;
        R.Picture = bench::NewPhotoLike(Width, Height, 7);
        R.Rows = bench::PackedRows(*R.Picture);
        TIOParamsVals Params(nullptr);
        Params.J2kRate = Rate;
        TMemoryStream Out;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Jpeg2000EncodeStream(&Out, R.Picture, Params, Progress, Jpeg2000FormatJp2);
        R.Jp2 = bench::StreamBytes(Out);
        bench::KeepInput("picture.jp2", R.Jp2);
        return R;
    }();
    return I;
}

// ---- The floor's own memory streams, as a program calling OpenJPEG would
// write them.
struct MemoryIn {
    const uint8_t* Data;
    size_t Size, At;
};

OPJ_SIZE_T ReadMemory(void* Buffer, OPJ_SIZE_T Count, void* User)
{
    auto& M = *static_cast<MemoryIn*>(User);
    if (M.At >= M.Size)
        return OPJ_SIZE_T(-1);
    const size_t N = std::min(Count, M.Size - M.At);
    std::memcpy(Buffer, M.Data + M.At, N);
    M.At += N;
    return N;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T Count, void* User)
{
    auto& M = *static_cast<MemoryIn*>(User);
    M.At = size_t(std::min<int64_t>(int64_t(M.Size), int64_t(M.At) + Count));
    return Count;
}

OPJ_BOOL SeekMemory(OPJ_OFF_T To, void* User)
{
    auto& M = *static_cast<MemoryIn*>(User);
    if (To < 0 || size_t(To) > M.Size)
        return OPJ_FALSE;
    M.At = size_t(To);
    return OPJ_TRUE;
}

struct MemoryOut {
    std::vector<uint8_t> Data;
    size_t At = 0;
};

OPJ_SIZE_T WriteMemory(void* Buffer, OPJ_SIZE_T Count, void* User)
{
    auto& M = *static_cast<MemoryOut*>(User);
    if (M.At + Count > M.Data.size())
        M.Data.resize(M.At + Count);
    std::memcpy(M.Data.data() + M.At, Buffer, Count);
    M.At += Count;
    return Count;
}

OPJ_OFF_T SkipOut(OPJ_OFF_T Count, void* User)
{
    auto& M = *static_cast<MemoryOut*>(User);
    M.At += size_t(Count);
    if (M.At > M.Data.size())
        M.Data.resize(M.At);
    return Count;
}

OPJ_BOOL SeekOut(OPJ_OFF_T To, void* User)
{
    auto& M = *static_cast<MemoryOut*>(User);
    M.At = size_t(To);
    if (M.At > M.Data.size())
        M.Data.resize(M.At);
    return OPJ_TRUE;
}

bool OurDecode(const Inputs& I)
{
    return bench::DecodeFromMemory(I.Jp2, Width, [](TStream* In, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                    TIEProgressRecord& Progress) {
        Jpeg2000DecodeStream(In, Bitmap, Params, Progress, false);
    });
}

void BM_Jpeg2000Decode(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State)
        if (!OurDecode(I))
            State.SkipWithError("decode failed");
    State.SetItemsProcessed(State.iterations());
}

// OpenJPEG's decode and the plainest interleave of its planes into 24-bit
// rows: what any caller needs before it has pixels.
bool FloorDecode(const Inputs& I)
{
    {
        MemoryIn M{I.Jp2.data(), I.Jp2.size(), 0};
        opj_stream_t* Stream = opj_stream_create(1 << 16, OPJ_TRUE);
        opj_stream_set_user_data(Stream, &M, nullptr);
        opj_stream_set_user_data_length(Stream, M.Size);
        opj_stream_set_read_function(Stream, ReadMemory);
        opj_stream_set_skip_function(Stream, SkipMemory);
        opj_stream_set_seek_function(Stream, SeekMemory);
        opj_codec_t* Codec = opj_create_decompress(OPJ_CODEC_JP2);
        opj_dparameters_t Parameters;
        opj_set_default_decoder_parameters(&Parameters);
        opj_setup_decoder(Codec, &Parameters);
        opj_image_t* Image = nullptr;
        if (!opj_read_header(Stream, Codec, &Image) || !opj_decode(Codec, Stream, Image) ||
            !opj_end_decompress(Codec, Stream))
            return false;
        std::unique_ptr<uint8_t[]> Pixels(new uint8_t[size_t(Width) * Height * 3]);
        const OPJ_INT32 *R = Image->comps[0].data, *G = Image->comps[1].data, *B = Image->comps[2].data;
        for (size_t P = 0; P < size_t(Width) * Height; ++P) {
            Pixels[P * 3] = uint8_t(B[P]);
            Pixels[P * 3 + 1] = uint8_t(G[P]);
            Pixels[P * 3 + 2] = uint8_t(R[P]);
        }
        benchmark::DoNotOptimize(Pixels.get());
        opj_image_destroy(Image);
        opj_destroy_codec(Codec);
        opj_stream_destroy(Stream);
        return true;
    }
}

void BM_Jpeg2000DecodeFloor(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State)
        if (!FloorDecode(I))
            State.SkipWithError("decode failed");
    State.SetItemsProcessed(State.iterations());
}

bool OurEncode(const Inputs& I)
{
    {
        TMemoryStream Out;
        TIOParamsVals Params(nullptr);
        Params.J2kRate = Rate;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Jpeg2000EncodeStream(&Out, I.Picture, Params, Progress, Jpeg2000FormatJp2);
        benchmark::DoNotOptimize(Out.Memory());
        return !Aborting;
    }
}

void BM_Jpeg2000Encode(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State)
        if (!OurEncode(I))
            State.SkipWithError("encode failed");
    State.SetItemsProcessed(State.iterations());
}

// OpenJPEG's encode with the same settings from the packed rows.
bool FloorEncode(const Inputs& I)
{
    {
        opj_image_cmptparm_t Parts[3] = {};
        for (auto& P : Parts) {
            P.dx = P.dy = 1;
            P.w = Width;
            P.h = Height;
            P.prec = 8;
        }
        opj_image_t* Image = opj_image_create(3, Parts, OPJ_CLRSPC_SRGB);
        Image->x1 = Width;
        Image->y1 = Height;
        OPJ_INT32 *R = Image->comps[0].data, *G = Image->comps[1].data, *B = Image->comps[2].data;
        for (size_t P = 0; P < size_t(Width) * Height; ++P) {
            B[P] = I.Rows[P * 3];
            G[P] = I.Rows[P * 3 + 1];
            R[P] = I.Rows[P * 3 + 2];
        }
        opj_cparameters_t Settings;
        opj_set_default_encoder_parameters(&Settings);
        Settings.tcp_numlayers = 1;
        Settings.cp_disto_alloc = 1;
        Settings.irreversible = 1;
        Settings.tcp_rates[0] = float(1 / Rate);
        Settings.tcp_mct = 1;
        MemoryOut M;
        opj_stream_t* Stream = opj_stream_create(1 << 16, OPJ_FALSE);
        opj_stream_set_user_data(Stream, &M, nullptr);
        opj_stream_set_write_function(Stream, WriteMemory);
        opj_stream_set_skip_function(Stream, SkipOut);
        opj_stream_set_seek_function(Stream, SeekOut);
        opj_codec_t* Codec = opj_create_compress(OPJ_CODEC_JP2);
        const bool Done = opj_setup_encoder(Codec, &Settings, Image) && opj_start_compress(Codec, Image, Stream) &&
                          opj_encode(Codec, Stream) && opj_end_compress(Codec, Stream);
        benchmark::DoNotOptimize(M.Data.data());
        opj_destroy_codec(Codec);
        opj_stream_destroy(Stream);
        opj_image_destroy(Image);
        return Done;
    }
}

void BM_Jpeg2000EncodeFloor(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State)
        if (!FloorEncode(I))
            State.SkipWithError("encode failed");
    State.SetItemsProcessed(State.iterations());
}

// ---- Thumbnails.
constexpr int32_t ThumbWidth = 200, ThumbHeight = 150;

const std::vector<uint8_t>& ThumbnailInput()
{
    static const std::vector<uint8_t> File = [] {
        EnsureStaticInit();
        if (const char* Name = std::getenv("QUIRE_BENCH_J2K"); Name != nullptr && *Name != 0) {
            std::ifstream In(Name, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        }
        return TheInputs().Jp2;
    }();
    return File;
}

// Our scaled read, as the grid's adding asks for it; the reduction it took
// (halvings of a side), or -1 when it failed.
int32_t OurThumbnail(const std::vector<uint8_t>& File)
{
    TIEMemStream In(File.data(), int64_t(File.size()));
    TIEBitmap Bitmap;
    Bitmap.MinFileSize = INT64_MAX;
    TIOParamsVals Params(nullptr);
    Params.JpegScale = 0;
    Params.Width = ThumbWidth;
    Params.Height = ThumbHeight;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Jpeg2000DecodeStream(&In, &Bitmap, Params, Progress, false);
    benchmark::DoNotOptimize(Bitmap.GetScanline(0));
    if (Aborting || Bitmap.GetWidth() < 1)
        return -1;
    // The halvings whose rounded-up width is the width read.
    int32_t Factor = 0;
    while (Factor < 31 && (int64_t(Params.OriginalWidth) + (int64_t(1) << Factor) - 1) >> Factor > Params.Width)
        ++Factor;
    return Factor;
}

// OpenJPEG's decode at Factor, as `opj_decompress -r Factor` does it.
bool FloorThumbnail(const std::vector<uint8_t>& File, int32_t Factor)
{
    MemoryIn M{File.data(), File.size(), 0};
    opj_stream_t* Stream = opj_stream_create(1 << 16, OPJ_TRUE);
    opj_stream_set_user_data(Stream, &M, nullptr);
    opj_stream_set_user_data_length(Stream, M.Size);
    opj_stream_set_read_function(Stream, ReadMemory);
    opj_stream_set_skip_function(Stream, SkipMemory);
    opj_stream_set_seek_function(Stream, SeekMemory);
    const bool Jp2 = File.size() > 4 && File[4] == 'j';
    opj_codec_t* Codec = opj_create_decompress(Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_dparameters_t Parameters;
    opj_set_default_decoder_parameters(&Parameters);
    Parameters.cp_reduce = OPJ_UINT32(Factor);
    opj_setup_decoder(Codec, &Parameters);
    opj_image_t* Image = nullptr;
    const bool Done = opj_read_header(Stream, Codec, &Image) && opj_decode(Codec, Stream, Image) &&
                      opj_end_decompress(Codec, Stream);
    if (Image != nullptr)
        opj_image_destroy(Image);
    opj_destroy_codec(Codec);
    opj_stream_destroy(Stream);
    return Done;
}

int32_t ThumbnailFactor()
{
    static const int32_t Factor = [] {
        const int32_t F = OurThumbnail(ThumbnailInput());
        std::printf("thumbnail: %d halvings of each side (opj_decompress -r %d)\n", F, F);
        return F;
    }();
    return Factor;
}

void BM_Jpeg2000Thumbnail(benchmark::State& State)
{
    const std::vector<uint8_t>& File = ThumbnailInput();
    ThumbnailFactor();
    for (auto _ : State)
        if (OurThumbnail(File) < 0)
            State.SkipWithError("thumbnail failed");
    State.SetItemsProcessed(State.iterations());
}

// One thumbnail alone, for timing the whole process from outside (start-up,
// the file read, the decoding program's start included):
// QUIRE_BENCH_J2K=FILE bench_jpeg2000 --benchmark_filter=ThumbnailOnce
// beside opj_decompress -r N on the same file.
void BM_Jpeg2000ThumbnailOnce(benchmark::State& State)
{
    const std::vector<uint8_t>& File = ThumbnailInput();
    for (auto _ : State)
        if (OurThumbnail(File) < 0)
            State.SkipWithError("thumbnail failed");
}

void BM_Jpeg2000ThumbnailFloor(benchmark::State& State)
{
    const std::vector<uint8_t>& File = ThumbnailInput();
    const int32_t Factor = ThumbnailFactor();
    for (auto _ : State)
        if (Factor < 0 || !FloorThumbnail(File, Factor))
            State.SkipWithError("decode failed");
    State.SetItemsProcessed(State.iterations());
}

// Ours and the floor back to back, the order alternating, so that the
// machine's load weighs on both alike; the median of the per-pair ratios
// is the wrapping's cost.
double Milliseconds(bool (*Run)(const Inputs&), const Inputs& I)
{
    const auto Start = bench::Clock::now();
    Run(I);
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

void BM_Jpeg2000DecodePairs(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    bench::TPairTimes Sides;
    bench::RunPairs(State, Sides, [&] { return Milliseconds(OurDecode, I); },
                    [&] { return Milliseconds(FloorDecode, I); }, "openjpeg_ms");
    std::printf("decode");
    bench::PrintPairRatio(Sides, "OpenJPEG");
}

void BM_Jpeg2000EncodePairs(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    bench::TPairTimes Sides;
    bench::RunPairs(State, Sides, [&] { return Milliseconds(OurEncode, I); },
                    [&] { return Milliseconds(FloorEncode, I); }, "openjpeg_ms");
    std::printf("encode");
    bench::PrintPairRatio(Sides, "OpenJPEG");
}

}  // namespace

BENCHMARK(BM_Jpeg2000Decode)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Jpeg2000DecodeFloor)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Jpeg2000Encode)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Jpeg2000EncodeFloor)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Jpeg2000Thumbnail)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Jpeg2000ThumbnailFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Jpeg2000ThumbnailOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Jpeg2000DecodePairs)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg2000EncodePairs)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
