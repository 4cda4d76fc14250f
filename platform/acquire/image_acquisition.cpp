/*
 * Answers for scanner and camera services that this platform lacks: the COM and TWAIN queries
 * return false and the release calls do nothing. The one live path is the device manager, which
 * CreateWiaDevMgr takes from the factory last given to SetWiaDevMgrFactory, or returns as null
 * without one. A mutex guards that factory.
 */
#include "platform/acquire/image_acquisition.h"

#include <cstring>
#include <mutex>
#include <utility>

// The event identifiers as the acquisition service publishes them.
const TGUID WIA_EVENT_ITEM_CREATED{0x4c8f4ef5, 0xe14f, 0x11d2, {0xb3, 0x26, 0x00, 0xc0, 0x4f, 0x68, 0xce, 0x61}};
const TGUID WIA_EVENT_ITEM_DELETED{0x1d22a559, 0xe14f, 0x11d2, {0xb3, 0x26, 0x00, 0xc0, 0x4f, 0x68, 0xce, 0x61}};
const TGUID WIA_EVENT_TREE_UPDATED{0xc9859b91, 0x4ab2, 0x4cd6, {0xa1, 0xfc, 0x58, 0x2e, 0xec, 0x55, 0xe5, 0x85}};

bool operator==(const TGUID& A, const TGUID& B)
{
    return A.D1 == B.D1 && A.D2 == B.D2 && A.D3 == B.D3 && std::memcmp(A.D4, B.D4, sizeof A.D4) == 0;
}

namespace {

std::mutex FactoryLock;
std::function<std::unique_ptr<IWiaDevMgr>()> DevMgrFactory;

}  // namespace

bool WiaComInitialize()
{
    return false;
}

void WiaComUninitialize()
{
}

std::unique_ptr<IWiaDevMgr> CreateWiaDevMgr()
{
    std::function<std::unique_ptr<IWiaDevMgr>()> Factory;
    {
        // Copied under the lock but called outside it: a factory that itself called
        // SetWiaDevMgrFactory would otherwise lock the same mutex twice.
        const std::lock_guard<std::mutex> Guard(FactoryLock);
        Factory = DevMgrFactory;
    }
    return Factory ? Factory() : nullptr;
}

void SetWiaDevMgrFactory(std::function<std::unique_ptr<IWiaDevMgr>()> Factory)
{
    const std::lock_guard<std::mutex> Guard(FactoryLock);
    DevMgrFactory = std::move(Factory);
}

bool TwainSourceManagerAvailable()
{
    return false;
}

void FreeTwainSourceManager(uintptr_t)
{
}

bool IsTwainProxyWindow(uintptr_t)
{
    return false;
}

void DestroyTwainProxyWindow(uintptr_t)
{
}
