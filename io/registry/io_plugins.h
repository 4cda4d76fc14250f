#pragma once

// The format plug-ins: formats that a plug-in library adds to the registry,
// each called under a lock of its own. Plug-in libraries are Windows DLLs,
// which this platform does not load, so the program itself never adds a
// record; the list still lives from the module's start-up to its clean-up,
// and freeing it takes every record's format out of the registry.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/sync.h"

struct TIEIOPlugin {
    // The id of the registry entry the plug-in added.
    int32_t FileType = 0;
    // Serialises the calls into the plug-in.
    std::unique_ptr<TCriticalSection> Lock;
    // Unloads the plug-in's library; empty when none is loaded.
    std::function<void()> UnloadLibrary;
};

using TIEIOPluginList = std::vector<std::unique_ptr<TIEIOPlugin>>;

// Created empty by the I/O module's start-up, freed by its clean-up; null
// outside that span.
extern std::unique_ptr<TIEIOPluginList> IOPlugins;

// For every record: unregisters its format, deletes its lock and unloads
// its library; then empties the list. Nothing when the list does not exist.
void FreePlugins();
