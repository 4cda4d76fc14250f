// TVevuzIzIO: the PNM members (file type 12) and the WBMP members (file
// type 16).

#include "codecs/pnm/pnmfilt.h"
#include "core/mask/iemask.h"
#include "io/component/vevuzizio.h"

namespace {

constexpr int32_t PnmFileType = 12;
constexpr int32_t WbmpFileType = 16;

// A saved file keeps a 48-bit picture's depth; a stream gets it as 24-bit.
const TIEPixelFormatSet PnmFileFormats{ie24RGB, ie1g, ieRGB48};
const TIEPixelFormatSet PnmStreamFormats{ie24RGB, ie1g};
const TIEPixelFormatSet WbmpFormats{ie24RGB, ie1g};

}  // namespace

void TVevuzIzIO::LoadPxmFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadPxmFromFile(FileName); });
        return;
    }
    // The view keeps its resolution: these files carry none.
    TIELoadSteps Steps{PnmFileType};
    Steps.ViewDpi = false;
    FrameLoadFile(FileName, true, Steps,
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      PnmDecodeStream(Source, IEBitmap, *Params, Progress, false);
                  });
}

void TVevuzIzIO::LoadPxmFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadPxmFromStream(Stream); });
        return;
    }
    TIELoadSteps Steps{PnmFileType};
    Steps.ViewDpi = false;
    FrameLoadStream(Stream, Steps, [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
        PnmDecodeStream(Source, IEBitmap, *Params, Progress, false);
    });
}

void TVevuzIzIO::SavePxmToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SavePxmToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, PnmFileType, PnmFileFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        PnmEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SavePxmToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SavePxmToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, PnmStreamFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        PnmEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::LoadWbmpFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadWbmpFromFile(FileName); });
        return;
    }
    // No resolution in the file, and its pixels are square.
    TIELoadSteps Steps{WbmpFileType};
    Steps.SquarePixels = false;
    Steps.ViewDpi = false;
    FrameLoadFile(FileName, true, Steps,
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      WbmpDecodeStream(Source, IEBitmap, *Params, Progress, false);
                  });
}

void TVevuzIzIO::LoadWbmpFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadWbmpFromStream(Stream); });
        return;
    }
    TIELoadSteps Steps{WbmpFileType};
    Steps.SquarePixels = false;
    Steps.ViewDpi = false;
    FrameLoadStream(Stream, Steps, [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
        WbmpDecodeStream(Source, IEBitmap, *Params, Progress, false);
    });
}

// A picture larger than a WBMP takes is saved cut to its top-left part: the
// file is complete and put in place, and Aborting afterwards tells the
// caller that it does not hold the whole picture.
void TVevuzIzIO::SaveWbmpToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveWbmpToFile(FileName); });
        return;
    }
    bool Cropped = false;
    FrameSaveFile(FileName, WbmpFileType, WbmpFormats, [this, &Cropped](TStream* Target, TIEProgressRecord& Progress) {
        WbmpEncodeStream(Target, IEBitmap, *Params, Progress, &Cropped);
    });
    if (Cropped)
        Aborting = true;
}

void TVevuzIzIO::SaveWbmpToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveWbmpToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, WbmpFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        WbmpEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}
