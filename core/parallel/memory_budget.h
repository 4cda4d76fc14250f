#pragma once

// Bytes of pictures under way, held to a budget. Work that reads many
// pictures on the workers (a conversion's pages, an adding's thumbnails)
// reserves each picture's cost before it is read and gives it back once
// the picture's large buffers are gone. Items are numbered in the order
// their results are taken; the oldest one not yet taken never waits, since
// everything before it is done and nothing else could free memory for it:
// one picture larger than the budget still gets through, alone.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class TIEMemoryBudget {
public:
    // Bytes: the budget; 0 or less = DefaultMemoryBudget().
    explicit TIEMemoryBudget(int64_t Bytes = 0);

    int64_t Limit() const { return FLimit; }

    // Waits until Bytes fit beside what is reserved, or Index is the oldest
    // item, or the budget is stopped; false when stopped (nothing is
    // reserved then). A cost above the whole budget counts as the budget.
    // Returns the amount reserved in Reserved, to be given back.
    bool Reserve(size_t Index, int64_t Bytes, int64_t& Reserved);
    void Release(int64_t Reserved);
    // The item whose result is taken next.
    void SetOldest(size_t Index);
    // Every waiting and later Reserve answers false.
    void Stop();

    // The largest number of bytes reserved at once so far.
    int64_t Peak() const;

private:
    int64_t FLimit;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    int64_t FReserved = 0;
    int64_t FPeak = 0;
    size_t FOldest = 0;
    bool FStopped = false;
};

// A quarter of the memory this process may use (the machine's, or less
// when its control group sets a limit); 1 GiB when that cannot be read.
int64_t DefaultMemoryBudget();
