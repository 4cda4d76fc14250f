// TVevuzIzMView: loading pictures on the GUI thread - the program's road for
// every added file (SetImageFromFile), fetching a visible picture now
// (RequestImage), and the frames of multi-frame files.

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

#include "core/bitmap/iebitmap.h"
#include "core/util/math_helpers.h"
#include "core/util/text_helpers.h"
#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "views/grid/iemview.h"

namespace {

// Metafiles are drawn at the thumbnail's width, the height following the
// picture's aspect.
bool IsMetafileName(const std::string& FileName)
{
    const std::string Ext = ExtractFileExtLower(FileName, true);
    return Ext == ".emf" || Ext == ".wmf";
}

// "file::n": the file and the frame number (0 when n is not a number).
bool SplitFrameName(const std::string& Name, std::string& FileName, int32_t& Frame)
{
    const size_t Mark = Name.find("::");
    if (Mark == std::string::npos)
        return false;
    FileName = Name.substr(0, Mark);
    const std::string Number = Name.substr(Mark + 2);
    char* End = nullptr;
    const long Value = std::strtol(Number.c_str(), &End, 10);
    Frame = (Number.empty() || End == nullptr || *End != '\0' || Value < 0 || Value > INT32_MAX) ? 0
                                                                                               : int32_t(Value);
    return true;
}

// An I/O component loads into Bitmap (not owned) for one load and forgets
// it after.
class TLoadTarget {
public:
    TLoadTarget(TVevuzIzIO& IO, TIEBitmap& Bitmap) : FIO(IO) { FIO.SetAttachedBitmap(&Bitmap); }
    ~TLoadTarget() { FIO.ReplaceBitmap(nullptr); }
    TLoadTarget(const TLoadTarget&) = delete;
    TLoadTarget& operator=(const TLoadTarget&) = delete;

private:
    TVevuzIzIO& FIO;
};

}  // namespace

void TVevuzIzMView::ApplyThumbnailParams(TIOParamsVals* Params, TIEStoreType StoreType, int32_t ThumbWidth,
                                         int32_t ThumbHeight)
{
    if (StoreType == ietThumb) {
        // Reduced decoding: a grid never decodes a full-size picture when a
        // smaller one fills the cell.
        const bool Small = ThumbWidth <= 200 && ThumbHeight <= 200;
        Params->JpegScale = 0;
        if (Small)
            Params->SetUseEmbeddedThumbnail(true);
        Params->JpegDctMethod = 1;
        Params->Width = ThumbWidth;
        Params->Height = ThumbHeight;
        if (Small)
            Params->SetRawUseEmbeddedPreview(true);
    } else {
        Params->JpegScale = 1;
    }
    Params->SetApplyExifOrientation(false);
}

bool TVevuzIzMView::LoadPictureFile(TVevuzIzIO& IO, const std::string& FileName, TIEStoreType StoreType,
                                    int32_t ThumbWidth, int32_t ThumbHeight)
{
    if (IsMetafileName(FileName)) {
        IO.LoadMetafile(FileName, ThumbWidth, -1, true);
    } else {
        IO.LoadFromFileAuto(FileName);
        // An HD Photo's reduced decode is 1/16 of each side: scaled up to a
        // thumbnail larger than that, it would be a blur where the page is
        // sharp. Then the picture is decoded whole.
        TIOParamsVals& Params = *IO.Params;
        if (StoreType == ietThumb && Params.HdpUseEmbeddedThumbnail && Params.FileType == ioHDP) {
            int32_t FitW = 0, FitH = 0;
            FitKeepingAspect(Params.OriginalWidth, Params.OriginalHeight, ThumbWidth, ThumbHeight, FitW, FitH);
            if (IO.IEBitmap->GetWidth() < FitW || IO.IEBitmap->GetHeight() < FitH) {
                Params.HdpUseEmbeddedThumbnail = false;
                IO.LoadFromFileAuto(FileName);
                IO.Params->HdpUseEmbeddedThumbnail = true;
            }
        }
    }
    // A picture read in part (a file cut short) shows what was read, as its
    // page does; only a file of which nothing could be read gets the
    // placeholder.
    return IO.IEBitmap->GetWidth() > 0 && IO.IEBitmap->GetHeight() > 0;
}

std::exception_ptr TVevuzIzMView::ProgramFailureOfLoad(TVevuzIzIO& IO, const std::exception_ptr& Failure)
{
    std::exception_ptr Own = IO.ProgramFailure;
    IO.ProgramFailure = nullptr;
    if (!Own && Failure && IsProgramFailure(Failure))
        Own = Failure;
    return Own;
}

std::string TVevuzIzMView::UnreadText(const std::exception_ptr& Failure) const
{
    if (!Failure)
        return std::string();
    std::string Text = UnreadWords ? UnreadWords(Failure) : FailureReason(Failure);
    // A failure that tells nothing of itself is still the program's: the
    // cell must not pass for a damaged file's.
    if (Text.empty())
        Text = FailureReason(std::make_exception_ptr(std::bad_alloc()));
    return Text;
}

void TVevuzIzMView::StoreLoadResult(int32_t Index, TVevuzIzIO* IO, TIEBitmap* Bitmap)
{
    if (TIOParamsVals* Params = GetMIO()->ParamsOfImage(Index))
        Params->Assign(IO->Params);
    FImageList[size_t(Index)]->Background = IO->GetBackground();
    StoreImageBitmap(Index, Bitmap);
    SetImageOriginalWidth(Index, IO->Params->OriginalWidth);
    SetImageOriginalHeight(Index, IO->Params->OriginalHeight);
}

bool TVevuzIzMView::SetImageFromFile(int32_t Index, const std::string& FileName, int32_t FrameIndex)
{
    return LoadImageSync(Index, nullptr, FileName, FrameIndex);
}

bool TVevuzIzMView::LoadImageSync(int32_t Index, TStream* Stream, const std::string& FileName, int32_t FrameIndex)
{
    if (Index < 0 || Index >= GetImageCount())
        return false;
    TVevuzIzIO& IO = *FImageIO;
    TVevuzIzMViewImage& Record = *FImageList[size_t(Index)];
    TIEBitmap Bitmap;
    bool Loaded = false;
    {
        const TLoadTarget Target(IO, Bitmap);
        // Nothing of the previous file may pass for this one's (its size, its
        // name) when this load fails early.
        IO.Params->SetDefaultParams();
        IO.SetBackground(Record.Background);
        IO.OnProgress = OnIOProgress;
        IO.AutoAdjustDPI = GetMIO()->AutoAdjustDPI;
        IO.Params->SetImageIndex(FrameIndex);
        ApplyThumbnailParams(IO.Params, FStoreType, FThumbWidth, FThumbHeight);
        IO.ProgramFailure = nullptr;
        std::exception_ptr Failure;
        try {
            const TIESynchronousScope Synchronous(IO);
            if (Stream != nullptr)
                IO.LoadFromStream(Stream);  // a picture read in part shows too
            Loaded = Stream != nullptr || LoadPictureFile(IO, FileName, FStoreType, FThumbWidth, FThumbHeight);
        } catch (...) {
            Failure = std::current_exception();
            Loaded = false;
        }
        if (Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0)
            Loaded = false;
        Record.Unread = Loaded ? std::string() : UnreadText(ProgramFailureOfLoad(IO, Failure));
        if (!Loaded)
            DrawPlaceholder(&Bitmap, Index, FileName);
        StoreLoadResult(Index, &IO, &Bitmap);
    }
    ClearCacheOf(Index);
    UpdateLayout();
    return Loaded;
}

TVevuzIzIO* TVevuzIzMView::FrameLoader(const std::string& FileName)
{
    for (auto& Loader : FFrameLoaders)
        if (Loader->Params->FileName == FileName)
            return Loader.get();
    FFrameLoaders.push_back(std::make_unique<TVevuzIzIO>(nullptr));
    FFrameLoaders.back()->Params->FileName = FileName;
    return FFrameLoaders.back().get();
}

bool TVevuzIzMView::LoadFrame(TVevuzIzIO* IO, const std::string& FileName, int32_t n, int32_t& Delay)
{
    Delay = 0;
    const TIEFileFormatInfo* Entry = FindFileFormatByExtension(ExtractFileExtLower(FileName, false));
    const int32_t Type = Entry != nullptr ? Entry->FileType : 0;
    if (Type == 0 || Type == 15 || Type == 22 || Type == 23) {
        // A video: the frame loader keeps it open for every frame of the file.
        IO->Aborting = false;
        if (!IO->IsMediaFileOpen() && IO->OpenMediaFile(FileName) <= 0) {
            IO->Aborting = true;
            return false;
        }
        IO->SeekMediaFrame(n);
        Delay = IO->Params->MediaFileFrameDelay;
        return !IO->Aborting;
    }
    IO->Params->SetImageIndex(n);
    IO->LoadFromFileAuto(FileName);
    // The loader keeps its file's name, by which it is found again.
    IO->Params->FileName = FileName;
    if (Type == ioGIF)
        Delay = IO->Params->GifDelayTime * 10;
    return !IO->Aborting;
}

bool TVevuzIzMView::RequestImage(int32_t Index)
{
    TVevuzIzMViewImage* Record = ImageRecord(Index);
    if (Record == nullptr)
        return false;
    if (Record->ID >= 0 && OnImageIDRequest) {
        TBitmap* Bitmap = nullptr;
        OnImageIDRequest(this, Record->ID, Bitmap);
        StoreImageTBitmap(Index, Bitmap);
        return true;
    }
    if (Record->ID >= 0 && OnImageIDRequestEx) {
        TIEBitmap* Bitmap = nullptr;
        OnImageIDRequestEx(this, Record->ID, Bitmap);
        StoreImageBitmap(Index, Bitmap);
        return true;
    }
    if (Record->Name.empty())
        return true;

    std::string FileName = Record->Name;
    int32_t Frame = 0;
    const bool IsFrame = SplitFrameName(Record->Name, FileName, Frame);
    TVevuzIzIO& IO = IsFrame ? *FrameLoader(FileName) : *FImageIO;
    TIEBitmap Bitmap;
    bool Loaded = false;
    {
        const TLoadTarget Target(IO, Bitmap);
        if (!IsFrame)
            IO.Params->SetDefaultParams();
        IO.SetBackground(Record->Background);
        IO.OnProgress = OnIOProgress;
        ApplyThumbnailParams(IO.Params, FStoreType, FThumbWidth, FThumbHeight);
        if (FMIO != nullptr)
            IO.AutoAdjustDPI = FMIO->AutoAdjustDPI;
        IO.ProgramFailure = nullptr;
        std::exception_ptr Failure;
        try {
            const TIESynchronousScope Synchronous(IO);
            if (IsFrame) {
                int32_t Delay = 0;
                Loaded = LoadFrame(&IO, FileName, Frame, Delay);
                Record->DTime = Delay;
            } else {
                Loaded = LoadPictureFile(IO, FileName, FStoreType, FThumbWidth, FThumbHeight);
            }
        } catch (...) {
            Failure = std::current_exception();
            Loaded = false;
        }
        if (Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0)
            Loaded = false;
        Record->Unread = Loaded ? std::string() : UnreadText(ProgramFailureOfLoad(IO, Failure));
        if (!Loaded)
            DrawPlaceholder(&Bitmap, Index, FileName);
        StoreLoadResult(Index, &IO, &Bitmap);
    }
    // A record the program itself could not read is no damaged file: it
    // stays, whatever is done with those.
    return Loaded || !Record->Unread.empty();
}
