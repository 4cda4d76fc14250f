#pragma once

// Reading a file for the open dialog's preview, away from the GUI thread:
// what kind of file it is, how many frames it has, its parameters and a
// picture small enough for the preview view. A picture that would need more
// than PreviewPixelCap pixels once decoded (after the reductions the
// formats offer: JPEG scaling, half-size camera raw, embedded previews) is
// not decoded at all, so a decompression bomb cannot eat the machine; its
// facts still show.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/open/preview_failure.h"

class TIEBitmap;
class TIOParamsVals;
class TVevuzIzIO;

struct TPreviewRequest {
    std::string FileName;
    // The preview view's size: the reduced decoders aim at it.
    int32_t ViewWidth = 233;
    int32_t ViewHeight = 217;
    // Only the parameters (the preview is switched off).
    bool ParamsOnly = false;
    // Multi-frame files become a grid of frames (no picture is decoded).
    bool ShowAllFrames = true;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
};

// Decoded pictures above this many pixels are refused (about 200 MB in
// 24-bit colour).
constexpr int64_t PreviewPixelCap = int64_t(64) * 1024 * 1024;

struct TPreviewOutcome {
    int64_t FileSize = 0;
    int32_t FileType = 0;
    // Frames, pages or images of the file (1 for a single picture).
    int32_t FrameCount = 1;
    // Shown as a grid of frames rather than one picture.
    bool MultiFrame = false;
    // The parameters of the file (of its first frame); FileType 0 when the
    // format was not recognised, and for an MPEG or WMV video, which has no
    // file type of its own.
    std::unique_ptr<TIOParamsVals> Params;
    // The parameters were read: a format recognised, or a video by its
    // name whose frames could be opened.
    bool Known = false;
    // Empty when nothing was decoded.
    std::unique_ptr<TIEBitmap> Picture;
    // Why no picture could be shown (None on success), for the panel to
    // word in its language; the size of a picture too large ("W x H").
    TPreviewFailure Failure = TPreviewFailure::None;
    std::string FailureSize;
    // The same in English with its detail (a reader's exception), for
    // logs and tests; empty on success.
    std::string Error;
    bool Cancelled = false;
};

// How many frames a file holds, by its detected type and extension (1 for
// a single picture or a count that cannot be read), and whether it is
// previewed as a grid of frames: AVI, DCX and the video extensions always
// (when their frames can be counted at all), GIF (while GIF can be read),
// TIFF and DICOM with more than one frame, HD Photo with more than one
// while its reader is built in.
struct TFileFrames {
    int32_t Count = 1;
    bool MultiFrame = false;
};
TFileFrames FileFramesOf(const std::string& FileName, int32_t FileType);
// GIF frames can be read only while a GIF decoder is installed.
bool GifReadable();

// Asks a load for no more than the preview needs: a picture of about
// ViewWidth x ViewHeight (JPEG decoded at a reduced scale), camera raw at
// half size or from its embedded preview, and a thumbnail the file carries.
void AskForPreviewSize(TIOParamsVals& Params, int32_t ViewWidth, int32_t ViewHeight);

// Does the whole read with IO (a component working on its own bitmap,
// whose picture becomes Outcome.Picture). Cancel is polled through the
// readers' progress; a cancelled read ends early with Cancelled set.
// Never raises.
void LoadPreview(TVevuzIzIO& IO, const TPreviewRequest& Request, TPreviewOutcome& Outcome,
                 const std::atomic<bool>* Cancel = nullptr, const std::function<void(int32_t)>& Progress = {});
