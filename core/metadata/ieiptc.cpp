/*
 * Keeps a list of IPTC datasets and converts it to and from their byte form, either bare or
 * wrapped in a Photoshop resource. Saving builds the block in a vector and hands out a malloc
 * copy. Loading finds the first dataset, then follows the lengths from one dataset to the next and
 * adds the items through AddItem. Editing calls raise UserChanged, and a completed parse lowers it
 * again.
 */
#include "core/metadata/ieiptc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/system/exceptions.h"

namespace {

constexpr uint8_t TagMarker = 0x1C;
// Lengths above this use the extended form: 0x80 0x04 and four bytes.
constexpr int32_t MaxShortLength = 0x7FFF;

constexpr uint8_t PhotoshopHeader[26] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0,
                                         '8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 0};
// The size field follows 14 bytes of signature, 4 of 8BIM, 2 of resource number and 2 of empty
// name.
constexpr size_t PhotoshopSizeOffset = 22;
// Dataset 0 of record 2 with a two-byte value of 2, opening the bare form.
constexpr uint8_t RecordVersion[7] = {TagMarker, 2, 0, 0, 2, 0, 2};
constexpr uint8_t IptcResourceSignature[6] = {'8', 'B', 'I', 'M', 0x04, 0x04};

void PutBigEndian32(uint8_t* At, uint32_t Value)
{
    At[0] = uint8_t(Value >> 24);
    At[1] = uint8_t(Value >> 16);
    At[2] = uint8_t(Value >> 8);
    At[3] = uint8_t(Value);
}

uint32_t GetBigEndian32(const uint8_t* At)
{
    return (uint32_t(At[0]) << 24) | (uint32_t(At[1]) << 16) | (uint32_t(At[2]) << 8) | uint32_t(At[3]);
}

}  // namespace

const TIEIPTCInfoList::Item& TIEIPTCInfoList::At(int32_t Index) const
{
    // The indexed getters go through this check, so a bad index throws instead of reading outside
    // the list.
    if (Index < 0 || Index >= Count())
        throw EListError(Index);
    return FItems[Index];
}

int32_t TIEIPTCInfoList::GetRecordNumber(int32_t Index) const
{
    return At(Index).Record;
}

int32_t TIEIPTCInfoList::GetDataSet(int32_t Index) const
{
    return At(Index).DataSet;
}

const uint8_t* TIEIPTCInfoList::GetItemData(int32_t Index) const
{
    const Item& I = At(Index);
    // The pointer refers to the list's own bytes and ends with the item, for instance at Clear,
    // Assign from another list or LoadFromBuffer.
    return I.Data.empty() ? nullptr : I.Data.data();
}

int32_t TIEIPTCInfoList::GetItemLength(int32_t Index) const
{
    return int32_t(At(Index).Data.size());
}

int32_t TIEIPTCInfoList::AddItem(int32_t Record, int32_t DataSet, const void* Data, int32_t Length)
{
    Item New{Record, DataSet, {}};
    // Null data or a length of zero or less still adds an item, with no bytes; SaveToBuffer leaves
    // such an item out.
    if (Data != nullptr && Length > 0) {
        const auto* Bytes = static_cast<const uint8_t*>(Data);
        New.Data.assign(Bytes, Bytes + Length);
    }
    FItems.push_back(std::move(New));
    UserChanged = true;
    return Count() - 1;
}

void TIEIPTCInfoList::Clear()
{
    FItems.clear();
    UserChanged = true;
}

void TIEIPTCInfoList::Assign(const TIEIPTCInfoList* Source)
{
    if (Source == nullptr)
        return;
    if (Source != this)
        FItems = Source->FItems;
    UserChanged = true;
}

void TIEIPTCInfoList::SaveToBuffer(void*& Buffer, int32_t& Length, bool AsPhotoshopResource) const
{
    Buffer = nullptr;
    Length = 0;
    if (FItems.empty())
        return;

    std::vector<uint8_t> Block;
    if (AsPhotoshopResource)
        Block.assign(PhotoshopHeader, PhotoshopHeader + sizeof PhotoshopHeader);
    else
        Block.assign(RecordVersion, RecordVersion + sizeof RecordVersion);

    // Counts the dataset bytes alone, without the resource header or the padding byte, because
    // that is what the resource's size field states.
    int64_t DataSetTotal = 0;
    for (const Item& I : FItems) {
        const int64_t Size = int64_t(I.Data.size());
        // The version comes from the header; empty datasets say nothing.
        if ((I.Record == 2 && I.DataSet == 0) || Size == 0)
            continue;
        Block.push_back(TagMarker);
        Block.push_back(uint8_t(I.Record));
        Block.push_back(uint8_t(I.DataSet));
        if (Size <= MaxShortLength) {
            // The length is big-endian: 300 is written as 0x01 0x2C.
            Block.push_back(uint8_t(Size >> 8));
            Block.push_back(uint8_t(Size));
            DataSetTotal += Size + 5;
        } else {
            // With the marker, record and dataset this makes 9 bytes before the data: a length of
            // 40000 is written as 80 04 00 00 9C 40.
            Block.push_back(0x80);
            Block.push_back(0x04);
            uint8_t Long[4];
            PutBigEndian32(Long, uint32_t(Size));
            Block.insert(Block.end(), Long, Long + 4);
            DataSetTotal += Size + 9;
        }
        Block.insert(Block.end(), I.Data.begin(), I.Data.end());
    }
    // The block is padded to an even length; the zero is not counted in DataSetTotal.
    if (Block.size() % 2 != 0)
        Block.push_back(0);
    if (Block.size() > size_t(INT32_MAX))
        throw EOutOfMemory("IPTC block too large");

    // The total is known only after the loop, so the zeros in the header are overwritten now. One
    // item of 5 bytes gives 10.
    if (AsPhotoshopResource)
        PutBigEndian32(Block.data() + PhotoshopSizeOffset, uint32_t(DataSetTotal));
    void* Copy = std::malloc(Block.size());
    if (Copy == nullptr)
        throw EOutOfMemory();
    std::memcpy(Copy, Block.data(), Block.size());
    // Set last, so that a throw above leaves the outputs at nullptr and 0. The caller owns the
    // block and releases it with std::free.
    Buffer = Copy;
    Length = int32_t(Block.size());
}

bool TIEIPTCInfoList::LoadFromBuffer(const void* Buffer, int32_t Length)
{
    Clear();
    if (Buffer == nullptr || Length <= 0)
        return false;
    const auto* B = static_cast<const uint8_t*>(Buffer);
    const int64_t Size = Length;
    int64_t p = 0;
    bool Read = false;

    bool Parse = true;
    if (Size >= 13 && std::memcmp(B, "Photoshop 3.0", 13) == 0) {
        // The IPTC resource; its name and size bytes are passed over below.
        const auto* End = B + Size;
        const auto* Found = std::search(B, End, IptcResourceSignature, IptcResourceSignature + 6);
        // A Photoshop block without an IPTC resource yields no items and a false result.
        if (Found == End)
            Parse = false;
        else
            p = (Found - B) + 6;
    }

    if (Parse) {
        while (p < Size && B[p] != TagMarker)
            ++p;
        // Of several markers in a row the last one counts. This matters when the resource size
        // ends in the marker's value: a size of 28 is 00 00 00 1C, and the scan above stops on
        // that byte, just before the real marker.
        while (p + 1 < Size && B[p + 1] == TagMarker)
            ++p;
        // The padding zero, or another byte that is not a marker, ends the list.
        while (p < Size && B[p] == TagMarker) {
            // Record, dataset, two length bytes and at least one more byte.
            if (Size - (p + 1) < 5)
                break;
            const int32_t Record = B[p + 1];
            const int32_t DataSet = B[p + 2];
            int64_t DataPos;
            int64_t DataLength;
            if (B[p + 3] & 0x80) {
                // Extended form: always four length bytes after the field.
                if (p + 9 > Size)
                    break;
                DataLength = int32_t(GetBigEndian32(B + p + 5));
                DataPos = p + 9;
            } else {
                DataLength = (int64_t(B[p + 3]) << 8) | B[p + 4];
                DataPos = p + 5;
            }
            if (DataLength < 0)
                DataLength = -DataLength;  // 64-bit, so even the smallest int32 is safe
            // A dataset running past the buffer ends the parse and earlier items are kept. Passing
            // this test also means that DataLength fits the int32_t cast below.
            if (DataPos + DataLength > Size)
                break;
            AddItem(Record, DataSet, B + DataPos, int32_t(DataLength));
            p = DataPos + DataLength;
            Read = true;
            if (p >= Size)
                break;
        }
    }
    // Clear and AddItem have set the flag, but items just read from a file are not an edit.
    UserChanged = false;
    return Read;
}
