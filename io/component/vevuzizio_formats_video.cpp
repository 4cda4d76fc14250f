// TVevuzIzIO: frames of video files. AVI files (file type 15) through the
// AVI members, every other video through the media-file members over the
// capture and playback object; both read their frames from the platform's
// video frame source.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bitmap/bounded_storage.h"
#include "core/dib/dib_bitmap.h"
#include "core/dib/dib_conversion.h"
#include "io/component/io_messages.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "io/video/ieds.h"
#include "io/video/video_files.h"
#include "platform/media/video_frame_source.h"
#include "platform/system/rounding.h"
#include "views/base/ieview.h"
#include "core/defaults/view_defaults.h"

namespace {

constexpr int32_t AviFileType = 15;

// Milliseconds per frame, cut to whole ms; 0 when the rate means nothing.
int32_t AviFrameDelayOf(const TVideoFrameSource& Source)
{
    if (Source.Rate() <= 0 || Source.Scale() <= 0)
        return 0;
    return Trunc(1000.0 * double(Source.Scale()) / double(Source.Rate()));
}

int32_t FrameCountOf(const TVideoFrameSource& Source)
{
    const int64_t Count = Source.FrameCount();
    return Count > INT32_MAX ? INT32_MAX : int32_t(Count);
}

// Sends the finish notification when it goes out of scope, also when an
// exception passes.
struct TFinishOnExit {
    TVevuzIzIO& IO;
    ~TFinishOnExit() { IO.DoFinishWork(); }
};

// Bits per sample and samples per pixel of a frame of BitCount bits.
void SetDepth(TIOParamsVals& Params, int32_t BitCount)
{
    switch (BitCount) {
    case 1:
    case 4:
    case 8:
        Params.BitsPerSample = BitCount;
        Params.SamplesPerPixel = 1;
        break;
    case 15:
        Params.BitsPerSample = 5;
        Params.SamplesPerPixel = 3;
        break;
    case 16:
    case 24:
    case 32:
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 3;
        break;
    default:
        break;
    }
}

// A frame the decoder reported damaged keeps its page, as a picture read
// in part does; the log names it.
void LogDamagedFrame(const std::string& FileName, int32_t Index)
{
    IOLogWrite("video frame " + std::to_string(Index) + " of " + FileName +
               " is damaged: its missing parts are concealed");
}

// The frame load itself, on Source as the load started with it (the
// component may have closed or replaced its file meanwhile). A load that
// fails leaves the picture as it was, or with EmptyOnFailure (a load by file
// name, after which the bitmap must not pass for this file's) empties it.
// True when the bitmap holds the frame (a damaged one with Aborting set).
bool ReadAviFrame(TVevuzIzIO& IO, const std::shared_ptr<TVideoFrameSource>& Source, int32_t Index,
                  bool EmptyOnFailure)
{
    const TFinishOnExit Finish{IO};
    // The frame is a reader's result like any picture's.
    const TIEBoundedStorageScope Bounded;
    const auto Fail = [&] {
        if (EmptyOnFailure)
            IO.EmptyAfterFailedLoad();
        IO.Aborting = true;
        return false;
    };
    IO.Aborting = false;
    if (!IO.CheckBitmap())
        return false;
    if (!Source || Index < 0 || Index >= Source->FrameCount())
        return Fail();
    std::vector<uint8_t> Dib;
    bool Damaged = false;
    const bool Read = Source->ReadFrame(Index, true, Dib, &Damaged);
    IO.Params->AviFrameCount = FrameCountOf(*Source);
    IO.Params->AviFrameDelay = AviFrameDelayOf(*Source);
    TIEDibbitmap Frame;
    if (!Read)
        IOLogWrite("LoadAviFrame: " + Source->LastError());
    if (!Read || DIBToDibbitmap(Dib.data(), int64_t(Dib.size()), &Frame) == 0 ||
        !CopyDibbitmapIntoBitmap(&Frame, IO.IEBitmap))
        return Fail();
    // The packed frame is no longer needed beside the bitmap.
    std::vector<uint8_t>().swap(Dib);
    IO.IEBitmap->RemoveAlphaChannel(false, 0);
    SetDepth(*IO.Params, Source->SourceBitCount());
    IO.Params->SetDpiX(DefaultDpiX);
    IO.Params->SetDpiY(DefaultDpiY);
    IO.Params->Width = IO.Params->OriginalWidth = Frame.GetWidth();
    IO.Params->Height = IO.Params->OriginalHeight = Frame.GetHeight();
    IO.Params->FreeColorMap();
    IO.UpdateView();
    if (Damaged) {
        LogDamagedFrame(IO.Params->FileName, Index);
        IO.Aborting = true;
    }
    return true;
}

}  // namespace

int32_t TVevuzIzIO::OpenAviFile(const std::string& FileName)
{
    Aborting = false;
    CloseAviFile();
    Params->AviFrameCount = 0;
    Params->FileName = FileName;
    Params->FileType = 0;
    auto Source = std::make_shared<TVideoFrameSource>();
    if (!Source->Open(FileName, TVideoFrameSource::TContainer::Avi)) {
        IOLogWrite("OpenAviFile: " + FileName + ": " + Source->LastError());
        Aborting = true;
        return 0;
    }
    FAviFile = std::move(Source);
    Params->AviFrameCount = FrameCountOf(*FAviFile);
    Params->AviFrameDelay = AviFrameDelayOf(*FAviFile);
    return Params->AviFrameCount;
}

void TVevuzIzIO::LoadAviFrame(int32_t Index)
{
    // The thread keeps its own hold on the file.
    std::shared_ptr<TVideoFrameSource> Source = FAviFile;
    if (ShouldRunAsync()) {
        RunOnIOThread(8, [this, Source, Index] { ReadAviFrame(*this, Source, Index, false); });
        return;
    }
    ReadAviFrame(*this, Source, Index, false);
}

void TVevuzIzIO::CloseAviFile()
{
    FAviFile.reset();
}

int32_t TVevuzIzIO::OpenMediaFile(const std::string& FileName)
{
    CloseMediaFile();
    Aborting = true;
    FMediaFile = std::make_shared<TIEDirectShow>();
    FMediaFile->SourceFileName = FileName;
    FMediaFile->GrabFrames = true;
    FMediaFile->Connect();
    FMediaFile->Pause();

    FMediaFile->SetTimeFormat(tfMediaTime);
    const int64_t Duration = FMediaFile->GetDuration();
    FMediaFile->SetTimeFormat(tfFrame);
    int64_t Frames = FMediaFile->GetDuration();
    const int64_t FrameTime = FMediaFile->GetAvgFrameTime();
    // A file without frames cannot be played. One with frames but no usable
    // rate still shows them, with a frame duration of 0.
    if (Frames <= 0 && Duration <= 0) {
        IOLogWrite("OpenMediaFile: " + FileName + ": " + FMediaFile->SourceError());
        return 0;
    }
    FMediaFrameStep = 1;
    if (Frames == Duration && FrameTime > 0) {
        // The frame format was refused: the position stays in 100 ns.
        Frames = Duration / FrameTime;
        FMediaFrameStep = FrameTime;
    }
    if (Frames <= 0)
        return 0;
    FMediaFrameDuration = Duration > 0 ? double(Duration) / 10000000.0 / double(Frames) * 1000.0 : 0.0;

    Aborting = false;
    Params->MediaFileFrameCount = Frames > INT32_MAX ? INT32_MAX : int32_t(Frames);
    Params->FileType = 0;
    Params->FileName = FileName;
    int32_t Width = 0, Height = 0;
    std::string Format;
    if (FMediaFile->GetVideoFormat(Width, Height, Format)) {
        Params->Width = Params->OriginalWidth = Width;
        Params->Height = Params->OriginalHeight = Height;
    }
    return Params->MediaFileFrameCount;
}

void TVevuzIzIO::CloseMediaFile()
{
    if (FMediaFile)
        FMediaFile->Disconnect();
    FMediaFile.reset();
    FMediaFrameStep = 1;
    FMediaFrameDuration = 0.0;
}

bool TVevuzIzIO::SeekMediaFrame(int32_t Index)
{
    if (!FMediaFile)
        return false;
    Params->SetImageIndex(Index);
    Aborting = false;
    if (Index < 0 || Index >= Params->MediaFileFrameCount || !CheckBitmap()) {
        Aborting = true;
        return false;
    }
    FMediaFile->SetPosition(int64_t(Index) * FMediaFrameStep);
    const TIEBoundedStorageScope Bounded;
    bool Damaged = false;
    if (!FMediaFile->GetFrame(IEBitmap, true, &Damaged)) {
        IOLogWrite("SeekMediaFrame: " + FMediaFile->SourceError());
        Aborting = true;
        return false;
    }
    IEBitmap->RemoveAlphaChannel(false, 0);
    Params->MediaFileFrameDelay = Round(FMediaFrameDuration);
    UpdateView();
    if (Damaged) {
        LogDamagedFrame(FMediaFile->SourceFileName, Index);
        Aborting = true;
    }
    return true;
}

TIEDirectShow* TVevuzIzIO::GetDirectShow()
{
    if (!FDirectShow) {
        FDirectShow = std::make_shared<TIEDirectShow>();
        if (TIEView* View = AttachedVevuzIz())
            FDirectShow->SetNotifyWindow(View, IEM_DSHOWNEWFRAME, IEM_DSHOWEVENT);
    }
    return FDirectShow.get();
}

void TVevuzIzIO::RefreshDirectShowNotifyWindow()
{
    TIEView* View = AttachedVevuzIz();
    if (View != nullptr && FDirectShow && FDirectShow->NotifyWindow() != View)
        FDirectShow->SetNotifyWindow(View, IEM_DSHOWNEWFRAME, IEM_DSHOWEVENT);
}

void TVevuzIzIO::LoadVideoFileFrame(const std::string& FileName)
{
    if (IEBitmap == nullptr)
        return;
    // The frame is read here and now, so that the file can be closed after.
    const TIESynchronousScope Synchronous(*this);
    const int32_t Index = Params->ImageIndex();
    Params->ResetInfo();
    if (IsAviFileName(FileName) || !IsVideoFileName(FileName)) {
        OpenAviFile(FileName);
        if (Aborting) {
            EmptyAfterFailedLoad();
            Aborting = true;
            DoFinishWork();
            return;
        }
        const bool Read = ReadAviFrame(*this, FAviFile, Index, true);
        CloseAviFile();
        if (!Read)
            return;
        Params->FileName = FileName;
        Params->FileType = AviFileType;
        return;
    }
    const TFinishOnExit Finish{*this};
    OpenMediaFile(FileName);
    // A damaged frame is kept with the abort flag set.
    const bool Read = !Aborting && SeekMediaFrame(Index);
    CloseMediaFile();
    if (!Read) {
        EmptyAfterFailedLoad();
        Aborting = true;
        return;
    }
    Params->FileName = FileName;
    Params->FileType = 0;
}

void TVevuzIzIO::ParamsFromVideoFile(const std::string& FileName)
{
    const TFinishOnExit Finish{*this};
    Params->ResetInfo();
    Params->FileName = FileName;
    Params->FileType = ioUnknown;
    const bool Avi = IsAviFileName(FileName) || !IsVideoFileName(FileName);
    TVideoFrameSource Source;
    Aborting = !Source.Open(FileName, Avi ? TVideoFrameSource::TContainer::Avi : TVideoFrameSource::TContainer::Any);
    if (Aborting) {
        IOLogWrite("ParamsFromVideoFile: " + FileName + ": " + Source.LastError());
        return;
    }
    Params->Width = Params->OriginalWidth = Source.Width();
    Params->Height = Params->OriginalHeight = Source.Height();
    SetDepth(*Params, Source.SourceBitCount());
    Params->SetDpiX(DefaultDpiX);
    Params->SetDpiY(DefaultDpiY);
    if (Avi) {
        Params->AviFrameCount = FrameCountOf(Source);
        Params->AviFrameDelay = AviFrameDelayOf(Source);
        Params->FileType = AviFileType;
    } else {
        Params->MediaFileFrameCount = FrameCountOf(Source);
        Params->MediaFileFrameDelay =
            Source.Rate() > 0 && Source.Scale() > 0 ? Round(1000.0 * double(Source.Scale()) / double(Source.Rate())) : 0;
    }
}
