/*
 * Owns the plug-in list and tears it down; each format leaves the registry before its lock and
 * library go.
 */
#include "io/registry/io_plugins.h"

#include "io/registry/format_registry.h"

std::unique_ptr<TIEIOPluginList> IOPlugins;

void FreePlugins()
{
    if (!IOPlugins)
        return;
    for (const std::unique_ptr<TIEIOPlugin>& Plugin : *IOPlugins) {
        UnregisterFileFormat(Plugin->FileType);
        Plugin->Lock.reset();
        if (Plugin->UnloadLibrary)
            Plugin->UnloadLibrary();
    }
    IOPlugins->clear();
}
