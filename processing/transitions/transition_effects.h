#pragma once

// The transition effect table: the display name of every effect and, for
// all but the 30 basic effects the engine draws itself, the procedure that
// draws one frame. The engine draws transition type t with entry t - 1 (see
// DrawTableEffect in transition_table_call.h).

#include <array>
#include <cstdint>
#include <string_view>

#include "processing/transitions/transition_table_call.h"

constexpr int32_t TransitionEffectCount = 214;

struct TEffect {
    // Display name.
    std::string_view Name;
    // Draws one frame; nullptr for entries 0 to 29 (the engine's own).
    TTransitionProc Proc;
    // Two small numbers, then two zero bytes; kept with the table, nothing
    // reads them.
    std::array<uint8_t, 4> Flags;
};

// The table, entries 0 to 213. Complete on first use: the region-clipped
// procedures come from their own unit.
const std::array<TEffect, TransitionEffectCount>& TransitionEffectTable();
