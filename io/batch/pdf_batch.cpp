#include "io/batch/pdf_batch.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "codecs/common/isolated_decode.h"
#include "core/bitmap/bounded_storage.h"
#include "core/parallel/work_pool.h"
#include "core/storage/tempfile_storage.h"
#include "io/batch/picture_cost.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

// A loader and its bitmap, kept from picture to picture so that pictures of
// one size reuse their memory, and the page store its pages are coded into,
// one after the other, where the document takes them from.
struct TPdfPictureBatch::TSlot {
    std::unique_ptr<TVevuzIzIO> IO = std::make_unique<TVevuzIzIO>(nullptr);
    std::shared_ptr<TIEPdfPageStore> Pages = std::make_shared<TIEPdfPageStore>();
};

struct TPdfPictureBatch::TJob {
    TPdfBatchPicture Picture;
    bool Finished = false;  // the picture is there to be handed out
};

namespace {

// Bitmaps larger than this go back to the system between pictures.
constexpr int64_t KeptBitmapBytes = int64_t(256) << 20;

// Whether Failure is a write or read the system refused to the program's
// own files (the page store, a bitmap's temporary file): a full temporary
// folder or a limit on file sizes. The document cannot be written then,
// whichever picture met it first, and that picture is not its cause.
bool IsOwnFileFailure(const std::exception_ptr& Failure)
{
    try {
        std::rethrow_exception(Failure);
    } catch (const EInOutError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Whether Failure is a reader's refusal of a picture for its size alone
// (EDecodeBeyondMemory), named by a file or not.
bool BeyondTheDecodeBound(const std::exception_ptr& Failure)
{
    try {
        std::rethrow_exception(Failure);
    } catch (const EDecodeBeyondMemory&) {
        return true;
    } catch (const EFileFailure& e) {
        return e.Cause() && BeyondTheDecodeBound(e.Cause());
    } catch (...) {
        return false;
    }
}

}  // namespace

TPdfPictureBatch::TPdfPictureBatch(const TIOParamsVals& Params, uint8_t Compression, std::vector<std::string> Files,
                                   int32_t Workers, int64_t MemoryBudget)
    : FFiles(std::move(Files)), FTemplate(std::make_unique<TVevuzIzIO>(nullptr)), FCompression(Compression),
      FBudget(MemoryBudget)
{
    FTemplate->Params->Assign(&Params);
    const int32_t PoolSize = TIEWorkPool::Shared().WorkerCount();
    // With no worker running (none could be started), the pictures are
    // read on the driving thread, by one loader.
    FWorkers = std::max(Workers > 0 ? std::min(Workers, PoolSize) : PoolSize, 1);
    FWindow = size_t(FWorkers) * 2;
    FJobs.resize(FFiles.size());
    for (int32_t I = 0; I < FWorkers; ++I) {
        FSlots.push_back(std::make_unique<TSlot>());
        FFreeSlots.push_back(FSlots.back().get());
    }
    std::unique_lock<std::mutex> Guard(FLock);
    PostMore(Guard);
}

TPdfPictureBatch::~TPdfPictureBatch()
{
    Stop();
}

void TPdfPictureBatch::Stop()
{
    std::unique_lock<std::mutex> Guard(FLock);
    FStopped = true;
    FBudget.Stop();
    // The pictures being read or coded end at their next progress report,
    // a decode in a child process at once.
    for (const std::unique_ptr<TSlot>& Slot : FSlots)
        Slot->IO->RequestStop();
    FChanged.notify_all();
    // The jobs posted but not started see the stop and end at once.
    FChanged.wait(Guard, [this] { return FRunning == 0; });
}

bool TPdfPictureBatch::Done() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FStopped || FHanded >= FFiles.size();
}

bool TPdfPictureBatch::Stopped() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FStopped;
}

int64_t TPdfPictureBatch::PeakReserved() const
{
    return FBudget.Peak();
}

void TPdfPictureBatch::PostMore(std::unique_lock<std::mutex>& Guard)
{
    while (!FStopped && FPosted < FFiles.size() && FPosted - FHanded < FWindow) {
        const size_t Index = FPosted++;
        ++FRunning;
        bool Posted = false;
        try {
            TIEWorkPool::Shared().Post([this, Index] { RunJob(Index); });
            Posted = true;
        } catch (...) {
        }
        if (!Posted) {
            // No worker to be had (the system starts no thread, memory ran
            // out): this thread reads and codes the picture itself, so the
            // conversion goes on, only slower.
            Guard.unlock();
            RunJob(Index);
            Guard.lock();
        }
    }
}

bool TPdfPictureBatch::Next(TPdfBatchPicture& Out, int32_t WaitMs)
{
    std::unique_lock<std::mutex> Guard(FLock);
    if (FStopped || FHanded >= FFiles.size())
        return false;
    const auto Ready = [this] { return FStopped || FJobs[FHanded].Finished; };
    if (!FChanged.wait_for(Guard, std::chrono::milliseconds(std::max(WaitMs, 0)), Ready) || FStopped)
        return false;
    Out = std::move(FJobs[FHanded].Picture);
    FJobs[FHanded].Picture = TPdfBatchPicture();
    ++FHanded;
    // The oldest picture under way changed: one waiting for memory may be
    // it now.
    FBudget.SetOldest(FHanded);
    FChanged.notify_all();
    PostMore(Guard);
    return true;
}

TPdfPictureBatch::TSlot* TPdfPictureBatch::TakeSlot()
{
    std::unique_lock<std::mutex> Guard(FLock);
    FChanged.wait(Guard, [this] { return !FFreeSlots.empty(); });
    TSlot* Slot = FFreeSlots.back();
    FFreeSlots.pop_back();
    return Slot;
}

void TPdfPictureBatch::GiveSlot(TSlot* Slot)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FFreeSlots.push_back(Slot);
    FChanged.notify_all();
}

void TPdfPictureBatch::WithSlot(const std::function<void(TSlot&)>& Work)
{
    TSlot* Slot = TakeSlot();
    try {
        Work(*Slot);
    } catch (...) {
        GiveSlot(Slot);
        throw;
    }
    GiveSlot(Slot);
}

void TPdfPictureBatch::RunJob(size_t Index)
{
    TPdfBatchPicture Picture;
    try {
        Picture.Index = Index;
        Picture.FileName = FFiles[Index];
        bool Stopped;
        {
            std::lock_guard<std::mutex> Guard(FLock);
            Stopped = FStopped;
        }
        if (Stopped) {
        } else if (!FileExists(Picture.FileName)) {
            Picture.Outcome = TPdfPictureOutcome::Absent;
        } else {
            // The cost first, from the file's header, to reserve the memory
            // before any pixel is read.
            int64_t Bytes = 0;
            WithSlot([&](TSlot& Slot) {
                Slot.IO->Params->Assign(FTemplate->Params);
                Bytes = EstimatePictureLoad(*Slot.IO, Picture.FileName);
            });
            int64_t Reserved = 0;
            if (FBudget.Reserve(Index, Bytes, Reserved)) {
                try {
                    WithSlot([&](TSlot& Slot) { ReadAndCode(Picture, Slot); });
                } catch (...) {
                    FBudget.Release(Reserved);
                    throw;
                }
                FBudget.Release(Reserved);
            }
        }
    } catch (...) {
        Picture.Outcome = TPdfPictureOutcome::Failed;
        Picture.Failure = std::current_exception();
    }
    if (Picture.Failure && !IsOwnFileFailure(Picture.Failure)) {
        try {
            Picture.Failure = NameFailure(FFiles[Index], Picture.Failure);
        } catch (...) {
            // Even the name could not be added: the failure goes as it is.
        }
    }
    // Whatever happened, the picture is handed back: the driving thread
    // and Stop wait for it.
    std::lock_guard<std::mutex> Guard(FLock);
    FJobs[Index].Picture = std::move(Picture);
    FJobs[Index].Finished = true;
    --FRunning;
    FChanged.notify_all();
}

void TPdfPictureBatch::ReadAndCode(TPdfBatchPicture& Picture, TSlot& Slot)
{
    TVevuzIzIO& IO = *Slot.IO;
    IO.Params->Assign(FTemplate->Params);
    // The read, the copy in the page's format and the coding hold a large
    // picture in bounded memory.
    const TIEBoundedStorageScope Bounded;
    // A picture read in part keeps its page; one that could not be read at
    // all leaves an empty bitmap and gets none, and so does one whose file
    // cannot even be opened (the load raises then).
    bool Opened = true;
    IO.ProgramFailure = nullptr;
    try {
        // The content decides the format (as in the thumbnail grid), the
        // extension only when the content tells nothing.
        IO.LoadFromFileAuto(Picture.FileName);
    } catch (...) {
        // A file that could not be opened is the file's; one not opened
        // for want of descriptors or memory is the program's.
        Opened = false;
        if (!IO.ProgramFailure && IsProgramFailure(std::current_exception()))
            IO.ProgramFailure = std::current_exception();
    }
    TIEBitmap* Bitmap = IO.IEBitmap;
    // A valid picture too large for the bound of a decode's memory is
    // never read, however often it is tried: it gets no page, as a file
    // that cannot be read, and is named with that reason; the other pages
    // are made.
    if (IO.ProgramFailure && BeyondTheDecodeBound(IO.ProgramFailure)) {
        Picture.Outcome = TPdfPictureOutcome::Unreadable;
        Picture.TooLarge = true;
        IO.ProgramFailure = nullptr;
        Bitmap->FreeImage(true);
        return;
    }
    // The program failed, not the file: no page can stand for it, and the
    // file must not be named unreadable.
    if (IO.ProgramFailure) {
        Picture.Outcome = TPdfPictureOutcome::Failed;
        Picture.Failure = IO.ProgramFailure;
        IO.ProgramFailure = nullptr;
        Bitmap->FreeImage(true);
        return;
    }
    if (!Opened || Bitmap->IsEmpty()) {
        Picture.Outcome = TPdfPictureOutcome::Unreadable;
        Picture.DrawingLimit = IO.Params->DrawingLimitReached;
        return;
    }
    IO.Params->PdfCompression = FCompression;
    // Stopped once read: the copy in the page's format and the coding are
    // not begun.
    TIEProgressRecord Stop = IO.MakeProgressRecord();
    if (PdfPageStopped(Stop)) {
        Picture.Outcome = TPdfPictureOutcome::Unreadable;
        Bitmap->FreeImage(true);
        return;
    }
    try {
        // The writer takes bilevel and 24-bit colour pages.
        const TIEPixelFormat Format = Bitmap->GetPixelFormat();
        if (Format != ie1g && Format != ie24RGB && !Bitmap->SetPixelFormat(ie24RGB))
            throw EIEPdfError(PdfUnconvertibleText);
        // A picture read in part left the abort flag set, which the coders
        // watch: the page is coded whole all the same.
        IO.Aborting = false;
        TIEProgressRecord Progress = IO.MakeProgressRecord();
        Picture.Page.Store = Slot.Pages;
        PdfCodePage(Picture.Page, Bitmap, *IO.Params, Progress);
        // A stop ends the coding part of the way and leaves no page; the
        // batch hands nothing out after a stop.
        Picture.Outcome = Picture.Page.Image ? TPdfPictureOutcome::Page : TPdfPictureOutcome::Unreadable;
    } catch (...) {
        Picture.Outcome = TPdfPictureOutcome::Failed;
        Picture.Failure = std::current_exception();
    }
    // Kept for the next picture only while all the loaders' bitmaps
    // together stay within the budget.
    if (int64_t(Bitmap->GetRowLen()) * Bitmap->GetHeight() > std::min(KeptBitmapBytes, FBudget.Limit() / FWorkers))
        Bitmap->FreeImage(true);
}
