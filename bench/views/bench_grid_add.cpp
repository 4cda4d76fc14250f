// Adding photographs to the picture list the way the program does it: an
// ietThumb grid of 80 x 80 cells, the paint lock held, AppendImage and
// SetImageFromFile for each file. The inputs are 4000 x 3000 JPEG
// photographs made once into a temporary folder (QUIRE_BENCH_INPUTS, else
// /tmp): a few distinct pictures, copied to as many files as asked.
//
// Peer, interleaved pair by pair: `vipsthumbnail --size 80x80` over the same
// chunk of files (one process per chunk, its start included). Each pair is
// one chunk: ours adds the chunk's files to the one growing grid, the peer
// makes their thumbnails; the order alternates. Reported: milliseconds per
// picture (medians), the median of the per-pair ratios ours / vips, and the
// memory of the grid: the resident size before the first picture, after the
// last, its peak, and the size of the "ILIST" store's temporary file.
//
//   bench_grid_add [--files N] [--chunk M]   (N = 1000, M = 50)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "core/imagelist/virtual_image_list.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/grid/iemview.h"

namespace {

constexpr int32_t PhotoWidth = 4000, PhotoHeight = 3000;
constexpr int32_t DistinctPhotos = 8;

int FileCount = 1000;
int ChunkSize = 50;

std::string Folder()
{
    const char* Base = std::getenv("QUIRE_BENCH_INPUTS");
    return std::string(Base && *Base ? Base : "/tmp") + "/quire_grid_add";
}

// A photograph-like picture: gradients, edges and a little noise, so that
// the JPEG is of a camera's size (a few megabytes).
void MakePhoto(const std::string& Path, uint32_t Seed)
{
    TIEBitmap Picture;
    Picture.MinFileSize = INT64_MAX;
    Picture.Allocate(PhotoWidth, PhotoHeight, ie24RGB);
    for (int32_t Y = 0; Y < PhotoHeight; ++Y) {
        uint8_t* Row = Picture.GetScanline(Y);
        for (int32_t X = 0; X < PhotoWidth; ++X) {
            Seed = Seed * 1664525u + 1013904223u;
            const int32_t Noise = int32_t(Seed >> 29);
            Row[3 * X] = uint8_t(60 + 120 * (Y > PhotoHeight / 2) + Noise);
            Row[3 * X + 1] = uint8_t(128 + 90 * std::sin(X * 0.004 + Seed % 3) * std::cos(Y * 0.006) + Noise);
            Row[3 * X + 2] = uint8_t((X / 7 + Y / 5 + int32_t(Seed % 5)) % 200 + Noise);
        }
    }
    auto IO = TVevuzIzIO::CreateForBitmap(&Picture);
    IO->Params->JpegQuality = 90;
    IO->SaveJpegToFile(Path);
}

// The input files, made when missing.
std::vector<std::string> Inputs()
{
    namespace fs = std::filesystem;
    fs::create_directories(Folder());
    std::vector<std::string> Sources;
    for (int32_t k = 0; k < DistinctPhotos; ++k) {
        const std::string Path = Folder() + "/source" + std::to_string(k) + ".jpg";
        if (!fs::exists(Path))
            MakePhoto(Path, 1000u + uint32_t(k));
        Sources.push_back(Path);
    }
    std::vector<std::string> Files;
    for (int i = 0; i < FileCount; ++i) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "/photo%04d.jpg", i);
        const std::string Path = Folder() + Name;
        if (!fs::exists(Path))
            fs::copy_file(Sources[size_t(i) % Sources.size()], Path);
        Files.push_back(Path);
    }
    return Files;
}

// Resident and peak resident size of the process, in MB.
double ResidentMB()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::atof(Line.c_str() + 6) / 1024.0;
    return 0.0;
}

double PeakMB()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return double(Usage.ru_maxrss) / 1024.0;
}

class TBenchGrid : public TVevuzIzMView {
public:
    TBenchGrid() : TVevuzIzMView(nullptr) {}
    int64_t StoreBytes() const { return FImageStore->StoreSize(); }
    bool StoreInFile() const { return FImageStore->UsesFile(); }
};

void BM_GridAdd(benchmark::State& State)
{
    const std::vector<std::string> Files = Inputs();
    const std::string OutFolder = Folder() + "/vips_out";
    std::filesystem::create_directories(OutFolder);
    const double ResidentBefore = ResidentMB();
    auto Grid = std::make_unique<TBenchGrid>();
    Grid->SetStoreType(ietThumb);
    Grid->SetThumbWidth(80);
    Grid->SetThumbHeight(80);
    Grid->SetShowText(false);
    Grid->LockPaint();

    bench::TPairTimes Sides;
    size_t Next = 0;
    int32_t Failed = 0;
    auto Chunk = [&](size_t Start) {
        return std::vector<std::string>(Files.begin() + ptrdiff_t(Start),
                                        Files.begin() + ptrdiff_t(std::min(Start + size_t(ChunkSize), Files.size())));
    };
    int64_t Pair = 0;
    for (auto _ : State) {
        const std::vector<std::string> Part = Chunk(Next);
        Next += Part.size();
        if (Part.empty()) {
            State.SkipWithError("out of files");
            break;
        }
        auto Ours = [&] {
            const auto T0 = bench::Clock::now();
            for (const std::string& File : Part) {
                const int32_t Index = Grid->AppendImage();
                if (!Grid->SetImageFromFile(Index, File))
                    ++Failed;
            }
            return 1e3 * bench::Seconds(T0, bench::Clock::now()) / double(Part.size());
        };
        auto Peer = [&] {
            std::string Command = "vipsthumbnail --size 80x80 -o '" + OutFolder + "/%s.jpg'";
            for (const std::string& File : Part)
                Command += " '" + File + "'";
            const auto T0 = bench::Clock::now();
            if (std::system((Command + " >/dev/null 2>&1").c_str()) != 0)
                State.SkipWithError("vipsthumbnail failed");
            return 1e3 * bench::Seconds(T0, bench::Clock::now()) / double(Part.size());
        };
        double O = 0, P = 0;
        if (Pair++ % 2 == 0) {
            O = Ours();
            P = Peer();
        } else {
            P = Peer();
            O = Ours();
        }
        Sides.Ours.push_back(O);
        Sides.Peer.push_back(P);
        State.SetIterationTime((O + P) * double(Part.size()) / 1e3);
    }
    Grid->UnlockPaint();
    const double ResidentAfter = ResidentMB();
    State.counters["ours_ms_per_picture"] = bench::Median(Sides.Ours);
    State.counters["vips_ms_per_picture"] = bench::Median(Sides.Peer);
    std::printf("%d pictures (%d failed), chunks of %d: ours %.2f ms per picture, vipsthumbnail %.2f ms per picture",
                Grid->GetImageCount(), Failed, ChunkSize, bench::Median(Sides.Ours), bench::Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "vipsthumbnail");
    std::printf("memory: resident %.1f MB before the grid, %.1f MB with %d pictures, peak %.1f MB; "
                "the ILIST store holds %.1f MB in %s\n",
                ResidentBefore, ResidentAfter, Grid->GetImageCount(), PeakMB(),
                double(Grid->StoreBytes()) / (1024.0 * 1024.0), Grid->StoreInFile() ? "a temporary file" : "memory");
    Grid.reset();
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string Option = argv[i];
        if (Option == "--files" || Option == "--chunk") {
            (Option == "--files" ? FileCount : ChunkSize) = std::max(1, std::atoi(argv[i + 1]));
            for (int k = i; k + 2 <= argc; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            --i;
        }
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    const int Pairs = (FileCount + ChunkSize - 1) / ChunkSize;
    bench::RegisterPairs("GridAdd/ietThumb80/SetImageFromFile_vs_vipsthumbnail", BM_GridAdd, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseStaticInit();
    return 0;
}
