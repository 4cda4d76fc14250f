// The program's own road for a photo book: generated 4000 x 3000 JPEG
// photos added to the main window's list (AddFiles: every picture decoded
// and shrunk to its thumbnail) and converted to one A4 PDF of JPEG pages
// (the conversion behind the convert button), beside
//   - the libjpeg-turbo floor: decoding each photo once, nothing else;
//   - ImageMagick: convert PHOTOS PDFA:out.pdf (the PDF/A name of the same
//     writer, since Debian's policy refuses the plain PDF coder), on the
//     first --im-count photos only (default 10): it holds every decoded
//     picture at 16 bits per sample (200 such photos would need about
//     19 GB), and Debian's resource policy stops it at about a dozen.
// Rounds alternate floor, ours and ImageMagick (ImageMagick, ours, floor
// the next round); each side's time is per photo. The process's peak
// resident memory (VmHWM) is printed at the end: run with --count 20 and
// --count 200 to see that it does not grow with the number of photos.
//
//     bench_program_conversion [--count N] [--im-count K] [--pairs P]

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/mainwindow/unit_sheafmaker.h"
#include "bench/bench_support.h"
#include "controls/combo/RzCmboBx.h"
#include "core/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/forms/save_dialog.h"
#include "platform/windowing/controls/string_list.h"
#include "views/grid/iemview.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

int g_count = 200;
int g_imCount = 10;
fs::path g_dir;
std::vector<std::string> g_photos;
TFrmSheafmaker* g_form = nullptr;
TPairTimes g_add, g_convert, g_floor, g_magick;

int TakeIntOption(int& argc, char** argv, const char* Name, int Default)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == Name) {
            const int v = std::max(1, std::atoi(argv[i + 1]));
            for (int k = i; k + 2 <= argc; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            return v;
        }
    return Default;
}

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

void OnJpegError(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1);
}

// Decodes one file to RGB rows and drops them: what any converter pays.
void FloorDecode(const std::string& FileName)
{
    std::FILE* file = std::fopen(FileName.c_str(), "rb");
    if (!file)
        return;
    TJpegError error;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    std::vector<uint8_t> row;
    if (setjmp(error.Jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        row.resize(size_t(info.output_width) * 3);
        JSAMPROW rows[1] = {row.data()};
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows, 1);
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

double PerPhotoMs(Clock::time_point A, Clock::time_point B, size_t N)
{
    return Seconds(A, B) * 1e3 / double(std::max<size_t>(1, N));
}

double Floor()
{
    const auto a = Clock::now();
    for (const std::string& p : g_photos)
        FloorDecode(p);
    return PerPhotoMs(a, Clock::now(), g_photos.size());
}

// Our road: the list filled (replacing it), then the conversion; returns
// the conversion's time per photo and records the adding's.
double Ours()
{
    TStringList files;
    for (const std::string& p : g_photos)
        files.Add(p);
    const auto a = Clock::now();
    g_form->AddFiles(files, true);
    const auto b = Clock::now();
    g_form->BtnConvertClick(nullptr);
    const auto c = Clock::now();
    g_add.Ours.push_back(PerPhotoMs(a, b, g_photos.size()));
    if (g_form->VevuzIzMView->GetImageCount() != int32_t(g_photos.size()))
        std::fprintf(stderr, "bench_program_conversion: the list holds %d photos\n",
                     g_form->VevuzIzMView->GetImageCount());
    return PerPhotoMs(b, c, g_photos.size());
}

double Magick()
{
    const size_t n = std::min(g_photos.size(), size_t(g_imCount));
    std::string command = "convert";
    for (size_t i = 0; i < n; ++i)
        command += " '" + g_photos[i] + "'";
    command += " -compress JPEG 'PDFA:" + (g_dir / "magick.pdf").string() + "' 2>/dev/null";
    const auto a = Clock::now();
    const int status = std::system(command.c_str());
    const auto b = Clock::now();
    if (status != 0) {
        std::fprintf(stderr, "bench_program_conversion: ImageMagick failed (exit %d)\n", status);
        return 0;
    }
    return PerPhotoMs(a, b, n);
}

void BM_ProgramConversion(benchmark::State& State)
{
    int64_t round = 0;
    for (auto _ : State) {
        double f = 0, o = 0, m = 0;
        if (round++ % 2 == 0) {
            f = Floor();
            o = Ours();
            m = Magick();
        } else {
            m = Magick();
            o = Ours();
            f = Floor();
        }
        g_floor.Peer.push_back(f);
        g_convert.Ours.push_back(o);
        g_magick.Peer.push_back(m);
        State.SetIterationTime((f + o + m) / 1e3);
    }
    State.counters["add_ms_per_photo"] = Median(g_add.Ours);
    State.counters["convert_ms_per_photo"] = Median(g_convert.Ours);
    State.counters["floor_ms_per_photo"] = Median(g_floor.Peer);
    State.counters["magick_ms_per_photo"] = Median(g_magick.Peer);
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

}  // namespace

int main(int argc, char** argv)
{
    g_count = TakeIntOption(argc, argv, "--count", 200);
    g_imCount = TakeIntOption(argc, argv, "--im-count", 10);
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
        fs::copy_file(g_dir / ("source-" + std::to_string(i % distinct) + ".jpg"), to);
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

    std::printf("%d photos of 4000 x 3000 (ImageMagick on %d): per photo, medians of %d rounds\n", g_count,
                std::min(g_count, g_imCount), pairs);
    std::printf("  adding to the list  %8.1f ms\n", Median(g_add.Ours));
    std::printf("  converting          %8.1f ms\n", Median(g_convert.Ours));
    std::printf("  libjpeg-turbo floor %8.1f ms", Median(g_floor.Peer));
    g_convert.Peer = g_floor.Peer;
    PrintPairRatio(g_convert, "floor (converting)");
    std::printf("  ImageMagick         %8.1f ms", Median(g_magick.Peer));
    g_convert.Peer = g_magick.Peer;
    PrintPairRatio(g_convert, "ImageMagick (converting)");
    std::printf("  ours.pdf %lld bytes; peak resident memory (VmHWM) %ld kB\n",
                static_cast<long long>(fs::file_size(g_dir / "ours.pdf")), PeakResidentKb());
    delete g_form;
    fs::remove_all(g_dir);
    ReleaseStaticInit();
    return 0;
}
