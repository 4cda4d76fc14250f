// GIF composition through the I/O component on a 300-frame animation
// (200 x 150 screen, 64 x 48 frames moving over it, disposals 1, 2 and 3 in
// turn, 256 colours): the last frame composed from nothing, and every frame
// asked in order, which goes on from the kept canvas. Peer: ImageMagick
// composing every frame (`convert anim.gif -coalesce null:`) as a process,
// timed pair by pair; without convert only ours runs.
//
//   bench_gif_compose [--pairs N]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"

namespace {

// The program builds one GIF in memory and hands the same bytes to both sides: ours decodes them
// from a memory stream, while the peer reads a copy written to a temporary file. Each benchmark
// pairs a timing of ours with one of the peer and gathers them in its own global, which main reads
// for the summary once the run is over. Both copies are built once on first use, and main forces
// that before the benchmarks run, so building them falls outside the timings.
constexpr int32_t ScreenW = 200, ScreenH = 150, FrameW = 64, FrameH = 48, Frames = 300;

void Put16(std::vector<uint8_t>& B, int32_t V)
{
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}

// The animation, written here: each pixel sent as a clear code and a
// literal (9-bit codes), which any decoder reads as plain LZW.
std::vector<uint8_t> MakeAnimation()
{
    std::vector<uint8_t> F = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(F, ScreenW);
    Put16(F, ScreenH);
    // 0xF7 announces a global table of 256 colours, so exactly 768 bytes of colour must follow.
    F.insert(F.end(), {0xF7, 0, 0});
    for (int32_t i = 0; i < 256; ++i)
        F.insert(F.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    F.insert(F.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    uint32_t Seed = 7;
    for (int32_t n = 0; n < Frames; ++n) {
        // Disposal sits in bits 2 to 4 of the flags byte and bit 0 turns transparency on, so
        // frames 0, 1 and 2 carry 5, 9 and 13.
        const int32_t Disposal = 1 + n % 3;
        F.insert(F.end(), {0x21, 0xF9, 4, uint8_t(Disposal << 2 | 1), 4, 0, 0, 0});
        F.push_back(0x2C);
        // The remainders keep the frame inside the screen: x is at most 135, and 135 + 64 = 199; y
        // is at most 101, and 101 + 48 = 149.
        Put16(F, (n * 7) % (ScreenW - FrameW));
        Put16(F, (n * 5) % (ScreenH - FrameH));
        Put16(F, FrameW);
        Put16(F, FrameH);
        F.push_back(0);
        std::vector<uint8_t> Packed;
        uint32_t Acc = 0;
        int32_t Bits = 0;
        // Packs codes lowest bit first. At most 7 bits wait between calls, so Acc never holds more
        // than 16. A first code of 256 emits byte 0 and leaves one set bit, which becomes the
        // lowest bit of the next byte.
        auto Code = [&](uint32_t C) {
            Acc |= C << Bits;
            Bits += 9;
            while (Bits >= 8) {
                Packed.push_back(uint8_t(Acc));
                Acc >>= 8;
                Bits -= 8;
            }
        };
        for (int32_t p = 0; p < FrameW * FrameH; ++p) {
            Seed = Seed * 1664525u + 1013904223u;
            // Clearing before every literal keeps the decoder's table from growing, so the code
            // width stays at 9 bits.
            Code(256);
            // Index 0 is transparent: a few holes in every frame.
            Code((Seed >> 24) < 16 ? 0 : 1 + (uint32_t(n + p / FrameW) & 0xFE));
        }
        Code(257);
        // A frame has 2 x 3072 + 1 codes, or 55305 bits, so one bit is left over here; without
        // this flush the end code would be cut short.
        if (Bits > 0)
            Packed.push_back(uint8_t(Acc));
        F.push_back(8);
        // Data blocks hold at most 255 bytes, their length in one byte: 6914 packed bytes make 27
        // full blocks and one of 29. The zero after the loop ends the list.
        for (size_t i = 0; i < Packed.size(); i += 255) {
            const size_t Len = std::min<size_t>(255, Packed.size() - i);
            F.push_back(uint8_t(Len));
            F.insert(F.end(), Packed.begin() + ptrdiff_t(i), Packed.begin() + ptrdiff_t(i + Len));
        }
        F.push_back(0);
    }
    F.push_back(0x3B);
    return F;
}

const std::vector<uint8_t>& Animation()
{
    static const std::vector<uint8_t> A = MakeAnimation();
    return A;
}

const std::string& AnimationFile()
{
    static const std::string Name = [] {
        char Template[] = "/tmp/quire-bench-gif-XXXXXX";
        // mkdtemp replaces the X's in Template itself, so the array holds the new folder's name
        // afterwards.
        std::string Dir = mkdtemp(Template) ? Template : "/tmp";
        const std::string File = Dir + "/anim.gif";
        std::FILE* Out = std::fopen(File.c_str(), "wb");
        if (Out) {
            std::fwrite(Animation().data(), 1, Animation().size(), Out);
            std::fclose(Out);
        }
        return File;
    }();
    return Name;
}

double LoadFrames(TVevuzIzIO& IO, int32_t First, int32_t Last)
{
    TIEMemStream Stream(Animation().data(), int64_t(Animation().size()));
    const auto Start = bench::Clock::now();
    for (int32_t Frame = First; Frame <= Last; ++Frame) {
        // Every load starts again from the head of the GIF, even when the canvas is carried on
        // from the frame before.
        Stream.SetPosition(0);
        IO.Params->GifImageIndex = Frame;
        if (IO.LoadGifFromStream(&Stream) != Frames || IO.Aborting)
            std::fprintf(stderr, "frame %d failed\n", Frame);
    }
    benchmark::DoNotOptimize(IO.IEBitmap->GetScanline(0));
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

double Ours(bool AllInOrder)
{
    // A new object for each timing means no canvas is kept from an earlier one; it is built before
    // LoadFrames starts its clock.
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->MinFileSize = INT64_MAX;
    return AllInOrder ? LoadFrames(IO, 0, Frames - 1) : LoadFrames(IO, Frames - 1, Frames - 1);
}

double Peer()
{
    // The file name is fetched before the clock starts, but the time does include starting the
    // shell and convert.
    const std::string Command = "convert '" + AnimationFile() + "' -coalesce null: >/dev/null 2>&1";
    const auto Start = bench::Clock::now();
    if (std::system(Command.c_str()) != 0)
        std::fprintf(stderr, "convert failed\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

bool HavePeer()
{
    return std::system("command -v convert >/dev/null 2>&1") == 0;
}

bench::TPairTimes LastSides, AllSides;

void BM_LastFrameCold(benchmark::State& State)
{
    // Without convert the peer is an empty function. The explicit std::function gives both
    // branches of the choice a common type.
    bench::RunPairs(State, LastSides, [] { return Ours(false); }, HavePeer() ? std::function<double()>(Peer) : nullptr,
                    "magick_coalesce_ms");
}

void BM_AllFramesInOrder(benchmark::State& State)
{
    bench::RunPairs(State, AllSides, [] { return Ours(true); }, HavePeer() ? std::function<double()>(Peer) : nullptr,
                    "magick_coalesce_ms");
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 7);
    EnsureStaticInit();
    Animation();
    AnimationFile();
    bench::RegisterPairs("GifCompose300/last_frame_cold", BM_LastFrameCold, Pairs);
    bench::RegisterPairs("GifCompose300/all_frames_in_order", BM_AllFramesInOrder, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("last frame cold: ours %.1f ms, ImageMagick (all frames) %.1f ms", bench::Median(LastSides.Ours),
                bench::Median(LastSides.Peer));
    bench::PrintPairRatio(LastSides, "ImageMagick");
    std::printf("all 300 frames in order: ours %.1f ms (%.3f ms a frame), ImageMagick %.1f ms",
                bench::Median(AllSides.Ours), bench::Median(AllSides.Ours) / Frames, bench::Median(AllSides.Peer));
    bench::PrintPairRatio(AllSides, "ImageMagick");
    return 0;
}
