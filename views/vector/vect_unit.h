#pragma once

// The free functions of the vector-object unit that need no view: the
// block probes handed to the I/O component, the clipboard format and the
// memo editor's shortcuts.

#include <cstdint>
#include <vector>

class TStream;

// The content probes of the I/O component (the position is restored;
// nullptr is no block).
bool IsVectorBlockStream(TStream* Stream);
bool IsAllBlockStream(TStream* Stream);

// Unit start-up and shut-down (views/startup/view_startup.h declares
// InitVectorObjects and DoneVectorObjects): the clipboard format
// "VEVUZIZ VECT", the memo editor's shortcuts and the user-object classes.
uint32_t VectClipboardFormat();
// The twelve memo shortcuts (Ctrl+L, E, R, J, C, X, V, F, B, I, U, G) as
// key codes with the Ctrl flag; empty before start-up.
const std::vector<uint16_t>& VectMemoShortcuts();
