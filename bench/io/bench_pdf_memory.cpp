// Peak memory of the conversion road against the number of pages. A photo
// book of N pages (copies of a few generated photographs) goes through
// TVevuzIzIO as the converter calls it: CreatePdfFile, then LoadFromFile
// and AddPdfPage (DCT) per picture, then ClosePdfFile. Each book is made in
// a fresh process (this program started again), so that the peaks of
// different books never mix; the process reports its peak resident size
// (VmHWM) before the first page and after the close.
//
// Counters: "start_MB" (peak before the road: the program and its
// libraries), "peak_MB" (peak of the whole run), "growth_MB" (the
// difference, what the road itself needed), "ms_per_page" and "out_MB".
// The peak should not grow with the number of pages.
//
// Peer: libjpeg-turbo's cjpeg/djpeg on the same photographs
// (QUIRE_BENCH_INPUTS=DIR keeps them) need one picture's pixels at a time;
// that is the floor a converter can have.
//
// Options of its own, taken out before the benchmark library reads the
// command line:
//   --width W --height H  size of the photographs (default 1600 x 1200)
//   --photos K            distinct photographs (default 4)
//   --quality Q           JPEG quality of the pages (default 80, the
//                         library's default)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/windowing/loop/application_instance.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t A4Width = 595, A4Height = 842;  // points
constexpr uint8_t DctCompression = 4;

struct TOptions {
    int32_t Width = 1600, Height = 1200;
    int Photos = 4;
    int Quality = 80;
    // Set in the child: the number of pages to make, and where.
    int ChildPages = 0;
    std::string Folder;
};

TOptions Options;
std::string SelfPath;

// The process's peak resident size in kB (VmHWM), 0 when unknown.
int64_t PeakResidentKb()
{
    int64_t Kb = 0;
    if (std::FILE* Status = std::fopen("/proc/self/status", "r")) {
        char Line[256];
        while (std::fgets(Line, sizeof Line, Status))
            if (std::sscanf(Line, "VmHWM: %ld kB", &Kb) == 1)
                break;
        std::fclose(Status);
    }
    return Kb;
}

std::string PhotoName(const std::string& Folder, int Index)
{
    return Folder + "/photo" + std::to_string(Index + 1) + ".jpg";
}

uint8_t Clamp8(float V) { return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V); }

// A photograph-like picture: gradients, slow waves of light, a few discs
// and sensor noise, so that JPEG has the work a real photo gives it.
void WritePhoto(const std::string& FileName, uint32_t Seed)
{
    const int32_t W = Options.Width, H = Options.Height;
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(W, H, ie24RGB);
    uint32_t Random = Seed * 2654435761u + 1;
    auto Next = [&Random] {
        Random ^= Random << 13;
        Random ^= Random >> 17;
        Random ^= Random << 5;
        return Random;
    };
    struct TDisc {
        float X, Y, R, Red, Green, Blue;
    };
    std::vector<TDisc> Discs;
    for (int i = 0; i < 8; ++i)
        Discs.push_back({float(Next() % uint32_t(W)), float(Next() % uint32_t(H)), float(H / 12 + Next() % uint32_t(H / 5)),
                         float(Next() % 256), float(Next() % 256), float(Next() % 256)});
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = IO.IEBitmap->GetScanline(Y);
        const float T = float(Y) / float(H);
        for (int32_t X = 0; X < W; ++X) {
            const float Light = 35 * std::sin(X * 0.0051f + float(Seed)) * std::cos(Y * 0.0067f);
            float R = 90 + 80 * T + Light, G = 140 + 40 * T + Light, B = 220 - 90 * T + Light;
            for (const TDisc& D : Discs) {
                const float Dx = float(X) - D.X, Dy = float(Y) - D.Y;
                if (Dx * Dx + Dy * Dy < D.R * D.R)
                    R = D.Red + Light, G = D.Green + Light, B = D.Blue + Light;
            }
            const float Noise = float(int32_t(Next() % 13) - 6);
            Row[X * 3 + 2] = Clamp8(R + Noise), Row[X * 3 + 1] = Clamp8(G + Noise), Row[X * 3] = Clamp8(B + Noise);
        }
    }
    IO.Params->JpegQuality = 90;
    IO.SaveJpegToFile(FileName);
    if (IO.Aborting)
        throw std::runtime_error("cannot write " + FileName);
}

// ---- The child: one book, then its figures on standard output

int RunChild()
{
    const int64_t StartKb = PeakResidentKb();
    const auto Start = std::chrono::steady_clock::now();
    const std::string Pdf = Options.Folder + "/book.pdf";
    {
        TVevuzIzIO IO(nullptr);
        IO.Params->PdfPaperWidth = A4Width;
        IO.Params->PdfPaperHeight = A4Height;
        IO.CreatePdfFile(Pdf);
        for (int Page = 0; Page < Options.ChildPages; ++Page) {
            IO.LoadFromFile(PhotoName(Options.Folder, Page % Options.Photos));
            if (IO.Aborting) {
                std::cerr << "cannot load a photograph\n";
                return 1;
            }
            IO.Params->JpegQuality = Options.Quality;
            IO.Params->PdfCompression = DctCompression;
            IO.AddPdfPage();
        }
        IO.ClosePdfFile();
    }
    const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    std::printf("%ld %ld %.3f %ld\n", long(StartKb), long(PeakResidentKb()), Ms, long(fs::file_size(Pdf)));
    std::error_code Ignored;
    fs::remove(Pdf, Ignored);
    return 0;
}

// ---- The parent: one fresh process per book

void BM_PhotoBookPeakMemory(benchmark::State& State)
{
    const int Pages = int(State.range(0));
    long StartKb = 0, PeakKb = 0, OutBytes = 0;
    double Ms = 0;
    for (auto _ : State) {
        const std::string Command = "'" + SelfPath + "' --child-pages " + std::to_string(Pages) + " --folder '" +
                                    Options.Folder + "' --photos " + std::to_string(Options.Photos) +
                                    " --quality " + std::to_string(Options.Quality);
        std::FILE* Child = popen(Command.c_str(), "r");
        if (!Child) {
            State.SkipWithError("cannot start the child process");
            return;
        }
        const int Got = std::fscanf(Child, "%ld %ld %lf %ld", &StartKb, &PeakKb, &Ms, &OutBytes);
        if (pclose(Child) != 0 || Got != 4) {
            State.SkipWithError("the child process failed");
            return;
        }
    }
    State.counters["pages"] = Pages;
    State.counters["start_MB"] = double(StartKb) / 1024;
    State.counters["peak_MB"] = double(PeakKb) / 1024;
    State.counters["growth_MB"] = double(PeakKb - StartKb) / 1024;
    State.counters["ms_per_page"] = Ms / Pages;
    State.counters["out_MB"] = double(OutBytes) / 1e6;
}

bool TakeNumber(const std::string& Arg, const char* Name, int& Value, int argc, char** argv, int& i)
{
    if (Arg != Name)
        return false;
    if (i + 1 >= argc)
        throw std::runtime_error(Arg + " needs a value");
    Value = std::atoi(argv[++i]);
    if (Value < 1)
        throw std::runtime_error(Arg + " needs a number above 0");
    return true;
}

// Takes this program's options out of the command line.
void TakeOwnArguments(int& argc, char** argv)
{
    int Kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        if (TakeNumber(Arg, "--width", Options.Width, argc, argv, i) ||
            TakeNumber(Arg, "--height", Options.Height, argc, argv, i) ||
            TakeNumber(Arg, "--photos", Options.Photos, argc, argv, i) ||
            TakeNumber(Arg, "--quality", Options.Quality, argc, argv, i) ||
            TakeNumber(Arg, "--child-pages", Options.ChildPages, argc, argv, i))
            continue;
        if (Arg == "--folder" && i + 1 < argc) {
            Options.Folder = argv[++i];
            continue;
        }
        argv[Kept++] = argv[i];
    }
    argc = Kept;
    argv[argc] = nullptr;
}

}  // namespace

BENCHMARK(BM_PhotoBookPeakMemory)->Arg(10)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    try {
        TakeOwnArguments(argc, argv);
    } catch (const std::exception& E) {
        std::cerr << E.what() << "\n";
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();

    if (Options.ChildPages > 0) {
        int Result = 1;
        try {
            Result = RunChild();
        } catch (const std::exception& E) {
            std::cerr << E.what() << "\n";
        }
        ReleaseStaticInit();
        return Result;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::error_code Error;
    SelfPath = fs::read_symlink("/proc/self/exe", Error).string();
    const char* KeepFolder = std::getenv("QUIRE_BENCH_INPUTS");
    if (KeepFolder && *KeepFolder) {
        Options.Folder = KeepFolder;
    } else {
        std::string Template = (fs::temp_directory_path() / "quire-book-XXXXXX").string();
        if (!mkdtemp(Template.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        Options.Folder = Template;
    }
    int Result = 0;
    try {
        for (int i = 0; i < Options.Photos; ++i)
            WritePhoto(PhotoName(Options.Folder, i), uint32_t(i + 1));
        uintmax_t Bytes = 0;
        for (int i = 0; i < Options.Photos; ++i)
            Bytes += fs::file_size(PhotoName(Options.Folder, i));
        std::printf("%d generated %d x %d photographs, %.2f MB of JPEG; pages at quality %d\n", Options.Photos,
                    Options.Width, Options.Height, double(Bytes) / 1e6, Options.Quality);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& E) {
        std::cerr << E.what() << "\n";
        Result = 1;
    }
    if (!(KeepFolder && *KeepFolder)) {
        std::error_code Ignored;
        fs::remove_all(Options.Folder, Ignored);
    }
    benchmark::Shutdown();
    ReleaseStaticInit();
    return Result;
}
