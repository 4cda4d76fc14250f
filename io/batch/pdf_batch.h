#pragma once

// The pictures of a list turned into PDF pages on the shared pool's workers,
// several at once, and handed back strictly in list order, so that the
// document receives them as one loop over the list would add them.
//
// Each picture is read by a loader of its own, starting from a copy of the
// conversion's parameters, and its page is coded (PdfCodePage) into the
// page store of the worker's slot, where it stays: the caller adds the page
// to the document (PdfDocAddCodedPage), which keeps the store, and nothing
// is copied on the caller's thread. Pictures under way are bounded by count
// (twice the workers) and by memory: before a picture is read its cost is
// taken from its file's header (EstimatePictureLoad) and reserved against a
// budget (TIEMemoryBudget); only the oldest picture under way may pass the
// budget, so one picture larger than it still gets through, the memory
// reserved stays below twice the budget, and it does not grow with the
// number of pictures.
//
// Whatever the number of workers, the pages come out byte for byte the
// same. The batch is driven from one thread (the GUI thread), which takes
// the pictures with Next; nothing here touches a widget.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/parallel/memory_budget.h"
#include "io/pdf/pdf_document.h"

class TVevuzIzIO;
class TIOParamsVals;

enum class TPdfPictureOutcome {
    Page,        // the page is coded
    Absent,      // no file of that name (any more): no page
    Unreadable,  // the file cannot be opened or holds no picture, or one too large to decode: no page
    Failed,      // the page could not be made, or the program failed to read the file (Failure, an
                 // EFileFailure, names the file and says why), or the page could not be kept in the
                 // program's temporary files (Failure, unnamed: the document's write failed)
};

struct TPdfBatchPicture {
    size_t Index = 0;
    std::string FileName;
    TPdfPictureOutcome Outcome = TPdfPictureOutcome::Absent;
    // Unreadable: a valid picture whose drawing would pass the library's
    // limit, a reason to name rather than a damaged file.
    bool DrawingLimit = false;
    // Unreadable: a valid picture too large for the bound of a decode's
    // memory (EDecodeBeyondMemory), a reason to name rather than a damaged
    // file, and no failure of the conversion.
    bool TooLarge = false;
    TIEPdfCodedPage Page;
    std::exception_ptr Failure;
};

class TPdfPictureBatch {
public:
    // Params: the conversion's parameters (page size, document strings);
    // every picture starts from a copy taken now. Compression is the page
    // compression code set after each load. Workers: 0 = the pool's size.
    // MemoryBudget: bytes of pictures under way; 0 = DefaultMemoryBudget()
    // (a quarter of the memory the process may use).
    TPdfPictureBatch(const TIOParamsVals& Params, uint8_t Compression, std::vector<std::string> Files,
                     int32_t Workers = 0, int64_t MemoryBudget = 0);
    // Stops and waits for the pictures under way.
    ~TPdfPictureBatch();
    TPdfPictureBatch(const TPdfPictureBatch&) = delete;
    TPdfPictureBatch& operator=(const TPdfPictureBatch&) = delete;

    size_t Count() const { return FFiles.size(); }
    int32_t Workers() const { return FWorkers; }
    // True when every picture has been handed out (or the batch stopped).
    bool Done() const;
    // True once Stop was called: the pictures handed out may lack some, so
    // a document made of them must not be written.
    bool Stopped() const;

    // The next picture in list order into Out, waiting at most WaitMs for
    // it; false when it is not ready yet (or Done()).
    bool Next(TPdfBatchPicture& Out, int32_t WaitMs);

    // No picture starts any more; those under way are told to stop (their
    // loaders' stop requests: a read ends at its next progress report, a
    // decode in a child process is killed at once) and waited for, which
    // takes moments, not the length of a decode. Next answers false from
    // now on. Any thread may call it.
    void Stop();

    // The largest number of bytes reserved at once so far (for tests and
    // benchmarks of the memory bound).
    int64_t PeakReserved() const;

private:
    struct TSlot;
    struct TJob;

    void PostMore(std::unique_lock<std::mutex>& Guard);
    void RunJob(size_t Index);
    void ReadAndCode(TPdfBatchPicture& Picture, TSlot& Slot);
    TSlot* TakeSlot();
    void GiveSlot(TSlot* Slot);
    // Work on a free loader, given back however Work ends.
    void WithSlot(const std::function<void(TSlot&)>& Work);

    std::vector<std::string> FFiles;
    // Holds the conversion's parameters that every picture starts from.
    std::unique_ptr<TVevuzIzIO> FTemplate;
    uint8_t FCompression;
    int32_t FWorkers;
    size_t FWindow;
    TIEMemoryBudget FBudget;

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TJob> FJobs;  // one per picture, filled as they finish
    std::vector<std::unique_ptr<TSlot>> FSlots;
    std::vector<TSlot*> FFreeSlots;
    size_t FPosted = 0;
    size_t FHanded = 0;
    size_t FRunning = 0;
    bool FStopped = false;
};
