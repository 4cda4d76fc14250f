/*
 * Holds one shared flat-bar table whose slots start out null.
 */
#include "platform/windowing/controls/scroll_bars.h"

TScrollBarFunctions& FlatScrollBarFunctions()
{
    static TScrollBarFunctions Functions;
    return Functions;
}
