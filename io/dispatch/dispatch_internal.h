#pragma once

// Steps the load, save and parameters dispatchers of TVevuzIzIO share. The
// "generic" paths serve formats that are not built in: they are read and
// written through the registry entry's own procedures, in a frame of the
// dispatch's own.

#include <cstdint>
#include <string>

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"

class TStream;

// Aborting := True and the finish notification.
void DispatchFail(TVevuzIzIO& IO);
// A load that fails before any reader ran: DispatchFail, and the bitmap is
// emptied so that the previous picture does not pass for this one.
void DispatchLoadFail(TVevuzIzIO& IO);
// A load that cannot even start (no registry entry, content nobody
// recognises, no buffer): Aborting := True and the bitmap emptied, without a
// finish notification since no work began.
void DispatchLoadRefused(TVevuzIzIO& IO);

// Runs Entry's read function on Stream into the component's bitmap and
// parameters (not parameters only). An exception from it becomes Aborting.
void DispatchRead(TVevuzIzIO& IO, const TIEFileFormatInfo& Entry, TStream* Stream);
// After a generic read: unless it failed, square pixels (with AutoAdjustDPI)
// and the resolution to the view; then the view is updated.
void DispatchAfterRead(TVevuzIzIO& IO);

// The bitmap as the generic writers take it: ie1g and ie24RGB stay, every
// other format becomes ie24RGB. False when the conversion failed.
bool DispatchConvertForWriter(TVevuzIzIO& IO);
// Runs Entry's write function on Stream. An exception from it sets
// Aborting and goes on to the caller.
void DispatchWrite(TVevuzIzIO& IO, const TIEFileFormatInfo& Entry, TStream* Stream);

