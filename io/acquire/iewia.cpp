/*
 * Connects to the device manager, subscribes one callback object per event kind, and turns each
 * reported event into LastEvent plus an OnTreeUpdated call. The callbacks hold a plain pointer to
 * the TIEWia, so the destructor drops the registrations before anything else.
 */
#include "io/acquire/iewia.h"

int32_t TWiaEventCallBack::ImageEventCallback(const TGUID& EventGUID, const std::string&, const std::string&,
                                              const std::string&, uint32_t, const std::string&)
{
    if (FWia == nullptr)
        return 0;
    if (EventGUID == WIA_EVENT_TREE_UPDATED)
        FWia->LastEvent = iewTreeUpdated;
    else if (EventGUID == WIA_EVENT_ITEM_CREATED)
        FWia->LastEvent = iewItemCreated;
    else if (EventGUID == WIA_EVENT_ITEM_DELETED)
        FWia->LastEvent = iewItemDeleted;
    else
        return 0;
    // LastEvent is stored first, so the handler can read which kind arrived; unrecognised events
    // have returned already.
    CallEvent(FWia->OnTreeUpdated, FWia);
    return 0;
}

TIEWia::TIEWia(TComponent* Owner) : FOwner(Owner)
{
    FComInitialized = WiaComInitialize();
    FDevMgr = CreateWiaDevMgr();
    // Without a manager the registrations stay null, yet FComInitialized still makes the
    // destructor balance the initialisation.
    if (FDevMgr == nullptr)
        return;
    const TGUID* const Events[3] = {&WIA_EVENT_ITEM_CREATED, &WIA_EVENT_ITEM_DELETED, &WIA_EVENT_TREE_UPDATED};
    for (size_t i = 0; i < FRegistrations.size(); ++i)
        FRegistrations[i] = FDevMgr->RegisterEventCallbackInterface(0, std::string(), *Events[i],
                                                                    std::make_shared<TWiaEventCallBack>(this));
}

TIEWia::~TIEWia()
{
    // The subscriptions end first, so no event arrives while the rest goes.
    for (auto& Registration : FRegistrations)
        Registration.reset();
    // Released explicitly because members would otherwise be destroyed after this body, when
    // WiaComUninitialize has already run.
    FDevMgr.reset();
    ClearItems();
    FParentControl.reset();
    if (FComInitialized)
        WiaComUninitialize();
}

int32_t TIEWia::EventRegistrationCount() const
{
    int32_t Count = 0;
    for (const auto& Registration : FRegistrations)
        if (Registration != nullptr)
            ++Count;
    return Count;
}

void TIEWia::ClearItems()
{
    FItems.clear();
}
