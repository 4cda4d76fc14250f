// The TIFF tag editor, the maker-note reader and the imaging-annotation
// reader on arbitrary bytes; what they keep must write and read back.

#include <algorithm>
#include <vector>

#include "core/metadata/ieimaging_annot.h"
#include "core/metadata/ietags_handler.h"
#include "core/metadata/ietiff_handler.h"
#include "core/streams/iestreams.h"
#include "platform/system/streams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks what reads the rest: 0-1 the tag editor, 2 a
    // maker note in a little-endian structure, 3 in a big-endian one, 4 an
    // annotation block; bits 3 to 7 pick the page the editor writes (31: all).
    const uint8_t Options = Data[0];
    const uint8_t* Body = Data + 1;
    const int64_t Length = int64_t(Size - 1);
    switch (Options & 7) {
    case 0: case 1: default: {
        TIEMemStream Stream(Body, Length);
        TIETIFFHandler H;
        if (!H.ReadStream(&Stream))
            return 0;
        const int32_t Page = (Options >> 3) == 31 ? -1 : Options >> 3;
        TMemoryStream Out;
        H.WriteStream(&Out, Page);
        Out.SetPosition(0);
        TIETIFFHandler Again;
        if (!Again.ReadStream(&Out))
            __builtin_trap();
        const int32_t Expected = Page >= 0 && Page < H.PageCount() ? 1 : std::max(H.PageCount(), 1);
        if (Again.PageCount() != Expected)
            __builtin_trap();
        break;
    }
    case 2: case 3: {
        TIEMemStream Stream(Body, Length);
        TIETagsHandler Note;
        Note.ReadFromStream(&Stream, int32_t(Length), (Options & 7) == 2);
        TMemoryStream Out;
        const int32_t Written = Note.WriteToStream(&Out);
        if (Written > 0) {
            Out.SetPosition(0);
            TIETagsHandler Again;
            Again.ReadFromStream(&Out, Written, true);
            if (Again.EntryCount() != Note.EntryCount())
                __builtin_trap();
        }
        break;
    }
    case 4: {
        TIEImagingAnnot Annot(nullptr);
        Annot.LoadFromBuffer(Body, int32_t(Length));
        const std::vector<uint8_t> Block = Annot.SaveToBytes();
        TIEImagingAnnot Again(nullptr);
        Again.LoadFromBuffer(Block.data(), int32_t(Block.size()));
        if (Again.Count() != Annot.Count())
            __builtin_trap();
        break;
    }
    }
    return 0;
}
