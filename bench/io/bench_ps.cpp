// A 100-page PostScript document beside the same 100 pages written as a
// PDF by our PDF writer, in the same run: each pair writes both documents
// back to back (the order alternating), each into a file of its own in the
// temporary folder. The pages are the program's three codings: DCT colour
// photographs, CCITT Group 4 and run-length 1-bit scans. The PostScript
// side pays for ASCII85 text (a quarter more bytes) and writes each page
// as it is added; the PDF side keeps its pages in its page store and writes
// the document at close.
//
// Reported: the medians of both sides per coding and the median of the
// per-pair ratios PostScript / PDF, and the two documents' sizes.
//
// Options taken out before the benchmark library reads the command line:
//   --pairs N   pairs per coding (default 5)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "io/pdf/pdf_document.h"
#include "io/ps/ps_writer.h"
#include "platform/system/files.h"
#include "platform/system/streams.h"

namespace {

constexpr int32_t PageCount = 100;
constexpr int32_t Width = 1000, Height = 750;
constexpr int32_t Distinct = 4;

struct TCoding {
    const char* Name;
    bool Bilevel;
    uint8_t PsCode, PdfCode;
};

const TCoding Codings[] = {
    {"Dct", false, iepsDct, 4},
    {"G4", true, iepsG4, 2},
    {"RunLength1bit", true, iepsRunLength, 1},
};

struct TInputs {
    std::vector<std::unique_ptr<TIEBitmap>> Colour, Bilevel;
    std::string Folder;
};

// A 1-bit scan of a photograph: its green channel against a threshold.
std::unique_ptr<TIEBitmap> Threshold(TIEBitmap& Photo)
{
    auto B = std::make_unique<TIEBitmap>();
    B->MinFileSize = INT64_MAX;
    B->Allocate(Photo.GetWidth(), Photo.GetHeight(), ie1g);
    for (int32_t Y = 0; Y < Photo.GetHeight(); ++Y) {
        const uint8_t* In = Photo.GetScanline(Y);
        uint8_t* Out = B->GetScanline(Y);
        for (int32_t X = 0; X < Photo.GetWidth(); ++X) {
            const uint8_t Bit = uint8_t(0x80 >> (X % 8));
            if (In[X * 3 + 1] > 128)
                Out[X / 8] |= Bit;
            else
                Out[X / 8] &= uint8_t(~Bit);
        }
    }
    return B;
}

TInputs& Inputs()
{
    static TInputs* In = [] {
        auto* I = new TInputs;
        for (int32_t K = 0; K < Distinct; ++K) {
            I->Colour.emplace_back(bench::NewPhotoLike(Width, Height, uint32_t(K + 1)));
            I->Bilevel.push_back(Threshold(*I->Colour.back()));
        }
        const char* Tmp = std::getenv("TMPDIR");
        I->Folder = Tmp && *Tmp ? Tmp : "/tmp";
        return I;
    }();
    return *In;
}

std::string FileName(const char* Extension)
{
    return Inputs().Folder + "/bench_ps_" + std::to_string(getpid()) + Extension;
}

TIEBitmap* Page(const TCoding& Coding, int32_t N)
{
    auto& Pictures = Coding.Bilevel ? Inputs().Bilevel : Inputs().Colour;
    return Pictures[size_t(N % Distinct)].get();
}

int64_t LastPsSize = 0, LastPdfSize = 0;

double WritePs(const TCoding& Coding)
{
    const std::string Name = FileName(".ps");
    const auto Start = bench::Clock::now();
    {
        TFileStream Stream(Name, fmCreate);
        TIOParamsVals Params(nullptr);
        TIEProgressRecord Progress;
        Params.PsCompression = Coding.PsCode;
        auto Doc = PsWriteHeader(&Stream, Params);
        for (int32_t N = 0; N < PageCount; ++N)
            PsAddPage(Doc.get(), &Stream, Page(Coding, N), Progress, Params);
        PsWriteTrailer(Doc, &Stream);
        LastPsSize = Stream.GetSize();
    }
    const double Ms = bench::Seconds(Start, bench::Clock::now()) * 1e3;
    DeleteFile(Name);
    return Ms;
}

double WritePdf(const TCoding& Coding)
{
    const std::string Name = FileName(".pdf");
    const auto Start = bench::Clock::now();
    {
        TFileStream Stream(Name, fmCreate);
        TIOParamsVals Params(nullptr);
        TIEProgressRecord Progress;
        Params.PdfCompression = Coding.PdfCode;
        auto Doc = PdfDocCreate();
        for (int32_t N = 0; N < PageCount; ++N)
            PdfDocAddImage(Doc.get(), Page(Coding, N), Params, Progress);
        PdfDocClose(Doc, &Stream, Params);
        LastPdfSize = Stream.GetSize();
    }
    const double Ms = bench::Seconds(Start, bench::Clock::now()) * 1e3;
    DeleteFile(Name);
    return Ms;
}

struct TResult {
    const TCoding* Coding;
    bench::TPairTimes Sides;
    int64_t PsSize = 0, PdfSize = 0;
};

std::vector<TResult>& Results()
{
    static std::vector<TResult> R;
    return R;
}

void BM_Pairs(benchmark::State& State, size_t Index)
{
    TResult& R = Results()[Index];
    const TCoding& Coding = *R.Coding;
    bench::RunPairs(
        State, R.Sides, [&] { return WritePs(Coding); }, [&] { return WritePdf(Coding); }, "pdf_ms");
    R.PsSize = LastPsSize;
    R.PdfSize = LastPdfSize;
    State.SetItemsProcessed(State.iterations() * PageCount);
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 5);
    EnsureStaticInit();
    Inputs();
    for (const TCoding& Coding : Codings)
        Results().push_back({&Coding, {}, 0, 0});
    for (size_t I = 0; I < Results().size(); ++I) {
        const std::string Name = std::string("Document100Pages/") + Codings[I].Name + "/ps_vs_pdf";
        benchmark::RegisterBenchmark(Name.c_str(), [I](benchmark::State& State) { BM_Pairs(State, I); })
            ->Iterations(Pairs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const TResult& R : Results()) {
        if (R.Sides.Ours.empty())
            continue;
        std::printf("%s, %d pages of %dx%d, %zu pairs: PostScript %.1f ms (%.1f MB), PDF %.1f ms (%.1f MB) (medians)",
                    R.Coding->Name, PageCount, Width, Height, R.Sides.Ours.size(), bench::Median(R.Sides.Ours),
                    double(R.PsSize) / 1e6, bench::Median(R.Sides.Peer), double(R.PdfSize) / 1e6);
        bench::PrintPairRatio(R.Sides, "pdf");
    }
    return 0;
}
