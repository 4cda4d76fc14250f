/*
 * Ends the chain of property lookups: every name is refused here.
 */
#include "platform/system/object.h"

bool TPersistent::SetPublishedOrdinal(const std::string&, int64_t)
{
    return false;
}

bool TPersistent::GetPublishedOrdinal(const std::string&, int64_t&) const
{
    return false;
}
