#include "platform/windowing/scroll_bars.h"

namespace {

int32_t NoSetScrollInfo(TWinControl*, int32_t, const SCROLLINFO&, bool)
{
    return 0;
}

bool NoEnableScrollBar(TWinControl*, int32_t, uint32_t)
{
    return false;
}

bool NoShowScrollBar(TWinControl*, int32_t, bool)
{
    return false;
}

}  // namespace

TScrollBarFunctions& StandardScrollBarFunctions()
{
    static TScrollBarFunctions Functions{NoSetScrollInfo, NoEnableScrollBar, NoShowScrollBar};
    return Functions;
}

TScrollBarFunctions& FlatScrollBarFunctions()
{
    static TScrollBarFunctions Functions;
    return Functions;
}
