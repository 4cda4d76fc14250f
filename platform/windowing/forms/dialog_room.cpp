/*
 * Reckons the room as the limit minus what is already mapped, unless a seam supplies the number.
 */
#include "platform/windowing/forms/dialog_room.h"

#include <new>
#include <utility>

#include "platform/system/resource_limits.h"

namespace {

std::function<uint64_t()> RoomSeam;

// The room below the limit; UINT64_MAX when there is no limit.
uint64_t RoomBelowLimit()
{
    if (RoomSeam)
        return RoomSeam();
    const uint64_t Limit = AddressSpaceLimit();
    if (Limit == 0)
        return UINT64_MAX;
    const uint64_t Mapped = MappedAddressSpace();
    // Mapped may exceed the limit; the unsigned difference would then wrap to a huge number and
    // pass the check.
    return Mapped < Limit ? Limit - Mapped : 0;
}

}  // namespace

void RequireRoomForFileDialog()
{
    if (RoomBelowLimit() < FileDialogRoomBytes)
        throw std::bad_alloc();
}

void SetFileDialogRoomSeam(std::function<uint64_t()> Room)
{
    RoomSeam = std::move(Room);
}
