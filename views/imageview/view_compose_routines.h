#pragma once

// Pixel routines of the layer compositing that need no view: the combined
// alpha of a masked layer, the marks outside the base layer, the dimming
// round the current layer, an ellipse-shaped lens alpha, and a nearest
// neighbour copy that takes the alpha channel along. Each works on rows
// of bitmaps whose rows can all be reached (memory or platform bitmap).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/geometry.h"

class TIELayer;
class TVevuzIzView;

// Where a layer and its mask lie, in image pixels (layer 0's space).
// Puts the layer fields a rotation changes (size and position) back when
// the layer is drawn.
struct TKeptGeometry {
    TIELayer* Layer = nullptr;
    int32_t Width = 0, Height = 0, PosX = 0, PosY = 0;
    void Keep(TIELayer* L);
    ~TKeptGeometry();
};

struct TMaskPlacement {
    int32_t LayerPosX = 0, LayerPosY = 0, LayerWidth = 0, LayerHeight = 0;
    int32_t MaskPosX = 0, MaskPosY = 0, MaskWidth = 0, MaskHeight = 0;
    int32_t BaseWidth = 0, BaseHeight = 0;
    // The faint-outside mode: outside the base layer the mask is Value.
    bool OutsideBase = false;
    uint8_t OutsideValue = 60;
};

// Combined = min(Own, mask value at the same image pixel) for every pixel
// of Own (ie8g, the layer bitmap's size). The mask pixel of layer pixel
// (c, r) is found through image coordinates and rounded; outside the mask
// it counts as 0. With OutsideBase a row outside the base layer gets
// OutsideValue outright and a column outside it uses OutsideValue as its
// mask value. False when Combined cannot be allocated.
bool CombineMaskAlpha(TIEBitmap* Own, TIEBitmap* Mask, const TMaskPlacement& P, TIEBitmap& Combined);
// The mask of layer I of Layers: the mask layer after it (not for a mask
// or a turned layer), or, in the faint-outside mode 1 and above the base
// layer, an opaque mask of the layer's own size made into Temp (owned by
// Owner, which may be none); nullptr when it has none.
TIELayer* FindLayerMask(const std::vector<TIELayer*>& Layers, int32_t I, int32_t OutsideBaseMode, TVevuzIzView* Owner,
                        std::unique_ptr<TIELayer>& Temp);
// L's alpha combined with Mask (whose bitmap becomes ie8g without alpha
// first), BaseWidth x BaseHeight being the base layer's size; nullptr when
// it cannot be made (the layer is then drawn with its own alpha).
std::unique_ptr<TIEBitmap> CombineLayerMask(TIELayer* L, TIELayer* Mask, int32_t BaseWidth, int32_t BaseHeight,
                                            int32_t OutsideBaseMode, int32_t OutsideBaseValue);

// Every pixel of Dest (ie24RGB) outside Inside (rows above its top or below
// its bottom edge, columns likewise, the edges themselves left) whose
// row + column is even becomes grey 128.
void MarkOutsideChecker(TIEBitmap* Dest, const TRect& Inside);
// Every pixel outside Inside is lightened by Value per channel (held to
// 255).
void LightenOutside(TIEBitmap* Dest, const TRect& Inside, int32_t Value);
// Every pixel outside Inside whose row + column is even becomes
// RGB(97, 97, 97).
void DimOutsideChecker(TIEBitmap* Dest, const TRect& Inside);
// Alpha (ie8g) becomes 0 with an opaque ellipse inscribed in
// (0, 0, width - 1, height - 1).
void FillInscribedEllipse(TIEBitmap* Alpha);
// A lens layer's alpha: the ellipse inscribed in Lens when Shape is 1,
// otherwise opaque everywhere (and marked full, so rendering skips it).
void ShapeLensAlpha(TIEBitmap* Lens, uint8_t Shape);
// Nearest-neighbour copy of Source into Dest (allocated in Source's
// format), the alpha channel along when Source has one.
void StretchNearestWithAlpha(TIEBitmap* Source, TIEBitmap* Dest);
// The layer's pixels at their display size (W x H, nearest neighbour) turned
// by Angle degrees, with an alpha channel in which the uncovered corners
// are transparent; nullptr when it cannot be made.
std::unique_ptr<TIEBitmap> RotateLayerPixels(TIEBitmap* Bitmap, int32_t W, int32_t H, double Angle);
// Places a layer turned into Turned: its four corners (the kept box turned
// about the pivot, each image pixel taken through ToClient) and its
// position and size as the turned box's (the kept geometry puts them back
// after the drawing).
void PlaceTurnedLayer(TIELayer* L, const TKeptGeometry& Kept, TIEBitmap& Turned,
                      const std::function<TPoint(int32_t X, int32_t Y)>& ToClient);
