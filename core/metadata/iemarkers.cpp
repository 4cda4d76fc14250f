/*
 * Stores JPEG markers in two parallel vectors, payloads in FData and type codes in FTypes, where
 * one index names the same marker in both. Operations that add, replace, remove or swap a marker
 * therefore touch both vectors, and Count() follows FTypes. Methods taking an index pass it
 * through CheckIndex first, which throws EListError outside 0..Count()-1. Sort orders the list
 * through CompareMarkers and SwapMarkers, then moves an EXIF payload to the front of the APP1
 * group.
 */
#include "core/metadata/iemarkers.h"

#include <cstring>
#include <utility>

#include "core/util/ielists.h"
#include "platform/system/exceptions.h"

namespace {

constexpr uint8_t MarkerAPP1 = 0xE1;
constexpr uint8_t MarkerAPP2 = 0xE2;

// "ICC_PROFILE" and its zero: the chunk sequence number follows at 12.
constexpr char IccChunkTag[] = "ICC_PROFILE";
constexpr size_t IccChunkTagSize = sizeof IccChunkTag;  // 12, zero included

// More than 13 bytes means that the sequence number at 12 and the byte after it exist, so
// CompareMarkers can read index 12 without a check of its own.
bool IsIccChunk(const std::vector<uint8_t>& Payload)
{
    return Payload.size() > 13 && std::memcmp(Payload.data(), IccChunkTag, IccChunkTagSize) == 0;
}

// "Exif" and a zero at the start of the payload; the length is checked, so
// a short payload is never read past its end.
bool IsExifPayload(const std::vector<uint8_t>& Payload)
{
    return Payload.size() >= 5 && std::memcmp(Payload.data(), "Exif", 5) == 0;
}

std::vector<uint8_t> CopyOf(const void* Data, uint16_t Length)
{
    if (Length == 0 || Data == nullptr)
        return {};
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    return std::vector<uint8_t>(Bytes, Bytes + Length);
}

}  // namespace

void TIEMarkerList::CheckIndex(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Index);
}

uint8_t TIEMarkerList::GetMarkerType(int32_t Index) const
{
    CheckIndex(Index);
    return FTypes[Index];
}

uint8_t* TIEMarkerList::GetMarkerData(int32_t Index)
{
    CheckIndex(Index);
    // data() of an empty vector may be non-null, so the empty case is turned into nullptr
    // explicitly.
    return FData[Index].empty() ? nullptr : FData[Index].data();
}

const uint8_t* TIEMarkerList::GetMarkerData(int32_t Index) const
{
    CheckIndex(Index);
    return FData[Index].empty() ? nullptr : FData[Index].data();
}

int32_t TIEMarkerList::GetMarkerLength(int32_t Index) const
{
    CheckIndex(Index);
    return int32_t(FData[Index].size());
}

int32_t TIEMarkerList::IndexOfType(uint8_t Type) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FTypes[i] == Type)
            return i;
    return -1;
}

void TIEMarkerList::AddMarker(uint8_t Type, const void* Data, uint16_t Length)
{
    // The copy is complete before the list changes, so Data may point into a payload of this same
    // list.
    FData.push_back(CopyOf(Data, Length));
    FTypes.push_back(Type);
}

void TIEMarkerList::SetMarker(int32_t Index, uint8_t Type, const void* Data, uint16_t Length)
{
    CheckIndex(Index);
    FData[Index] = CopyOf(Data, Length);
    FTypes[Index] = Type;
}

void TIEMarkerList::Delete(int32_t Index)
{
    CheckIndex(Index);
    FData.erase(FData.begin() + Index);
    FTypes.erase(FTypes.begin() + Index);
}

void TIEMarkerList::Clear()
{
    FData.clear();
    FTypes.clear();
}

void TIEMarkerList::Assign(const TIEMarkerList* Source)
{
    if (Source == nullptr || Source == this)
        return;
    FData = Source->FData;
    FTypes = Source->FTypes;
}

int32_t TIEMarkerList::CompareMarkers(int32_t Index1, int32_t Index2) const
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    const std::vector<uint8_t>& A = FData[Index1];
    const std::vector<uint8_t>& B = FData[Index2];
    // Two ICC chunks share the type 0xE2, so their types would compare equal; chunk 3 against
    // chunk 1 gives 2 here, whereas APP1 against APP2 gives -1 below.
    if (FTypes[Index1] == MarkerAPP2 && FTypes[Index2] == MarkerAPP2 && IsIccChunk(A) && IsIccChunk(B))
        return int32_t(A[12]) - int32_t(B[12]);
    return int32_t(FTypes[Index1]) - int32_t(FTypes[Index2]);
}

void TIEMarkerList::SwapMarkers(int32_t Index1, int32_t Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FData[Index1], FData[Index2]);
    std::swap(FTypes[Index1], FTypes[Index2]);
}

void TIEMarkerList::Sort()
{
    SortIndexed(
        Count(), [this](int32_t I, int32_t J) { return CompareMarkers(I, J); },
        [this](int32_t I, int32_t J) { SwapMarkers(I, J); });

    // Readers expect the EXIF block to be the first APP1 marker.
    const int32_t First = IndexOfType(MarkerAPP1);
    if (First < 0)
        return;
    // Both markers swapped here are APP1, so the order by type that the sort produced stays
    // intact.
    for (int32_t i = First + 1; i < Count(); ++i)
        if (FTypes[i] == MarkerAPP1 && IsExifPayload(FData[i]))
            SwapMarkers(First, i);
}
