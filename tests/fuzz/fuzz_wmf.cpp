// The WMF reader on arbitrary bytes: the header, the parameters alone, and
// the drawing at a thumbnail's width (the conversion runs in its isolated
// child, the SVG is drawn here).

#include "core/streams/iestreams.h"
#include "io/metafile/metafile_reader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > FuzzMaxInput)
        return 0;
    TIEMetafileHeader Header;
    if (!MetafileReadHeader(Data, Size, Header) || Header.Enhanced)
        return 0;
    TIEMemStream Stream(Data, int64_t(Size));
    TFuzzReadTarget T;
    MetafileDecodeStream(&Stream, nullptr, T.Params, true, -1, -1, false, 0);
    Stream.SetPosition(0);
    MetafileDecodeStream(&Stream, &T.Bitmap, T.Params, false, 96, -1, true, 0xFFFFFF);
    return 0;
}
