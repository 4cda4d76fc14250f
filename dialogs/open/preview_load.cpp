#include "dialogs/open/preview_load.h"

#include <algorithm>
#include <exception>

#include "codecs/hdphoto/iewic.h"
#include "core/bitmap/iebitmap.h"
#include "core/util/platform_helpers.h"
#include "core/util/text_helpers.h"
#include "dialogs/open/ieopensavedlg.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"

namespace {

bool IsVideoName(const std::string& FileName)
{
    const std::string Ext = ExtractFileExtLower(FileName, false);
    if (Ext.empty())
        return false;
    const std::string List = std::string(",") + VideoExtensions + ",";
    return List.find("," + Ext + ",") != std::string::npos;
}

// The counters raise for files they cannot open: a file that cannot be
// counted counts as one picture.
int32_t SafeCount(int32_t (*Count)(const std::string&), const std::string& FileName)
{
    try {
        return Count(FileName);
    } catch (...) {
        return 0;
    }
}

// The side reduction the JPEG reader will pick for a view of W x H (the
// largest of 8, 4, 2 that still covers the view).
int64_t JpegReduction(int64_t Width, int64_t Height, int32_t ViewWidth, int32_t ViewHeight)
{
    for (int64_t D : {8, 4, 2})
        if (Width / D >= ViewWidth && Height / D >= ViewHeight)
            return D;
    return 1;
}

}  // namespace

bool GifReadable()
{
    const TIEFileFormatInfo* Info = FindFileFormat(ioGIF);
    return Info && Info->ReadFunction;
}

void AskForPreviewSize(TIOParamsVals& Params, int32_t ViewWidth, int32_t ViewHeight)
{
    Params.Width = ViewWidth;
    Params.Height = ViewHeight;
    Params.JpegScale = 0;
    Params.RawHalfSize = true;
    Params.SetRawUseEmbeddedPreview(true);
    Params.SetUseEmbeddedThumbnail(true);
}

TFileFrames FileFramesOf(const std::string& FileName, int32_t FileType)
{
    int32_t Count = 1;
    // The kinds that are a sequence by nature: one frame is still a film.
    bool Sequence = false;
    bool Multi = true;
    switch (FileType) {
    case ioTIFF:
        Count = SafeCount(&TiffPageCountOfFile, FileName);
        break;
    case ioGIF:
        Count = SafeCount(&GifFrameCountOfFile, FileName);
        Multi = GifReadable();
        break;
    case ioDCX:
        Count = SafeCount(&DcxPageCountOfFile, FileName);
        Sequence = true;
        break;
    case ioICO:
        Count = SafeCount(&IcoImageCountOfFile, FileName);
        Multi = false;
        break;
    case ioAVI:
        Count = SafeCount(&ImageCountOfFile, FileName);
        Sequence = true;
        break;
    case ioDICOM:
        Count = SafeCount(&ImageCountOfFile, FileName);
        break;
    case ioHDP:
        Count = SafeCount(&ImageCountOfFile, FileName);
        Multi = WicAvailable();
        break;
    default:
        if (!IsVideoName(FileName))
            return {};
        Count = SafeCount(&ImageCountOfFile, FileName);
        Sequence = true;
        break;
    }
    TFileFrames Frames;
    Frames.Count = std::max(Count, 1);
    // A count of 0 is a file whose frames cannot be read: previewed as one
    // picture, whose load then tells why it fails.
    Frames.MultiFrame = Multi && (Count > 1 || (Sequence && Count == 1));
    return Frames;
}

void LoadPreview(TVevuzIzIO& IO, const TPreviewRequest& Request, TPreviewOutcome& Outcome,
                 const std::atomic<bool>* Cancel, const std::function<void(int32_t)>& Progress)
{
    const std::string& File = Request.FileName;
    // The readers poll Aborting after each progress step: that is where a
    // newer selection stops a read that is no longer wanted.
    IO.OnProgress = [&IO, Cancel, &Progress](TObject*, int32_t Percent) {
        if (Cancel && Cancel->load(std::memory_order_relaxed))
            IO.Aborting = true;
        if (Progress)
            Progress(Percent);
    };
    auto Cancelled = [&] { return Cancel && Cancel->load(std::memory_order_relaxed); };
    auto Fail = [&Outcome](TPreviewFailure Failure) {
        Outcome.Failure = Failure;
        Outcome.Error = PreviewFailureText(Failure, Outcome.FailureSize, msEnglish);
    };
    // The handler refers to this call's arguments: it goes with the call.
    struct TForgetProgress {
        TVevuzIzIO& IO;
        ~TForgetProgress() { IO.OnProgress = nullptr; }
    } Forget{IO};
    try {
        Outcome.FileSize = std::max<int64_t>(FileSizeByName(File), 0);
        const TIESynchronousScope Synchronous(IO);
        IO.AutoAdjustDPI = Request.AutoAdjustDPI;
        IO.FilteredAdjustDPI = Request.FilteredAdjustDPI;
        IO.Params->SetDefaultParams();
        IO.Params->SetImageIndex(0);
        IO.ProgramFailure = nullptr;
        // The header alone first: cheap, and it decides the rest.
        IO.ParamsFromFile(File);
        if (IO.Params->PixelFormatUnsupported) {
            Outcome.Known = true;
            Fail(TPreviewFailure::Unsupported);
            return;
        }
        // A video other than AVI (MPEG, WMV) has no file type of its own:
        // the frame source's size tells that it was read.
        const bool MediaFile = IsVideoName(File) && !IO.Aborting && IO.Params->FileType == ioUnknown &&
                               IO.Params->OriginalWidth > 0 && IO.Params->OriginalHeight > 0;
        if (!MediaFile && (IO.Aborting || IO.Params->FileType == ioUnknown)) {
            // A name that misleads (a camera raw under a TIFF-like
            // extension, a picture without one): its content decides.
            const int32_t ByContent = DetectFileFormat(File, false);
            if (ByContent != ioUnknown) {
                IO.Aborting = false;
                IO.Params->SetDefaultParams();
                IO.ParamsFromFileFormat(File, ByContent);
            }
        }
        const bool Known = MediaFile || (!IO.Aborting && IO.Params->FileType != ioUnknown);
        Outcome.Known = Known;
        Outcome.Params = std::make_unique<TIOParamsVals>(nullptr);
        Outcome.Params->Assign(IO.Params);
        if (Cancelled()) {
            Outcome.Cancelled = true;
            return;
        }
        const int32_t FileType = Known ? IO.Params->FileType : DetectFileFormat(File, false);
        Outcome.FileType = Known ? FileType : ioUnknown;
        if (!Known && !IsVideoName(File)) {
            Outcome.Params->FileType = ioUnknown;
            Fail(TPreviewFailure::UnknownFormat);
            return;
        }
        if (Request.ParamsOnly)
            return;
        const TFileFrames Frames = FileFramesOf(File, FileType);
        Outcome.FrameCount = Frames.Count;
        if (Frames.MultiFrame && Request.ShowAllFrames) {
            Outcome.MultiFrame = true;
            return;
        }
        if (!Known) {
            Fail(TPreviewFailure::UnknownFormat);
            return;
        }

        TIOParamsVals& Params = *IO.Params;
        const int64_t Width = Params.OriginalWidth > 0 ? Params.OriginalWidth : Params.Width;
        const int64_t Height = Params.OriginalHeight > 0 ? Params.OriginalHeight : Params.Height;
        int64_t Reduction = 1;
        if (FileType == ioJPEG)
            Reduction = JpegReduction(Width, Height, Request.ViewWidth, Request.ViewHeight);
        else if (FileType == ioRAW)
            Reduction = 2;
        const int64_t Decoded = (Width / Reduction) * (Height / Reduction);
        if (Width <= 0 || Height <= 0) {
            Fail(TPreviewFailure::NoSize);
            return;
        }
        if (Decoded > PreviewPixelCap) {
            Outcome.FailureSize = std::to_string(Width) + " x " + std::to_string(Height);
            Fail(TPreviewFailure::TooLarge);
            return;
        }

        // The reduced roads: the JPEG reader decodes at the smallest scale
        // that still covers the view, camera raw at half size or from its
        // embedded preview, and a picture that carries a thumbnail of its
        // own gives that.
        Params.SetImageIndex(0);
        AskForPreviewSize(Params, Request.ViewWidth, Request.ViewHeight);
        IO.LoadFromFileAuto(File);
        if (Cancelled()) {
            Outcome.Cancelled = true;
            return;
        }
        TIEBitmap& Bitmap = *IO.IEBitmap;
        if (IO.ProgramFailure) {
            // The program failed, not the file: its reason is told.
            Fail(TPreviewFailure::Unreadable);
            Outcome.Error = FailureReason(IO.ProgramFailure);
            IO.ProgramFailure = nullptr;
        } else if (IO.Aborting || Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0) {
            Fail(Params.PixelFormatUnsupported ? TPreviewFailure::Unsupported : TPreviewFailure::Unreadable);
        } else {
            Outcome.Picture = std::make_unique<TIEBitmap>();
            Outcome.Picture->Assign(&Bitmap);
        }
        Outcome.Params->Assign(IO.Params);
    } catch (const std::exception& E) {
        Fail(TPreviewFailure::Unreadable);
        // The program's own failure (memory run out, no descriptor left,
        // met by a format test or the header read) in its words.
        Outcome.Error = IsProgramFailure(std::current_exception()) ? FailureReason(std::current_exception()) : E.what();
    } catch (...) {
        Fail(TPreviewFailure::Unreadable);
    }
}
