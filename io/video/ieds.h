#pragma once

// TIEDirectShow: the capture and playback object of the I/O component, in
// the shape of a DirectShow filter graph. What carries work on this
// platform is the media-file road: a graph with a source file and a sample
// grabber, whose frames come from the video frame source (exact frames in
// blue, green, red, rows last first as the grabber's buffer holds them).
// The services this platform does not have answer "absent", exactly as a
// graph without them does: no capture devices (no video formats, no
// crossbar inputs, no tuner), no DVD navigator (a DVD graph stays without
// control, seeking and frames), no windowless renderer (no native video
// size, nothing repainted), no running clock (a running graph's position
// does not move, so the measured frame time is 0).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"

class TCanvas;
class TControl;
class TIEBitmap;
class TVideoFrameSource;

// A capture format of a video device (none exist here).
struct TIEVideoFormat {
    std::string Format;
    int32_t BitRate = 0;
    std::string VideoStandards;
    int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0, GranularityX = 0, GranularityY = 0;
};

// Time formats of SetTimeFormat / GetTimeFormat.
constexpr int32_t tfNone = 0, tfFrame = 1, tfSample = 2, tfField = 3, tfByte = 4, tfMediaTime = 5;

class TIEDirectShow {
public:
    TIEDirectShow();
    ~TIEDirectShow();
    TIEDirectShow(const TIEDirectShow&) = delete;
    TIEDirectShow& operator=(const TIEDirectShow&) = delete;

    // ---- Configuration, read by Connect
    std::string SourceFileName;  // media file to play (UTF-8); empty: none
    std::string OutputFileName;  // capture target; nothing captures here
    std::string DVDPath;         // empty: no DVD
    bool GrabFrames = false;     // a sample grabber delivers frames
    bool RenderToWindow = false; // the windowless renderer (absent)
    bool RenderAudio = false;
    uint8_t ReferenceClock = 0;
    int32_t ClockErrorTolerance = -1;
    // The grabber's frame notices go out only while set.
    bool FrameNotifications = true;

    // Capture formats of the video device and the crossbar's inputs: empty,
    // as no device exists.
    const std::vector<TIEVideoFormat>& VideoFormats() const { return FVideoFormats; }
    const std::vector<std::string>& CrossbarInputs() const { return FCrossbarInputs; }

    // Builds the graph: the DVD graph when DVDPath is set, else the graph of
    // the source file. Frame notifications on.
    void Connect();
    // Stops the graph and releases everything of it.
    void Disconnect();
    // True while a graph exists.
    bool Connected() const { return FGraph; }
    void Run();
    void Pause();
    // 0 stopped (also without a graph), 1 paused, 2 running.
    int32_t GetGraphState() const;

    // Accepts tfFrame and tfMediaTime (100 ns units); any other code
    // changes nothing. 0 without seeking.
    void SetTimeFormat(int32_t Code);
    int32_t GetTimeFormat() const;
    // Duration and position in the time format; 0 when not available (no
    // source, or a media-time duration of a file without a usable rate).
    int64_t GetDuration() const;
    int64_t GetPosition() const;
    void SetPosition(int64_t Value);
    // The source's frame size and coding name; false (arguments unchanged)
    // without one.
    bool GetVideoFormat(int32_t& Width, int32_t& Height, std::string& Format) const;
    // Average time per frame in 100 ns units; 0 when the file tells none.
    int64_t GetAvgFrameTime() const;

    // The frame at the position into Bitmap: ie24RGB of the frame's size, a
    // bitmap in a temporary file moved to memory first. Without a grabber,
    // or for a position without a frame, Bitmap stays as it was and the
    // result is false. Resize matters only to the windowless renderer.
    // Damaged (when given) tells a frame the decoder reported damaged: it is
    // delivered all the same, its missing parts concealed.
    bool GetFrame(TIEBitmap* Bitmap, bool Resize, bool* Damaged = nullptr);
    // Why the source file could not be opened or its last frame read;
    // empty when nothing failed.
    std::string SourceError() const;

    void SetNotifyWindow(TControl* Window, uint32_t FrameMessage, uint32_t EventMessage);
    TControl* NotifyWindow() const { return FNotifyWindow; }
    uint32_t FrameMessage() const { return FFrameMessage; }
    uint32_t EventMessage() const { return FEventMessage; }

    // The windowless renderer's calls: absent, nothing happens; the native
    // size is 0 x 0.
    void SetVideoPosition(const TRect& Source, const TRect& Destination);
    void GetNativeVideoSize(int32_t& Width, int32_t& Height) const;
    void RepaintVideo(TControl* Window, TCanvas* Dc);

private:
    // The frame of the current position, counted in frames.
    int64_t PositionFrame() const;

    bool FGraph = false;
    // Media control and seeking exist (not in a DVD graph without navigator).
    bool FControl = false;
    int32_t FState = 0;
    int32_t FTimeFormat = tfMediaTime;
    int64_t FPosition = 0;  // in frames
    std::shared_ptr<TVideoFrameSource> FSource;
    std::string FSourceError;
    std::vector<TIEVideoFormat> FVideoFormats;
    std::vector<std::string> FCrossbarInputs;
    TControl* FNotifyWindow = nullptr;
    uint32_t FFrameMessage = 0;
    uint32_t FEventMessage = 0;
};
