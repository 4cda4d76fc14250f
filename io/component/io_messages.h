#pragma once

// Messages that the I/O component and the DirectShow front post to the
// window of an attached image view. A worker thread reaches the view only
// through these; the view turns them into its own calls on the GUI thread.

#include <cstdint>

// Repaint the view now (both parameters 0).
constexpr uint32_t IEM_UPDATE = 0x1F58;
// A new DirectShow frame; the long parameter is the TIEDirectShow object.
constexpr uint32_t IEM_DSHOWNEWFRAME = 0x1F59;
// A DirectShow event; the long parameter is the TIEDirectShow object.
constexpr uint32_t IEM_DSHOWEVENT = 0x1F5A;
// Progress: the word parameter is the percent, the long parameter 0.
constexpr uint32_t IEM_PROGRESS = 0x1F5B;
// A load or save finished (both parameters 0).
constexpr uint32_t IEM_FINISHWORK = 0x1F5C;
