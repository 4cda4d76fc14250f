// Frame N near the end of a 10-minute long-GOP video (320 x 240, 25 frames
// per second, a key frame every 250 frames, 15000 frames), made with the
// ffmpeg tool into a temporary folder at start. The frame is 240 frames
// past its key frame, so every read decodes a whole GOP's worth.
//
// - VideoFrame/<kind>/load: the component's load of that frame by file name
//   (open, frame index, seek to the key frame, decode forward, close), beside
//   the ffmpeg tool doing the same in a process of its own ("ffmpeg -ss"
//   before the input: seek to the key frame, decode up to the time), each
//   pair timed back to back.
// - VideoFrameSeek/<kind>: on a file already open, two such frames a GOP
//   apart read in turn, so that each read seeks.
//
// <kind>: "avi" (MPEG-4 part 2 in AVI: the frame index comes from the
// file's own index) and "mpg" (MPEG-1 in a program stream: the index is one
// pass over the packets at open).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/media/video_frame_source.h"

namespace {

constexpr int64_t FrameCount = 15000;
constexpr int64_t Target = 14990;      // 240 frames after the key frame 14750
constexpr int64_t OtherTarget = 14740; // 240 frames after the key frame 14500

std::string Folder()
{
    static const std::string Path = [] {
        char Template[] = "/tmp/quire-bench-video-XXXXXX";
        return std::string(mkdtemp(Template) ? Template : "/tmp");
    }();
    return Path;
}

// The clip of that kind, made on first use; empty when ffmpeg failed.
const std::string& Clip(const std::string& Kind)
{
    static std::string Avi, Mpg;
    std::string& Name = Kind == "avi" ? Avi : Mpg;
    if (Name.empty()) {
        const std::string Path = Folder() + "/long." + Kind;
        const std::string Codec = Kind == "avi" ? "-c:v mpeg4 -q:v 5" : "-c:v mpeg1video -q:v 5";
        const std::string Command = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 600 " + Codec +
                                    " -g 250 -bf 0 '" + Path + "'";
        if (std::system(Command.c_str()) == 0)
            Name = Path;
        else
            std::fprintf(stderr, "ffmpeg could not make the %s clip\n", Kind.c_str());
    }
    return Name;
}

double LoadOurs(const std::string& Kind)
{
    static TIEBitmap Bitmap;
    static auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    const auto Start = bench::Clock::now();
    IO->Params->SetImageIndex(int32_t(Target));
    IO->LoadFromFile(Clip(Kind));
    benchmark::DoNotOptimize(Bitmap.GetScanline(0));
    const double Ms = bench::Seconds(Start, bench::Clock::now()) * 1e3;
    if (IO->Aborting || Bitmap.GetWidth() != 320)
        std::fprintf(stderr, "frame %lld of the %s clip did not load\n", (long long)Target, Kind.c_str());
    return Ms;
}

double LoadPeer(const std::string& Kind)
{
    char Time[32];
    std::snprintf(Time, sizeof Time, "%.3f", double(Target) / 25.0);
    const std::string Command = std::string("ffmpeg -v error -ss ") + Time + " -i '" + Clip(Kind) +
                                "' -frames:v 1 -f rawvideo -pix_fmt bgr24 - > /dev/null";
    const auto Start = bench::Clock::now();
    if (std::system(Command.c_str()) != 0)
        std::fprintf(stderr, "ffmpeg failed\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

bench::TPairTimes AviSides, MpgSides;

void BM_LoadAvi(benchmark::State& State)
{
    Clip("avi");
    bench::RunPairs(State, AviSides, [] { return LoadOurs("avi"); }, [] { return LoadPeer("avi"); }, "ffmpeg_ms");
}

void BM_LoadMpg(benchmark::State& State)
{
    Clip("mpg");
    bench::RunPairs(State, MpgSides, [] { return LoadOurs("mpg"); }, [] { return LoadPeer("mpg"); }, "ffmpeg_ms");
}

void Seek(benchmark::State& State, const std::string& Kind)
{
    TVideoFrameSource Source;
    if (!Source.Open(Clip(Kind)) || Source.FrameCount() != FrameCount) {
        State.SkipWithError("the clip did not open with its frames");
        return;
    }
    std::vector<uint8_t> Dib;
    int64_t Turn = 0;
    for (auto _ : State) {
        if (!Source.ReadFrame(Turn++ % 2 ? OtherTarget : Target, false, Dib)) {
            State.SkipWithError("a frame did not come");
            return;
        }
        benchmark::DoNotOptimize(Dib.data());
    }
}

void BM_SeekAvi(benchmark::State& State)
{
    Seek(State, "avi");
}

void BM_SeekMpg(benchmark::State& State)
{
    Seek(State, "mpg");
}

}  // namespace

int main(int argc, char** argv)
{
    EnsureStaticInit();
    const int Pairs = bench::TakePairsOption(argc, argv, 9);
    bench::RegisterPairs("VideoFrame/avi/load", BM_LoadAvi, Pairs);
    bench::RegisterPairs("VideoFrame/mpg/load", BM_LoadMpg, Pairs);
    benchmark::RegisterBenchmark("VideoFrameSeek/avi", BM_SeekAvi)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VideoFrameSeek/mpg", BM_SeekMpg)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("avi, frame %lld of %lld", (long long)Target, (long long)FrameCount);
    bench::PrintPairRatio(AviSides, "ffmpeg -ss");
    std::printf("mpg, frame %lld of %lld", (long long)Target, (long long)FrameCount);
    bench::PrintPairRatio(MpgSides, "ffmpeg -ss");
    std::error_code Ignored;
    std::filesystem::remove_all(Folder(), Ignored);
    benchmark::Shutdown();
    return 0;
}
