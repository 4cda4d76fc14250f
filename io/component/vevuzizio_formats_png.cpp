// TVevuzIzIO: the PNG members (file type 8).

#include "codecs/png/pngfilt.h"
#include "codecs/png/pngfiltw.h"
#include "core/convert/pixel_helpers.h"
#include "core/mask/iemask.h"
#include "io/component/vevuzizio.h"

namespace {

constexpr int32_t PngFileType = 8;

// The reader fills the alpha channel itself. The component's background
// goes in as the picture's and comes back from its bKGD chunk, so a file
// without one leaves it as it was.
void DecodePng(TVevuzIzIO& IO, TStream* Source, TIEProgressRecord& Progress)
{
    IO.Params->PngBackground = TColorToTRGB(IO.GetBackground());
    PngDecodeStream(Source, IO.IEBitmap, *IO.Params, Progress, false);
    IO.SetBackground(SwapColorRB(IO.Params->PngBackground));
}

// The alpha channel, when there is one, travels as a mask of its own.
void EncodePng(TVevuzIzIO& IO, TStream* Target, TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    if (IO.IEBitmap->HasAlphaChannel()) {
        AlphaMask = std::make_unique<TIEMask>();
        IO.IEBitmap->GetAlphaChannel()->CopyToMask(AlphaMask.get());
    }
    PngEncodeStream(Target, IO.IEBitmap, *IO.Params, Progress, AlphaMask.get());
}

}  // namespace

void TVevuzIzIO::LoadPngFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadPngFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, true, TIELoadSteps{PngFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      DecodePng(*this, Source, Progress);
                  });
}

void TVevuzIzIO::LoadPngFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadPngFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{PngFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        DecodePng(*this, Source, Progress);
                    });
}

void TVevuzIzIO::SavePngToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SavePngToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, PngFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodePng(*this, Target, Progress);
    });
}

void TVevuzIzIO::SavePngToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SavePngToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodePng(*this, Target, Progress);
    });
}
