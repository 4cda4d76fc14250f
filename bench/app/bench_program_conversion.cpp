// The program's own road for a photo book: generated 4000 x 3000 JPEG
// photos added to the main window's list (AddFiles: every picture decoded
// and shrunk to its thumbnail) and converted to one A4 PDF of JPEG pages
// (the conversion behind the convert button), on every worker of the pool
// and on one worker, beside
//   - the same conversion page by page on one core, through the library's
//     bare TVevuzIzIO and through the main window's hidden engine view (the
//     program's road before the workers);
//   - the hardware limit: libjpeg-turbo decoding each photo and coding it
//     again (quality 80, the pages' own), one stream per core, in this
//     process, and the same as `djpeg | cjpeg` processes on every core;
//   - ImageMagick: convert PHOTOS PDFA:out.pdf (the PDF/A name of the same
//     writer, since Debian's policy refuses the plain PDF coder), on the
//     first --im-count photos only (default 10): it holds every decoded
//     picture at 16 bits per sample, and Debian's resource policy stops it
//     at about a dozen;
//   - img2pdf over all photos (it copies the JPEG data into the pages
//     without decoding them: the floor of any converter);
//   - for the adding, `vipsthumbnail --size 80x80` over all photos, one
//     process per chunk of 25 on every core.
// Rounds alternate the order of the sides; each side's time is per photo,
// wall and processor (user + system of the whole process). Goals: every
// worker within 1.3 x the libjpeg-turbo limit in wall time with at least
// 6 of 8 cores busy, one worker within 1.1 x the library road. The peak
// resident memory of each of our roads is sampled while it runs; run with
// --count 20, 200 and 1000 to see that it does not grow with the photos.
//
//     bench_program_conversion [--count N] [--im-count K] [--pairs P] [--one-worker 0|1]

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/mainwindow/unit_sheafmaker.h"
#include "bench/bench_support.h"
#include "controls/combo/RzCmboBx.h"
#include "core/parallel/work_pool.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/forms/save_dialog.h"
#include "platform/windowing/controls/string_list.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

int g_count = 200;
int g_imCount = 10;
bool g_oneWorker = true;
fs::path g_dir;
std::vector<std::string> g_photos;
TFrmSheafmaker* g_form = nullptr;

// Per photo, one entry per round.
struct TSide {
    std::vector<double> Wall, Cpu;
    long PeakKb = 0;
};
TSide g_addMany, g_convertMany, g_addOne, g_convertOne, g_limit, g_djpeg, g_magick, g_img2pdf, g_vips;
TSide g_library, g_engine;

int TakeIntOption(int& argc, char** argv, const char* Name, int Default)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == Name) {
            const int v = std::max(0, std::atoi(argv[i + 1]));
            for (int k = i; k + 2 <= argc; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            return v;
        }
    return Default;
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ChildCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The largest resident size seen while it lives, sampled every 5 ms.
class TPeakSampler {
public:
    TPeakSampler() : FThread([this] { Run(); }) {}
    ~TPeakSampler() { Stop(); }
    long Stop()
    {
        if (FThread.joinable()) {
            FStop = true;
            FThread.join();
        }
        return FPeak;
    }

private:
    void Run()
    {
        while (!FStop) {
            FPeak = std::max(FPeak.load(), ResidentKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::atomic<bool> FStop{false};
    std::atomic<long> FPeak{0};
    std::thread FThread;
};

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

void OnJpegError(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1);
}

// Decodes one file to RGB rows and codes them again as a JPEG in memory:
// the work of one page, with nothing else.
void DecodeEncode(const std::string& FileName, std::vector<uint8_t>& Pixels)
{
    std::FILE* file = std::fopen(FileName.c_str(), "rb");
    if (!file)
        return;
    TJpegError error;
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    in.err = jpeg_std_error(&error.Manager);
    out.err = in.err;
    error.Manager.error_exit = OnJpegError;
    unsigned char* coded = nullptr;
    unsigned long codedSize = 0;
    bool made = false;
    if (setjmp(error.Jump) == 0) {
        jpeg_create_decompress(&in);
        jpeg_stdio_src(&in, file);
        jpeg_read_header(&in, TRUE);
        in.out_color_space = JCS_RGB;
        jpeg_start_decompress(&in);
        const size_t stride = size_t(in.output_width) * 3;
        Pixels.resize(stride * in.output_height);
        while (in.output_scanline < in.output_height) {
            JSAMPROW row = Pixels.data() + stride * in.output_scanline;
            jpeg_read_scanlines(&in, &row, 1);
        }
        jpeg_finish_decompress(&in);
        jpeg_create_compress(&out);
        made = true;
        jpeg_mem_dest(&out, &coded, &codedSize);
        out.image_width = in.output_width;
        out.image_height = in.output_height;
        out.input_components = 3;
        out.in_color_space = JCS_RGB;
        jpeg_set_defaults(&out);
        jpeg_set_quality(&out, 80, TRUE);
        jpeg_start_compress(&out, TRUE);
        while (out.next_scanline < out.image_height) {
            JSAMPROW row = Pixels.data() + stride * out.next_scanline;
            jpeg_write_scanlines(&out, &row, 1);
        }
        jpeg_finish_compress(&out);
    }
    if (made)
        jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    std::free(coded);
    std::fclose(file);
}

double PerPhotoMs(double Seconds, size_t N)
{
    return Seconds * 1e3 / double(std::max<size_t>(1, N));
}

int Cores()
{
    return TIEWorkPool::Shared().WorkerCount();
}

// The limit: one decode-and-code stream per core over all photos.
void Limit()
{
    const double c0 = CpuSeconds();
    const auto a = Clock::now();
    std::atomic<size_t> next{0};
    std::vector<std::thread> streams;
    for (int t = 0; t < Cores(); ++t)
        streams.emplace_back([&] {
            std::vector<uint8_t> pixels;
            for (size_t i; (i = next.fetch_add(1)) < g_photos.size();)
                DecodeEncode(g_photos[i], pixels);
        });
    for (std::thread& t : streams)
        t.join();
    g_limit.Wall.push_back(PerPhotoMs(Seconds(a, Clock::now()), g_photos.size()));
    g_limit.Cpu.push_back(PerPhotoMs(CpuSeconds() - c0, g_photos.size()));
}

// Runs Command; its wall and child processor time per photo into Side.
void External(const std::string& Command, size_t Photos, TSide& Side)
{
    const double c0 = ChildCpuSeconds();
    const auto a = Clock::now();
    const int status = std::system(Command.c_str());
    const auto b = Clock::now();
    if (status != 0) {
        std::fprintf(stderr, "bench_program_conversion: %s failed (exit %d)\n", Command.c_str(), status);
        return;
    }
    Side.Wall.push_back(PerPhotoMs(Seconds(a, b), Photos));
    Side.Cpu.push_back(PerPhotoMs(ChildCpuSeconds() - c0, Photos));
}

std::string PhotoArgs(size_t N)
{
    std::string args;
    for (size_t i = 0; i < std::min(N, g_photos.size()); ++i)
        args += " '" + g_photos[i] + "'";
    return args;
}

void Djpeg()
{
    External("cd '" + g_dir.string() + "' && ls photo-*.jpg | xargs -P " + std::to_string(Cores()) +
                 " -I{} sh -c 'djpeg {} | cjpeg -quality 80 > /dev/null'",
             g_photos.size(), g_djpeg);
}

void Magick()
{
    const size_t n = std::min(g_photos.size(), size_t(g_imCount));
    External("convert" + PhotoArgs(n) + " -compress JPEG 'PDFA:" + (g_dir / "magick.pdf").string() + "' 2>/dev/null",
             n, g_magick);
}

void Img2pdf()
{
    External("img2pdf --pagesize A4 -o '" + (g_dir / "img2pdf.pdf").string() + "'" + PhotoArgs(g_photos.size()),
             g_photos.size(), g_img2pdf);
}

void Vips()
{
    fs::create_directories(g_dir / "vips");
    External("cd '" + g_dir.string() + "' && ls photo-*.jpg | xargs -P " + std::to_string(Cores()) +
                 " -n 25 vipsthumbnail --size 80x80 -o '" + (g_dir / "vips").string() + "/%s.jpg'",
             g_photos.size(), g_vips);
}

// One core, page by page through one I/O component, as the conversion ran
// before the workers: CreatePdfFile, LoadFromFile and AddPdfPage per photo,
// ClosePdfFile. The library's bare component, or the main window's hidden
// engine view's (whose bitmap is a platform bitmap).
void PageByPage(TVevuzIzIO& IO, const std::string& Target, TSide& Side)
{
    TPeakSampler peak;
    const double c0 = CpuSeconds();
    const auto a = Clock::now();
    IO.Params->PdfPaperWidth = 595;
    IO.Params->PdfPaperHeight = 842;
    IO.CreatePdfFile(Target);
    for (const std::string& p : g_photos) {
        IO.LoadFromFile(p);
        IO.Params->PdfCompression = 4;
        IO.AddPdfPage();
    }
    IO.ClosePdfFile();
    Side.Wall.push_back(PerPhotoMs(Seconds(a, Clock::now()), g_photos.size()));
    Side.Cpu.push_back(PerPhotoMs(CpuSeconds() - c0, g_photos.size()));
    Side.PeakKb = std::max(Side.PeakKb, peak.Stop());
}

void LibraryRoad()
{
    TVevuzIzIO io(nullptr);
    PageByPage(io, (g_dir / "library.pdf").string(), g_library);
}

void EngineRoad()
{
    PageByPage(*g_form->EngineView->GetIO(), (g_dir / "engine.pdf").string(), g_engine);
}

// Our road: the list filled (replacing it), then the conversion, on
// Workers workers.
void Ours(int32_t Workers, TSide& Add, TSide& Convert)
{
    g_form->AddWorkers = Workers;
    g_form->ConvertWorkers = Workers;
    TStringList files;
    for (const std::string& p : g_photos)
        files.Add(p);
    TPeakSampler addPeak;
    const double c0 = CpuSeconds();
    const auto a = Clock::now();
    g_form->AddFiles(files, true);
    const auto b = Clock::now();
    const double c1 = CpuSeconds();
    Add.PeakKb = std::max(Add.PeakKb, addPeak.Stop());
    TPeakSampler convertPeak;
    g_form->BtnConvertClick(nullptr);
    const auto c = Clock::now();
    const double c2 = CpuSeconds();
    Convert.PeakKb = std::max(Convert.PeakKb, convertPeak.Stop());
    Add.Wall.push_back(PerPhotoMs(Seconds(a, b), g_photos.size()));
    Add.Cpu.push_back(PerPhotoMs(c1 - c0, g_photos.size()));
    Convert.Wall.push_back(PerPhotoMs(Seconds(b, c), g_photos.size()));
    Convert.Cpu.push_back(PerPhotoMs(c2 - c1, g_photos.size()));
    if (g_form->VevuzIzMView->GetImageCount() != int32_t(g_photos.size()))
        std::fprintf(stderr, "bench_program_conversion: the list holds %d photos\n",
                     g_form->VevuzIzMView->GetImageCount());
}

void BM_ProgramConversion(benchmark::State& State)
{
    int64_t round = 0;
    for (auto _ : State) {
        const auto a = Clock::now();
        std::vector<std::function<void()>> sides = {
            [] { Ours(0, g_addMany, g_convertMany); }, Limit, Djpeg, Magick, Img2pdf, Vips,
        };
        if (g_oneWorker) {
            sides.insert(sides.begin() + 1, [] { Ours(1, g_addOne, g_convertOne); });
            sides.insert(sides.begin() + 2, LibraryRoad);
            sides.insert(sides.begin() + 3, EngineRoad);
        }
        if (round++ % 2 == 1)
            std::reverse(sides.begin(), sides.end());
        for (auto& side : sides)
            side();
        State.SetIterationTime(Seconds(a, Clock::now()));
    }
    State.counters["add_ms_per_photo"] = Median(g_addMany.Wall);
    State.counters["convert_ms_per_photo"] = Median(g_convertMany.Wall);
    State.counters["limit_ms_per_photo"] = Median(g_limit.Wall);
}

long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void PrintSide(const char* Name, const TSide& Side)
{
    if (Side.Wall.empty()) {
        std::printf("  %-34s (not run)\n", Name);
        return;
    }
    std::printf("  %-34s wall %8.2f ms  cpu %8.2f ms", Name, Median(Side.Wall), Median(Side.Cpu));
    if (Side.PeakKb > 0)
        std::printf("  peak resident %ld MB", Side.PeakKb / 1024);
    std::printf("\n");
}

void PrintRatio(const char* Name, const TSide& Ours, const TSide& Peer)
{
    const std::vector<double> r = PairRatios(Ours.Wall, Peer.Wall);
    if (!r.empty())
        std::printf("  %-46s %6.3f\n", Name, Median(r));
}

// Processor time over wall time, round by round: how many cores the side
// kept busy.
void PrintCoresBusy(const char* Name, const TSide& Side)
{
    const std::vector<double> busy = PairRatios(Side.Cpu, Side.Wall);
    if (!busy.empty())
        std::printf("  %-46s %6.2f of %d\n", Name, Median(busy), Cores());
}

}  // namespace

int main(int argc, char** argv)
{
    g_count = std::max(1, TakeIntOption(argc, argv, "--count", 200));
    g_imCount = std::max(1, TakeIntOption(argc, argv, "--im-count", 10));
    g_oneWorker = TakeIntOption(argc, argv, "--one-worker", 1) != 0;
    const int pairs = TakePairsOption(argc, argv, 3);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    g_dir = fs::temp_directory_path() / ("quire-bench-program-" + std::to_string(::getpid()));
    fs::create_directories(g_dir / "config");
    setenv("XDG_CONFIG_HOME", (g_dir / "config").c_str(), 1);

    // Eight distinct photos, each written under several names.
    const int distinct = std::min(8, g_count);
    for (int i = 0; i < distinct; ++i) {
        TVevuzIzIO io(nullptr);
        FillPhotoLike(*io.IEBitmap, 4000, 3000, uint32_t(i + 1));
        io.SaveToFile((g_dir / ("source-" + std::to_string(i) + ".jpg")).string());
    }
    for (int i = 0; i < g_count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo-%03d.jpg", i);
        const fs::path to = g_dir / name;
        // Links, not copies: 1000 photos would take 3 GB of disk.
        fs::create_hard_link(g_dir / ("source-" + std::to_string(i % distinct) + ".jpg"), to);
        g_photos.push_back(to.string());
    }

    SetMessageBoxSeam([](const std::string& Text, const std::string&, uint32_t) {
        std::fprintf(stderr, "bench_program_conversion: message: %s\n", Text.c_str());
        return IDOK_ANSWER;
    });
    SetSaveDialogSeam([](const TSaveFileRequest&, std::string& Name) {
        Name = (g_dir / "ours.pdf").string();
        return true;
    });
    g_form = new TFrmSheafmaker(nullptr);
    g_form->ComboBoxCop->SetItemIndex(3);   // JPEG pages
    g_form->ComboBoxSize->SetItemIndex(4);  // A4

    benchmark::Initialize(&argc, argv);
    RegisterPairs("ProgramConversion", BM_ProgramConversion, pairs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("%d photos of 4000 x 3000, %d workers (ImageMagick on %d): per photo, medians of %d rounds\n",
                g_count, Cores(), std::min(g_count, g_imCount), pairs);
    PrintSide("adding, every worker", g_addMany);
    PrintSide("adding, one worker", g_addOne);
    PrintSide("vipsthumbnail on every core", g_vips);
    PrintSide("converting, every worker", g_convertMany);
    PrintSide("converting, one worker", g_convertOne);
    PrintSide("library road, one core (bare IO)", g_library);
    PrintSide("engine view road, one core", g_engine);
    PrintSide("libjpeg-turbo limit (in process)", g_limit);
    PrintSide("djpeg | cjpeg on every core", g_djpeg);
    PrintSide("ImageMagick", g_magick);
    PrintSide("img2pdf", g_img2pdf);
    std::printf("  ratios, medians of the per-round ratios:\n");
    PrintRatio("adding: every worker / one worker", g_addMany, g_addOne);
    PrintRatio("adding: every worker / vipsthumbnail", g_addMany, g_vips);
    PrintRatio("converting: every worker / one worker", g_convertMany, g_convertOne);
    PrintRatio("converting: one worker / library road", g_convertOne, g_library);
    PrintRatio("converting: engine view road / library road", g_engine, g_library);
    PrintRatio("converting: every worker / libjpeg-turbo limit", g_convertMany, g_limit);
    PrintCoresBusy("converting, every worker: cores busy", g_convertMany);
    // What the machine let any side have meanwhile: on a shared machine
    // the limit keeps fewer cores busy too.
    PrintCoresBusy("libjpeg-turbo limit: cores busy", g_limit);
    PrintRatio("converting: every worker / djpeg | cjpeg", g_convertMany, g_djpeg);
    PrintRatio("converting: every worker / img2pdf", g_convertMany, g_img2pdf);
    std::printf("  ours.pdf %lld bytes; peak resident memory of the process (VmHWM) %ld kB\n",
                static_cast<long long>(fs::file_size(g_dir / "ours.pdf")), PeakResidentKb());
    delete g_form;
    fs::remove_all(g_dir);
    ReleaseStaticInit();
    return 0;
}
