// The metafile's jobs in the decoding program, as the reader asks for
// them: the conversion (the file's bytes handed over as the job starts,
// the job run, the SVG read back and its view settled) and the drawing of
// the SVG (its rows left in the job's result).

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "io/metafile/metafile_isolated.h"

namespace {

// The libraries' own heap beside their copies of the records and of the
// growing SVG text: their tables, the fonts a text record loads.
constexpr int64_t LibraryBytes = int64_t(128) << 20;
// What the renderer keeps besides the pieces it holds parsed and its band
// (its fonts and caches, the pieces' texts), and the band and pass it
// takes when not told (platform/metafile/svg_raster.h).
constexpr int64_t RendererBytes = int64_t(32) << 20;
constexpr int64_t RendererBand = int64_t(32) << 20, RendererPass = int64_t(80) << 20;

std::atomic<int64_t> JobLimitForTests{0};
std::atomic<int64_t> DrawFailureForTests{0};

// A job's processor time: its own, or the tests'.
int64_t JobLimitMs(int64_t Own)
{
    const int64_t Tests = JobLimitForTests.load(std::memory_order_relaxed);
    return Tests > 0 ? Tests : Own;
}

// Whether a job that did not finish was ended by a library on memory its
// own limit refused (metafile_abort_watch.h).
bool EndedAtOwnLimit(const TSharedFile& Output)
{
    TDecodeHead Head{};
    return Output.ReadAt(0, &Head, sizeof Head) && Head.Values[MetafileOwnLimitValue] == 1;
}

// Runs the metafile job on Data; the result as the job wrote it in
// Output, its head read into Result. False when the job did not finish or
// its answer does not hold together: a length past MetafileSvgRoom or past
// the end of the result file is refused before anything is made of it.
// PastLimit (when given) is set when the job's processor time or its own
// memory limit ended it: the file is valid as far as anyone knows, and too
// complex to convert within the limits.
bool RunMetafileJob(const std::vector<uint8_t>& Data, const TIEMetafileHeader& Header, bool SizeOnly,
                    const std::atomic<bool>* Cancel, TSharedFile& Output, TConvertResult& Result, int32_t DrawW = 0,
                    int32_t DrawH = 0, bool* PastLimit = nullptr)
{
    if (PastLimit != nullptr)
        *PastLimit = false;
    if (Data.empty())
        return false;
    const size_t Room = MetafileSvgRoom(Data.size());
    TDecodeJob Job;
    Job.Args = MetafileJobArgs(Header, SizeOnly, DrawW, DrawH);
    Job.Read = DecodeInputInMemory(Data.data(), Data.size());
    Job.InputSize = Data.size();
    Job.Output = &Output;
    Job.Cancel = Cancel;
    // A conversion is given five seconds and four more per megabyte of
    // records: far beyond what the libraries take, an end for a loop.
    // A job that only measures a WMF's records (their extent, no drawing)
    // reads each once: a header's limit, whatever the file claims.
    Job.LimitMs = JobLimitMs(SizeOnly ? IsolatedHeaderLimitMs() : 5000 + int64_t(Data.size() / 256));
    // Never more than the read's whole budget: what the job takes, the
    // drawing has not (MetafileDrawRoom).
    const int64_t Work = int64_t(Data.size()) * 4 + (SizeOnly ? 0 : int64_t(Room) * 3);
    Job.MemoryBytes = std::min({IsolatedDecodeMemoryBytes(Work), Work + LibraryBytes, MetafileReadBudget});
    const TIsolatedEnd End = RunDecodeJob(Job);
    // No fault of the file: the caller is told, not handed a failed read.
    if (End == TIsolatedEnd::NotRun)
        throw EDecoderUnavailable();
    if (End != TIsolatedEnd::Finished) {
        if (PastLimit != nullptr)
            *PastLimit = End == TIsolatedEnd::TimedOut ||
                         ((End == TIsolatedEnd::Crashed || End == TIsolatedEnd::Failed) && EndedAtOwnLimit(Output));
        return false;
    }
    if (!Output.ReadAt(DecodeHeadBytes, &Result, ResultBytes) || Result.Length > Room ||
        Output.Size() < DecodeHeadBytes + ResultBytes + Result.Length)
        return false;
    // A job that could not tell what it took is counted at the most it
    // could: its limit.
    if (Result.JobBytes < 0)
        Result.JobBytes = Job.MemoryBytes;
    return SizeOnly || Result.Length > 0;
}

// The job's SVG read out of its result file a piece at a time, each
// piece's pages let go of by the file once copied, so that the text is
// held once, not in the file and in Svg together.
bool ReadSvg(const TSharedFile& Output, size_t Length, std::string& Svg)
{
    constexpr size_t PieceBytes = size_t(1) << 20;
    std::vector<char> Piece(std::min(Length, PieceBytes));
    Svg.clear();
    Svg.reserve(Length);
    for (size_t At = 0; At < Length;) {
        const size_t Bytes = std::min(PieceBytes, Length - At);
        const size_t Offset = DecodeHeadBytes + ResultBytes + At;
        if (!Output.ReadAt(Offset, Piece.data(), Bytes))
            return false;
        Svg.append(Piece.data(), Bytes);
        // A file that cannot let go of its pages keeps them until it is
        // closed, soon after.
        fallocate(Output.Fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(Offset), off_t(Bytes));
        At += Bytes;
    }
    return true;
}

bool FiniteView(double W, double H)
{
    return std::isfinite(W) && std::isfinite(H) && W > 0 && H > 0;
}

// A header that tells no size takes the drawing's.
void SizeFromView(TIEMetafileHeader& Header, double W, double H)
{
    if (!Header.SizeFromHeader) {
        Header.Width = std::max<int64_t>(1, std::llround(std::min(W, 1e9)));
        Header.Height = std::max<int64_t>(1, std::llround(std::min(H, 1e9)));
    }
}

}  // namespace

bool MetafileToSvg(const std::vector<uint8_t>& Data, TIEMetafileHeader& Header, TIEMetafileSvg& Out,
                   const std::atomic<bool>* Cancel, int32_t DrawW, int32_t DrawH, bool* PastLimit)
{
    Out = TIEMetafileSvg{};
    TSharedFile Output;
    TConvertResult Result;
    if (!RunMetafileJob(Data, Header, false, Cancel, Output, Result, DrawW, DrawH, PastLimit))
        return false;
    if (!ReadSvg(Output, size_t(Result.Length), Out.Svg))
        return false;
    Out.ViewX = Result.ViewX;
    Out.ViewY = Result.ViewY;
    Out.ViewW = Result.ViewW;
    Out.ViewH = Result.ViewH;
    Out.JobBytes = Result.JobBytes;
    // The job settled the view (an EMF without bounds takes the document's
    // own box there).
    if (!FiniteView(Out.ViewW, Out.ViewH))
        return false;
    SizeFromView(Header, Out.ViewW, Out.ViewH);
    return true;
}

bool MetafileDrawnSize(const std::vector<uint8_t>& Data, TIEMetafileHeader& Header, const std::atomic<bool>* Cancel,
                       bool* PastLimit)
{
    if (PastLimit != nullptr)
        *PastLimit = false;
    if (Header.Enhanced)
        return false;
    TSharedFile Output;
    TConvertResult Result;
    if (!RunMetafileJob(Data, Header, true, Cancel, Output, Result, 0, 0, PastLimit) ||
        !FiniteView(Result.ViewW, Result.ViewH))
        return false;
    SizeFromView(Header, Result.ViewW, Result.ViewH);
    return true;
}

std::unique_ptr<TSharedFile> MetafileSvgInput(const std::string& Svg)
{
    auto File = std::make_unique<TSharedFile>();
    if (!File->Valid())
        throw EDecoderUnavailable(File->Error() != 0 ? File->Error() : ENOMEM);
    // Written, never mapped here: its pages are the job's to count.
    if (!File->Append(Svg.data(), Svg.size()) || !File->Seal())
        throw std::bad_alloc();
    return File;
}

TMetafileDrawEnd MetafileDrawInDecoder(const TSharedFile& Svg, const TMetafileDrawRequest& Request,
                                       TSharedFile& Output, const std::atomic<bool>* Cancel)
{
    if (Request.Width < 1 || Request.Height < 1 || Svg.Size() == 0)
        return TMetafileDrawEnd::Failed;
    TMetafileDrawRequest Asked = Request;
    Asked.FailAllocation = DrawFailureForTests.load(std::memory_order_relaxed);
    const int64_t SvgBytes = int64_t(std::min<size_t>(Svg.Size(), size_t(1) << 40));
    TDecodeJob Job;
    Job.Args = MetafileDrawArgs(Asked);
    Job.Input = &Svg;
    Job.Output = &Output;
    Job.Cancel = Cancel;
    // The renderer keeps to the drawing's own limit, seen between pieces;
    // the job is given five seconds more, and more for a long document,
    // to start, read its document and end a piece, and is ended where the
    // renderer is not. A drawing without a limit of its own is given an
    // hour.
    constexpr int64_t NoLimitMs = int64_t(3600) * 1000;
    Job.LimitMs = JobLimitMs(Request.CpuLimitMs > 0 ? Request.CpuLimitMs + 5000 + SvgBytes / 256 : NoLimitMs);
    // The pieces held parsed are bounded by the pass; the job's own limit
    // is an end for what the renderer's measure of them misses.
    const int64_t Work = RendererBytes + SvgBytes + (Request.BandBytes > 0 ? Request.BandBytes : RendererBand) +
                         (Request.PassBytes > 0 ? Request.PassBytes : RendererPass);
    Job.MemoryBytes = std::min(IsolatedDecodeMemoryBytes(Work), std::max(Work + LibraryBytes, MetafileReadBudget));
    const TIsolatedEnd End = RunDecodeJob(Job);
    if (End == TIsolatedEnd::NotRun)
        throw EDecoderUnavailable();
    // The drawing of a valid document past the job's time: the drawing's
    // limit, not a fault of the file.
    if (End == TIsolatedEnd::TimedOut)
        return TMetafileDrawEnd::PastLimit;
    if (End == TIsolatedEnd::Crashed || End == TIsolatedEnd::Failed)
        return EndedAtOwnLimit(Output) ? TMetafileDrawEnd::PastLimit : TMetafileDrawEnd::Failed;
    TDecodeHead Head{};
    if (End != TIsolatedEnd::Finished || !Output.ReadAt(0, &Head, sizeof Head))
        return TMetafileDrawEnd::Failed;
    switch (TMetafileDrawAnswer(Head.Values[MetafileDrawnValue])) {
    case TMetafileDrawAnswer::Drawn:
        return TMetafileDrawEnd::Drawn;
    case TMetafileDrawAnswer::PastLimit:
        return TMetafileDrawEnd::PastLimit;
    default:
        return TMetafileDrawEnd::Failed;
    }
}

void SetMetafileJobLimitMs(int64_t Milliseconds)
{
    JobLimitForTests = std::max<int64_t>(Milliseconds, 0);
}

void SetMetafileDrawFailure(int64_t Bytes)
{
    DrawFailureForTests = std::max<int64_t>(Bytes, 0);
}
