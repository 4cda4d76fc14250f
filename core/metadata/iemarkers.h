#pragma once

// The JPEG application and comment markers of a picture, kept as raw
// payloads so that a JPEG read and saved again keeps them.

#include <cstdint>
#include <vector>

#include "platform/system/object.h"

class TIEMarkerList : public TObject {
public:
    TIEMarkerList() = default;
    TIEMarkerList(const TIEMarkerList&) = delete;
    TIEMarkerList& operator=(const TIEMarkerList&) = delete;

    int32_t Count() const { return int32_t(FTypes.size()); }

    // Marker code: 0xE0..0xEF for APP0..APP15, 0xFE for a comment.
    uint8_t GetMarkerType(int32_t Index) const;
    // The payload without marker code and length field, owned by the list
    // (nullptr for an empty payload).
    uint8_t* GetMarkerData(int32_t Index);
    const uint8_t* GetMarkerData(int32_t Index) const;
    int32_t GetMarkerLength(int32_t Index) const;

    // Index of the first marker of that type, -1 when there is none.
    int32_t IndexOfType(uint8_t Type) const;

    // Appends a copy of Length bytes at Data.
    void AddMarker(uint8_t Type, const void* Data, uint16_t Length);
    // Replaces marker Index by a copy of Length bytes at Data and the type.
    void SetMarker(int32_t Index, uint8_t Type, const void* Data, uint16_t Length);
    void Delete(int32_t Index);
    void Clear();
    // A copy of Source's markers in order; nullptr changes nothing.
    void Assign(const TIEMarkerList* Source);

    // Type(I) minus type(J); between two chunks of an ICC profile split over
    // APP2 markers, the difference of their sequence numbers.
    int32_t CompareMarkers(int32_t Index1, int32_t Index2) const;
    void SwapMarkers(int32_t Index1, int32_t Index2);
    // Writing order: by type, ICC chunks by sequence number, and an EXIF
    // block first among the APP1 markers. Not stable otherwise.
    void Sort();

private:
    void CheckIndex(int32_t Index) const;

    std::vector<std::vector<uint8_t>> FData;
    std::vector<uint8_t> FTypes;
};
