// TVevuzIzIO: the BMP members (file type 5).

#include "core/mask/iemask.h"
#include "io/bmp/bmpfilt.h"
#include "io/component/vevuzizio.h"

namespace {

// Loads and saves BMP pictures by handing a decoder or encoder to the shared load and save frames,
// which see to the bitmap check, the abort flag and the finish notification. Each member first
// asks ShouldRunAsync and, if told so, queues a call to itself; that second call must find
// ShouldRunAsync false to reach the frame.
constexpr int32_t BmpFileType = 5;

// The data size is taken from the file, which starts with its file header;
// a 32-bit picture's transparency arrives as a mask unless ignored.
void DecodeBmp(TStream* Source, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
               std::unique_ptr<TIEMask>& AlphaMask)
{
    // The last argument is the ignore flag, hence the negation: BmpAlphaChannel true passes false.
    // A mask left in AlphaMask is copied into the alpha channel by FrameLoadBody, unless the
    // bitmap came out empty.
    BmpDecodeStream(Source, Bitmap, 0, Params, Progress, false, false, AlphaMask, !Params.BmpAlphaChannel);
}

void EncodeBmp(TStream* Target, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    BmpEncodeStream(Target, Bitmap, Params, Progress, Params.BmpAlphaChannel);
}

}  // namespace

void TVevuzIzIO::LoadBmpFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        // Only the pointer is captured, so the stream has to live until the task has finished.
        RunOnIOThread(1, [this, Stream] { LoadBmpFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{BmpFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                        DecodeBmp(Source, IEBitmap, *Params, Progress, AlphaMask);
                    });
}

void TVevuzIzIO::LoadBmpFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        // The name is captured by copy, since the caller's string may be gone when the task runs.
        RunOnIOThread(0, [this, FileName] { LoadBmpFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{BmpFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                      DecodeBmp(Source, IEBitmap, *Params, Progress, AlphaMask);
                  });
}

void TVevuzIzIO::SaveBmpToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveBmpToStream(Stream); });
        return;
    }
    // The empty set makes ConvertForWriter return at once, so the encoder gets the bitmap in its
    // present pixel format.
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodeBmp(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveBmpToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveBmpToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, BmpFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodeBmp(Target, IEBitmap, *Params, Progress);
    });
}
