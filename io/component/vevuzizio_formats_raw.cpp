// TVevuzIzIO: the headerless raw members (file type 21).

#include <array>

#include "core/mask/iemask.h"
#include "io/component/vevuzizio.h"
#include "io/raw/rawpixels.h"

namespace {

constexpr int32_t RawPixelsFileType = 21;

// The bitmap keeps the size and pixel format the caller gave it (and an
// ie8p palette); its pixels are the stream's. The frame declared the old
// pixels void before the read, so they are allocated again, blank, first.
void DecodeRawPixels(TIEBitmap* Bitmap, TStream* Source, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Bitmap->IsEmpty()) {
        IEProgressAbort(Progress);
        return;
    }
    std::array<TRGB, 256> Palette{};
    const bool Indexed = Format == ie8p;
    if (Indexed)
        for (int32_t i = 0; i < 256; ++i)
            Palette[size_t(i)] = Bitmap->GetPaletteEntry(i);
    const int32_t PaletteUsed = Bitmap->PaletteUsed;
    if (!Bitmap->Allocate(Width, Height, Format)) {
        IEProgressAbort(Progress);
        return;
    }
    if (Indexed) {
        for (int32_t i = 0; i < 256; ++i)
            Bitmap->SetPaletteEntry(i, TRGBToPacked(Palette[size_t(i)]));
        Bitmap->PaletteUsed = PaletteUsed;
    }
    RawPixelsDecodeStream(Source, Bitmap, Params, Progress);
}

}  // namespace

void TVevuzIzIO::LoadRawPixelsFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadRawPixelsFromStream(Stream); });
        return;
    }
    // No resolution comes with raw pixels: none of the resolution steps.
    FrameLoadStream(Stream, TIELoadSteps{RawPixelsFileType, false, false, false},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        DecodeRawPixels(IEBitmap, Source, *Params, Progress);
                    });
}

void TVevuzIzIO::LoadRawPixelsFromFile(const std::string& FileName)
{
    if (FileName.empty())
        return;
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadRawPixelsFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{RawPixelsFileType, false, false, false},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      DecodeRawPixels(IEBitmap, Source, *Params, Progress);
                  });
}
