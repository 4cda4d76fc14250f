#pragma once

// What the kit's controls share in their property code: storing a value only
// when it changes, and answering for published properties by name (the frame
// controller and anything else that sets properties generically go through
// TPersistent::SetPublishedOrdinal / GetPublishedOrdinal).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "controls/common/rz_types.h"
#include "platform/system/object.h"

// Stores Value in Field and tells whether anything changed, so that a setter
// repaints only on a change.
template <typename T>
bool StoreChanged(T& Field, const T& Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}

// Calls a setter with an ordinal converted to the setter's parameter type;
// true, the answer of a SetPublishedOrdinal that knows the name.
template <typename Control, typename Owner, typename T>
bool PutPublished(Control* Target, void (Owner::*Setter)(T), int64_t Value)
{
    (Target->*Setter)(static_cast<T>(Value));
    return true;
}

using TPublishedOrdinals = std::initializer_list<std::pair<const char*, int64_t>>;

// The value published as Name (case-insensitive) in Published, if any.
bool FindPublished(const std::string& Name, TPublishedOrdinals Published, int64_t& Value);

// Set-valued properties travel as their bit masks; bits beyond the set's
// members are dropped.
inline TSides SidesFromOrdinal(int64_t Value)
{
    return TSides::FromMask(static_cast<uint64_t>(Value) & 0xF);
}
inline TRzFrameControllerNotifications NotificationsFromOrdinal(int64_t Value)
{
    return TRzFrameControllerNotifications::FromMask(static_cast<uint64_t>(Value) & 0xFFFF);
}
