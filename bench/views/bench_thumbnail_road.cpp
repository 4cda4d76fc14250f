// The thumbnail road of the picture grid: a 4000 x 3000 JPEG photograph
// becomes an 80 x 60 thumbnail (the largest size with the picture's aspect
// inside an 80 x 80 cell) by a reduced-size decode through TVevuzIzIO (one
// eighth) followed by the library's filtered resampling (triangle kernel).
//
// Peers, in the same process and interleaved with ours in every iteration:
// - libvips' vips_thumbnail on the same file, 80 x 80 box, its operation
//   cache off (what `vipsthumbnail --size 80x80` does, without the process
//   start);
// - the floor: libjpeg-turbo alone decoding the same file at a scale of 1/8
//   into memory (what `djpeg -scale 1/8` does), without any resampling.
// Each iteration runs floor, vips, ours; the program reports the medians
// and the medians of the per-iteration ratios ours / vips and ours / floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "core/resample/resample_filtered.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "platform/windowing/loop/application_instance.h"

#ifdef QUIRE_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

using bench::Median;

constexpr int32_t PhotoWidth = 4000, PhotoHeight = 3000;
constexpr int32_t Cell = 80;

std::string PhotoFile()
{
    static const std::string Name = [] {
        const char* Folder = std::getenv("QUIRE_BENCH_INPUTS");
        std::string Path = std::string(Folder && *Folder ? Folder : "/tmp") + "/thumbnail_road_photo.jpg";
        TIEBitmap Picture;
        Picture.MinFileSize = INT64_MAX;
        Picture.Allocate(PhotoWidth, PhotoHeight, ie24RGB);
        uint32_t Seed = 777;
        for (int32_t Y = 0; Y < PhotoHeight; ++Y) {
            uint8_t* Row = Picture.GetScanline(Y);
            for (int32_t X = 0; X < PhotoWidth; ++X) {
                Seed = Seed * 1664525u + 1013904223u;
                const int32_t Noise = int32_t(Seed >> 29);
                Row[3 * X] = uint8_t(60 + 120 * (Y > PhotoHeight / 2) + Noise);
                Row[3 * X + 1] = uint8_t(128 + 90 * std::sin(X * 0.004) * std::cos(Y * 0.006) + Noise);
                Row[3 * X + 2] = uint8_t((X / 7 + Y / 5) % 200 + Noise);
            }
        }
        auto IO = TVevuzIzIO::CreateForBitmap(&Picture);
        IO->Params->JpegQuality = 90;
        IO->SaveJpegToFile(Path);
        return Path;
    }();
    return Name;
}

double Ms(std::chrono::steady_clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// Ours: the reduced decode through the component, then the grid's resampling.
bool OurThumbnail(const std::string& File, TIEBitmap& Thumbnail)
{
    TIEBitmap Loaded;
    Loaded.MinFileSize = INT64_MAX;
    auto IO = TVevuzIzIO::CreateForBitmap(&Loaded);
    IO->Params->JpegScale = 4;  // one eighth
    IO->LoadFromFile(File);
    if (IO->Aborting || Loaded.IsEmpty())
        return false;
    const double Scale = std::min(double(Cell) / Loaded.GetWidth(), double(Cell) / Loaded.GetHeight());
    Thumbnail.MinFileSize = INT64_MAX;
    Thumbnail.Allocate(std::max(1, int32_t(Loaded.GetWidth() * Scale)), std::max(1, int32_t(Loaded.GetHeight() * Scale)),
                       ie24RGB);
    return ResampleBitmap(&Loaded, &Thumbnail, rfTriangle);
}

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// The floor: libjpeg-turbo's decode at 1/8, rows into memory.
bool FloorDecode(const std::string& File, std::vector<uint8_t>& Pixels)
{
    FILE* In = std::fopen(File.c_str(), "rb");
    if (!In)
        return false;
    jpeg_decompress_struct Info;
    TJpegError Error;
    Info.err = jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = [](j_common_ptr C) { std::longjmp(reinterpret_cast<TJpegError*>(C->err)->Jump, 1); };
    if (setjmp(Error.Jump)) {
        jpeg_destroy_decompress(&Info);
        std::fclose(In);
        return false;
    }
    jpeg_create_decompress(&Info);
    jpeg_stdio_src(&Info, In);
    jpeg_read_header(&Info, TRUE);
    Info.scale_num = 1;
    Info.scale_denom = 8;
    jpeg_start_decompress(&Info);
    const size_t Stride = size_t(Info.output_width) * Info.output_components;
    Pixels.resize(Stride * Info.output_height);
    while (Info.output_scanline < Info.output_height) {
        JSAMPROW Row = Pixels.data() + Stride * Info.output_scanline;
        jpeg_read_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    std::fclose(In);
    return true;
}

#ifdef QUIRE_HAVE_VIPS
bool VipsThumbnail(const std::string& File)
{
    VipsImage* Out = nullptr;
    if (vips_thumbnail(File.c_str(), &Out, Cell, "height", Cell, nullptr) != 0)
        return false;
    size_t Length = 0;
    void* Buffer = vips_image_write_to_memory(Out, &Length);
    g_free(Buffer);
    g_object_unref(Out);
    return Buffer != nullptr;
}
#endif

void BM_ThumbnailRoad(benchmark::State& State)
{
    const std::string File = PhotoFile();
    std::vector<double> Floor, Vips, Ours, VsVips, VsFloor;
    for (auto _ : State) {
        std::vector<uint8_t> Pixels;
        auto T0 = std::chrono::steady_clock::now();
        if (!FloorDecode(File, Pixels)) {
            State.SkipWithError("the floor's decode failed");
            return;
        }
        auto T1 = std::chrono::steady_clock::now();
        double VipsMs = 0;
#ifdef QUIRE_HAVE_VIPS
        if (!VipsThumbnail(File)) {
            State.SkipWithError("vips_thumbnail failed");
            return;
        }
        VipsMs = Ms(std::chrono::steady_clock::now() - T1);
#endif
        auto T2 = std::chrono::steady_clock::now();
        TIEBitmap Thumbnail;
        if (!OurThumbnail(File, Thumbnail)) {
            State.SkipWithError("our thumbnail failed");
            return;
        }
        const double OurMs = Ms(std::chrono::steady_clock::now() - T2);
        Floor.push_back(Ms(T1 - T0));
        Ours.push_back(OurMs);
        VsFloor.push_back(OurMs / Floor.back());
        if (VipsMs > 0) {
            Vips.push_back(VipsMs);
            VsVips.push_back(OurMs / VipsMs);
        }
        State.counters["thumb_w"] = Thumbnail.GetWidth();
        State.counters["thumb_h"] = Thumbnail.GetHeight();
    }
    State.counters["floor_ms"] = Median(Floor);
    State.counters["ours_ms"] = Median(Ours);
    State.counters["ours_per_floor"] = Median(VsFloor);
    if (!Vips.empty()) {
        State.counters["vips_ms"] = Median(Vips);
        State.counters["ours_per_vips"] = Median(VsVips);
    }
}
BENCHMARK(BM_ThumbnailRoad)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
#ifdef QUIRE_HAVE_VIPS
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_cache_set_max(0);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef QUIRE_HAVE_VIPS
    vips_shutdown();
#endif
    std::remove(PhotoFile().c_str());
    return 0;
}
