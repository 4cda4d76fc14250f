// The camera-raw reader on a 24-megapixel colour-filter DNG (6000 x 4000,
// 16-bit samples, uncompressed), decoded at full and at half size into
// 24-bit rows, beside LibRaw's own command-line decoder with the same
// linear settings. The DNG is made here, so the peer reads the same bytes.
//
// Peer: `dcraw_emu -4 -q 0 [-h] -Z -` (libraw-bin), its picture sent to
// /dev/null; its time includes starting the process and writing the
// picture out, ours the output stage. Pairs alternate (see bench_support.h).
// The DNG is also left at $QUIRE_BENCH_INPUTS/camera.dng when that variable
// names a folder.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/raw/ieraw.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"

namespace {

constexpr uint32_t Width = 6000, Height = 4000;

void Put16(std::vector<uint8_t>& B, uint16_t V)
{
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}

void Put32(std::vector<uint8_t>& B, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(uint8_t(V >> (8 * I)));
}

// One directory: the RGGB mosaic, a photograph-like field of smooth
// gradients and some noise.
std::vector<uint8_t> MakeDng()
{
    struct Entry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const uint32_t Entries = 15, IfdAt = 8, MakeAt = IfdAt + 2 + 12 * Entries + 4;
    const uint32_t PixelsAt = MakeAt + 16;
    const Entry Table[Entries] = {
        {254, 4, 1, 0},          {256, 4, 1, Width},      {257, 4, 1, Height},      {258, 3, 1, 16},
        {259, 3, 1, 1},          {262, 3, 1, 32803},      {271, 2, 9, MakeAt},      {273, 4, 1, PixelsAt},
        {277, 3, 1, 1},          {278, 4, 1, Height},     {279, 4, 1, Width * Height * 2},
        {33421, 3, 2, 2 | 2 << 16}, {33422, 1, 4, 0x02010100}, {50706, 1, 4, 0x00000401}, {50717, 4, 1, 65535},
    };
    std::vector<uint8_t> F = {'I', 'I', 42, 0};
    Put32(F, IfdAt);
    Put16(F, uint16_t(Entries));
    for (const Entry& E : Table) {
        Put16(F, E.Tag);
        Put16(F, E.Type);
        Put32(F, E.Count);
        if (E.Type == 3 && E.Count == 1) {
            Put16(F, uint16_t(E.Value));
            Put16(F, 0);
        } else {
            Put32(F, E.Value);
        }
    }
    Put32(F, 0);
    const char Make[16] = "Quirecam";
    F.insert(F.end(), Make, Make + 16);
    F.reserve(F.size() + size_t(Width) * Height * 2);
    uint32_t Noise = 12345;
    for (uint32_t Y = 0; Y < Height; ++Y)
        for (uint32_t X = 0; X < Width; ++X) {
            Noise = Noise * 1103515245u + 12345u;
            const uint32_t Colour = (Y % 2) * 2 + (X % 2);
            const uint32_t V = 3000 + Colour * 2500 + X * 5 + Y * 4 + ((Noise >> 16) & 511);
            Put16(F, uint16_t(V > 65535 ? 65535 : V));
        }
    return F;
}

const std::vector<uint8_t>& TheDng()
{
    static const std::vector<uint8_t> Dng = [] {
        EnsureStaticInit();
        return MakeDng();
    }();
    return Dng;
}

// The DNG as a file for the peer.
const std::string& DngFile()
{
    static const std::string Name = [] {
        const char* Dir = std::getenv("QUIRE_BENCH_INPUTS");
        std::string Path = std::string(Dir ? Dir : "/tmp") + "/camera-" + std::to_string(getpid()) + ".dng";
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(TheDng().data()), std::streamsize(TheDng().size()));
        return Path;
    }();
    return Name;
}

double DecodeOurs(bool Half)
{
    const auto Start = bench::Clock::now();
    TIEMemStream Stream(TheDng().data(), int64_t(TheDng().size()));
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    Params.RawHalfSize = Half;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    RawDecodeStream(&Stream, &Bitmap, Params, Progress, false);
    benchmark::DoNotOptimize(Bitmap.GetScanline(0));
    if (Aborting)
        std::fprintf(stderr, "the DNG did not decode\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

double DecodePeer(bool Half)
{
    const std::string Command =
        std::string("dcraw_emu -4 -q 0 ") + (Half ? "-h " : "") + "-Z - '" + DngFile() + "' > /dev/null 2>&1";
    const auto Start = bench::Clock::now();
    if (std::system(Command.c_str()) != 0)
        std::fprintf(stderr, "dcraw_emu failed\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

bool HavePeer()
{
    return std::system("command -v dcraw_emu >/dev/null 2>&1") == 0;
}

bench::TPairTimes FullSides, HalfSides;

void BM_RawDecodeFull(benchmark::State& State)
{
    TheDng();
    bench::RunPairs(State, FullSides, [] { return DecodeOurs(false); },
                    HavePeer() ? std::function<double()>([] { return DecodePeer(false); }) : nullptr,
                    "dcraw_emu_ms");
}

void BM_RawDecodeHalf(benchmark::State& State)
{
    TheDng();
    bench::RunPairs(State, HalfSides, [] { return DecodeOurs(true); },
                    HavePeer() ? std::function<double()>([] { return DecodePeer(true); }) : nullptr,
                    "dcraw_emu_ms");
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 5);
    bench::RegisterPairs("RawDecode24MP/full", BM_RawDecodeFull, Pairs);
    bench::RegisterPairs("RawDecode24MP/half", BM_RawDecodeHalf, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("full size");
    bench::PrintPairRatio(FullSides, "dcraw_emu");
    std::printf("half size");
    bench::PrintPairRatio(HalfSides, "dcraw_emu");
    if (!std::getenv("QUIRE_BENCH_INPUTS"))
        std::remove(DngFile().c_str());
    benchmark::Shutdown();
    return 0;
}
