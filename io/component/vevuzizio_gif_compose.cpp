// TVevuzIzIO: the GIF loaders. A load composes the wanted frame of an
// animation on the logical screen: frame i is frame i - 1's canvas after
// frame i - 1's disposal, with frame i drawn over it.
//
// Disposal: 0 and 1 leave the canvas as drawn, 2 clears the frame's
// rectangle to the background colour and alpha 0, 3 puts back the canvas as
// it was before the frame was drawn (what every browser and ImageMagick do).
//
// Frames asked in order: the canvas of the last composition is kept, keyed
// by the stream's content, so that frame T after frame T - 1 costs one frame
// instead of T + 1 (a player stepping through a long animation would
// otherwise spend quadratic time). The kept canvas is exactly the state the
// composition from the start reaches, so the result is the same bytes.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "codecs/gif/giffilter.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/pixel_helpers.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "core/util/untrusted_input.h"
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

// The colours of Frame's row Y from column From to To (exclusive), the row
// read once: a pixel at a time would read a temporary-file row per pixel.
void FrameRowColors(TIEBitmap& Frame, int32_t Y, int64_t From, int64_t To, std::vector<TRGB>& Colors)
{
    Colors.resize(size_t(To - From));
    const TIEPixelFormat Format = Frame.GetPixelFormat();
    if (Format != ie1g && Format != ie8p && Format != ie24RGB) {
        for (int64_t x = From; x < To; ++x)
            Colors[size_t(x - From)] = Frame.GetPixelAsRGB(int32_t(x), Y);
        return;
    }
    const uint8_t* Row = Frame.GetScanline(Y);
    for (int64_t x = From; x < To; ++x) {
        TRGB& C = Colors[size_t(x - From)];
        if (Format == ie24RGB) {
            C = TRGB{Row[x * 3], Row[x * 3 + 1], Row[x * 3 + 2]};
        } else if (Format == ie8p) {
            C = Frame.GetPaletteEntry(Row[x]);
        } else {
            const uint8_t Grey = (Row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            C = TRGB{Grey, Grey, Grey};
        }
    }
}

// Draws Frame onto the ie24RGB Canvas at (Left, Top), unscaled, each pixel
// blended by the frame's alpha; clipped to the canvas. Every bitmap is gone
// through a row at a time, so frames and canvas kept in temporary files
// cost each row's transfer once.
void DrawFrame(TIEBitmap& Frame, TIEBitmap& Canvas, int32_t Left, int32_t Top)
{
    const int64_t X0 = std::max<int64_t>(Left, 0), Y0 = std::max<int64_t>(Top, 0);
    const int64_t X1 = std::min<int64_t>(int64_t(Left) + Frame.GetWidth(), Canvas.GetWidth());
    const int64_t Y1 = std::min<int64_t>(int64_t(Top) + Frame.GetHeight(), Canvas.GetHeight());
    if (X1 <= X0)
        return;
    TIEBitmap* Alpha = Frame.HasAlphaChannel() ? Frame.GetAlphaChannel() : nullptr;
    TAccessModeScope FrameRead(&Frame, ieaRead);
    std::optional<TAccessModeScope> AlphaRead;
    if (Alpha != nullptr)
        AlphaRead.emplace(Alpha, ieaRead);
    std::vector<TRGB> Colors;
    for (int64_t y = Y0; y < Y1; ++y) {
        FrameRowColors(Frame, int32_t(y - Top), X0 - Left, X1 - Left, Colors);
        const uint8_t* AlphaRow = Alpha != nullptr ? Alpha->GetScanline(int32_t(y - Top)) : nullptr;
        uint8_t* Out = Canvas.GetScanline(int32_t(y));
        for (int64_t x = X0; x < X1; ++x) {
            const TRGB C = Colors[size_t(x - X0)];
            const int32_t A = AlphaRow != nullptr ? AlphaRow[x - Left] : 255;
            uint8_t* P = Out + x * 3;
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

// Everything the composition carries from one frame to the next.
struct TComposition {
    TIEBitmap Canvas;
    // The canvas before the previous frame was drawn, when that frame's
    // disposal is 3 (restore previous).
    TIEBitmap BeforePrevious;
    bool HasBeforePrevious = false;
    TPreviousFrame Previous;
};

// Fills the inclusive rectangle of the canvas and its alpha, cut to the
// canvas: a frame may lie partly or wholly off the screen.
void ClearRect(TIEBitmap& Canvas, int32_t X, int32_t Y, int32_t W, int32_t H, double Background)
{
    const int64_t X1 = std::max<int64_t>(X, 0), Y1 = std::max<int64_t>(Y, 0);
    const int64_t X2 = std::min<int64_t>(int64_t(X) + W, Canvas.GetWidth()) - 1;
    const int64_t Y2 = std::min<int64_t>(int64_t(Y) + H, Canvas.GetHeight()) - 1;
    if (X2 < X1 || Y2 < Y1)
        return;
    Canvas.FillRect(int32_t(X1), int32_t(Y1), int32_t(X2), int32_t(Y2), Background);
    Canvas.GetAlphaChannel()->FillRect(int32_t(X1), int32_t(Y1), int32_t(X2), int32_t(Y2), 0);
}

// Puts Frame on the canvas after the previous frame's disposal. False when
// the canvas cannot be had (beyond the bitmap cap or out of memory): the
// abort flag is then set through Progress.
bool ComposeOnCanvas(TIEBitmap& Frame, TComposition& State, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    TIEBitmap& Canvas = State.Canvas;
    TPreviousFrame& Previous = State.Previous;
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
        W = int32_t(std::max<int64_t>(FrameW, std::min<int64_t>(W, int64_t(Params.GifXPos) + FrameW)));
        H = int32_t(std::max<int64_t>(FrameH, std::min<int64_t>(H, int64_t(Params.GifYPos) + FrameH)));
        if (int64_t(W) * H > Budget) {
            W = FrameW;
            H = FrameH;
        }
    }
    if (!Canvas.IsEmpty()) {
        if (Previous.Disposal == 2)
            ClearRect(Canvas, Previous.X, Previous.Y, Previous.W, Previous.H, Background);
        else if (Previous.Disposal == 3 && State.HasBeforePrevious)
            Canvas.Assign(&State.BeforePrevious);
    }
    State.HasBeforePrevious = false;
    State.BeforePrevious.FreeImage(true);
    if (Canvas.IsEmpty()) {
        if (!IEAllocateChecked(&Canvas, W, H, ie24RGB, Progress))
            return false;
        Canvas.Fill(Background);
        Canvas.GetAlphaChannel()->Fill(0);
    }
    // Growing keeps the canvas within the same bound; a frame beyond it is
    // drawn cut.
    const int32_t GrownW = std::max(W, Canvas.GetWidth()), GrownH = std::max(H, Canvas.GetHeight());
    if ((Canvas.GetWidth() < W || Canvas.GetHeight() < H) && int64_t(GrownW) * GrownH <= Budget) {
        if (IECheckedImageBytes(GrownW, GrownH, 24) < 0) {
            IEProgressAbort(Progress);
            return false;
        }
        Canvas.ResizeCanvas(GrownW, GrownH, Background, 255, 0, 0);
    }
    if (Canvas.IsEmpty()) {
        IEProgressAbort(Progress);
        return false;
    }
    if (Params.GifAction == 3) {
        State.BeforePrevious.Assign(&Canvas);
        State.HasBeforePrevious = !State.BeforePrevious.IsEmpty();
    }
    DrawFrame(Frame, Canvas, Params.GifXPos, Params.GifYPos);
    Frame.MergeAlphaRectTo(&Canvas, 0, 0, Params.GifXPos, Params.GifYPos, Frame.GetWidth(), Frame.GetHeight());
    Canvas.GetAlphaChannel()->Full = false;

    Previous = TPreviousFrame{Params.GifAction,  Params.GifXPos,   Params.GifYPos,
                              Frame.GetWidth(), Frame.GetHeight(), Previous.LargestFrame};
    Params.GifAction = 2;
    Params.GifXPos = 0;
    Params.GifYPos = 0;
    return true;
}

// A 64-bit fingerprint of the bytes from the stream's position to its end;
// the position is put back. Eight bytes a step: cheap beside the reader's
// own walk over the same bytes.
bool StreamFingerprint(TStream* Stream, uint64_t& Hash, int64_t& Length)
{
    const int64_t Start = Stream->GetPosition();
    uint64_t H = 0x9E3779B97F4A7C15ull;
    Length = 0;
    std::vector<uint8_t> Chunk(64 * 1024);
    for (;;) {
        const int64_t Got = Stream->Read(Chunk.data(), int64_t(Chunk.size()));
        if (Got <= 0)
            break;
        size_t i = 0;
        for (; i + 8 <= size_t(Got); i += 8) {
            uint64_t Word;
            std::memcpy(&Word, Chunk.data() + i, 8);
            H = (H ^ Word) * 0xFF51AFD7ED558CCDull;
            H ^= H >> 29;
        }
        for (; i < size_t(Got); ++i)
            H = (H ^ Chunk[i]) * 0x100000001B3ull;
        Length += Got;
    }
    Stream->SetPosition(Start);
    Hash = H ^ uint64_t(Length);
    return true;
}

}  // namespace

// The composition of the last animation loaded, to go on from. Only a
// composition that ended without a fault is kept.
struct TIEGifCanvasCache {
    uint64_t Hash = 0;
    int64_t Length = -1;
    bool NativePixelFormat = false;
    int32_t FrameIndex = -1;
    TComposition State;
};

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
        uint64_t Hash = 0;
        int64_t Length = 0;
        StreamFingerprint(Stream, Hash, Length);
        // Go on from the kept composition when it is of this very content
        // and stops before the wanted frame; else start from frame 0.
        std::shared_ptr<TIEGifCanvasCache> Kept = std::move(FGifCanvasCache);
        const bool Resume = Kept && Wanted > Kept->FrameIndex && Kept->Hash == Hash && Kept->Length == Length &&
                            Kept->NativePixelFormat == Params->NativePixelFormat;
        if (!Resume)
            Kept = std::make_shared<TIEGifCanvasCache>();
        const int32_t First = Resume ? Kept->FrameIndex + 1 : 0;
        bool Composed = true;
        int32_t LastDone = -1;

        TIEBufferedReadStream Source(Stream, ReadAheadBytes, true);
        RunPictureReader([&] {
            TComposition& State = Kept->State;
            for (int32_t i = First;; ++i) {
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
                    if (ComposeOnCanvas(Frame, State, *Params, ReaderProgress))
                        Result = &State.Canvas;
                    else
                        Composed = false;
                }
                // A frame read in part still shows what was read; a canvas
                // that could not be had leaves the last frame completed.
                if (FrameCount > 0 && !Result->IsEmpty() && Composed) {
                    // A frame of its own kept in a temporary file (a huge
                    // one) is handed over whole rather than copied file to
                    // file. A platform bitmap others hold keeps carrying
                    // the pixels.
                    if (Result == &Frame && Frame.GetLocation() == ieFile && IEBitmap->GetLocation() != ieTBitmap &&
                        !IEBitmap->IsAlphaChannel)
                        Frame.MoveStorageTo(IEBitmap);
                    else
                        IEBitmap->Assign(Result);
                    // A copy that came out empty had no storage to go to:
                    // the program's want of memory, not the file's fault.
                    if (IEBitmap->IsEmpty())
                        throw std::bad_alloc();
                    if (IEBitmap->GetPixelFormat() != Format && Format != ieEmptyFormat)
                        IEBitmap->SetPixelFormat(Format);
                }
                if (Progress.OnProgress && FrameCount > 0)
                    IEProgressReport(Progress, Trunc(double(i) * 100 / FrameCount));
                if (!Aborting && Composed)
                    LastDone = i;
                if (Aborting || !Composed || i + 1 >= FrameCount || i == Wanted)
                    break;
            }
        });
        // Only a whole composition of an animation is worth keeping.
        if (!Aborting && Composed && FrameCount > 1 && LastDone >= 0 && !Kept->State.Canvas.IsEmpty()) {
            Kept->Hash = Hash;
            Kept->Length = Length;
            Kept->NativePixelFormat = Params->NativePixelFormat;
            Kept->FrameIndex = LastDone;
            FGifCanvasCache = std::move(Kept);
        }
        Stream->SetPosition(Start + Source.GetPosition());
        Params->SetImageIndex(Wanted);
        if (AutoAdjustDPI)
            AdjustDpi();
        SetBackground(SwapColorRB(Params->GifFlagTranspColor ? Params->GifTranspColor : Params->GifBackground));
        Params->FileType = GifFileType;
        Params->FileName.clear();
        UpdateView();
    } catch (...) {
        FGifCanvasCache.reset();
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
    const std::unique_ptr<TIEWideFileStream> File = OpenFileForLoad(FileName);
    const int32_t FrameCount = LoadGifFromStream(File.get());
    Params->FileName = FileName;
    return FrameCount;
}
