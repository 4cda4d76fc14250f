// DICOM frame access in a CT series kept as one multi-frame file: 300
// frames of 512 x 512 signed 16-bit samples with a rescale and a window
// (about 150 MB), written by the benchmark into the temporary folder. Times
// the read of frame 0, the middle frame and the last one from the file (the
// element walk, the frame located and read, the window applied), and the
// frame count query that the thumbnail grid and the PDF road ask for every
// file. Beside them, dcmtk's dcm2pnm rendering the same frames of the same
// file with the same window: a process with its own start and file output,
// so the comparison says whether we are in the peer's range, not which inner
// loop is faster.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/dicom/iedicom.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"

namespace {

constexpr int32_t Side = 512, Frames = 300;

void Put16(std::vector<uint8_t>& Out, uint32_t V)
{
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}

void Put32(std::vector<uint8_t>& Out, uint32_t V)
{
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

// One explicit little-endian element with a short length.
void Element(std::vector<uint8_t>& Out, uint16_t Group, uint16_t Tag, const char* VR, std::string Value)
{
    if (Value.size() % 2)
        Value += std::string(VR) == "UI" ? '\0' : ' ';
    Put16(Out, Group);
    Put16(Out, Tag);
    Out.insert(Out.end(), VR, VR + 2);
    Put16(Out, uint32_t(Value.size()));
    Out.insert(Out.end(), Value.begin(), Value.end());
}

void ElementUS(std::vector<uint8_t>& Out, uint16_t Group, uint16_t Tag, uint32_t Value)
{
    Put16(Out, Group);
    Put16(Out, Tag);
    Out.insert(Out.end(), {'U', 'S'});
    Put16(Out, 2);
    Put16(Out, Value);
}

std::string SeriesFile()
{
    static const std::string Name = [] {
        const char* Tmp = std::getenv("TMPDIR");
        const std::string File = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/bench_dicom_series.dcm";
        std::vector<uint8_t> Head(128, 0);
        Head.insert(Head.end(), {'D', 'I', 'C', 'M'});
        std::vector<uint8_t> Meta;
        Element(Meta, 0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
        Put16(Head, 0x0002);
        Put16(Head, 0x0000);
        Head.insert(Head.end(), {'U', 'L'});
        Put16(Head, 4);
        Put32(Head, uint32_t(Meta.size()));
        Head.insert(Head.end(), Meta.begin(), Meta.end());
        Element(Head, 0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2.1");
        Element(Head, 0x0008, 0x0060, "CS", "CT");
        ElementUS(Head, 0x0028, 0x0002, 1);
        Element(Head, 0x0028, 0x0004, "CS", "MONOCHROME2");
        Element(Head, 0x0028, 0x0008, "IS", std::to_string(Frames));
        ElementUS(Head, 0x0028, 0x0010, Side);
        ElementUS(Head, 0x0028, 0x0011, Side);
        ElementUS(Head, 0x0028, 0x0100, 16);
        ElementUS(Head, 0x0028, 0x0101, 16);
        ElementUS(Head, 0x0028, 0x0102, 15);
        ElementUS(Head, 0x0028, 0x0103, 1);
        Element(Head, 0x0028, 0x1050, "DS", "40");
        Element(Head, 0x0028, 0x1051, "DS", "400");
        Element(Head, 0x0028, 0x1052, "DS", "-1024");
        Element(Head, 0x0028, 0x1053, "DS", "1");
        Put16(Head, 0x7FE0);
        Put16(Head, 0x0010);
        Head.insert(Head.end(), {'O', 'W', 0, 0});
        Put32(Head, uint32_t(int64_t(Side) * Side * 2 * Frames));
        FILE* F = std::fopen(File.c_str(), "wb");
        if (!F)
            return File;
        std::fwrite(Head.data(), 1, Head.size(), F);
        // A body phantom: air around, soft tissue with some texture, a
        // bright bone ring, all moving a little from slice to slice.
        std::vector<uint8_t> Slice;
        for (int32_t Z = 0; Z < Frames; ++Z) {
            Slice.clear();
            for (int32_t Y = 0; Y < Side; ++Y)
                for (int32_t X = 0; X < Side; ++X) {
                    const int32_t Dx = X - Side / 2, Dy = Y - Side / 2 - Z / 20;
                    const int32_t R2 = Dx * Dx + Dy * Dy;
                    int32_t Hu = -1000;
                    if (R2 < 200 * 200)
                        Hu = 40 + ((X * 7 + Y * 13 + Z) % 31) - 15;
                    if (R2 > 180 * 180 && R2 < 200 * 200)
                        Hu = 900;
                    Put16(Slice, uint32_t(Hu + 1024) & 0xFFFF);
                }
            std::fwrite(Slice.data(), 1, Slice.size(), F);
        }
        std::fclose(F);
        return File;
    }();
    return Name;
}

void ReadFrame(benchmark::State& State, int32_t Frame)
{
    const std::string File = SeriesFile();
    for (auto _ : State) {
        TIEWideFileStream Stream(File, fmOpenRead | fmShareDenyWrite);
        TIEBitmap Bitmap;
        TIOParamsVals Params(nullptr);
        Params.SetImageIndex(Frame);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        DicomDecodeStream(&Stream, Params, &Bitmap, Progress, false);
        if (Aborting || Bitmap.GetWidth() != Side)
            State.SkipWithError("read failed");
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Side) * Side);
}

void BM_OursFrameFirst(benchmark::State& State) { ReadFrame(State, 0); }
void BM_OursFrameMiddle(benchmark::State& State) { ReadFrame(State, Frames / 2); }
void BM_OursFrameLast(benchmark::State& State) { ReadFrame(State, Frames - 1); }

void BM_OursFrameCount(benchmark::State& State)
{
    const std::string File = SeriesFile();
    for (auto _ : State)
        if (DicomFrameCountOfFile(File) != Frames)
            State.SkipWithError("count failed");
}

void Dcmtk(benchmark::State& State, int32_t Frame)
{
    const std::string Command =
        "dcm2pnm +F " + std::to_string(Frame + 1) + " +Wi 1 +opw '" + SeriesFile() + "' /dev/null > /dev/null 2>&1";
    for (auto _ : State)
        if (std::system(Command.c_str()) != 0)
            State.SkipWithError("dcm2pnm failed or is missing");
    State.SetItemsProcessed(State.iterations() * int64_t(Side) * Side);
}

void BM_DcmtkFrameFirst(benchmark::State& State) { Dcmtk(State, 0); }
void BM_DcmtkFrameMiddle(benchmark::State& State) { Dcmtk(State, Frames / 2); }
void BM_DcmtkFrameLast(benchmark::State& State) { Dcmtk(State, Frames - 1); }

BENCHMARK(BM_OursFrameFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkFrameFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFrameMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkFrameMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFrameLast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkFrameLast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFrameCount)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    EnsureStaticInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(SeriesFile().c_str());
    return 0;
}
