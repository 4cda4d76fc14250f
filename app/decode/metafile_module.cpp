// The metafile job of the decoding program, in a module of its own that
// the program loads only for that job: libemf2svg brings libraries
// (FreeType, fontconfig, expat...) whose loading would otherwise slow the
// start of every decode, HD Photo ones included.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/decode/decode_process.h"
#include "io/metafile/metafile_isolated.h"

extern "C" __attribute__((visibility("default"))) bool QuireDecodeMetafile(int Count, char** Args,
                                                                         const uint8_t* Data, size_t Size,
                                                                         TDecodeOutput* Out)
{
    TIEMetafileHeader Header;
    bool SizeOnly = false;
    int32_t DrawW = 0, DrawH = 0;
    if (Out == nullptr || !MetafileJobHeader(Count, Args, Header, SizeOnly, DrawW, DrawH) || Data == nullptr)
        return false;
    MetafileJobStarts();
    // The libraries may write into their input: a copy of their own.
    std::vector<uint8_t> Bytes(Data, Data + Size);
    return MetafileConvertJob(Header, Bytes, *Out, SizeOnly, DrawW, DrawH);
}
