#pragma once

// Annotations drawn over a TIFF page (lines, freehand strokes, text notes,
// embedded pictures), kept as a list of marks as the file has them.
//
// This holds the marks and their life cycle (creation, clearing, deep
// copies); reading and building the annotation block of TIFF tag 32932 come
// with the TIFF codec.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/system/object.h"

class TIEBitmap;
class TIOParamsVals;

class TIEImagingObject : public TObject {
public:
    static constexpr int32_t AttributesSize = 164;

    TIEImagingObject() = default;
    ~TIEImagingObject() override;
    TIEImagingObject(const TIEImagingObject&) = delete;
    TIEImagingObject& operator=(const TIEImagingObject&) = delete;

    // Deep copy of Source: attributes, points, text and picture.
    void Assign(const TIEImagingObject& Source);

    // The mark's attribute record as stored: mark type at offset 0, font
    // height at offset 48.
    std::array<uint8_t, AttributesSize> Attributes{};
    // PointCount x 8 bytes (two 32-bit coordinates a point), std::malloc;
    // nullptr when none.
    uint8_t* Points = nullptr;
    int32_t PointCount = 0;
    // Zero-terminated text, std::malloc; nullptr when none.
    char* Text = nullptr;
    // The picture of an embedded-picture mark; nullptr when none.
    std::unique_ptr<TIEBitmap> Image;
};

class TIEImagingAnnot : public TObject {
public:
    explicit TIEImagingAnnot(TIOParamsVals* Parent);
    ~TIEImagingAnnot() override;
    TIEImagingAnnot(const TIEImagingAnnot&) = delete;
    TIEImagingAnnot& operator=(const TIEImagingAnnot&) = delete;

    // Frees all marks.
    void Clear();
    // Clears, then appends a deep copy of each of Source's marks; nullptr or
    // this object changes nothing.
    void Assign(const TIEImagingAnnot* Source);

    int32_t Count() const { return int32_t(FObjects.size()); }
    TIEImagingObject& GetObject(int32_t Index);
    const TIEImagingObject& GetObject(int32_t Index) const;
    // Appends an empty mark and returns it.
    TIEImagingObject& AddObject();

    // The parameter object that owns these annotations; never used beyond that.
    TIOParamsVals* Parent() const { return FParent; }

    // False right after loading a block; set by the editing operations.
    bool UserChanged = false;

private:
    TIOParamsVals* FParent;
    std::vector<std::unique_ptr<TIEImagingObject>> FObjects;
};
