// TVevuzIzIO: the Targa members (file type 11).

#include "codecs/tga/ietgafil.h"
#include "core/mask/iemask.h"
#include "io/component/vevuzizio.h"

namespace {

// Moves Targa pictures between the component's bitmap and files or streams, transparency included.
// Each member either queues a call to itself on an I/O thread or lets a frame function run one of
// the two helpers below, which the file and stream members share. On loading, a mask travels from
// the decoder out to the frame; on saving, a copy of the alpha channel goes to the encoder.
constexpr int32_t TgaFileType = 11;
const TIEPixelFormatSet TgaWriterFormats{ie24RGB, ie1g};

// Transparency arrives as a mask, which the frame makes the alpha channel.
void DecodeTga(TVevuzIzIO& IO, TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask)
{
    TgaDecodeStream(Source, IO.IEBitmap, *IO.Params, Progress, false, AlphaMask, false);
}

// The alpha channel, when there is one, is written as 32-bit pixels.
void EncodeTga(TVevuzIzIO& IO, TStream* Target, TIEProgressRecord& Progress)
{
    // Stays null for a bitmap without alpha, and the encoder is then passed null. Otherwise the
    // mask is a copy owned here and freed on return, so its pointer is good only during the
    // encoder call.
    std::unique_ptr<TIEMask> AlphaMask;
    if (IO.IEBitmap->HasAlphaChannel()) {
        AlphaMask = std::make_unique<TIEMask>();
        IO.IEBitmap->GetAlphaChannel()->CopyToMask(AlphaMask.get());
    }
    TgaEncodeStream(Target, IO.IEBitmap, *IO.Params, Progress, AlphaMask.get());
}

}  // namespace

void TVevuzIzIO::LoadTgaFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadTgaFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, true, TIELoadSteps{TgaFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                      DecodeTga(*this, Source, Progress, AlphaMask);
                  });
}

void TVevuzIzIO::LoadTgaFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadTgaFromStream(Stream); });
        return;
    }
    TIELoadSteps Steps{TgaFileType};
    // A load from a stream leaves the view's resolution alone; LoadTgaFromFile keeps the default
    // for this step.
    Steps.ViewDpi = false;
    FrameLoadStream(Stream, Steps,
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                        DecodeTga(*this, Source, Progress, AlphaMask);
                    });
}

void TVevuzIzIO::SaveTgaToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveTgaToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, TgaFileType, TgaWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodeTga(*this, Target, Progress);
    });
}

void TVevuzIzIO::SaveTgaToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveTgaToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, TgaWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodeTga(*this, Target, Progress);
    });
}
