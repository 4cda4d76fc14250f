// The layers block reader on arbitrary bytes: into a view (whose layers
// must survive a refused block), flattened through the I/O component, and
// what was read written back.

#include <memory>
#include <vector>

#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "tests/fuzz/fuzz_support.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_layers_file.h"
#include "views/layers/ielayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the road: bit 0 into a view, bit 1 flattened,
    // bit 2 write back what the view then holds.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    IsLayersBlock(&Stream);
    if (Options & 1) {
        TVevuzIzView View(nullptr);
        View.GetIEBitmap()->Allocate(3, 2, ie24RGB);
        const bool Read = View.ReadLayersBlock(Stream);
        if (!Read && View.GetLayerCount() != 1)
            __builtin_trap();
        if (Options & 4) {
            TMemoryStream Out;
            View.WriteLayersBlock(Out, -1);
        }
    }
    if (Options & 2) {
        Stream.SetPosition(0);
        TIEBitmap Bitmap;
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        IO->LoadFromStream(&Stream);
    }
    return 0;
}
