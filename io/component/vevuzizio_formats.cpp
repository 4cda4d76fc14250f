// TVevuzIzIO: the frame every per-format load and save member runs in.

#include "core/bitmap/bounded_storage.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "core/streams/safe_file_stream.h"
#include "io/component/vevuzizio.h"
#include "platform/system/exceptions.h"

void TVevuzIzIO::ReportFormatAbsent()
{
    Aborting = true;
    DoFinishWork();
}

// ---------------------------------------------------------------------------
// Loads

void TVevuzIzIO::EmptyAfterFailedLoad()
{
    if (IEBitmap != nullptr && FAttachedGraphic == nullptr)
        IEBitmap->FreeImage(true);
}

void TVevuzIzIO::RunPictureReader(const std::function<void()>& Read)
{
    // Allocate keeps storage of the same size and format, old rows included:
    // a reader that stops early would leave rows of the previous picture
    // below its own. With the pixels discarded first, the reader's
    // allocation starts blank (memory of the same size is cleared, not
    // given back), and a partly read picture looks the same whatever came
    // before it.
    const bool OwnPixels = FAttachedGraphic == nullptr;
    if (OwnPixels)
        IEBitmap->DiscardPixels();
    // Every reader's result, and what it allocates on the way, is held in
    // bounded memory: a small file may hold a huge picture.
    const TIEBoundedStorageScope Bounded;
    try {
        Read();
    } catch (...) {
        // Bad data is the abort flag's business, whatever way the reader
        // reports it; a failure of the program's own is kept besides, so
        // that the file is not blamed for it.
        Aborting = true;
        if (IsProgramFailure(std::current_exception()))
            ProgramFailure = std::current_exception();
    }
    // A reader that never allocated (it failed first, or the picture has no
    // pixels) would leave the previous picture standing.
    if (OwnPixels && IEBitmap->PixelsDiscarded())
        IEBitmap->FreeImage(true);
}

void TVevuzIzIO::FrameLoadBody(TStream* Stream, const TIELoadSteps& Steps, const TIEFrameReader& Reader,
                               const std::string& FileName)
{
    try {
        TIEProgressRecord Progress = MakeProgressRecord();
        // A previous picture's transparency must not survive into this one.
        IEBitmap->RemoveAlphaChannel(false, 0);
        std::unique_ptr<TIEMask> AlphaMask;
        RunPictureReader([&] { Reader(Stream, Progress, AlphaMask); });
        if (IEBitmap->IsEmpty())
            AlphaMask.reset();
        if (Steps.DefaultDpi)
            ApplyDefaultDpi();
        if (AlphaMask) {
            IEBitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
            AlphaMask.reset();
        }
        if (Steps.SquarePixels && AutoAdjustDPI)
            AdjustDpi();
        Params->FileName = FileName;
        Params->FileType = Steps.FileType;
        if (Steps.ViewDpi)
            SyncViewDpi();
        UpdateView();
    } catch (...) {
        Aborting = true;
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

void TVevuzIzIO::FrameLoadStream(TStream* Stream, const TIELoadSteps& Steps, const TIEFrameReader& Reader)
{
    Aborting = false;
    if (!CheckBitmap()) {
        DoFinishWork();
        return;
    }
    Params->ResetInfo();
    FrameLoadBody(Stream, Steps, Reader, std::string());
}

std::unique_ptr<TIEWideFileStream> TVevuzIzIO::OpenFileForLoad(const std::string& FileName)
{
    try {
        return std::make_unique<TIEWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    } catch (...) {
        // The previous picture must not stand in for a file that is gone.
        // Whoever waits for the finish notification gets it also now.
        Aborting = true;
        EmptyAfterFailedLoad();
        DoFinishWork();
        throw;
    }
}

void TVevuzIzIO::FrameLoadFile(const std::string& FileName, bool CheckFirst, const TIELoadSteps& Steps,
                               const TIEFrameReader& Reader)
{
    if (CheckFirst) {
        Aborting = true;
        if (!CheckBitmap()) {
            DoFinishWork();
            return;
        }
        Params->ResetInfo();
    }
    const std::unique_ptr<TIEWideFileStream> File = OpenFileForLoad(FileName);
    if (CheckFirst) {
        Aborting = false;
        FrameLoadBody(File.get(), Steps, Reader, FileName);
        return;
    }
    FrameLoadStream(File.get(), Steps, Reader);
    Params->FileName = FileName;
}

// ---------------------------------------------------------------------------
// Saves

bool TVevuzIzIO::ConvertForWriter(TIEPixelFormatSet KeepFormats)
{
    if (KeepFormats.Empty() || KeepFormats.Contains(IEBitmap->GetPixelFormat()))
        return true;
    return IEBitmap->SetPixelFormat(ie24RGB);
}

void TVevuzIzIO::FrameWriteBody(TStream* Stream, const TIEFrameWriter& Writer)
{
    TIEProgressRecord Progress = MakeProgressRecord();
    try {
        Writer(Stream, Progress);
    } catch (...) {
        Aborting = true;
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

void TVevuzIzIO::FrameSaveStream(TStream* Stream, TIEPixelFormatSet KeepFormats, const TIEFrameWriter& Writer)
{
    Aborting = false;
    if (!CheckBitmap()) {
        DoFinishWork();
        return;
    }
    if (!ConvertForWriter(KeepFormats)) {
        Aborting = true;
        DoFinishWork();
        return;
    }
    FrameWriteBody(Stream, Writer);
}

void TVevuzIzIO::FrameSaveFile(const std::string& FileName, int32_t FileType, TIEPixelFormatSet KeepFormats,
                               const TIEFrameWriter& Writer)
{
    // Without a bitmap, or with one that cannot take the writer's format,
    // nothing is written: no empty file replaces a good one, and the flag
    // says the save failed.
    Aborting = true;
    if (!CheckBitmap() || !ConvertForWriter(KeepFormats)) {
        DoFinishWork();
        return;
    }
    std::unique_ptr<TIESafeFileStream> File;
    try {
        File = std::make_unique<TIESafeFileStream>(FileName);
    } catch (...) {
        DoFinishWork();
        throw;
    }
    Aborting = false;
    TIEProgressRecord Progress = MakeProgressRecord();
    try {
        Writer(File.get(), Progress);
        if (!Aborting)
            File->Commit();
    } catch (...) {
        Aborting = true;
        File.reset();
        DoFinishWork();
        throw;
    }
    // Not committed: the temporary file goes, the old file stays.
    File.reset();
    if (!Aborting) {
        Params->FileName = FileName;
        Params->FileType = FileType;
    }
    DoFinishWork();
}
