// EXIF APP1 payloads: the block read through the TIFF reader (directories,
// the EXIF and GPS sub-directories, texts, the JPEG thumbnail turned
// upright), then built again from what was read; and the XMP packet search.

#include <vector>

#include "core/metadata/ieexif.h"
#include "core/metadata/iexmp.h"
#include "core/params/ioparams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > FuzzMaxInput)
        return 0;
    // Exact-size copies so that ASan sees any read past the input; the
    // header is put in front so that every input reaches the TIFF reader.
    std::vector<uint8_t> Block = {'E', 'x', 'i', 'f', 0, 0};
    Block.insert(Block.end(), Data, Data + Size);
    TIOParamsVals Params(nullptr);
    if (LoadExifBlock(Block.data(), int64_t(Block.size()), Params))
        BuildExifBlock(Params, true);

    std::vector<uint8_t> Raw(Data, Data + Size);
    LoadXmpBlock(Raw.data(), int64_t(Raw.size()), Params);
    return 0;
}
