#pragma once

// TIEWia: the front of the scanner and camera service (Windows Image
// Acquisition) that the I/O component and the grid's companion own. It
// connects to the service's device manager and subscribes to three of its
// events (an item created, an item deleted, the device tree updated); the
// library selects no device and transfers no picture through it. Where the
// service is absent (always on this desktop) the object exists without a
// device manager and without subscriptions, and nothing else changes.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/acquire/image_acquisition.h"
#include "platform/system/object.h"

class TComponent;
class TIEBitmap;
class TIEWia;

// The kind of the last event the device manager reported.
enum : uint8_t { iewNoEvent = 0, iewTreeUpdated = 1, iewItemCreated = 2, iewItemDeleted = 3 };

// The device manager's events for one TIEWia.
class TWiaEventCallBack : public IWiaEventCallback {
public:
    explicit TWiaEventCallBack(TIEWia* Wia) : FWia(Wia) {}
    // A tree update, an item created or deleted records its kind as the
    // last event and then calls the object's OnTreeUpdated; any other event
    // changes nothing. Always 0 (S_OK).
    int32_t ImageEventCallback(const TGUID& EventGUID, const std::string& EventDescription,
                               const std::string& DeviceID, const std::string& DeviceDescription,
                               uint32_t DeviceType, const std::string& FullItemName) override;

private:
    TIEWia* FWia;
};

class TIEWia : public TObject {
public:
    // Initialises the component services and connects to the device
    // manager, subscribing to its three events, when the service exists.
    explicit TIEWia(TComponent* Owner);
    // Ends the subscriptions, releases the device manager, frees the items,
    // and uninitialises the component services when they were initialised.
    ~TIEWia() override;
    TIEWia(const TIEWia&) = delete;
    TIEWia& operator=(const TIEWia&) = delete;

    TComponent* Owner() const { return FOwner; }
    bool ComInitialized() const { return FComInitialized; }
    // False where the acquisition service is absent.
    bool DeviceManagerAvailable() const { return FDevMgr != nullptr; }
    // The subscriptions the device manager granted (0 without it).
    int32_t EventRegistrationCount() const;

    // Called when the device manager reports one of its three events; it
    // runs on the thread the service calls from.
    TNotifyEvent OnTreeUpdated;
    // Never set by the library.
    std::function<void(TObject* Sender, int32_t Index)> OnMultiPicture;
    // Set by the owner: its progress; false tells the source to stop.
    std::function<bool(int32_t Percent)> OnProgress;
    TIEBitmap* ProcessingBitmap = nullptr;

    bool TakePicture = true;
    bool DeleteTakenPicture = false;
    std::string SaveTransferBufferAs;
    int32_t TransferFormat = 0;
    int32_t CurrentIndex = 0;
    // iewTreeUpdated, iewItemCreated, iewItemDeleted; iewNoEvent before the
    // first. Written by the service's thread.
    std::atomic<uint8_t> LastEvent{iewNoEvent};

    // The item tree: objects owned by the list.
    std::vector<std::unique_ptr<TObject>>& Items() { return FItems; }
    void ClearItems();

private:
    TComponent* FOwner;
    bool FComInitialized = false;
    std::vector<std::unique_ptr<TObject>> FItems;
    // A control the device dialogs would sit on; none is created here.
    std::unique_ptr<TObject> FParentControl;
    std::unique_ptr<IWiaDevMgr> FDevMgr;
    std::array<std::unique_ptr<IWiaEventRegistration>, 3> FRegistrations;
};
