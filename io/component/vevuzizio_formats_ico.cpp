// TVevuzIzIO: the ICO (file type 6) and CUR (file type 7) members.

#include <vector>

#include "codecs/ico/icofilt.h"
#include "core/mask/iemask.h"
#include "io/component/vevuzizio.h"

namespace {

// Loads icons and cursors and saves icons, all through the shared load and save frames. Both
// decoders may fill a mask, which the frame turns into the alpha channel once the picture is read.
// An icon save first gathers the wanted sizes and bit counts from Params and passes them to the
// encoder as two parallel lists. Cursors have no saver, so the save dispatch returns false for
// type 7.
constexpr int32_t IcoFileType = 6;
constexpr int32_t CurFileType = 7;

// ConvertForWriter keeps a bitmap in one of these formats and turns any other into ie24RGB. The
// conversion is done on IEBitmap itself, so the component's own picture stays converted after the
// save.
const TIEPixelFormatSet IcoWriterFormats{ie24RGB, ie1g};

// The images to write: the leading IcoSizes entries whose width is above
// 0, and as many leading IcoBitCounts.
void IcoSaveList(const TIOParamsVals& Params, std::vector<TSize>& Sizes, std::vector<int32_t>& BitCounts)
{
    Sizes.clear();
    BitCounts.clear();
    // The first width of 0 or less ends the list, even if valid entries follow: widths 64, 32, 0,
    // 16 give two images. Only IcoSizes bounds the loop, so IcoBitCounts needs an entry for each
    // size taken.
    for (size_t i = 0; i < Params.IcoSizes.size() && Params.IcoSizes[i].cx > 0; ++i) {
        Sizes.push_back(Params.IcoSizes[i]);
        BitCounts.push_back(Params.IcoBitCounts[i]);
    }
}

void EncodeIco(TStream* Target, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    std::vector<TSize> Sizes;
    std::vector<int32_t> BitCounts;
    IcoSaveList(Params, Sizes, BitCounts);
    // When the first width is 0, or IcoSizes is empty, both lists arrive here empty.
    IcoEncodeStream(Target, Bitmap, Params, Progress, Sizes, BitCounts);
}

}  // namespace

void TVevuzIzIO::LoadIcoFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadIcoFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{IcoFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                        IcoDecodeStream(Source, IEBitmap, *Params, false, Progress, AlphaMask, false);
                    });
}

void TVevuzIzIO::LoadIcoFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadIcoFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{IcoFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                      IcoDecodeStream(Source, IEBitmap, *Params, false, Progress, AlphaMask, false);
                  });
}

void TVevuzIzIO::SaveIcoToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveIcoToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, IcoWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodeIco(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveIcoToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveIcoToFile(FileName); });
        return;
    }
    // The conversion comes before the file is created; if it fails, the save ends with Aborting
    // set and an existing file is untouched.
    FrameSaveFile(FileName, IcoFileType, IcoWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        EncodeIco(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::LoadCurFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadCurFromStream(Stream); });
        return;
    }
    // The steps match the icon load except for the decoder and the file type, which the frame
    // records in Params.
    FrameLoadStream(Stream, TIELoadSteps{CurFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                        CurDecodeStream(Source, IEBitmap, *Params, false, Progress, AlphaMask, false);
                    });
}

void TVevuzIzIO::LoadCurFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadCurFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{CurFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask) {
                      CurDecodeStream(Source, IEBitmap, *Params, false, Progress, AlphaMask, false);
                  });
}
