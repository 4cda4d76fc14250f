// Start-up and clean-up of the I/O module, run by the library start-up.

#include <memory>

#include "core/convert/iecmykprofile.h"
#include "core/dib/dib_conversion.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/quantizer.h"
#include "core/storage/tempfile_storage.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/codec_hooks.h"
#include "io/registry/format_registry.h"
#include "io/registry/format_registry_internal.h"
#include "io/registry/io_globals.h"
#include "io/registry/io_plugins.h"
#include "io/url/url_download.h"

// AVI and other video frames come from the platform's frame source, which
// needs no library-wide start-up or shut-down: each open file is its own.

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
    IEDibLog = IOLogWrite;

    DefConvertPixelRow = ConvertPixelRow;
    ColorManagement = false;

    // A second start-up begins again from an empty list, as the registry does.
    FreePlugins();
    IOPlugins = std::make_unique<TIEIOPluginList>();
    UseCmykProfile = true;
    FreeBuiltinCmykProfile();
    MetafileMaxSize = 8000;

    QuantizerMethod = -1;
    NeuQuantQuality = -1;
    DefRelativeOrigin = false;

    LoadInternetLibrary();
}

void VevuzIzIOStaticCleanup()
{
    UninstallExifServices();
    FreeBuiltinCmykProfile();
    IEFormatNameLookup = nullptr;
    IEParamsOwnerBitmapSize = nullptr;
    IEParamsOwnerViewDpi = nullptr;
    IEDibLog = nullptr;
    FreePlugins();
    ClearFileFormats();
    UnloadInternetLibrary();
    IOPlugins.reset();
}
