/*
 * Looks up an ordinal by name; the first match wins, a miss leaves Value unchanged.
 */
#include "controls/common/rz_published.h"

bool FindPublished(const std::string& Name, TPublishedOrdinals Published, int64_t& Value)
{
    for (const auto& [Key, V] : Published) {
        if (SamePropertyName(Name, Key)) {
            Value = V;
            return true;
        }
    }
    return false;
}
