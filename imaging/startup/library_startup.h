#pragma once

// Library start-up and shut-down. No module of the imaging library does
// start-up work of its own when the process starts: EnsureStaticInit runs
// every module's start-up procedure in a fixed order on its first call, and
// the ReleaseStaticInit that brings the count back to zero runs the matching
// clean-ups in the reverse order. main() and the test programs call
// EnsureStaticInit once after the application instance exists, and
// ReleaseStaticInit once at the end. The first EnsureStaticInit and the last
// ReleaseStaticInit must not run while another thread calls either.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/sync.h"

// Start the library, or count one more user of it.
void EnsureStaticInit();
// Count one user less; the last one tears the library down.
void ReleaseStaticInit();

// One module's start-up procedure and the clean-up that undoes it.
struct TStaticInitStep {
    std::string StartName;
    std::function<void()> Start;
    std::string CleanupName;
    std::function<void()> Cleanup;
};

// The reference-counted start-up over a list of steps. The library's own
// instance (LibraryStaticInit) walks the eleven module steps; tests make
// instances over steps of their own.
class TStaticInit {
public:
    explicit TStaticInit(std::vector<TStaticInitStep> Steps);
    TStaticInit(const TStaticInit&) = delete;
    TStaticInit& operator=(const TStaticInit&) = delete;

    // The first call (count 0) runs every start-up in order, then counts.
    // A start-up that raises ends the call: the count stays as it was, the
    // steps that ran are not undone, and the exception propagates.
    void Ensure();
    // Counts down; reaching 0 runs every clean-up in reverse order, clears
    // the marker and deletes the lock. Before any Ensure (or after the lock
    // went) it does nothing. A clean-up that raises ends the call with the
    // marker and lock kept; the exception propagates. A surplus release
    // while the lock exists takes the count below zero and runs nothing.
    void Release();

    // "STATICINIT" while the lock exists, else empty.
    const std::string& Marker() const { return StaticInitMarker; }
    int32_t Count() const { return StaticInitCount; }
    bool HasLock() const { return StaticInitLock != nullptr; }
    const std::vector<TStaticInitStep>& Steps() const { return FSteps; }

private:
    std::string StaticInitMarker;
    int32_t StaticInitCount = 0;
    std::unique_ptr<TCriticalSection> StaticInitLock;
    std::vector<TStaticInitStep> FSteps;
};

// The library's start-up state over its thirteen module steps, in calling
// order: InitGdiPlusCanvas, InitImagingDefaults, SetLibraryDefaults,
// FillWordTable, Jpeg2000StaticInit, InitVectorObjects, ConnectViewFiles,
// VevuzIzIOStaticInit, VevuzIzProcInit, InitImageView, CcittBuildTrees,
// InitTextControl, InitPresetImages.
TStaticInit& LibraryStaticInit();

// Steps of the library start-up that join modules which do not include one
// another: the dialogs' word table is filled after the core's defaults (its
// clean-up has nothing to do), and the registry is given the views' own
// files before the I/O module starts.
void DoneWordTable();
void ConnectViewFiles();
void DisconnectViewFiles();
