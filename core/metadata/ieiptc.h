#pragma once

// IPTC datasets (records of the IPTC Information Interchange Model) and
// their byte blocks: a bare dataset stream (TIFF, PSD) or a "Photoshop 3.0"
// image-resource block (JPEG APP13).

#include <cstdint>
#include <vector>

#include "platform/system/object.h"

class TIEIPTCInfoList : public TObject {
public:
    TIEIPTCInfoList() = default;
    TIEIPTCInfoList(const TIEIPTCInfoList&) = delete;
    TIEIPTCInfoList& operator=(const TIEIPTCInfoList&) = delete;

    int32_t Count() const { return int32_t(FItems.size()); }
    int32_t GetRecordNumber(int32_t Index) const;
    int32_t GetDataSet(int32_t Index) const;
    // The dataset's bytes, owned by the list (nullptr when empty).
    const uint8_t* GetItemData(int32_t Index) const;
    int32_t GetItemLength(int32_t Index) const;

    // Appends a copy of Length bytes at Data; returns the new index.
    int32_t AddItem(int32_t Record, int32_t DataSet, const void* Data, int32_t Length);
    void Clear();
    // A copy of Source's datasets in order; nullptr changes nothing.
    void Assign(const TIEIPTCInfoList* Source);

    // Builds the block in a new heap block (free with std::free): with the
    // 26-byte Photoshop resource header, or with the record-version dataset
    // 2:0 in front. An empty list gives nullptr and 0.
    void SaveToBuffer(void*& Buffer, int32_t& Length, bool AsPhotoshopResource) const;
    // Replaces the datasets by those of the block; malformed or truncated
    // data end the parse quietly, keeping what was read. True when at least
    // one dataset was read.
    bool LoadFromBuffer(const void* Buffer, int32_t Length);

    // True after any change through the operations above, False right after
    // LoadFromBuffer.
    bool UserChanged = false;

private:
    struct Item {
        int32_t Record;
        int32_t DataSet;
        std::vector<uint8_t> Data;
    };
    const Item& At(int32_t Index) const;

    std::vector<Item> FItems;
};
