// The TIFF reader on arbitrary bytes: a page, its parameters, one tile or
// one sub-directory, and the probes and the page count on the same bytes.

#include <memory>

#include "codecs/tiff/tiffilt.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call: bit 0 parameters only, bit 1 ignore
    // alpha, bit 2 native pixel formats, bit 3 embedded-preview mode, bit 4
    // the first tile alone, bit 5 the first sub-directory, bits 6 and 7 the
    // page. The rest is the file.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TiffIsFormat(&Stream);
    TiffIsCameraRaw(&Stream);
    HdPhotoIsFormat(&Stream);
    const int32_t Pages = TiffPageCount(&Stream);
    TFuzzReadTarget T;
    T.Params.NativePixelFormat = (Options & 4) != 0;
    T.Params.TiffImageIndex = Options >> 6;
    T.Params.TiffTileIndex = (Options & 16) ? 0 : -1;
    T.Params.TiffSubIndex = (Options & 32) ? 0 : -1;
    std::unique_ptr<TIEMask> AlphaMask;
    int32_t PageCount = 0;
    TiffDecodeStream(&T.Bitmap, &Stream, PageCount, &T.Params, T.Progress, (Options & 1) != 0, AlphaMask, false,
                     (Options & 2) != 0, (Options & 8) != 0);
    // The reader and the page count walk the same chain.
    if (PageCount != Pages && !T.Aborting)
        __builtin_trap();
    return 0;
}
