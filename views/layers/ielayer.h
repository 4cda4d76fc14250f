#pragma once

// TIELayer: one layer of the single-image view's stack. Layer 0 is the
// base; the others lie over it at a position, optionally with their own
// display size, opacity, rotation about a pivot, blend operation, mask
// layer and lens. The view owns its layers; a layer owns its bitmap unless
// the bitmap was handed in from outside, and owns ExtraData when
// ExtraDataSize is above 0.
//
// The layer record (SaveToStream/LoadFromStream) is the form the undo
// entries of the layer kinds hold. Multi-byte values are little-endian.

#include <cstdint>
#include <memory>
#include <string>

#include "core/resample/resample_filters.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"
#include "platform/system/streams.h"
#include "processing/undo/undo_types.h"

class TIEBitmap;
class TVevuzIzView;

// What a press and drag did to a layer (OnLayerNotify).
enum TIELayerEvent : uint8_t {
    ielSelected,
    ielBeginMoving,
    ielMoving,
    ielMoved,
    ielBeginResizing,
    ielResizing,
    ielResized,
    ielRotating,
    ielRotated,
};

// A fresh layer identity (random, version 4 form).
TIELayerKey NewLayerGuid();

class TIELayer {
public:
    // With ShareBitmap the layer takes Bitmap itself (and owns it). Without,
    // it gets a new bitmap: of Bitmap's size, pixel format and location when
    // Bitmap is given (zero pixels), empty otherwise.
    TIELayer(TVevuzIzView* Owner, bool ShareBitmap, TIEBitmap* Bitmap);
    ~TIELayer();
    TIELayer(const TIELayer&) = delete;
    TIELayer& operator=(const TIELayer&) = delete;

    // The defaults of a new layer (ResampleFilter, UseResampleFilter and
    // Name stay); the drawn geometry and corners are cleared.
    void Reset();
    // Copies the properties and the bitmap's content (not the GUID, not
    // ExtraData's ownership: only the reference, with no size).
    void AssignProperties(const TIELayer& Source);

    // The layer record; WithBitmap appends the bitmap as a raw record.
    void SaveToStream(TStream& Stream, bool WithBitmap) const;
    // Reads a record written by SaveToStream. The record is checked against
    // the stream before anything is taken: False, with the layer unchanged,
    // for a record that is cut short or malformed. A record's bitmap is
    // loaded into the layer's bitmap (False, bitmap empty, when it fails
    // after the properties were taken). ExtraData is never taken from a
    // record: the stored reference is no block this layer could own.
    bool LoadFromStream(TStream& Stream);

    // Display size: Width/Height when non-zero, else the bitmap's.
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // Whole multiples of 360 degrees become 0; anything else is kept.
    void SetRotate(double Angle);
    double Rotate() const { return FRotate; }

    // Frees DrawCache.
    void FreeDrawCache();
    // Hands the layer a bitmap it does not own (nullptr: an empty bitmap
    // of its own); an owned previous bitmap is freed. The layer's own
    // bitmap handed back changes nothing (it stays owned as it was).
    void ReplaceBitmap(TIEBitmap* NewBitmap, bool Owns);
    // The platform bitmap that Bitmap wraps, kept alive by the layer (layer
    // 0 wraps the view's first platform bitmap). Freed after Bitmap.
    void AdoptVclBitmap(std::unique_ptr<TBitmap> Vcl);

    // ---- Fields, in the record's order where they are in it
    int32_t Width = 0;
    int32_t Height = 0;
    TIEBitmap* DrawCache = nullptr;  // owned: combined alpha of a masked layer
    TVevuzIzView* Owner = nullptr;
    TIEBitmap* Bitmap = nullptr;
    bool Visible = true;
    bool ShowBox = true;
    int32_t Transparency = 255;
    int32_t PosX = 0;
    int32_t PosY = 0;
    TRect ScreenRect{};
    bool ClipToBase = false;
    bool PositionFixed = false;
    bool Pickable = true;
    bool LensOn = false;
    double LensFactor = 2.0;
    uint8_t LensShape = 0;   // 0 rectangle, 1 ellipse
    uint8_t LensSource = 1;  // 0 layer 0's bitmap, 1 what lies drawn below
    uint8_t BlendMode = 0;   // TIEBlendOperation
    void* ExtraData = nullptr;
    int32_t ExtraDataSize = 0;  // > 0: the layer frees ExtraData (malloc'd)
    bool OwnsBitmap = true;
    TResampleFilter ResampleFilter = rfNone;
    bool UseResampleFilter = false;
    std::string Name;
    bool IsMask = false;
    // Geometry of the last compositing: destination and source rectangles.
    int32_t DrawDestX = 0, DrawDestY = 0, DrawDestWidth = 0, DrawDestHeight = 0;
    int32_t DrawSrcX = 0, DrawSrcY = 0, DrawSrcWidth = 0, DrawSrcHeight = 0;
    // Client corners of a rotated layer: top-left, top-right, bottom-right,
    // bottom-left.
    TPoint Corners[4]{};
    bool DimOutside = false;
    TIELayerKey GUID{};
    double PivotX = 0.5;
    double PivotY = 0.5;

private:
    void FreeOwnBitmap();
    void FreeExtraData();
    double FRotate = 0;
    std::unique_ptr<TBitmap> FVclBitmap;
};

// Offsets inside a layer record that other readers need.
constexpr int64_t IELayerRecordGuidOffset = 4;
