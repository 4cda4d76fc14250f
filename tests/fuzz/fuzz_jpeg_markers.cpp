// The byte-level parsers of JPEG metadata that run before or beside the
// library: the IPTC block (bare or inside a Photoshop resource), the marker
// walks of the start-of-image search, the stream length and the ICC chunks,
// and the Photoshop resolution resource of an APP13 marker.

#include <vector>

#include "codecs/jpeg/jpegfilt.h"
#include "core/metadata/ieiptc.h"
#include "core/streams/iestreams.h"
#include "io/component/jpeg_save_markers.h"
#include "core/params/ioparams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > FuzzMaxInput)
        return 0;
    // Exact-size copies so that ASan sees any read or write past the input.
    std::vector<uint8_t> Block(Data, Data + Size);

    TIEIPTCInfoList Iptc;
    Iptc.LoadFromBuffer(Block.data(), int32_t(Block.size()));
    void* Saved = nullptr;
    int32_t SavedLength = 0;
    Iptc.SaveToBuffer(Saved, SavedLength, true);
    std::free(Saved);

    TIEMemStream Stream(Block.data(), int64_t(Block.size()));
    JpegFindSoi(&Stream, true);
    JpegFindSoi(&Stream, false);
    JpegStreamLength(&Stream);
    TIOParamsVals Params(nullptr);
    JpegReadIccChunks(&Stream, Params);

    SetPhotoshopResolution(Block.data(), int64_t(Block.size()), 300, 150);
    return 0;
}
