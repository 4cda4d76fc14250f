/*
 * Picks one source for a palette of at most 256 colours when the quantizer is constructed, then
 * answers index lookups from that same source. An ie8p palette or a grey ramp is tried first, then
 * the exact list of colours, and only an ie24RGB picture with too many colours has a quantizer
 * built. ColorIndex finds the source again from the members the constructor set, so its tests must
 * agree with the constructor's choices.
 */
#include "core/convert/quantizer.h"

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/neuquant.h"
#include "core/convert/split_quantizer.h"
#include "platform/system/rounding.h"

int32_t QuantizerMethod = -1;
int32_t NeuQuantQuality = -1;

namespace {

// At most 256 slots are ever filled, so a probe always meets a free slot and ends. The shift in
// SlotOf and the table sizes in the class must change together with this value.
constexpr uint32_t ExactSlots = 1024;  // four times the largest palette

inline uint32_t KeyOf(TRGB C)
{
    return TRGBToPacked(C) | 0x01000000u;  // never 0, the free slot
}

inline uint32_t SlotOf(uint32_t Key)
{
    return (Key * 2654435761u) >> 22;  // top 10 bits of a multiplicative hash
}

}  // namespace

TIEQuantizer::TIEQuantizer(TIEBitmap* Bitmap, TRGB* Palette, int32_t AColors) : FBitmap(Bitmap)
{
    NColors = std::min(AColors, 256);
    std::memset(FExactKeys, 0, sizeof FExactKeys);
    if (!Bitmap || NColors < 1 || Bitmap->IsEmpty())
        return;
    FGray = IsGrayscaleBitmap(Bitmap);
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (FGray || Format != ie24RGB) {
        if (Format == ie8p) {
            const int32_t N = std::min(NColors, Bitmap->GetPaletteCount());
            for (int32_t i = 0; i < N; ++i)
                Palette[i] = Bitmap->GetPaletteEntry(i);
        } else if (FGray) {
            for (int32_t i = 0; i < NColors; ++i) {
                // With 16 colours the ramp is 0, 16, up to 240. ColorIndex inverts it: grey 200
                // gives 200 * 16 / 256 = 12, the entry of value 192.
                const uint8_t V = uint8_t(Trunc(256.0 / NColors * i));
                Palette[i] = TRGB{V, V, V};
            }
        }
        return;
    }
    if (CollectExactPalette(Palette))
        return;
    // The global is read once here, so changing it later does not affect an existing quantizer.
    Method = QuantizerMethod == -1 ? (NColors < 128 ? 1 : 0) : (QuantizerMethod == 1 ? 1 : 0);
    if (Method == 0)
        FNeuQuant = NeuQuantBuild(Bitmap, Palette, NeuQuantQuality, NColors);
    else
        FSplit = SplitQuantizerBuild(Bitmap, Palette, NColors);
}

// Defined here because the header only declares the two quantizer types, and unique_ptr needs them
// complete to delete them.
TIEQuantizer::~TIEQuantizer() = default;

// Lists the distinct colours, giving up at the first one that does not fit. Palette is written
// only on success, and FExactCount stays 0 on failure, which sends ColorIndex to the other
// sources.
bool TIEQuantizer::CollectExactPalette(TRGB* Palette)
{
    // A membership table keeps the scan linear in the pixels; the colours
    // still come out in order of first appearance.
    const int32_t W = FBitmap->GetWidth(), H = FBitmap->GetHeight();
    int32_t Count = 0;
    {
        TAccessModeScope ReadOnly(FBitmap, ieaRead);
        for (int32_t y = 0; y < H; ++y) {
            const TRGB* P = reinterpret_cast<const TRGB*>(FBitmap->GetScanline(y));
            for (int32_t x = 0; x < W; ++x) {
                const uint32_t Key = KeyOf(P[x]);
                uint32_t Slot = SlotOf(Key);
                while (FExactKeys[Slot] != 0 && FExactKeys[Slot] != Key)
                    Slot = (Slot + 1) & (ExactSlots - 1);
                // Known colours are passed over before the count is tested, so a picture with
                // exactly NColors colours still succeeds.
                if (FExactKeys[Slot] == Key)
                    continue;
                if (Count == NColors) {
                    std::memset(FExactKeys, 0, sizeof FExactKeys);
                    return false;  // more colours than the palette holds
                }
                FExactKeys[Slot] = Key;
                FExactIndex[Slot] = uint16_t(Count);
                FExact[Count++] = P[x];
            }
        }
    }
    std::memcpy(Palette, FExact, size_t(Count) * sizeof(TRGB));
    FExactCount = Count;
    return true;
}

// Repeats the probe order of CollectExactPalette. Entries are never removed singly, so a free slot
// proves that the colour is absent.
int32_t TIEQuantizer::ExactIndex(TRGB Color) const
{
    const uint32_t Key = KeyOf(Color);
    uint32_t Slot = SlotOf(Key);
    while (FExactKeys[Slot] != 0) {
        if (FExactKeys[Slot] == Key)
            return FExactIndex[Slot];
        Slot = (Slot + 1) & (ExactSlots - 1);
    }
    return -1;
}

int32_t TIEQuantizer::ColorIndex(TRGB Color) const
{
    // A successful exact list holds at least one colour, since empty bitmaps never reach the scan,
    // so a count above 0 identifies this source.
    if (FExactCount > 0)
        return ExactIndex(Color);
    // A grey ie8p picture kept its own palette, which need not be a ramp:
    // its colours are looked up below, not computed from the ramp.
    if (FGray && !(FBitmap && FBitmap->GetPixelFormat() == ie8p))
        return Trunc(Color.r * double(NColors) / 256);
    if (FNeuQuant)
        return NeuQuantColorIndex(*FNeuQuant, Color);
    if (FSplit)
        return SplitQuantizerColorIndex(*FSplit, Color);
    if (FBitmap && FBitmap->GetPixelFormat() == ie8p) {
        const int32_t Count = FBitmap->GetPaletteCount();
        const TRGB* Entries = FBitmap->GetPaletteBuffer();
        for (int32_t i = 0; i < Count; ++i)
            if (Entries[i] == Color)
                return i;
        return Count;
    }
    return 0;
}
