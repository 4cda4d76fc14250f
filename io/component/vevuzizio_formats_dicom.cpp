// TVevuzIzIO: the DICOM members (file type 28). The reader decides the
// picture's size and depth itself and leaves resolution alone, so only the
// view is updated after it: no default resolution, no square-pixel
// adjustment, no resolution passed to the view.

#include "codecs/dicom/iedicom.h"
#include "io/component/vevuzizio.h"

namespace {

constexpr int32_t DicomFileType = 28;

}  // namespace

// Frame Params->ImageIndex; a file that cannot be opened leaves Aborting
// set.
void TVevuzIzIO::LoadDicomFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadDicomFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, true, TIELoadSteps{DicomFileType, false, false, false},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      DicomDecodeStream(Source, *Params, IEBitmap, Progress, false);
                  });
}

void TVevuzIzIO::LoadDicomFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadDicomFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{DicomFileType, false, false, false},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        DicomDecodeStream(Source, *Params, IEBitmap, Progress, false);
                    });
}
