/*
 * Steps through one media file by explicit position: Connect opens the source named in the public
 * settings, SetPosition picks a frame and GetFrame decodes it into a bitmap. The position is held
 * as a frame number whatever the time format, and media times are converted on the way in and out
 * with the source's rate and scale. Running, pausing and seeking depend on FControl, frames on
 * FSource, so a file that failed to open leaves a graph with control but a duration of 0.
 */
#include "io/video/ieds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "platform/media/video_frame_source.h"
#include "platform/system/rounding.h"

namespace {

constexpr long double UnitsPerSecond = 10000000.0L;  // 100 ns

// Puts the value together byte by byte, so P needs no alignment and the host's byte order does not
// matter: 28 00 00 00 (hex) gives 40.
uint32_t Le32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

}  // namespace

TIEDirectShow::TIEDirectShow() = default;

TIEDirectShow::~TIEDirectShow()
{
    Disconnect();
}

void TIEDirectShow::Connect()
{
    FrameNotifications = true;
    // Has to come before the flags are set, because Disconnect clears them. It also drops the old
    // source, error and position, so a repeated Connect starts stopped at frame 0.
    Disconnect();
    FGraph = true;
    if (!DVDPath.empty()) {
        // No DVD navigator on this platform: the graph stays empty.
        FControl = false;
        return;
    }
    FControl = true;
    FTimeFormat = tfMediaTime;
    if (!SourceFileName.empty()) {
        // The source is kept only when it opens; otherwise just its error text survives, and the
        // graph stays connected with control.
        auto Source = std::make_shared<TVideoFrameSource>();
        if (Source->Open(SourceFileName))
            FSource = std::move(Source);
        else
            FSourceError = Source->LastError();
    }
}

void TIEDirectShow::Disconnect()
{
    // The time format and the notify window are left alone here; Connect resets the former, and
    // the latter holds across a reconnect.
    FSource.reset();
    FSourceError.clear();
    FGraph = FControl = false;
    FState = 0;
    FPosition = 0;
    FVideoFormats.clear();
    FCrossbarInputs.clear();
}

void TIEDirectShow::Run()
{
    if (FControl)
        FState = 2;
}

void TIEDirectShow::Pause()
{
    if (FControl)
        FState = 1;
}

int32_t TIEDirectShow::GetGraphState() const
{
    return FControl ? FState : 0;
}

void TIEDirectShow::SetTimeFormat(int32_t Code)
{
    if (FControl && (Code == tfFrame || Code == tfMediaTime))
        FTimeFormat = Code;
}

int32_t TIEDirectShow::GetTimeFormat() const
{
    return FControl ? FTimeFormat : tfNone;
}

int64_t TIEDirectShow::GetAvgFrameTime() const
{
    if (!FSource || FSource->Rate() <= 0 || FSource->Scale() <= 0)
        return 0;
    // A frame lasts Scale / Rate seconds: rate 30000 and scale 1001 give 333667 units.
    return Round64(UnitsPerSecond * FSource->Scale() / FSource->Rate());
}

int64_t TIEDirectShow::GetDuration() const
{
    if (!FControl || !FSource)
        return 0;
    const int64_t Frames = FSource->FrameCount();
    if (FTimeFormat == tfFrame)
        return Frames;
    // Checked only now, since a count of frames needs no rate.
    if (FSource->Rate() <= 0 || FSource->Scale() <= 0)
        return 0;
    // Rounds once, at the end: 100 frames at 30000 / 1001 give 33366667, where 100 times the
    // rounded frame time would give 33366700.
    return Round64(UnitsPerSecond * Frames * FSource->Scale() / FSource->Rate());
}

int64_t TIEDirectShow::GetPosition() const
{
    if (!FControl || !FSource)
        return 0;
    if (FTimeFormat == tfFrame)
        return FPosition;
    if (FSource->Rate() <= 0 || FSource->Scale() <= 0)
        return 0;
    return Round64(UnitsPerSecond * FPosition * FSource->Scale() / FSource->Rate());
}

void TIEDirectShow::SetPosition(int64_t Value)
{
    if (!FControl || !FSource)
        return;
    if (FTimeFormat == tfFrame) {
        // Stored as given, without clamping to the frame count; GetFrame hands it on to ReadFrame.
        FPosition = Value;
    } else if (FSource->Rate() > 0 && FSource->Scale() > 0) {
        // The frame that is showing at that time.
        const long double Frame = Value * (long double)FSource->Rate() / (UnitsPerSecond * FSource->Scale());
        // At 25 frames per second 1199999 units give frame 2 and 1200000 give frame 3. The small
        // addend lifts a quotient that the arithmetic left a hair below a whole number.
        FPosition = Trunc64(std::floor(Frame + 1e-9L));
    }
}

int64_t TIEDirectShow::PositionFrame() const
{
    return FPosition;
}

bool TIEDirectShow::GetVideoFormat(int32_t& Width, int32_t& Height, std::string& Format) const
{
    if (!FSource)
        return false;
    Width = FSource->Width();
    Height = FSource->Height();
    // Raw frames by the subtype names of their depth; coded ones by their
    // coding's name.
    if (FSource->CodecName() != "rawvideo")
        Format = FSource->CodecName();
    else if (FSource->SourceBitCount() == 16)
        Format = "RGB555";
    else
        Format = "RGB" + std::to_string(FSource->SourceBitCount());
    return true;
}

std::string TIEDirectShow::SourceError() const
{
    return FSourceError;
}

bool TIEDirectShow::GetFrame(TIEBitmap* Bitmap, bool Resize, bool* Damaged)
{
    (void)Resize;  // only the windowless renderer's image is resized
    // Set before the first return, so a call refused by the next check still leaves a defined
    // value.
    if (Damaged != nullptr)
        *Damaged = false;
    if (Bitmap == nullptr || !FSource || !GrabFrames)
        return false;
    std::vector<uint8_t> Dib;
    // The buffer is a 40-byte bitmap header followed by the rows; anything shorter cannot supply
    // the width and height read below.
    if (!FSource->ReadFrame(PositionFrame(), false, Dib, Damaged) || Dib.size() < 40) {
        FSourceError = FSource->LastError();
        return false;
    }
    const int32_t W = int32_t(Le32(Dib.data() + 4)), H = int32_t(Le32(Dib.data() + 8));
    if (Bitmap->GetLocation() == ieFile)
        Bitmap->SetLocation(ieMemory);
    // A bitmap that already fits keeps its storage, so stepping through a film allocates once.
    if (Bitmap->GetPixelFormat() != ie24RGB || Bitmap->GetWidth() != W || Bitmap->GetHeight() != H)
        if (!Bitmap->Allocate(W, H, ie24RGB))
            return false;
    // The grabber's buffer: 24-bit rows padded to 32 bits, the first one the
    // picture's last row. The copy stops at the buffer's end.
    const int64_t RowBytes = (int64_t(W) * 24 + 31) / 32 * 4;
    // Pixel bytes only: at W = 5 that is 15 of the row's 16 bytes, and the bitmap's own row
    // padding is not written.
    const size_t Used = size_t(3 * int64_t(W));
    const uint8_t* Rows = Dib.data() + 40;
    const int64_t Available = int64_t(Dib.size()) - 40;
    const uint8_t SavedMode = Bitmap->AccessMode;
    Bitmap->AccessMode = ieaWrite;
    for (int32_t Y = 0; Y < H && (Y + 1) * RowBytes <= Available; ++Y)
        std::memcpy(Bitmap->GetScanline(H - 1 - Y), Rows + Y * RowBytes, Used);
    Bitmap->AccessMode = SavedMode;
    return true;
}

void TIEDirectShow::SetNotifyWindow(TControl* Window, uint32_t FrameMessage, uint32_t EventMessage)
{
    FNotifyWindow = Window;
    FFrameMessage = FrameMessage;
    FEventMessage = EventMessage;
}

void TIEDirectShow::SetVideoPosition(const TRect&, const TRect&) {}

void TIEDirectShow::GetNativeVideoSize(int32_t& Width, int32_t& Height) const
{
    Width = 0;
    Height = 0;
}

void TIEDirectShow::RepaintVideo(TControl*, TCanvas*) {}
