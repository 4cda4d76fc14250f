/*
 * Keeps a list of DICOM elements whose value blocks are raw malloc memory owned by the list.
 * AddTag takes over the caller's block, Assign duplicates the blocks of another list, and Clear,
 * which the destructor and Assign both run, frees them.
 */
#include "core/metadata/iedicomtags.h"

#include <cstdlib>
#include <cstring>

#include "platform/system/exceptions.h"

TIEDICOMTags::~TIEDICOMTags()
{
    Clear();
}

const TIEDICOMTag& TIEDICOMTags::GetTag(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Index);
    return FItems[Index];
}

int32_t TIEDICOMTags::AddTag(uint16_t Group, uint16_t Element, const std::string& VR, uint8_t* Data, int32_t Length)
{
    TIEDICOMTag Tag;
    Tag.Group = Group;
    Tag.Element = Element;
    if (VR.size() == 2) {
        Tag.VR[0] = VR[0];
        Tag.VR[1] = VR[1];
    }
    if (Length < 0) {
        std::free(Data);  // ours now, and an undefined length has no value
    } else {
        Tag.Data = Data;
        Tag.Length = Length;
    }
    // If the list cannot grow, the block would be left without an owner, so it is freed before the
    // exception goes on. The caller must not free it in either case.
    try {
        FItems.push_back(Tag);
    } catch (...) {
        std::free(Tag.Data);
        throw;
    }
    return Count() - 1;
}

void TIEDICOMTags::Clear()
{
    for (TIEDICOMTag& Tag : FItems)
        std::free(Tag.Data);
    FItems.clear();
}

void TIEDICOMTags::Assign(const TIEDICOMTags* Source)
{
    // Clearing first would destroy the very items to be copied.
    if (Source == this)
        return;
    Clear();
    if (Source == nullptr)
        return;
    // With the room reserved here, push_back below cannot throw and strand a freshly allocated
    // block.
    FItems.reserve(Source->FItems.size());
    for (const TIEDICOMTag& From : Source->FItems) {
        TIEDICOMTag Copy = From;
        Copy.Data = nullptr;
        if (From.Data != nullptr && From.Length > 0) {
            // Copy the value and write the terminator ourselves, so a source
            // block without its extra byte is never read past its end.
            Copy.Data = static_cast<uint8_t*>(std::malloc(size_t(From.Length) + 1));
            if (Copy.Data == nullptr)
                throw EOutOfMemory();
            std::memcpy(Copy.Data, From.Data, size_t(From.Length));
            Copy.Data[From.Length] = 0;
        } else {
            Copy.Length = From.Length > 0 ? From.Length : 0;
        }
        FItems.push_back(Copy);
    }
}
