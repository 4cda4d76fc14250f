#pragma once

// Where a PDF document keeps its page images until it is written: a
// self-deleting temporary file (in IETempDirectory, else the system's
// temporary folder), made when the first page arrives: one for the pages
// coded into the document, and one per worker for pages coded away from it
// (kept as they are, the document refers to them there). The process holds
// only its descriptor, so memory stays flat however many pages a document
// gets, and the file goes with the last of its users (or with the process).
//
// A page's data go in through a TIEPdfStoreWriter while the page is coded,
// and come out again when the document is written: from file to file in
// the system where it can (the bytes never pass through the process), else
// in large blocks. One writer at a time; Size may be read from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/storage/tempfile_storage.h"
#include "io/pdf/pdf_objects.h"
#include "platform/system/streams.h"

class TIEPdfPageStore : public TIEPDFStreamSource {
public:
    TIEPdfPageStore();
    ~TIEPdfPageStore() override;
    TIEPdfPageStore(const TIEPdfPageStore&) = delete;
    TIEPdfPageStore& operator=(const TIEPdfPageStore&) = delete;

    // Bytes kept so far; the next page's data start here.
    int64_t Size() const { return FSize; }
    // Forgets what was kept from Mark (an earlier Size()) on: the data of a
    // page that did not make it into the document.
    void Rollback(int64_t Mark);

    // Writes the Size bytes kept at Offset to Stream. Raises EInOutError
    // when the store cannot be read, and what Stream raises (EWriteError
    // for a write the system refused).
    void CopyTo(TStream* Stream, int64_t Offset, int64_t Size) override;

private:
    friend class TIEPdfStoreWriter;
    // Creates the file when there is none yet; raises EInOutError.
    void Open();
    // Writes at an absolute position; false with errno when the system
    // refused (a short write counts as refused).
    bool WriteAt(int64_t Position, const uint8_t* Data, int64_t Count);

    std::unique_ptr<TIETemporaryFileStream> FFile;
    std::atomic<int64_t> FSize{0};
};

// One page's data on their way into the store: a forward-only stream whose
// bytes land after what the store keeps, through a block of memory. Write
// never raises: a failure makes it (and every later write) answer 0 and is
// raised by Finish, so coders that only flag short writes (the JPEG writer)
// cannot pass a failure by. Destroyed without Finish, the store stays as
// it was.
class TIEPdfStoreWriter : public TStream {
public:
    explicit TIEPdfStoreWriter(TIEPdfPageStore& Store);
    ~TIEPdfStoreWriter() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Answers the position (bytes written so far); any real move raises
    // EStreamError.
    int64_t Seek(int64_t Offset, int Origin) override;

    // Where the page's data start in the store.
    int64_t Start() const { return FStart; }
    // Writes out what is pending and keeps the page's data in the store;
    // returns their size. Raises EInOutError when any write failed (the
    // store then stays as it was).
    int64_t Finish();
    // Raises what Finish would raise for a failed write; else nothing.
    void CheckFailure() const;

private:
    bool Drain();

    TIEPdfPageStore& FStore;
    int64_t FStart;
    int64_t FWritten = 0;  // bytes handed to this writer
    int64_t FFlushed = 0;  // of those, bytes already in the file
    std::vector<uint8_t> FBuffer;
    int FError = 0;        // errno of the first failure
    bool FFinished = false;
};
