#pragma once

// The system's short warning sound, for a refused key or a refused step.

#include <cstdint>

void MessageBeep(uint32_t Type = 0);

// How many beeps the program asked for so far (tests tell a refused key by
// it; a session without a sound device hears nothing but still counts).
uint64_t MessageBeepCount();
