#pragma once

// Items worked on by the shared pool's workers, several at once, and handed
// back strictly in their order to the one thread that drives the work (the
// GUI thread). At most Window items are under way or waiting to be taken,
// so memory does not grow with the number of items.
//
//   TIEOrderedWork<T> Work(Count, Window, Make, Run);
//   T Item;
//   while (!Work.Done())
//       if (Work.Next(Item, 20)) ... else pump messages
//
// Make(Index, Item) runs on the driving thread just before the item is
// posted (it may read widgets); Run(Item) runs on a worker and must touch
// nothing but its item. Destroying the work stops it and waits for the
// items under way.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/parallel/work_pool.h"

template <class T>
class TIEOrderedWork {
public:
    TIEOrderedWork(size_t Count, size_t Window, std::function<void(size_t, T&)> Make, std::function<void(T&)> Run)
        : FMake(std::move(Make)), FRun(std::move(Run)), FWindow(std::max<size_t>(Window, 1)), FItems(Count)
    {
        std::unique_lock<std::mutex> Guard(FLock);
        PostMore(Guard);
    }
    ~TIEOrderedWork() { Stop(); }
    TIEOrderedWork(const TIEOrderedWork&) = delete;
    TIEOrderedWork& operator=(const TIEOrderedWork&) = delete;

    bool Done() const
    {
        std::lock_guard<std::mutex> Guard(FLock);
        return FStopped || FHanded >= FItems.size();
    }

    // The next item in order into Out, waiting at most WaitMs; false when it
    // is not ready yet (or the work is done or stopped).
    bool Next(T& Out, int32_t WaitMs)
    {
        std::unique_lock<std::mutex> Guard(FLock);
        if (FStopped || FHanded >= FItems.size())
            return false;
        const auto Ready = [this] { return FStopped || FItems[FHanded].Finished; };
        if (!FChanged.wait_for(Guard, std::chrono::milliseconds(std::max(WaitMs, 0)), Ready) || FStopped)
            return false;
        Out = std::move(*FItems[FHanded].Item);
        FItems[FHanded].Item.reset();
        ++FHanded;
        PostMore(Guard);
        return true;
    }

    // No item starts any more; waits for those under way.
    void Stop()
    {
        std::unique_lock<std::mutex> Guard(FLock);
        FStopped = true;
        FChanged.wait(Guard, [this] { return FRunning == 0; });
    }

private:
    struct TSlot {
        std::unique_ptr<T> Item;
        bool Finished = false;
    };

    void PostMore(std::unique_lock<std::mutex>& Guard)
    {
        while (!FStopped && FPosted < FItems.size() && FPosted - FHanded < FWindow) {
            const size_t Index = FPosted++;
            ++FRunning;
            // Made outside the lock: Make may take its time (and pump
            // nothing); the slot is only this thread's until it is posted.
            Guard.unlock();
            auto Item = std::make_unique<T>();
            try {
                FMake(Index, *Item);
            } catch (...) {
                // Run sees the item as Make left it.
            }
            Guard.lock();
            FItems[Index].Item = std::move(Item);
            TIEWorkPool::Shared().Post([this, Index] { RunItem(Index); });
        }
    }

    void RunItem(size_t Index)
    {
        T* Item = nullptr;
        bool Skip = false;
        {
            std::lock_guard<std::mutex> Guard(FLock);
            Item = FItems[Index].Item.get();
            Skip = FStopped;
        }
        if (!Skip) {
            try {
                FRun(*Item);
            } catch (...) {
            }
        }
        std::lock_guard<std::mutex> Guard(FLock);
        FItems[Index].Finished = true;
        --FRunning;
        FChanged.notify_all();
    }

    std::function<void(size_t, T&)> FMake;
    std::function<void(T&)> FRun;
    size_t FWindow;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TSlot> FItems;
    size_t FPosted = 0;
    size_t FHanded = 0;
    size_t FRunning = 0;
    bool FStopped = false;
};
