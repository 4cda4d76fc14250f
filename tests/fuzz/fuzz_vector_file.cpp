// The vector-object block reader on arbitrary bytes: into a view holding one
// object (which must survive a refused block), behind a layers block, and
// what was read written back and read again.

#include <memory>

#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"
#include "views/vector/ievect.h"

namespace {

// Views are costly to make; two live for the whole run and are emptied
// before each input.
TVevuzIzVect& View(int Which)
{
    static TVevuzIzVect* Views[2] = {nullptr, nullptr};
    if (Views[Which] == nullptr) {
        Views[Which] = new TVevuzIzVect(nullptr);
        Views[Which]->GetIEBitmap()->Allocate(3, 2, ie24RGB);
    }
    return *Views[Which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the road: bit 1 a combined block (else an "IEV"
    // block), bit 2 write back what the view then holds and read it again.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TVevuzIzVect::IsVectorBlock(Stream);
    TVevuzIzVect::IsAllBlock(Stream);
    TVevuzIzVect& Target = View(0);
    Target.RemoveAllObjects();
    TVectObject Keep;
    Keep.Kind = vokBox;
    Target.AddObjectFrom(Keep);
    const bool Read = (Options & 2) ? Target.ReadAllBlock(Stream) : Target.ReadVectorBlock(Stream);
    if (!Read && Target.ObjectsCount() != 1)
        __builtin_trap();
    if (Options & 4) {
        TMemoryStream Out;
        Target.WriteVectorBlock(Out);
        Out.SetPosition(0);
        TVevuzIzVect& Again = View(1);
        if (!Again.ReadVectorBlock(Out) || Again.ObjectsCount() != Target.ObjectsCount())
            __builtin_trap();
    }
    return 0;
}
