#pragma once

// Bounded memory for pictures read from files and for the pages coded from
// them. A file of a few hundred kilobytes can hold a picture of gigabytes;
// such a picture is read, converted and coded through a temporary file, so
// that what the process holds does not follow the picture's size.
//
// While a TIEBoundedStorageScope lives on a thread, every bitmap that the
// thread allocates keeps at most IEBoundedMemoryBytes of pixels in memory:
// a larger one goes to a temporary file, whatever its own MinFileSize says
// (a lower MinFileSize still applies). The readers' results, their working
// bitmaps and the copies a page needs are all allocated on the thread that
// reads or codes, so one scope around the read or the coding covers them.
// Bitmaps outside any scope follow their MinFileSize alone.

#include <cstdint>

// The most pixel bytes a bitmap keeps in memory inside a scope: with the
// few such bitmaps a read and a page hold at once, and the row buffers of
// the coders, a picture of any size stays within a quarter of a gigabyte.
constexpr int64_t IEBoundedMemoryBytes = int64_t(64) << 20;

class TIEBoundedStorageScope {
public:
    TIEBoundedStorageScope();
    ~TIEBoundedStorageScope();
    TIEBoundedStorageScope(const TIEBoundedStorageScope&) = delete;
    TIEBoundedStorageScope& operator=(const TIEBoundedStorageScope&) = delete;

private:
    bool FSaved;
};

// Whether a scope is active on the calling thread.
bool IEBoundedStorageActive();

// The size above which a bitmap of this MinFileSize, allocated now on the
// calling thread, goes to a temporary file.
int64_t IEEffectiveMinFileSize(int64_t MinFileSize);
