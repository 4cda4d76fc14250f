/*
 * Starts the parts of the library in a fixed order when the first user calls Ensure, and undoes
 * them in reverse when the last user calls Release. A marker text tells whether the count and the
 * lock have been set up, and the count tells how many users remain. Each successful Ensure needs
 * one matching Release. EnsureStaticInit and ReleaseStaticInit apply this to one shared object
 * that holds the library's step list.
 */
#include "imaging/startup/library_startup.h"

#include <utility>

#include "codecs/ccitt/tifccitt.h"
#include "codecs/jpeg2000/jpeg2000_startup.h"
#include "core/defaults/library_defaults.h"
#include "dialogs/words/iewords.h"
#include "io/registry/codec_hooks.h"
#include "io/registry/format_registry.h"
#include "processing/startup/proc_startup.h"
#include "views/imageview/view_layers_file.h"
#include "views/startup/view_startup.h"
#include "views/vector/vect_unit.h"

namespace {

const char* const StaticInitMarkerText = "STATICINIT";


// The list order is the start order, so a step that relies on another must come after it. Each
// entry pairs a start-up with its own clean-up, each preceded by its name as text; keep the four
// values together when moving a step.
std::vector<TStaticInitStep> LibrarySteps()
{
    // Each step's clean-up undoes its start-up; the clean-ups run from the
    // last step to the first.
    return {
        {"InitGdiPlusCanvas", InitGdiPlusCanvas, "DoneGdiPlusCanvas", DoneGdiPlusCanvas},
        {"InitImagingDefaults", InitImagingDefaults, "DoneImagingDefaults", DoneImagingDefaults},
        {"SetLibraryDefaults", SetLibraryDefaults, "ReleaseLibraryGlobals", ReleaseLibraryGlobals},
        {"FillWordTable", FillWordTable, "DoneWordTable", DoneWordTable},
        {"Jpeg2000StaticInit", Jpeg2000StaticInit, "Jpeg2000StaticCleanup", Jpeg2000StaticCleanup},
        {"InitVectorObjects", InitVectorObjects, "DoneVectorObjects", DoneVectorObjects},
        {"ConnectViewFiles", ConnectViewFiles, "DisconnectViewFiles", DisconnectViewFiles},
        {"VevuzIzIOStaticInit", VevuzIzIOStaticInit, "VevuzIzIOStaticCleanup", VevuzIzIOStaticCleanup},
        {"VevuzIzProcInit", VevuzIzProcInit, "VevuzIzProcDone", VevuzIzProcDone},
        {"InitImageView", InitImageView, "DoneImageView", DoneImageView},
        {"CcittBuildTrees", CcittBuildTrees, "CcittFreeTrees", CcittFreeTrees},
        {"InitTextControl", InitTextControl, "DoneTextControl", DoneTextControl},
        {"InitPresetImages", InitPresetImages, "DonePresetImages", DonePresetImages},
    };
}

}  // namespace

// Empty on purpose of form: Release calls Cleanup on each step without a test, so the
// FillWordTable step needs a function here too.
void DoneWordTable() {}

void ConnectViewFiles()
{
    // The four functions are assigned by position, so their order must match the order of the
    // fields in ViewFileHooks.
    ViewFileHooks = {IsLayersBlock, IsVectorBlockStream, IsAllBlockStream, LayersDecodeStream};
}

void DisconnectViewFiles()
{
    // Empty braces reset the hooks to their default values, so the functions set by
    // ConnectViewFiles are no longer registered.
    ViewFileHooks = {};
}

TStaticInit::TStaticInit(std::vector<TStaticInitStep> Steps) : FSteps(std::move(Steps)) {}

void TStaticInit::Ensure()
{
    // A missing marker means a first start or a start after a full tear-down; the count and lock
    // are then made anew before the lock is used.
    if (StaticInitMarker != StaticInitMarkerText) {
        StaticInitMarker = StaticInitMarkerText;
        StaticInitCount = 0;
        StaticInitLock = std::make_unique<TCriticalSection>();
    }
    TCriticalSectionGuard Guard(*StaticInitLock);
    // The steps run just for the first user. With two Ensure calls the count goes 0, 1, 2 and the
    // steps start once; the second Release brings it back to 0 and runs the clean-ups.
    if (StaticInitCount == 0)
        for (const TStaticInitStep& Step : FSteps)
            Step.Start();
    ++StaticInitCount;
}

void TStaticInit::Release()
{
    // Without the marker there is no start to undo and possibly no lock to take, so a Release
    // before the first Ensure or after the tear-down does nothing.
    if (StaticInitMarker != StaticInitMarkerText)
        return;
    bool TornDown = false;
    {
        TCriticalSectionGuard Guard(*StaticInitLock);
        --StaticInitCount;
        if (StaticInitCount == 0) {
            for (auto Step = FSteps.rbegin(); Step != FSteps.rend(); ++Step)
                Step->Cleanup();
            // Clearing the marker lets a later Ensure start the whole list again.
            StaticInitMarker.clear();
            TornDown = true;
        }
    }
    // The lock is destroyed after the inner block ends, because Guard still has to release it in
    // its destructor; resetting it inside would leave Guard with a dead object.
    if (TornDown)
        StaticInitLock.reset();
}

TStaticInit& LibraryStaticInit()
{
    // Built on the first call and kept until program exit, so Ensure and Release work on the same
    // step list.
    static TStaticInit Instance(LibrarySteps());
    return Instance;
}

void EnsureStaticInit()
{
    LibraryStaticInit().Ensure();
}

void ReleaseStaticInit()
{
    LibraryStaticInit().Release();
}
