#pragma once

// TIETWainParams: the TWAIN acquisition settings that the I/O component and
// the grid's companion own, and the tear-down of the TWAIN source manager.
// The library itself reads none of the settings and loads no source manager
// (there is none on this desktop): what it keeps is the object with its
// defaults, and a tear-down that releases a source manager and its proxy
// window when either was ever set, writing its steps to the I/O log.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/util/ielists.h"
#include "platform/system/streams.h"

class TComponent;

// The source manager as a session holds it: its library, its entry point and
// the proxy window it talks through; 0 when not loaded.
struct TIETWainShared {
    uintptr_t SourceManagerLibrary = 0;
    uintptr_t SourceManagerEntry = 0;
    uintptr_t ProxyWindow = 0;
};

// Logs "IETW_UnloadSourceManager"; with a source manager loaded, frees it,
// clears its library and entry point and logs that it is unloaded.
void IETW_UnloadSourceManager(TIETWainShared& Handles);
// Logs "DestroyProxyWindow", destroys the proxy window when it is one,
// clears the handle and logs that it is destroyed.
void DestroyProxyWindow(TIETWainShared& Handles);

// The settings, in their stored order. Their meaning beyond the defaults is
// left to an acquisition that the library does not run; the three
// multi-image flags are set when the owner is the grid's companion, which
// takes many pictures at once.
class TIETWainParams {
public:
    explicit TIETWainParams(TComponent* Owner);
    // Tears the source manager down (proxy window first), then frees
    // everything.
    ~TIETWainParams();
    TIETWainParams(const TIETWainParams&) = delete;
    TIETWainParams& operator=(const TIETWainParams&) = delete;

    // Every setting back to its default; memory blocks, lists and the
    // stream emptied. The source manager handles stay.
    void Reset();

    TComponent* Owner() const { return FOwner; }
    bool OwnerIsMultiImage() const { return FOwnerIsMultiImage; }

    uint8_t VisibleDialog = 1;
    uint8_t ShowProgress = 0;
    // Memory blocks the settings own.
    std::vector<std::vector<uint8_t>> Blocks;
    int32_t SelectedSource = 0;
    uint8_t AcquireFrameEnabled = 0;
    uint8_t AcquireFrameUnits = 0;
    TIEDoubleList XResolution, YResolution, XScaling, YScaling;
    TIEIntegerList PixelType, BitDepth;
    double Gamma = 2.2;
    std::array<uint8_t, 16> AcquireFrame{};
    bool MultiImageFeeder = false;
    TIEIntegerList Orientation;
    uint8_t AutoFeed = 1;
    std::array<uint8_t, 16> Reserved{};
    uint8_t CloseSourceAfterAcquire = 1;
    uint8_t AppDialogs = 1;
    uint8_t DuplexEnabled = 0;
    bool MultiImageDuplex = false;
    int32_t Units = 0;
    TIEDoubleList Brightness, Contrast, Threshold, Rotation;
    int32_t Compression = 0;
    TIEIntegerList BufferedTransfer;
    bool MultiImageTransfer = false;
    std::array<uint8_t, 4> Padding{};
    int32_t AutoBorderDetection = -2;
    int32_t Filter = 0;
    double PageWidth = -1.0;
    double PageHeight = -1.0;
    std::string ProductName, Manufacturer, ProductFamily, Version;
    int16_t Language = 0;
    int16_t Country = -1;
    int16_t MajorVersion = 1;
    TMemoryStream CapabilitiesStream;
    TIETWainShared TWainShared;
    int32_t LastError = 0;
    std::string LastErrorText;

private:
    TComponent* FOwner;
    bool FOwnerIsMultiImage = false;
};
