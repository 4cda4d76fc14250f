// Start-up and clean-up of the I/O module, run by the library start-up.

#include "core/convert/iecmykprofile.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/quantizer.h"
#include "core/storage/tempfile_storage.h"
#include "io/component/vevuzizio.h"
#include "io/params/ioparams.h"
#include "io/registry/codec_hooks.h"
#include "io/registry/format_registry.h"
#include "io/registry/format_registry_internal.h"
#include "io/registry/io_globals.h"

// The AVI frame reader and the internet loader are not built into the
// library: there is no AVI library to mark as not initialised and no
// internet library to load or unload, so loads of AVI files and of internet
// addresses fail (the load dispatch reports them as aborted).

void VevuzIzIOStaticInit()
{
    IETempDirectory.clear();
    IOLogFileName.clear();

    InstallLzwCoders();
    InstallExifServices();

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
    UninstallExifServices();
    FreeBuiltinCmykProfile();
    IEFormatNameLookup = nullptr;
    IEParamsOwnerBitmapSize = nullptr;
    IEParamsOwnerViewDpi = nullptr;
    ClearFileFormats();
}
