/*
 * Keeps the acquisition settings with their defaults and tears down a source manager session.
 * Construction notes whether the owner is a TVevuzIzMIO and then calls Reset, which can also be
 * called later to restore the defaults. The session's handles sit in TWainShared, where zero means
 * not loaded; Reset leaves them alone, and the destructor hands them to the two tear-down
 * functions, window before library.
 */
#include "io/acquire/ietwain.h"

#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"
#include "platform/acquire/image_acquisition.h"

void IETW_UnloadSourceManager(TIETWainShared& Handles)
{
    IOLogWrite("IETW_UnloadSourceManager");
    if (Handles.SourceManagerLibrary == 0)
        return;
    FreeTwainSourceManager(Handles.SourceManagerLibrary);
    Handles.SourceManagerLibrary = 0;
    // The entry point belongs to the freed library, so it is cleared with it; a second call then
    // stops after its first log line.
    Handles.SourceManagerEntry = 0;
    IOLogWrite("  IETW_UnloadSourceManager : Unload OK");
}

void DestroyProxyWindow(TIETWainShared& Handles)
{
    IOLogWrite("DestroyProxyWindow");
    if (IsTwainProxyWindow(Handles.ProxyWindow))
        DestroyTwainProxyWindow(Handles.ProxyWindow);
    // Cleared even when the handle was no proxy window, so a stale value is not tried again.
    Handles.ProxyWindow = 0;
    IOLogWrite("  DestroyProxyWindow : destroyed");
}

TIETWainParams::TIETWainParams(TComponent* Owner)
    : FOwner(Owner), FOwnerIsMultiImage(dynamic_cast<TVevuzIzMIO*>(Owner) != nullptr)
{
    // Reset reads FOwnerIsMultiImage, which the initialiser list has already set; a null owner
    // gives false.
    Reset();
}

TIETWainParams::~TIETWainParams()
{
    // Testing the handles here keeps the log silent when neither was set.
    if (TWainShared.ProxyWindow != 0)
        DestroyProxyWindow(TWainShared);
    if (TWainShared.SourceManagerLibrary != 0)
        IETW_UnloadSourceManager(TWainShared);
}

void TIETWainParams::Reset()
{
    VisibleDialog = 1;
    ShowProgress = 0;
    Blocks.clear();
    SelectedSource = 0;
    AcquireFrameEnabled = 0;
    AcquireFrameUnits = 0;
    for (TIEDoubleList* List : {&XResolution, &YResolution, &XScaling, &YScaling})
        List->Clear();
    PixelType.Clear();
    BitDepth.Clear();
    Gamma = 2.2;
    AcquireFrame.fill(0);
    MultiImageFeeder = FOwnerIsMultiImage;
    Orientation.Clear();
    AutoFeed = 1;
    Reserved.fill(0);
    CloseSourceAfterAcquire = 1;
    AppDialogs = 1;
    DuplexEnabled = 0;
    MultiImageDuplex = FOwnerIsMultiImage;
    Units = 0;
    for (TIEDoubleList* List : {&Brightness, &Contrast, &Threshold, &Rotation})
        List->Clear();
    Compression = 0;
    BufferedTransfer.Clear();
    MultiImageTransfer = FOwnerIsMultiImage;
    Padding.fill(0);
    AutoBorderDetection = -2;
    Filter = 0;
    PageWidth = -1.0;
    PageHeight = -1.0;
    ProductName.clear();
    Manufacturer.clear();
    ProductFamily.clear();
    Version.clear();
    Language = 0;
    Country = -1;
    MajorVersion = 1;
    CapabilitiesStream.Clear();
    // The source manager handles are not settings: a loaded one stays known
    // to the tear-down.
    LastError = 0;
    LastErrorText.clear();
}
