// The metafile's SVG from the decoding program: the file's bytes handed
// over as the job starts, the job run, the SVG read back and its view
// settled.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/common/isolated_decode.h"
#include "io/metafile/metafile_isolated.h"
#include "platform/metafile/svg_raster.h"

bool MetafileToSvg(const std::vector<uint8_t>& Data, TIEMetafileHeader& Header, TIEMetafileSvg& Out,
                   const std::atomic<bool>* Cancel)
{
    Out = TIEMetafileSvg{};
    if (Data.empty())
        return false;
    TSharedFile Output;
    TDecodeJob Job;
    Job.Args = MetafileJobArgs(Header);
    Job.Read = DecodeInputInMemory(Data.data(), Data.size());
    Job.InputSize = Data.size();
    Job.Output = &Output;
    Job.Cancel = Cancel;
    Job.LimitMs = IsolatedDecodeLimitMs(int64_t(Data.size()) * 16);
    // The libraries' own copies of the records and of the growing SVG text.
    const int64_t Svg = std::min<int64_t>(int64_t(Data.size()) * 64, int64_t(MaxSvgRoom));
    Job.MemoryBytes = IsolatedDecodeMemoryBytes(int64_t(Data.size()) * 4 + Svg * 3);
    const TIsolatedEnd End = RunDecodeJob(Job);
    // No fault of the file: the caller is told, not handed a failed read.
    if (End == TIsolatedEnd::NotRun)
        throw EDecoderUnavailable();
    if (End != TIsolatedEnd::Finished)
        return false;

    TConvertResult Result;
    if (!Output.ReadAt(DecodeHeadBytes, &Result, ResultBytes) || Result.Length == 0 || Result.Length > MaxSvgRoom)
        return false;
    Out.Svg.resize(size_t(Result.Length));
    if (!Output.ReadAt(DecodeHeadBytes + ResultBytes, Out.Svg.data(), Out.Svg.size()))
        return false;
    Out.ViewX = Result.ViewX;
    Out.ViewY = Result.ViewY;
    Out.ViewW = Result.ViewW;
    Out.ViewH = Result.ViewH;
    // An EMF without bounds: the document's own box.
    int64_t BoundsW = 0, BoundsH = 0;
    MetafileEmfBounds(Header, Data, BoundsW, BoundsH);
    if (!(Out.ViewW > 0 && Out.ViewH > 0) || (Header.Enhanced && (BoundsW <= 0 || BoundsH <= 0))) {
        if (!SvgViewBox(Out.Svg.data(), Out.Svg.size(), Out.ViewX, Out.ViewY, Out.ViewW, Out.ViewH))
            return false;
    }
    if (!std::isfinite(Out.ViewW) || !std::isfinite(Out.ViewH) || !(Out.ViewW > 0) || !(Out.ViewH > 0))
        return false;
    if (!Header.SizeFromHeader) {
        Header.Width = std::max<int64_t>(1, std::llround(std::min(Out.ViewW, 1e9)));
        Header.Height = std::max<int64_t>(1, std::llround(std::min(Out.ViewH, 1e9)));
    }
    return true;
}
