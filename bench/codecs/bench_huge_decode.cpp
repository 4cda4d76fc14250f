// The memory and time of a huge picture decoded through the decoding
// program: each file of $QUIRE_BENCH_HUGE (names separated by ':', a
// 20000 x 20000 JPEG 2000 or HD Photo say, made with opj_compress or
// JxrEncApp) read along the library's page road as the converter takes
// it (LoadFromFileAuto, then AddPdfPage with DCT into a PDF of the
// temporary folder, then ClosePdfFile), while a thread samples every
// 20 ms the resident memory of this process and of the decoding programs
// it started (their shared memory included) and the memory files this
// process holds.
//
// Counters: "peak_MB" (the highest sum of those samples above what they
// were before the read), "self_MB" and "decoder_MB" (each side's own
// peak above its start), "s" (the road's time on the clock).
//
// And the time a sample of grey JPEG 2000 pictures in one tile, made here
// (flat grey, a code block in six or every one carrying a little data, as
// tests/codecs/jpeg2000/jpeg2000_made_codestream.h makes them): 8192 x
// 8192 (67 M samples) and 32768 x 32768 (1.07 G samples), each read whole
// (LoadFromFileAuto into a bitmap in the temporary folder). The library
// would build its state for every code block of the tile whatever area it
// decodes; each area gets a code stream of its own instead:
// "ns_per_sample" (the read's time on the clock over the samples) and
// "cpu_ns_per_sample" (the processor time of this process and of the
// decoding programs over the samples, steadier on a busy machine) show
// whether a larger tile costs more a sample, beside the memory counters
// above.
//
// Peer: OpenJPEG's opj_decompress and JxrDecApp on the same file, which
// hold the whole picture's planes (`/usr/bin/time -v` shows their peak).

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codecs/common/decode_launch.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/storage/tempfile_storage.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "platform/system/files.h"
#include "tests/codecs/jpeg2000/jpeg2000_made_codestream.h"

namespace {

int64_t StatusKb(const std::string& Pid, const std::string& Field)
{
    std::ifstream In("/proc/" + Pid + "/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.compare(0, Field.size() + 1, Field + ":") == 0)
            return std::stoll(Line.substr(Field.size() + 1));
    return 0;
}

std::vector<std::string> Children()
{
    std::vector<std::string> Pids;
    DIR* Tasks = opendir("/proc/self/task");
    if (Tasks == nullptr)
        return Pids;
    while (dirent* Task = readdir(Tasks)) {
        if (Task->d_name[0] == '.')
            continue;
        std::ifstream In(std::string("/proc/self/task/") + Task->d_name + "/children");
        std::string Pid;
        while (In >> Pid)
            Pids.push_back(Pid);
    }
    closedir(Tasks);
    return Pids;
}

// Bytes of the memory files this process holds open (pages not mapped
// anywhere still take memory).
int64_t MemoryFileKb()
{
    int64_t Bytes = 0;
    DIR* Fds = opendir("/proc/self/fd");
    if (Fds == nullptr)
        return 0;
    while (dirent* Fd = readdir(Fds)) {
        const std::string Path = std::string("/proc/self/fd/") + Fd->d_name;
        char Target[512] = {};
        const ssize_t N = readlink(Path.c_str(), Target, sizeof Target - 1);
        struct stat Info {};
        if (N > 0 && std::string(Target, size_t(N)).rfind("/memfd:", 0) == 0 && stat(Path.c_str(), &Info) == 0)
            Bytes += Info.st_blocks * 512;
    }
    closedir(Fds);
    return Bytes / 1024;
}

// The processor time (user and system, seconds) a process has spent.
double CpuSeconds(const std::string& Pid)
{
    std::ifstream In("/proc/" + Pid + "/stat");
    std::string Stat((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: state is the
    // third of the line, utime and stime the fourteenth and fifteenth.
    const size_t Close = Stat.rfind(')');
    if (Close == std::string::npos)
        return 0;
    std::istringstream Fields(Stat.substr(Close + 2));
    std::string Field;
    double Ticks = 0;
    for (int I = 3; Fields >> Field && I <= 15; ++I)
        if (I >= 14)
            Ticks += std::stod(Field);
    return Ticks / double(sysconf(_SC_CLK_TCK));
}

struct TPeaks {
    int64_t Total = 0, Self = 0, Decoder = 0;
    // Processor time over the sampling, this process's and the decoding
    // programs'.
    double SelfCpu = 0, DecoderCpu = 0;
};

class TSampler {
public:
    TSampler()
    {
        FSelfStart = StatusKb("self", "VmRSS");
        FSelfCpuStart = CpuSeconds("self");
        for (const std::string& Pid : Children()) {
            FStart[Pid] = StatusKb(Pid, "VmRSS");
            FCpuStart[Pid] = FCpu[Pid] = CpuSeconds(Pid);
        }
        FThread = std::thread([this] {
            while (!FStop) {
                Sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    TPeaks Stop()
    {
        FStop = true;
        FThread.join();
        Sample();
        FPeaks.SelfCpu = CpuSeconds("self") - FSelfCpuStart;
        for (const auto& [Pid, Cpu] : FCpu)
            FPeaks.DecoderCpu += Cpu - (FCpuStart.count(Pid) ? FCpuStart[Pid] : 0);
        return FPeaks;
    }

private:
    void Sample()
    {
        const int64_t Self = StatusKb("self", "VmRSS") - FSelfStart + MemoryFileKb();
        int64_t Decoder = 0;
        for (const std::string& Pid : Children()) {
            const auto It = FStart.find(Pid);
            Decoder += std::max<int64_t>(StatusKb(Pid, "VmRSS") - (It == FStart.end() ? 0 : It->second), 0);
            FCpu[Pid] = std::max(FCpu[Pid], CpuSeconds(Pid));
        }
        FPeaks.Self = std::max(FPeaks.Self, Self);
        FPeaks.Decoder = std::max(FPeaks.Decoder, Decoder);
        FPeaks.Total = std::max(FPeaks.Total, Self + Decoder);
    }
    int64_t FSelfStart = 0;
    double FSelfCpuStart = 0;
    std::map<std::string, int64_t> FStart;
    std::map<std::string, double> FCpuStart, FCpu;
    TPeaks FPeaks;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The memory counters and the read's time on the clock.
void PutPeaks(benchmark::State& State, const TPeaks& Peaks, double Seconds)
{
    State.counters["peak_MB"] = double(Peaks.Total) / 1024;
    State.counters["self_MB"] = double(Peaks.Self) / 1024;
    State.counters["decoder_MB"] = double(Peaks.Decoder) / 1024;
    State.counters["s"] = Seconds;
}

void BM_HugePicturePage(benchmark::State& State, const std::string& File)
{
    EnsureStaticInit();
    const std::string Pdf = TemporaryDirectory() + "bench-huge-" + std::to_string(getpid()) + ".pdf";
    for (auto _ : State) {
        TIEBitmap Bitmap;
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        const auto Start = std::chrono::steady_clock::now();
        TSampler Sampler;
        IO->CreatePdfFile(Pdf);
        IO->LoadFromFileAuto(File);
        const bool Read = !IO->Aborting && Bitmap.GetWidth() > 0;
        IO->Params->PdfCompression = iepdfDct;
        IO->AddPdfPage();
        IO->ClosePdfFile();
        const TPeaks Peaks = Sampler.Stop();
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        if (!Read)
            State.SkipWithError("the picture was not read");
        State.counters["width"] = Bitmap.GetWidth();
        State.counters["height"] = Bitmap.GetHeight();
        PutPeaks(State, Peaks, Seconds);
    }
    std::remove(Pdf.c_str());
}

// A grey picture of Side x Side in one tile, one code block in Every
// carrying data, written into the temporary folder; its name.
std::string OneTilePicture(uint32_t Side, int64_t Every)
{
    j2ktest::MadeCodestream M;
    M.Width = M.Height = Side;
    M.Every = Every;
    M.BlockBytes = 16;
    const std::vector<uint8_t> Bytes = j2ktest::MakeCodestream(M);
    const std::string Name =
        TemporaryDirectory() + "bench-one-tile-" + std::to_string(Side) + "-" + std::to_string(Every) + "-" +
        std::to_string(getpid()) + ".j2k";
    std::FILE* F = std::fopen(Name.c_str(), "wb");
    if (F == nullptr || std::fwrite(Bytes.data(), 1, Bytes.size(), F) != Bytes.size() || std::fclose(F) != 0)
        return std::string();
    return Name;
}

void BM_OneTileRead(benchmark::State& State, uint32_t Side, int64_t Every)
{
    EnsureStaticInit();
    const std::string File = OneTilePicture(Side, Every), Small = OneTilePicture(256, Every);
    if (File.empty() || Small.empty()) {
        State.SkipWithError("the picture could not be written");
        return;
    }
    {
        // The decoding programs kept waiting by an earlier read ended (their
        // heaps may still hold what it took, which would hide this read's
        // growth), then started again and their heaps made: the read's
        // counters are the decode's alone.
        SetDecoderIdleLimitMs(0);
        for (int I = 0; I < 3000 && (!IdleDecoderPids().empty() || DecoderStartsPending()); ++I)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetDecoderIdleLimitMs(15000);
        TIEBitmap Warm;
        TVevuzIzIO::CreateForBitmap(&Warm)->LoadFromFileAuto(Small);
        for (int I = 0; I < 3000 && DecoderStartsPending(); ++I)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto _ : State) {
        TIEBitmap Bitmap;
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        const auto Start = std::chrono::steady_clock::now();
        TSampler Sampler;
        IO->LoadFromFileAuto(File);
        const TPeaks Peaks = Sampler.Stop();
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        if (IO->Aborting || uint32_t(Bitmap.GetWidth()) != Side || uint32_t(Bitmap.GetHeight()) != Side)
            State.SkipWithError("the picture was not read");
        State.counters["samples_M"] = double(Side) * Side / 1e6;
        State.counters["ns_per_sample"] = Seconds * 1e9 / (double(Side) * Side);
        State.counters["cpu_ns_per_sample"] = (Peaks.SelfCpu + Peaks.DecoderCpu) * 1e9 / (double(Side) * Side);
        PutPeaks(State, Peaks, Seconds);
    }
    std::remove(File.c_str());
    std::remove(Small.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (const char* Files = std::getenv("QUIRE_BENCH_HUGE"); Files != nullptr) {
        std::stringstream List(Files);
        std::string File;
        while (std::getline(List, File, ':'))
            if (!File.empty())
                benchmark::RegisterBenchmark(("HugePicturePage/" + File.substr(File.find_last_of('/') + 1)).c_str(),
                                             BM_HugePicturePage, File)
                    ->Iterations(1)
                    ->Unit(benchmark::kSecond);
    }
    // The time a sample of two tile sizes, where one code block in six
    // carries data and where all do.
    for (const auto& [Name, Every] : {std::pair<const char*, int64_t>{"Sparse", 6}, {"Dense", 1}})
        for (const uint32_t Side : {8192u, 32768u})
            benchmark::RegisterBenchmark((std::string(Name) + "OneTileRead/" + std::to_string(Side)).c_str(),
                                         BM_OneTileRead, Side, Every)
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
