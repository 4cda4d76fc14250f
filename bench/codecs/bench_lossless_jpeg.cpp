// Lossless JPEG decoding of one 4000 x 4000 frame of 16-bit samples (one
// component, selection value 1, as DICOM's first-order transfer syntax
// carries it), beside dcmtk's dcmdjpeg on the same data. The frame is
// written by dcmcjpeg into a DICOM file once; ours decodes the frame taken
// out of that file from memory, dcmdjpeg runs as a process on the file and
// writes the uncompressed DICOM file to the temporary folder, so its side
// carries a process start and file I/O that ours does not: the comparison
// says whether our decoder is in the peer's range. The pairs are timed
// interleaved; the program prints each side's median and the median of the
// per-pair ratios.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/ljpeg/lossless_jpeg.h"
#include "imaging/startup/library_startup.h"

namespace {

constexpr int32_t Side = 4000;

struct TInputs {
    std::string Dir, CompressedFile, OutFile;
    std::vector<uint8_t> Frame;
    bool Peer = false;
};

// A 16-bit picture with smooth shading, a fine texture and sharp edges.
std::vector<uint8_t> Picture16()
{
    std::vector<uint8_t> Raw(size_t(Side) * Side * 2);
    uint32_t Seed = 99;
    for (int32_t Y = 0; Y < Side; ++Y)
        for (int32_t X = 0; X < Side; ++X) {
            Seed = Seed * 1664525u + 1013904223u;
            const bool Edge = ((X / 300) + (Y / 300)) % 2 == 0;
            const uint32_t V = uint32_t(20000 + 12000 * std::sin(X * 0.003) * std::cos(Y * 0.004)) +
                               (Edge ? 15000 : 0) + (Seed >> 22);
            const size_t At = (size_t(Y) * Side + size_t(X)) * 2;
            Raw[At] = uint8_t(V);
            Raw[At + 1] = uint8_t(V >> 8);
        }
    return Raw;
}

// The fragments of the encapsulated pixel data of an explicit little-endian
// DICOM file, after the offset table.
std::vector<uint8_t> EncapsulatedFrame(const std::vector<uint8_t>& File)
{
    auto Le32 = [&](size_t At) {
        return uint32_t(File[At]) | uint32_t(File[At + 1]) << 8 | uint32_t(File[At + 2]) << 16 |
               uint32_t(File[At + 3]) << 24;
    };
    for (size_t I = 132; I + 12 <= File.size(); ++I) {
        if (std::memcmp(&File[I], "\xE0\x7F\x10\x00OB\0\0\xFF\xFF\xFF\xFF", 12) != 0)
            continue;
        std::vector<uint8_t> Out;
        bool OffsetTable = true;
        for (size_t Pos = I + 12; Pos + 8 <= File.size() && std::memcmp(&File[Pos], "\xFE\xFF\x00\xE0", 4) == 0;) {
            const size_t Length = Le32(Pos + 4);
            Pos += 8;
            if (Pos + Length > File.size())
                break;
            if (!OffsetTable)
                Out.insert(Out.end(), File.begin() + long(Pos), File.begin() + long(Pos + Length));
            OffsetTable = false;
            Pos += Length;
        }
        return Out;
    }
    return {};
}

TInputs& Inputs()
{
    static TInputs* In = [] {
        auto* I = new TInputs;
        const char* Tmp = std::getenv("TMPDIR");
        I->Dir = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/bench-ljpeg-" + std::to_string(getpid());
        if (std::system(("mkdir -p '" + I->Dir + "'").c_str()) != 0)
            return I;
        const std::string Raw = I->Dir + "/px.raw", Dump = I->Dir + "/a.dump", Plain = I->Dir + "/a.dcm";
        I->CompressedFile = I->Dir + "/c.dcm";
        I->OutFile = I->Dir + "/d.dcm";
        const std::vector<uint8_t> Pixels = Picture16();
        std::ofstream(Raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(Pixels.data()), std::streamsize(Pixels.size()));
        std::ofstream(Dump) << "(0002,0002) UI =SecondaryCaptureImageStorage\n(0002,0003) UI [1.2.3.4]\n"
                               "(0002,0010) UI =LittleEndianExplicit\n(0008,0016) UI =SecondaryCaptureImageStorage\n"
                               "(0008,0018) UI [1.2.3.4]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
                               "(0028,0010) US "
                            << Side << "\n(0028,0011) US " << Side
                            << "\n(0028,0100) US 16\n(0028,0101) US 16\n(0028,0102) US 15\n(0028,0103) US 0\n"
                               "(7fe0,0010) OW ="
                            << Raw << "\n";
        const std::string Make = "dump2dcm +te '" + Dump + "' '" + Plain + "' && dcmcjpeg +el +sv 1 '" + Plain +
                                 "' '" + I->CompressedFile + "'";
        if (std::system((Make + " >/dev/null 2>&1").c_str()) != 0) {
            std::fprintf(stderr, "dcmtk (dump2dcm, dcmcjpeg) is missing: no frame to decode\n");
            return I;
        }
        std::ifstream F(I->CompressedFile, std::ios::binary);
        const std::vector<uint8_t> File((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
        I->Frame = EncapsulatedFrame(File);
        I->Peer = std::system("command -v dcmdjpeg >/dev/null 2>&1") == 0;
        std::remove(Raw.c_str());
        std::remove(Plain.c_str());
        return I;
    }();
    return *In;
}

std::vector<uint16_t>& Output()
{
    static std::vector<uint16_t> Out(size_t(Side) * Side);
    return Out;
}

double DecodeOurs()
{
    const std::vector<uint8_t>& Frame = Inputs().Frame;
    const auto Start = bench::Clock::now();
    const bool Ok = LosslessJpegDecodeMemory(Frame.data(), Frame.size(), Output().data(), nullptr, {}, nullptr,
                                             Output().size());
    benchmark::DoNotOptimize(Output().data());
    const double Ms = bench::Seconds(Start, bench::Clock::now()) * 1e3;
    if (!Ok)
        std::fprintf(stderr, "our decoder refused the frame\n");
    return Ms;
}

double DecodePeer()
{
    const std::string Command =
        "dcmdjpeg '" + Inputs().CompressedFile + "' '" + Inputs().OutFile + "' >/dev/null 2>&1";
    const auto Start = bench::Clock::now();
    if (std::system(Command.c_str()) != 0)
        std::fprintf(stderr, "dcmdjpeg failed\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

bench::TPairTimes Sides;

void BM_LosslessJpegDecode16(benchmark::State& State)
{
    if (Inputs().Frame.empty()) {
        State.SkipWithError("no frame");
        return;
    }
    bench::RunPairs(State, Sides, DecodeOurs, Inputs().Peer ? std::function<double()>(DecodePeer) : nullptr,
                    "dcmdjpeg_ms");
    State.SetItemsProcessed(State.iterations() * int64_t(Side) * Side);
}

}  // namespace

int main(int argc, char** argv)
{
    EnsureStaticInit();
    const int Pairs = bench::TakePairsOption(argc, argv, 9);
    bench::RegisterPairs("LosslessJpegDecode/4000x4000x16", BM_LosslessJpegDecode16, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::PrintPairRatio(Sides, "dcmdjpeg");
    if (!Inputs().Dir.empty())
        std::system(("rm -rf '" + Inputs().Dir + "'").c_str());
    benchmark::Shutdown();
    return 0;
}
