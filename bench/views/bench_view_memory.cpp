// Peak memory of converting one 20,000 x 15,000 colour scan into a PDF page,
// the program's way, through a hidden single-image view: with the view's
// default of keeping its picture in a platform bitmap (LegacyBitmap on),
// with it off, and, as the peer, through a bare TVevuzIzIO with no view.
// Each road runs in a process of its own, so that each peak (VmHWM of
// /proc/self/status) is that road's alone; the scan is a JPEG file made
// beforehand in yet another process. Prints the peaks in MiB.
//
// Usage: bench_view_memory [scratch folder] (default /tmp); with a second
// argument 0, 1 or 2 only that road runs, in this process, on a scan made
// before ("scan" makes the scan): how the program runs each part again.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/imageview/vevuzizview.h"

extern char** environ;

namespace {

constexpr int32_t ScanWidth = 20000;
constexpr int32_t ScanHeight = 15000;

// VmHWM in KiB; -1 when it cannot be read.
long PeakKiB()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0)
            return std::atol(Line.c_str() + 6);
    return -1;
}

void MakeScan(const std::string& Name)
{
    TVevuzIzIO IO(nullptr);
    bench::FillPhotoLike(*IO.IEBitmap, ScanWidth, ScanHeight, 777);
    IO.Params->JpegQuality = 85;
    IO.SaveJpegToFile(Name);
    std::fflush(stdout);
    std::_Exit(IO.Aborting ? 1 : 0);
}

void Convert(TVevuzIzIO& IO, const std::string& Scan, const std::string& Pdf)
{
    IO.Params->PdfPaperWidth = 595;
    IO.Params->PdfPaperHeight = 842;
    IO.CreatePdfFile(Pdf);
    IO.LoadFromFile(Scan);
    IO.Params->PdfCompression = 4;  // JPEG, the program's choice for photos
    IO.AddPdfPage();
    IO.ClosePdfFile();
    if (IO.Aborting) {
        std::fprintf(stderr, "the conversion failed\n");
        std::exit(1);
    }
}

// 0: hidden view, platform bitmap; 1: hidden view, own storage; 2: bare.
[[noreturn]] void RunRoad(int Road, const std::string& Scan, const std::string& Pdf)
{
    if (Road == 2) {
        TVevuzIzIO IO(nullptr);
        Convert(IO, Scan, Pdf);
    } else {
        TVevuzIzView EngineView(nullptr);
        if (Road == 1)
            EngineView.SetLegacyBitmap(false);
        Convert(*EngineView.GetIO(), Scan, Pdf);
    }
    std::printf("%ld\n", PeakKiB());
    std::fflush(stdout);
    std::_Exit(0);
}

// This program run again in a process of its own (started afresh, so that
// the peak is that run's alone) with Dir and Mode; its standard output
// comes back, empty when it failed.
std::string InChild(const std::string& Dir, const std::string& Mode)
{
    std::fflush(stdout);
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        return "";
    std::string Self = "/proc/self/exe", Folder = Dir, Which = Mode;
    char* Argv[] = {Self.data(), Folder.data(), Which.data(), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    pid_t Pid = -1;
    const bool Started = posix_spawn(&Pid, Self.c_str(), &Actions, nullptr, Argv, environ) == 0;
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);
    std::string Out;
    char Buffer[256];
    for (ssize_t N; Started && (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Out.append(Buffer, size_t(N));
    close(Pipe[0]);
    int Status = 0;
    if (!Started || waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        std::fprintf(stderr, "a child process failed (status %d)\n", Status);
        return "";
    }
    return Out;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string Dir = argc > 1 ? argv[1] : "/tmp";
    const std::string Scan = Dir + "/quire-view-memory-scan.jpg";
    const std::string Pdf = Dir + "/quire-view-memory.pdf";
    if (argc > 2) {
        CreateApplicationInstance(argc, argv);
        EnsureStaticInit();
        if (std::string(argv[2]) == "scan")
            MakeScan(Scan);
        RunRoad(std::atoi(argv[2]), Scan, Pdf);
    }
    if (InChild(Dir, "scan").empty() && access(Scan.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "could not make the scan\n");
        return 1;
    }
    const char* Names[] = {"hidden view, LegacyBitmap on (default)", "hidden view, LegacyBitmap off",
                           "bare TVevuzIzIO (no view)"};
    const double RawMiB = double(ScanWidth) * ScanHeight * 3 / 1048576.0;
    std::printf("converting a %d x %d colour scan (%.0f MiB of pixels) into one PDF page\n", ScanWidth, ScanHeight,
                RawMiB);
    for (int Road = 0; Road < 3; ++Road) {
        const std::string Out = InChild(Dir, std::to_string(Road));
        const long KiB = std::atol(Out.c_str());
        std::printf("%-40s peak %8.1f MiB (%.2f x the pixels)\n", Names[Road], KiB / 1024.0, KiB / 1024.0 / RawMiB);
    }
    unlink(Scan.c_str());
    unlink(Pdf.c_str());
    return 0;
}
