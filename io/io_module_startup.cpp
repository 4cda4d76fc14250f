// Start-up and clean-up of the I/O module, run by the library start-up.

#include "core/iecmykprofile.h"
#include "core/pixel_conversion.h"
#include "core/quantizer.h"
#include "core/tempfile_storage.h"
#include "io/codec_hooks.h"
#include "io/format_registry.h"
#include "io/format_registry_internal.h"
#include "io/io_globals.h"
#include "io/ioparams.h"
#include "io/vevuzizio.h"

// The AVI frame reader and the internet loader are not built into the
// library: there is no AVI library to mark as not initialised and no
// internet library to load or unload, so loads of AVI files and of internet
// addresses fail (the load dispatch reports them as aborted).

void VevuzIzIOStaticInit()
{
    IETempDirectory.clear();
    IOLogFileName.clear();

    InstallLzwCoders();

    ClearFileFormats();
    RegisterBuiltinFormats();
    IEFormatNameLookup = RegistryFormatName;
    IEParamsOwnerBitmapSize = VevuzIzIOOwnerBitmapSize;
    IEParamsOwnerViewDpi = VevuzIzIOOwnerViewDpi;

    DefConvertPixelRow = ConvertPixelRow;
    ColorManagement = false;

    UseCmykProfile = true;
    FreeBuiltinCmykProfile();
    MetafileMaxSize = 8000;

    QuantizerMethod = -1;
    NeuQuantQuality = -1;
    DefRelativeOrigin = false;
}

void VevuzIzIOStaticCleanup()
{
    FreeBuiltinCmykProfile();
    IEFormatNameLookup = nullptr;
    IEParamsOwnerBitmapSize = nullptr;
    IEParamsOwnerViewDpi = nullptr;
    ClearFileFormats();
}
