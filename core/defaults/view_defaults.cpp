#include "core/defaults/view_defaults.h"

int32_t DefaultDpiX = 0;
int32_t DefaultDpiY = 0;
int32_t ScreenPixelsPerInchX = 96;
int32_t ScreenPixelsPerInchY = 96;
int32_t ScreenColorDepth = 32;
bool ScreenIsRemoteSession = false;
// An ordinary desktop's frames until the start-up asks the platform.
int32_t SystemEdgeX = 2;
int32_t SystemEdgeY = 2;
int32_t SystemBorderX = 1;
int32_t SystemBorderY = 1;
int32_t SystemVertScrollBarWidth = 16;
int32_t SystemHorzScrollBarHeight = 16;
TPen* ViewDottedPen = nullptr;
