// The metafile jobs of the decoding program, in a module of its own that
// the program loads only for them: libemf2svg and librsvg bring libraries
// (FreeType, fontconfig, cairo, expat...) whose loading would otherwise
// slow the start of every decode, HD Photo ones included. The conversion
// of the records to SVG, and the drawing of that SVG ("draw").

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "app/decode/decode_process.h"
#include "io/metafile/metafile_abort_watch.h"
#include "io/metafile/metafile_isolated.h"

namespace {

bool RunJob(int Count, char** Args, const uint8_t* Data, size_t Size, TDecodeOutput& Out)
{
    if (Count > 0 && std::strcmp(Args[0], "draw") == 0) {
        TMetafileDrawRequest Request;
        return MetafileDrawRequestOf(Count, Args, Request) && MetafileDrawJob(Data, Size, Request, Out);
    }
    TIEMetafileHeader Header;
    bool SizeOnly = false;
    int32_t DrawW = 0, DrawH = 0;
    if (!MetafileJobHeader(Count, Args, Header, SizeOnly, DrawW, DrawH) || Data == nullptr)
        return false;
    MetafileJobStarts();
    // The libraries may write into their input: a copy of their own.
    std::vector<uint8_t> Bytes(Data, Data + Size);
    return MetafileConvertJob(Header, Bytes, Out, SizeOnly, DrawW, DrawH);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool QuireDecodeMetafile(int Count, char** Args,
                                                                         const uint8_t* Data, size_t Size,
                                                                         TDecodeOutput* Out)
{
    if (Out == nullptr)
        return false;
    // A library that ends the program on memory it was refused leaves the
    // reason in the head.
    WatchAborts(*Out);
    bool Done = false;
    try {
        Done = RunJob(Count, Args, Data, Size, *Out);
    } catch (const std::bad_alloc&) {
        // No exception crosses into the program: a copy refused is told as
        // a library's refusal would be.
        Out->MemoryRefused(0);
    }
    StopWatchingAborts();
    return Done;
}
