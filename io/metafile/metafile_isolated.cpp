// The metafile's SVG from the decoding program: the file's bytes handed
// over as the job starts, the job run, the SVG read back and its view
// settled.

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "io/metafile/metafile_isolated.h"
#include "platform/metafile/svg_raster.h"

namespace {

// The libraries' own heap beside their copies of the records and of the
// growing SVG text: their tables, the fonts a text record loads.
constexpr int64_t LibraryBytes = int64_t(128) << 20;

// Runs the metafile job on Data; the result as the job wrote it in
// Output, its head read into Result. False when the job did not finish or
// its answer does not hold together: a length past MetafileSvgRoom or past
// the end of the result file is refused before anything is made of it.
bool RunMetafileJob(const std::vector<uint8_t>& Data, const TIEMetafileHeader& Header, bool SizeOnly,
                    const std::atomic<bool>* Cancel, TSharedFile& Output, TConvertResult& Result, int32_t DrawW = 0,
                    int32_t DrawH = 0)
{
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
    Job.LimitMs = SizeOnly ? IsolatedHeaderLimitMs() : 5000 + int64_t(Data.size() / 256);
    // Never more than the read's whole budget: what the job takes, the
    // drawing has not (MetafileDrawRoom).
    const int64_t Work = int64_t(Data.size()) * 4 + (SizeOnly ? 0 : int64_t(Room) * 3);
    Job.MemoryBytes = std::min({IsolatedDecodeMemoryBytes(Work), Work + LibraryBytes, MetafileReadBudget});
    const TIsolatedEnd End = RunDecodeJob(Job);
    // No fault of the file: the caller is told, not handed a failed read.
    if (End == TIsolatedEnd::NotRun)
        throw EDecoderUnavailable();
    if (End != TIsolatedEnd::Finished)
        return false;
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
                   const std::atomic<bool>* Cancel, int32_t DrawW, int32_t DrawH)
{
    Out = TIEMetafileSvg{};
    TSharedFile Output;
    TConvertResult Result;
    if (!RunMetafileJob(Data, Header, false, Cancel, Output, Result, DrawW, DrawH))
        return false;
    if (!ReadSvg(Output, size_t(Result.Length), Out.Svg))
        return false;
    Out.ViewX = Result.ViewX;
    Out.ViewY = Result.ViewY;
    Out.ViewW = Result.ViewW;
    Out.ViewH = Result.ViewH;
    Out.JobBytes = Result.JobBytes;
    // An EMF without bounds: the document's own box.
    int64_t BoundsW = 0, BoundsH = 0;
    MetafileEmfBounds(Header, Data, BoundsW, BoundsH);
    if (!(Out.ViewW > 0 && Out.ViewH > 0) || (Header.Enhanced && (BoundsW <= 0 || BoundsH <= 0))) {
        if (!SvgViewBox(Out.Svg.data(), Out.Svg.size(), Out.ViewX, Out.ViewY, Out.ViewW, Out.ViewH))
            return false;
    }
    if (!FiniteView(Out.ViewW, Out.ViewH))
        return false;
    SizeFromView(Header, Out.ViewW, Out.ViewH);
    return true;
}

bool MetafileDrawnSize(const std::vector<uint8_t>& Data, TIEMetafileHeader& Header, const std::atomic<bool>* Cancel)
{
    if (Header.Enhanced)
        return false;
    TSharedFile Output;
    TConvertResult Result;
    if (!RunMetafileJob(Data, Header, true, Cancel, Output, Result) || !FiniteView(Result.ViewW, Result.ViewH))
        return false;
    SizeFromView(Header, Result.ViewW, Result.ViewH);
    return true;
}
