#pragma once

// Items worked on by the shared pool's workers, several at once, and handed
// back strictly in their order to the one thread that drives the work (the
// GUI thread). At most Window items are under way or waiting to be taken,
// so memory does not grow with the number of items.
//
//   TIEOrderedWork<T> Work(Count, Window, Make, Run);
//   T Item;
//   std::exception_ptr Failure;
//   while (!Work.Done())
//       if (Work.Next(Item, 20, &Failure)) ... else pump messages
//
// Make(Index, Item) runs on the driving thread just before the item is
// posted (it may read widgets); Run(Item) runs on a worker and must touch
// nothing but its item. An exception from either is the item's outcome: an
// item whose Make failed is not run, and Next hands the item out with its
// failure. Destroying the work stops it and waits for the items under way.
// An item no worker can take (none could be started) runs on the driving
// thread, within the call that posts it.
//
// Optional hooks: Cost(Item) on the worker before Run gives the bytes Run
// will hold, reserved against Budget until Run returns (the oldest item
// never waits, see TIEMemoryBudget); Abort(Item) is called by Stop, on the
// stopping thread, for every item under way, to end its work early (it
// must only set flags the worker watches).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/parallel/memory_budget.h"
#include "core/parallel/work_pool.h"

template <class T>
struct TIEOrderedHooks {
    std::function<int64_t(T&)> Cost;
    TIEMemoryBudget* Budget = nullptr;
    std::function<void(T&)> Abort;
};

template <class T>
class TIEOrderedWork {
public:
    TIEOrderedWork(size_t Count, size_t Window, std::function<void(size_t, T&)> Make, std::function<void(T&)> Run,
                   TIEOrderedHooks<T> Hooks = {})
        : FMake(std::move(Make)), FRun(std::move(Run)), FHooks(std::move(Hooks)), FWindow(std::max<size_t>(Window, 1)),
          FItems(Count)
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
    // is not ready yet (or the work is done or stopped). The item's failure
    // goes into *Failure (null when it succeeded); without Failure, a failed
    // item's exception is raised here, after the item was taken, so that
    // the next call goes on with the next item.
    bool Next(T& Out, int32_t WaitMs, std::exception_ptr* Failure = nullptr)
    {
        std::unique_lock<std::mutex> Guard(FLock);
        if (FStopped || FHanded >= FItems.size())
            return false;
        const auto Ready = [this] { return FStopped || FItems[FHanded].Finished; };
        if (!FChanged.wait_for(Guard, std::chrono::milliseconds(std::max(WaitMs, 0)), Ready) || FStopped)
            return false;
        TSlot& Slot = FItems[FHanded];
        Out = std::move(*Slot.Item);
        Slot.Item.reset();
        const std::exception_ptr Error = std::move(Slot.Failure);
        Slot.Failure = nullptr;
        ++FHanded;
        if (FHooks.Budget != nullptr)
            FHooks.Budget->SetOldest(FHanded);
        PostMore(Guard);
        if (Failure != nullptr)
            *Failure = Error;
        else if (Error)
            std::rethrow_exception(Error);
        return true;
    }

    // No item starts any more; the items under way are told to end (Abort)
    // and waited for.
    void Stop()
    {
        std::unique_lock<std::mutex> Guard(FLock);
        FStopped = true;
        if (FHooks.Budget != nullptr)
            FHooks.Budget->Stop();
        if (FHooks.Abort)
            for (size_t Index = FHanded; Index < FPosted; ++Index) {
                TSlot& Slot = FItems[Index];
                // An item is only this thread's to read while it is under
                // way: finished ones may be moved out by Next.
                if (!Slot.Finished && Slot.Item)
                    FHooks.Abort(*Slot.Item);
            }
        FChanged.wait(Guard, [this] { return FRunning == 0; });
    }

private:
    struct TSlot {
        std::unique_ptr<T> Item;
        std::exception_ptr Failure;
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
            std::exception_ptr Failure;
            try {
                FMake(Index, *Item);
            } catch (...) {
                Failure = std::current_exception();
            }
            Guard.lock();
            FItems[Index].Item = std::move(Item);
            FItems[Index].Failure = Failure;
            bool Posted = false;
            try {
                TIEWorkPool::Shared().Post([this, Index] { RunItem(Index); });
                Posted = true;
            } catch (...) {
            }
            if (!Posted) {
                // No worker to be had (the system starts no thread, memory
                // ran out): the driving thread does the item itself, so the
                // work goes on, only slower.
                Guard.unlock();
                RunItem(Index);
                Guard.lock();
            }
        }
    }

    void RunItem(size_t Index)
    {
        T* Item = nullptr;
        bool Skip = false;
        {
            std::lock_guard<std::mutex> Guard(FLock);
            Item = FItems[Index].Item.get();
            Skip = FStopped || FItems[Index].Failure != nullptr;
        }
        std::exception_ptr Failure;
        if (!Skip) {
            try {
                RunWithin(Index, *Item);
            } catch (...) {
                Failure = std::current_exception();
            }
        }
        std::lock_guard<std::mutex> Guard(FLock);
        if (Failure)
            FItems[Index].Failure = Failure;
        FItems[Index].Finished = true;
        --FRunning;
        FChanged.notify_all();
    }

    // Run, with the item's cost reserved around it when there is a budget.
    void RunWithin(size_t Index, T& Item)
    {
        if (FHooks.Budget == nullptr || !FHooks.Cost) {
            FRun(Item);
            return;
        }
        int64_t Reserved = 0;
        if (!FHooks.Budget->Reserve(Index, FHooks.Cost(Item), Reserved))
            return;  // stopped while waiting
        try {
            FRun(Item);
        } catch (...) {
            FHooks.Budget->Release(Reserved);
            throw;
        }
        FHooks.Budget->Release(Reserved);
    }

    std::function<void(size_t, T&)> FMake;
    std::function<void(T&)> FRun;
    TIEOrderedHooks<T> FHooks;
    size_t FWindow;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TSlot> FItems;
    size_t FPosted = 0;
    size_t FHanded = 0;
    size_t FRunning = 0;
    bool FStopped = false;
};
