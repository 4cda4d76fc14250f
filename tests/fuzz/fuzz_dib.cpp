// The packed-DIB and video-frame conversions on arbitrary bytes: a DIB
// converted into a bitmap, drawn into a DIB-section bitmap, or its header
// given apart from the rows (the frame data of YUV layouts), and the DIB of
// the resulting bitmap made again.

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/dib/dib_bitmap.h"
#include "core/dib/dib_conversion.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call: 0 the whole block as a DIB, 1 the same
    // drawn into a DIB-section bitmap, 2 the header apart from the rows (the
    // second byte times 4 is the header's share).
    const uint8_t Options = Data[0] % 3;
    const uint8_t* Dib = Data + 2;
    const int64_t Length = int64_t(Size - 2);
    if (Options == 1) {
        TIEDibbitmap Target;
        DIBToDibbitmap(Dib, Length, &Target);
        return 0;
    }
    TIEBitmap Bitmap;
    if (Options == 0) {
        VideoDIBToBitmap(Dib, Length, &Bitmap);
    } else {
        const int64_t Header = std::min<int64_t>(int64_t(Data[1]) * 4, Length);
        VideoDIBToBitmap(Dib, Header, &Bitmap, Dib + Header, Length - Header);
    }
    if (!Bitmap.IsEmpty() && int64_t(Bitmap.GetWidth()) * Bitmap.GetHeight() < 1 << 20)
        _CopyBitmaptoDIBEx(&Bitmap, 0, 0, 0, 0, 96, 96);
    return 0;
}
