// Colour reduction of a 24-bit picture through the library's quantizer.

#include <algorithm>
#include <climits>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/convert/quantizer.h"
#include "platform/system/rounding.h"
#include "processing/colour/colour_routines.h"
#include "processing/filters/row_access.h"

namespace {

// The entry of Palette[0 .. Count - 1] nearest to Color: the answer for a
// colour the quantizer's lookup does not place, so that no pixel keeps a
// colour outside the palette.
int32_t NearestEntry(const TRGB* Palette, int32_t Count, TRGB Color)
{
    int32_t Best = 0;
    int64_t BestDistance = INT64_MAX;
    for (int32_t i = 0; i < Count; ++i) {
        const int64_t dr = int64_t(Palette[i].r) - Color.r, dg = int64_t(Palette[i].g) - Color.g,
                      db = int64_t(Palette[i].b) - Color.b;
        const int64_t Distance = dr * dr + dg * dg + db * db;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = i;
        }
    }
    return Best;
}

}  // namespace

void QuantizeColors(TIEBitmap* Bitmap, int32_t NColors, TRGB* Palette, TObject* Sender,
                    const TIEProgressEvent& OnProgress)
{
    if (Bitmap == nullptr || NColors < 1 || Bitmap->IsEmpty() || Bitmap->GetPixelFormat() != ie24RGB)
        return;
    // The quantizer writes at most 256 entries, whatever was asked for.
    const int32_t Entries = std::min(NColors, 256);
    std::vector<TRGB> Own;
    TRGB* Colors = Palette;
    if (Colors == nullptr) {
        Own.assign(size_t(Entries), TRGB{0, 0, 0});
        Colors = Own.data();
    }
    TIEQuantizer Quantizer(Bitmap, Colors, Entries);
    const int32_t Count = std::max(1, Quantizer.NColors);
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    for (int32_t y = 0; y < H; ++y) {
        TRowView Row(Bitmap, y, ieaRead | ieaWrite);
        TRGB* Pixels = reinterpret_cast<TRGB*>(Row.Data());
        // Neighbouring pixels often share a colour: its lookup is reused.
        bool Known = false;
        TRGB Last{}, LastOut{};
        for (int32_t x = 0; x < W; ++x) {
            const TRGB C = Pixels[x];
            if (!Known || !(C == Last)) {
                int32_t Index = Quantizer.ColorIndex(C);
                if (Index < 0 || Index >= Count)
                    Index = NearestEntry(Colors, Count, C);
                Last = C;
                LastOut = Colors[Index];
                Known = true;
            }
            Pixels[x] = LastOut;
        }
        Row.Release();
        if (OnProgress)
            OnProgress(Sender, std::min(100, Trunc(100.0 / (H + 0.5) * (y + 1))));
    }
}
