#pragma once

// The record through which a codec reports progress and learns that it must
// stop. The caller owns it (on its stack), fills the callback, the sender and
// the address of its abort flag, and hands it to the codec by reference.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/system/object.h"

// Progress in percent, reported on behalf of Sender. May be called from a
// worker thread.
using TIEProgressEvent = std::function<void(TObject* Sender, int32_t Percent)>;

struct TIEProgressRecord {
    TIEProgressEvent OnProgress;
    TObject* Sender = nullptr;
    // Units of work done (rows, strips, bytes), kept by the codec.
    int32_t Counter = 0;
    // Percent per unit: 100 / total units, set by the codec.
    double PerUnit = 0.0;
    // The caller's abort flag; nullptr when the caller has none. Only the
    // thread doing the work writes it while the work runs.
    bool* Aborting = nullptr;
    // Set by another thread to stop the work (the user stopped it); the
    // owner turns it into Aborting at each progress report, and waits that
    // report nothing (a decode in a child process) watch it themselves.
    // nullptr when nobody can stop the work.
    const std::atomic<bool>* Cancel = nullptr;
};

// The steps every codec takes with the record, written once.

// Before the loop: Counter := 0 and PerUnit := 100 / TotalUnits (0 when
// there is no unit, so that nothing divides by zero).
void IEProgressBegin(TIEProgressRecord& Progress, int64_t TotalUnits);
// Calls the callback with Percent when one is set.
void IEProgressReport(TIEProgressRecord& Progress, int32_t Percent);
// After a unit: Counter + 1, then reports Trunc(Counter x PerUnit).
void IEProgressStep(TIEProgressRecord& Progress);
// True when the caller's abort flag is set.
bool IEProgressAborting(const TIEProgressRecord& Progress);
// Bad or truncated data: sets the caller's abort flag.
void IEProgressAbort(TIEProgressRecord& Progress);
