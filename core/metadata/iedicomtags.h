#pragma once

// Every data element the DICOM reader meets while walking a file: tag,
// value representation and raw value bytes. The list only stores.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/object.h"

struct TIEDICOMTag {
    uint16_t Group = 0;
    uint16_t Element = 0;
    // Value representation, or two zero bytes when none was given.
    char VR[2] = {0, 0};
    // Length + 1 bytes, the last one zero, so text values read as
    // zero-terminated strings; nullptr when there is no value.
    uint8_t* Data = nullptr;
    int32_t Length = 0;
};

class TIEDICOMTags : public TObject {
public:
    TIEDICOMTags() = default;
    ~TIEDICOMTags() override;
    TIEDICOMTags(const TIEDICOMTags&) = delete;
    TIEDICOMTags& operator=(const TIEDICOMTags&) = delete;

    int32_t Count() const { return int32_t(FItems.size()); }
    const TIEDICOMTag& GetTag(int32_t Index) const;

    // Appends an element and takes ownership of Data, a std::malloc block of
    // Length + 1 bytes ending in a zero. The VR is kept only when it has
    // exactly two characters. A negative Length (undefined length) stores no
    // data and length 0. Returns the new index.
    int32_t AddTag(uint16_t Group, uint16_t Element, const std::string& VR, uint8_t* Data, int32_t Length);
    void Clear();
    // Clears, then appends a copy of every item of Source with new blocks.
    void Assign(const TIEDICOMTags* Source);

private:
    std::vector<TIEDICOMTag> FItems;
};
