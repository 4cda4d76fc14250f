// The drawing of a metafile's SVG, run in the decoding program
// (io/metafile/metafile_isolated.h): the renderer's bands written into the
// job's result file as rows of premultiplied blue, green, red and alpha,
// and read back from there for the next pass, so that neither the job nor
// the reader holds the picture twice.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "io/metafile/metafile_isolated.h"
#include "platform/metafile/svg_raster.h"

namespace {

std::string Number(double V)
{
    // The shortest text that reads back as the same double, whatever the
    // user's locale.
    char Text[64];
    const auto End = std::to_chars(Text, Text + sizeof Text, V);
    return std::string(Text, End.ptr);
}

bool ReadNumber(const char* Text, double& V)
{
    const char* End = Text + std::strlen(Text);
    const auto Read = std::from_chars(Text, End, V);
    return Read.ec == std::errc() && Read.ptr == End;
}

bool ReadNumber(const char* Text, int64_t& V)
{
    const char* End = Text + std::strlen(Text);
    const auto Read = std::from_chars(Text, End, V);
    return Read.ec == std::errc() && Read.ptr == End;
}

// The renderer's end as the reader is told it.
TMetafileDrawAnswer AnswerOf(TSvgDrawn Drawn)
{
    switch (Drawn) {
    case TSvgDrawn::Drawn:
        return TMetafileDrawAnswer::Drawn;
    case TSvgDrawn::OverLimit:
        return TMetafileDrawAnswer::PastLimit;
    default:
        return TMetafileDrawAnswer::Failed;
    }
}

}  // namespace

std::vector<std::string> MetafileDrawArgs(const TMetafileDrawRequest& Request)
{
    return {"metafile",
            "draw",
            Number(Request.ViewX),
            Number(Request.ViewY),
            Number(Request.ViewW),
            Number(Request.ViewH),
            std::to_string(Request.Width),
            std::to_string(Request.Height),
            std::to_string(Request.CpuLimitMs),
            std::to_string(Request.BandBytes),
            std::to_string(Request.PassBytes),
            std::to_string(Request.FailAllocation)};
}

bool MetafileDrawRequestOf(int Count, char** Args, TMetafileDrawRequest& Request)
{
    if (Count != 11 || std::strcmp(Args[0], "draw") != 0)
        return false;
    int64_t W = 0, H = 0;
    return ReadNumber(Args[1], Request.ViewX) && ReadNumber(Args[2], Request.ViewY) &&
           ReadNumber(Args[3], Request.ViewW) && ReadNumber(Args[4], Request.ViewH) && ReadNumber(Args[5], W) &&
           ReadNumber(Args[6], H) && W >= 1 && H >= 1 && W <= INT32_MAX && H <= INT32_MAX &&
           (Request.Width = int32_t(W), Request.Height = int32_t(H), true) &&
           ReadNumber(Args[7], Request.CpuLimitMs) && ReadNumber(Args[8], Request.BandBytes) &&
           ReadNumber(Args[9], Request.PassBytes) && ReadNumber(Args[10], Request.FailAllocation);
}

bool MetafileDrawJob(const uint8_t* Svg, size_t Size, const TMetafileDrawRequest& Request, TDecodeOutput& Out)
{
    const int64_t RowBytes = int64_t(Request.Width) * 4;
    if (Svg == nullptr || Size == 0 || Request.Width < 1 || Request.Height < 1 ||
        Request.Height > (int64_t(1) << 40) / RowBytes)
        return false;
    // For the tests: the end the renderer makes when the system refuses it
    // memory, its line and its abort.
    if (Request.FailAllocation > 0) {
        std::fprintf(stderr, "memory allocation of %lld bytes failed\n", (long long)Request.FailAllocation);
        std::fflush(stderr);
        std::abort();
    }
    // The rows not yet drawn read as zeros: transparent.
    if (!Out.Resize(size_t(RowBytes) * size_t(Request.Height)))
        return false;
    bool Kept = true;
    // Rows Stride bytes apart at Pixels, Rows of them from row Y, moved by
    // Step to or from the result.
    auto Rows = [&](int32_t Y, int32_t Count, int64_t Stride, auto Step) {
        const int32_t Last = std::min(Request.Height, Y + Count);
        if (Stride == RowBytes) {
            Kept = Kept && Step(size_t(Y) * size_t(RowBytes), 0, size_t(RowBytes) * size_t(Last - Y));
            return;
        }
        for (int32_t R = Y; R < Last && Kept; ++R)
            Kept = Step(size_t(R) * size_t(RowBytes), size_t(R - Y) * size_t(Stride), size_t(RowBytes));
    };
    TSvgDrawOptions Options;
    Options.CpuLimitMs = Request.CpuLimitMs;
    Options.BandBytes = Request.BandBytes;
    Options.PassBytes = Request.PassBytes;
    Options.Reload = [&](int32_t Y, int32_t Count, uint8_t* Pixels, int64_t Stride) {
        Rows(Y, Count, Stride, [&](size_t At, size_t From, size_t Bytes) { return Out.Read(At, Pixels + From, Bytes); });
    };
    const TSvgBandSink Sink = [&](int32_t Y, int32_t Count, const uint8_t* Pixels, int64_t Stride, bool) {
        Rows(Y, Count, Stride,
             [&](size_t At, size_t From, size_t Bytes) { return Out.Write(At, Pixels + From, Bytes); });
    };
    TSvgDrawn Drawn = TSvgDrawn::Failed;
    try {
        Drawn = RenderSvgBands(reinterpret_cast<const char*>(Svg), Size, Request.ViewX, Request.ViewY,
                               Request.ViewW, Request.ViewH, Request.Width, Request.Height, Sink, Options);
    } catch (const std::bad_alloc&) {
        // A band refused: the system's want or the job's own limit.
        Out.MemoryRefused(0);
        if (Out.Head().WriteError != ENOMEM)
            Out.Head().Values[MetafileOwnLimitValue] = 1;
        return false;
    }
    if (!Kept)
        return false;
    Out.Head().Values[MetafileDrawnValue] = int64_t(AnswerOf(Drawn));
    return true;
}
