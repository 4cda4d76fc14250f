/*
 * Hands out one shared, modifiable TScrollBarFunctions, constructed on first call.
 */
#include "platform/windowing/scroll_bars.h"

TScrollBarFunctions& FlatScrollBarFunctions()
{
    static TScrollBarFunctions Functions;
    return Functions;
}
