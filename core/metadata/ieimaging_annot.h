#pragma once

// Annotations drawn over a TIFF page (lines, freehand strokes, text notes,
// embedded pictures), kept as a list of marks as the file has them.
//
// The marks travel in TIFF tag 32932 as a block of records (all numbers
// 32-bit little-endian): a header (0, then the format flag: 1 for 32-bit
// records), then records of a type and a size: 2, a named block for all
// marks; 5, the 164-byte attribute record that starts a new mark; 6, a named
// block of the current mark. A named block: its name in 8 bytes, the data
// length (with format flag 0, four more bytes), the data.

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

    // Appends the marks found in the block of Length bytes; a block cut
    // short is read as far as it goes. UserChanged becomes false.
    void LoadFromBuffer(const uint8_t* Data, int32_t Length);
    // The block of every mark in a new std::malloc block that the caller
    // frees; nullptr and 0 when there are no marks.
    void SaveToBuffer(uint8_t*& Data, int32_t& Length) const;
    // The same as bytes (empty when there are no marks): what a writer
    // stores in tag 32932.
    std::vector<uint8_t> SaveToBytes() const;

    // The creation scale that text heights refer to.
    static constexpr int32_t DefaultCreationScale = 7500;

    // The parameter object that owns these annotations; never used beyond that.
    TIOParamsVals* Parent() const { return FParent; }

    // False right after loading a block; set by the editing operations.
    bool UserChanged = false;

private:
    TIOParamsVals* FParent;
    std::vector<std::unique_ptr<TIEImagingObject>> FObjects;
};
