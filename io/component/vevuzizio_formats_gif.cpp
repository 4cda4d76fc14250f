// TVevuzIzIO: the GIF members (file type 2). A load composes the wanted
// frame of an animation on the logical screen: frame i needs frames 0 to
// i - 1 drawn first, each decoded anew from the start of the file.

#include <algorithm>
#include <memory>

#include "codecs/gif/giffilter.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_helpers.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "platform/system/rounding.h"

namespace {

constexpr int32_t GifFileType = 2;
constexpr int32_t ReadAheadBytes = 8192;
// A logical screen up to this many pixels is taken as the file gives it.
constexpr int64_t ScreenPixelsAlwaysAllowed = int64_t(1) << 24;

// A colour of the parameters as a fill value of an ie24RGB bitmap (a TColor).
double FillValueOf(TRGB Color)
{
    return double(SwapColorRB(Color));
}

// Draws Frame onto the ie24RGB Canvas at (Left, Top), unscaled, each pixel
// blended by the frame's alpha; clipped to the canvas.
void DrawFrame(TIEBitmap& Frame, TIEBitmap& Canvas, int32_t Left, int32_t Top)
{
    const int32_t X0 = std::max(Left, 0), Y0 = std::max(Top, 0);
    const int32_t X1 = std::min(Left + Frame.GetWidth(), Canvas.GetWidth());
    const int32_t Y1 = std::min(Top + Frame.GetHeight(), Canvas.GetHeight());
    TIEBitmap* Alpha = Frame.HasAlphaChannel() ? Frame.GetAlphaChannel() : nullptr;
    for (int32_t y = Y0; y < Y1; ++y) {
        uint8_t* Out = Canvas.GetScanline(y);
        const uint8_t* AlphaRow = Alpha != nullptr ? Alpha->GetScanline(y - Top) : nullptr;
        for (int32_t x = X0; x < X1; ++x) {
            const TRGB C = Frame.GetPixelAsRGB(x - Left, y - Top);
            const int32_t A = AlphaRow != nullptr ? AlphaRow[x - Left] : 255;
            uint8_t* P = Out + int64_t(x) * 3;
            if (A == 255) {
                P[0] = C.b;
                P[1] = C.g;
                P[2] = C.r;
            } else if (A != 0) {
                P[0] = uint8_t((C.b * A + P[0] * (255 - A)) / 255);
                P[1] = uint8_t((C.g * A + P[1] * (255 - A)) / 255);
                P[2] = uint8_t((C.r * A + P[2] * (255 - A)) / 255);
            }
        }
    }
}

struct TPreviousFrame {
    int32_t Disposal = 0;
    int32_t X = 0, Y = 0, W = 0, H = 0;
    // The largest frame drawn so far, in pixels.
    int64_t LargestFrame = 0;
};

// Puts Frame on the canvas after the previous frame's disposal.
void ComposeOnCanvas(TIEBitmap& Frame, TIEBitmap& Canvas, TIOParamsVals& Params, TPreviousFrame& Previous)
{
    const double Background = FillValueOf(Params.GifBackground);
    const int32_t FrameW = Frame.GetWidth(), FrameH = Frame.GetHeight();
    int32_t W = std::max(Params.GifWinWidth, FrameW);
    int32_t H = std::max(Params.GifWinHeight, FrameH);
    // The screen size is a header field like any other: a screen far larger
    // than the frame drawn on it (only a forged file has one) is cut to what
    // the frame reaches, so that a few bytes cannot ask for gigabytes.
    Previous.LargestFrame = std::max(Previous.LargestFrame, int64_t(FrameW) * FrameH);
    const int64_t Budget = std::max<int64_t>(ScreenPixelsAlwaysAllowed, 4 * Previous.LargestFrame);
    if (int64_t(W) * H > Budget) {
        W = std::max(FrameW, std::min(W, Params.GifXPos + FrameW));
        H = std::max(FrameH, std::min(H, Params.GifYPos + FrameH));
        if (int64_t(W) * H > Budget) {
            W = FrameW;
            H = FrameH;
        }
    }
    if (Previous.Disposal == 2 && !Canvas.IsEmpty()) {
        const int32_t X2 = Previous.X + Previous.W - 1, Y2 = Previous.Y + Previous.H - 1;
        Canvas.FillRect(Previous.X, Previous.Y, X2, Y2, Background);
        Canvas.GetAlphaChannel()->FillRect(Previous.X, Previous.Y, X2, Y2, 0);
    }
    if (Canvas.IsEmpty()) {
        if (!Canvas.Allocate(W, H, ie24RGB))
            return;
        Canvas.Fill(Background);
        Canvas.GetAlphaChannel()->Fill(0);
    }
    // Growing keeps the canvas within the same bound; a frame beyond it is
    // drawn cut.
    const int32_t GrownW = std::max(W, Canvas.GetWidth()), GrownH = std::max(H, Canvas.GetHeight());
    if ((Canvas.GetWidth() < W || Canvas.GetHeight() < H) && int64_t(GrownW) * GrownH <= Budget)
        Canvas.ResizeCanvas(GrownW, GrownH, Background, 255, 0, 0);
    if (Canvas.IsEmpty())
        return;
    DrawFrame(Frame, Canvas, Params.GifXPos, Params.GifYPos);
    Frame.MergeAlphaRectTo(&Canvas, 0, 0, Params.GifXPos, Params.GifYPos, Frame.GetWidth(), Frame.GetHeight());
    Canvas.GetAlphaChannel()->Full = false;

    Previous = TPreviousFrame{Params.GifAction,  Params.GifXPos,   Params.GifYPos,
                              Frame.GetWidth(), Frame.GetHeight(), Previous.LargestFrame};
    Params.GifAction = 2;
    Params.GifXPos = 0;
    Params.GifYPos = 0;
}

}  // namespace

int32_t TVevuzIzIO::LoadGifFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(4, [this, Stream] { LoadGifFromStream(Stream); });
        return -1;
    }
    Aborting = false;
    if (!CheckBitmap()) {
        DoFinishWork();
        return 0;
    }
    Params->ResetInfo();
    int32_t FrameCount = 0;
    const int32_t Wanted = Params->GifImageIndex;
    try {
        TIEProgressRecord Progress = MakeProgressRecord();
        IEBitmap->RemoveAlphaChannel(false, 0);
        // Frames later than the first are reached only after the earlier
        // ones: their reads report nothing, only the abort flag counts.
        TIEProgressRecord Quiet;
        Quiet.Aborting = &Aborting;
        TIEProgressRecord& ReaderProgress = Wanted > 0 ? Quiet : Progress;

        const int64_t Start = Stream->GetPosition();
        TIEBufferedReadStream Source(Stream, ReadAheadBytes, true);
        RunPictureReader([&] {
            TIEBitmap Canvas;
            TPreviousFrame Previous;
            for (int32_t i = 0;; ++i) {
                TIEBitmap Frame;
                Source.SetPosition(0);
                Params->SetImageIndex(i);
                std::unique_ptr<TIEMask> Mask;
                GifDecodeStream(&Source, &Frame, FrameCount, *Params, ReaderProgress, false, Mask, false);
                const TIEPixelFormat Format = Frame.GetPixelFormat();
                ApplyDefaultDpi();
                if (Mask && !Frame.IsEmpty())
                    Frame.GetAlphaChannel()->CopyFromMask(Mask.get());
                TIEBitmap* Result = &Frame;
                if (FrameCount > 1 && !Frame.IsEmpty()) {
                    ComposeOnCanvas(Frame, Canvas, *Params, Previous);
                    if (!Canvas.IsEmpty())
                        Result = &Canvas;
                }
                // A frame read in part still shows what was read.
                if (FrameCount > 0 && !Result->IsEmpty()) {
                    IEBitmap->Assign(Result);
                    if (IEBitmap->GetPixelFormat() != Format && Format != ieEmptyFormat)
                        IEBitmap->SetPixelFormat(Format);
                }
                if (Progress.OnProgress && FrameCount > 0)
                    IEProgressReport(Progress, Trunc(double(i) * 100 / FrameCount));
                if (Aborting || i + 1 >= FrameCount || i == Wanted)
                    break;
            }
        });
        Stream->SetPosition(Start + Source.GetPosition());
        Params->SetImageIndex(Wanted);
        if (AutoAdjustDPI)
            AdjustDpi();
        SetBackground(SwapColorRB(Params->GifFlagTranspColor ? Params->GifTranspColor : Params->GifBackground));
        Params->FileType = GifFileType;
        Params->FileName.clear();
        UpdateView();
    } catch (...) {
        Aborting = true;
        DoFinishWork();
        throw;
    }
    DoFinishWork();
    return FrameCount;
}

int32_t TVevuzIzIO::LoadGifFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(2, [this, FileName] { LoadGifFromFile(FileName); });
        return -1;
    }
    std::unique_ptr<TIEWideFileStream> File;
    try {
        File = std::make_unique<TIEWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    } catch (...) {
        // The previous picture must not stand in for a file that is gone.
        Aborting = true;
        EmptyAfterFailedLoad();
        DoFinishWork();
        throw;
    }
    const int32_t FrameCount = LoadGifFromStream(File.get());
    Params->FileName = FileName;
    return FrameCount;
}

void TVevuzIzIO::SaveGifToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveGifToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        GifEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveGifToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveGifToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, GifFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        GifEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}
