#pragma once

// Scanners and cameras: the component services (COM), the Windows Image
// Acquisition device manager with its event subscriptions, and the TWAIN
// source manager with its proxy window. This desktop has none of them, so
// every call answers "absent": COM does not initialise, no device manager is
// created, no source manager is ever loaded and no proxy window exists. The
// acquisition fronts handle that as they handle a missing service anywhere.
// Tests install a device manager of their own through the factory seam.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};
    friend bool operator==(const TGUID& A, const TGUID& B);
};

// The device-manager events the fronts subscribe to.
extern const TGUID WIA_EVENT_ITEM_CREATED;
extern const TGUID WIA_EVENT_ITEM_DELETED;
extern const TGUID WIA_EVENT_TREE_UPDATED;

// Component services on the calling thread: false here (absent); a caller
// uninitialises only after a successful initialisation.
bool WiaComInitialize();
void WiaComUninitialize();

// Receives the device manager's events, possibly on a thread of the
// service.
class IWiaEventCallback {
public:
    // 0 (S_OK) when the event was taken.
    virtual ~IWiaEventCallback() = default;
    virtual int32_t ImageEventCallback(const TGUID& EventGUID, const std::string& EventDescription,
                                       const std::string& DeviceID, const std::string& DeviceDescription,
                                       uint32_t DeviceType, const std::string& FullItemName) = 0;
};

// One event subscription; it ends when the object is released.
class IWiaEventRegistration {
public:
    virtual ~IWiaEventRegistration() = default;
};

class IWiaDevMgr {
public:
    virtual ~IWiaDevMgr() = default;
    // Subscribes Callback to Event of the device DeviceID (empty: every
    // device). nullptr when the service refused.
    virtual std::unique_ptr<IWiaEventRegistration> RegisterEventCallbackInterface(
        int32_t Flags, const std::string& DeviceID, const TGUID& Event,
        std::shared_ptr<IWiaEventCallback> Callback) = 0;
};

// The device manager; nullptr where no acquisition service runs (here,
// unless a test installed a factory).
std::unique_ptr<IWiaDevMgr> CreateWiaDevMgr();
// Replaces the service's device manager; an empty factory restores the
// platform's (absent) one.
void SetWiaDevMgrFactory(std::function<std::unique_ptr<IWiaDevMgr>()> Factory);

// TWAIN. No source manager can be loaded here.
bool TwainSourceManagerAvailable();
// Releases a loaded source manager library; with none loaded it does
// nothing.
void FreeTwainSourceManager(uintptr_t Library);
// Whether Window is a live proxy window of the source manager: never here.
bool IsTwainProxyWindow(uintptr_t Window);
void DestroyTwainProxyWindow(uintptr_t Window);
