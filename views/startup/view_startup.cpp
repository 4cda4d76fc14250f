#include "views/startup/view_startup.h"

#include "views/startup/view_defaults.h"

void InitImageView()
{
    DefaultDpiX = 300;
    DefaultDpiY = 300;
    // The platform's screen reports its logical resolution.
    ScreenPixelsPerInchX = 96;
    ScreenPixelsPerInchY = 96;
}

void DoneImageView() {}

