/*
 * Defines the shared resolution values with their state before start-up.
 */
#include "views/startup/view_defaults.h"

int32_t DefaultDpiX = 0;
int32_t DefaultDpiY = 0;
int32_t ScreenPixelsPerInchX = 96;
int32_t ScreenPixelsPerInchY = 96;
