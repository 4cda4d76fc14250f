#pragma once

// Colour reduction to at most 256 colours: a palette of the size asked for,
// and the palette index of any colour of the picture. The picture's own
// palette, a grey ramp or the exact list of its colours serve when they
// can; otherwise one of two quantizers builds the palette: the NeuQuant
// self-organising network or a histogram quantizer that splits boxes of a
// 5-bit colour cube by variance.

#include <cstdint>
#include <memory>

#include "core/hyiedefs.h"

class TIEBitmap;
struct TNeuQuant;
struct TSplitQuantizer;

// Library-wide choice of quantizer: -1 automatic (the split quantizer below
// 128 colours, NeuQuant from 128 on), 0 NeuQuant, 1 the split quantizer; any
// other value behaves as 0.
extern int32_t QuantizerMethod;
// NeuQuant's quality: -1 chooses the sampling by picture size, else 0..100
// (100 looks at every pixel, 0 at one in 30).
extern int32_t NeuQuantQuality;

// Palette entries beyond what the chosen source fills are left as the
// caller had them.
class TIEQuantizer {
public:
    // Fills Palette[0 .. NColors - 1] for Bitmap and prepares the lookups.
    // Palette must hold NColors entries; NColors above 256 counts as 256,
    // below 1 builds nothing. Bitmap must outlive the quantizer.
    TIEQuantizer(TIEBitmap* Bitmap, TRGB* Palette, int32_t NColors);
    ~TIEQuantizer();
    TIEQuantizer(const TIEQuantizer&) = delete;
    TIEQuantizer& operator=(const TIEQuantizer&) = delete;

    // The palette index for Color: -1 when an exact palette lacks it; for
    // an ie8p picture, the first entry of its palette that equals Color, or
    // the palette's entry count when none does.
    int32_t ColorIndex(TRGB Color) const;

    // 0 NeuQuant, 1 the split quantizer (meaningful when one was built).
    int32_t Method = 0;
    int32_t NColors = 0;

    bool IsGray() const { return FGray; }
    // The exact list of colours is in use.
    bool HasExactPalette() const { return FExactCount > 0; }
    bool HasNeuQuant() const { return FNeuQuant != nullptr; }
    bool HasSplitQuantizer() const { return FSplit != nullptr; }

private:
    bool CollectExactPalette(TRGB* Palette);
    int32_t ExactIndex(TRGB Color) const;

    std::unique_ptr<TNeuQuant> FNeuQuant;
    std::unique_ptr<TSplitQuantizer> FSplit;
    bool FGray = false;
    // The distinct colours in order of first appearance, and an open-address
    // table from colour to index (a key is the packed colour with bit 24
    // set; 0 marks a free slot).
    TRGB FExact[256];
    int32_t FExactCount = 0;
    uint32_t FExactKeys[1024];
    uint16_t FExactIndex[1024];
    TIEBitmap* FBitmap = nullptr;
};
