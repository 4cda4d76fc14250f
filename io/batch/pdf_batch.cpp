#include "io/batch/pdf_batch.h"

#include <algorithm>
#include <chrono>

#include "core/parallel/work_pool.h"
#include "core/storage/tempfile_storage.h"
#include "io/component/vevuzizio.h"
#include "io/params/ioparams.h"
#include "io/registry/format_registry.h"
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
};

namespace {

// Bytes a picture of W x H pixels takes while it is read and coded: its
// 24-bit rows and as much again for a copy (a picture put on white paper,
// a format conversion).
int64_t PictureBytes(int64_t W, int64_t H)
{
    if (W <= 0 || H <= 0)
        return 0;
    return W * H * 3 * 2;
}

// Bitmaps larger than this go back to the system between pictures.
constexpr int64_t KeptBitmapBytes = int64_t(256) << 20;

}  // namespace

TPdfPictureBatch::TPdfPictureBatch(const TIOParamsVals& Params, uint8_t Compression, std::vector<std::string> Files,
                                   int32_t Workers, int64_t MemoryBudget)
    : FFiles(std::move(Files)), FTemplate(std::make_unique<TVevuzIzIO>(nullptr)), FCompression(Compression)
{
    FTemplate->Params->Assign(&Params);
    const int32_t PoolSize = TIEWorkPool::Shared().WorkerCount();
    FWorkers = Workers > 0 ? std::min(Workers, PoolSize) : PoolSize;
    FWindow = size_t(FWorkers) * 2;
    if (MemoryBudget <= 0) {
        const int64_t Memory = PhysicalMemorySize(false);
        MemoryBudget = Memory > 0 ? Memory / 4 : int64_t(1) << 30;
    }
    FBudget = MemoryBudget;
    FJobs.resize(FFiles.size());
    for (int32_t I = 0; I < FWorkers; ++I) {
        FSlots.push_back(std::make_unique<TSlot>());
        FFreeSlots.push_back(FSlots.back().get());
    }
    std::lock_guard<std::mutex> Guard(FLock);
    PostMore();
}

TPdfPictureBatch::~TPdfPictureBatch()
{
    Stop();
}

void TPdfPictureBatch::Stop()
{
    std::unique_lock<std::mutex> Guard(FLock);
    FStopped = true;
    FChanged.notify_all();
    // The jobs posted but not started see the stop and end at once.
    FChanged.wait(Guard, [this] { return FRunning == 0; });
}

int64_t TPdfPictureBatch::PeakReserved() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FPeakReserved;
}

void TPdfPictureBatch::PostMore()
{
    while (!FStopped && FPosted < FFiles.size() && FPosted - FHanded < FWindow) {
        const size_t Index = FPosted++;
        ++FRunning;
        TIEWorkPool::Shared().Post([this, Index] { RunJob(Index); });
    }
}

bool TPdfPictureBatch::Next(TPdfBatchPicture& Out, int32_t WaitMs)
{
    std::unique_lock<std::mutex> Guard(FLock);
    if (FStopped || FHanded >= FFiles.size())
        return false;
    const auto Ready = [this] { return FStopped || FJobs[FHanded] != nullptr; };
    if (!FChanged.wait_for(Guard, std::chrono::milliseconds(std::max(WaitMs, 0)), Ready) || FStopped)
        return false;
    Out = std::move(FJobs[FHanded]->Picture);
    FJobs[FHanded].reset();
    ++FHanded;
    // The oldest picture under way changed: one waiting for memory may be
    // it now.
    FChanged.notify_all();
    PostMore();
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

bool TPdfPictureBatch::Reserve(size_t Index, int64_t Bytes)
{
    std::unique_lock<std::mutex> Guard(FLock);
    // The oldest picture not handed out never waits: everything before it
    // is done, so nothing else could free memory for it.
    FChanged.wait(Guard, [&] { return FStopped || Index == FHanded || FReserved + Bytes <= FBudget; });
    if (FStopped)
        return false;
    FReserved += Bytes;
    FPeakReserved = std::max(FPeakReserved, FReserved);
    return true;
}

void TPdfPictureBatch::Release(int64_t Bytes)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FReserved -= Bytes;
    FChanged.notify_all();
}

void TPdfPictureBatch::RunJob(size_t Index)
{
    auto Job = std::make_unique<TJob>();
    Job->Picture.Index = Index;
    Job->Picture.FileName = FFiles[Index];
    bool Stopped;
    {
        std::lock_guard<std::mutex> Guard(FLock);
        Stopped = FStopped;
    }
    if (!Stopped) {
        try {
            if (!FileExists(Job->Picture.FileName)) {
                Job->Picture.Outcome = TPdfPictureOutcome::Absent;
            } else {
                // The size first, from the file's header, to reserve the
                // memory before any pixel is read.
                TSlot* Slot = TakeSlot();
                int64_t Bytes = 0;
                try {
                    Slot->IO->Params->Assign(FTemplate->Params);
                    // By content, as the picture is read: a file's name
                    // need not tell its format.
                    const int32_t Type = DetectFileFormat(Job->Picture.FileName, false);
                    if (Type != ioUnknown)
                        Slot->IO->ParamsFromFileFormat(Job->Picture.FileName, Type);
                    else
                        Slot->IO->ParamsFromFile(Job->Picture.FileName);
                    Bytes = PictureBytes(Slot->IO->Params->Width, Slot->IO->Params->Height);
                } catch (...) {
                    // The load itself tells what is wrong with the file.
                }
                GiveSlot(Slot);
                if (Reserve(Index, Bytes)) {
                    Slot = TakeSlot();
                    ReadAndCode(*Job, *Slot);
                    GiveSlot(Slot);
                    Release(Bytes);
                } else {
                    Job->Picture.Outcome = TPdfPictureOutcome::Failed;
                }
            }
        } catch (...) {
            Job->Picture.Outcome = TPdfPictureOutcome::Failed;
            Job->Picture.Failure = std::current_exception();
        }
    }
    std::lock_guard<std::mutex> Guard(FLock);
    FJobs[Index] = std::move(Job);
    --FRunning;
    FChanged.notify_all();
}

void TPdfPictureBatch::ReadAndCode(TJob& Job, TSlot& Slot)
{
    TVevuzIzIO& IO = *Slot.IO;
    TPdfBatchPicture& Picture = Job.Picture;
    IO.Params->Assign(FTemplate->Params);
    // A picture read in part keeps its page; one that could not be read at
    // all leaves an empty bitmap and gets none, and so does one whose file
    // cannot even be opened (the load raises then).
    bool Opened = true;
    try {
        // The content decides the format (as in the thumbnail grid), the
        // extension only when the content tells nothing.
        IO.LoadFromFileAuto(Picture.FileName);
    } catch (...) {
        Opened = false;
    }
    TIEBitmap* Bitmap = IO.IEBitmap;
    if (!Opened || Bitmap->IsEmpty()) {
        Picture.Outcome = TPdfPictureOutcome::Unreadable;
        return;
    }
    IO.Params->PdfCompression = FCompression;
    try {
        // The writer takes bilevel and 24-bit colour pages.
        const TIEPixelFormat Format = Bitmap->GetPixelFormat();
        if (Format != ie1g && Format != ie24RGB && !Bitmap->SetPixelFormat(ie24RGB))
            throw EIEPdfError("The picture cannot be converted to a PDF page");
        // A picture read in part left the abort flag set, which the coders
        // watch: the page is coded whole all the same.
        IO.Aborting = false;
        TIEProgressRecord Progress = IO.MakeProgressRecord();
        Picture.Page.Store = Slot.Pages;
        PdfCodePage(Picture.Page, Bitmap, *IO.Params, Progress);
        Picture.Outcome = TPdfPictureOutcome::Page;
    } catch (...) {
        Picture.Outcome = TPdfPictureOutcome::Failed;
        Picture.Failure = std::current_exception();
    }
    // Kept for the next picture only while all the loaders' bitmaps
    // together stay within the budget.
    if (int64_t(Bitmap->GetRowLen()) * Bitmap->GetHeight() > std::min(KeptBitmapBytes, FBudget / FWorkers))
        Bitmap->FreeImage(true);
}
