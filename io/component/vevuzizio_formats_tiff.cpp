// TVevuzIzIO: the TIFF members (file type 1). The loaders read page
// Params->TiffImageIndex and return the file's page count; the savers write
// a new one-page file.

#include <memory>

#include "codecs/tiff/tiffilt.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "core/params/stream_header.h"
#include "io/registry/io_globals.h"

namespace {

// Runs the TIFF codec inside the component's load and save frames, or queues the call on an I/O
// thread. Both loaders read through a buffered stream laid over the source and get the page count
// from the decoder by way of a captured local. With StreamHeaders on, the stream loader expects a
// tag and a length before the picture and the stream saver writes them; the file members do not
// look at that setting.
constexpr int32_t TiffFileType = 1;
constexpr int32_t ReadAheadBytes = 8192;
constexpr const char* TiffStreamTag = "TIFF";

}  // namespace

int32_t TVevuzIzIO::LoadTiffFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(2, [this, FileName] { LoadTiffFromFile(FileName); });
        // The page count is not known yet, so a queued call returns -1; the count from the
        // thread's own call is dropped.
        return -1;
    }
    // Captured by reference, which relies on the frame running the lambda before it returns. It
    // stays 0 when the decoder is never reached.
    int32_t PageCount = 0;
    FrameLoadFile(FileName, false, TIELoadSteps{TiffFileType},
                  [this, &PageCount](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& Mask) {
                      TIEBufferedReadStream ReadAhead(Source, ReadAheadBytes, DefRelativeOrigin);
                      TiffDecodeStream(IEBitmap, &ReadAhead, PageCount, Params, Progress, false, Mask, false,
                                       false, false);
                  });
    return PageCount;
}

int32_t TVevuzIzIO::LoadTiffFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(4, [this, Stream] { LoadTiffFromStream(Stream); });
        return -1;
    }
    int32_t PageCount = 0;
    FrameLoadStream(Stream, TIELoadSteps{TiffFileType},
                    [this, &PageCount](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& Mask) {
                        // Stays -1 when no header is read, and the source is then not repositioned
                        // after decoding.
                        int64_t End = -1;
                        {
                            // Lives in a block of its own, so that it is destroyed before the
                            // source is repositioned.
                            TIEBufferedReadStream ReadAhead(Source, ReadAheadBytes, DefRelativeOrigin);
                            if (StreamHeaders) {
                                std::string Tag;
                                int32_t Length = 0;
                                // The whole tag must match. The return below ends only the lambda:
                                // the method itself still returns, with a page count of 0.
                                if (!ReadStreamHeader(&ReadAhead, Tag, Length) || Tag != TiffStreamTag ||
                                    Length < 0) {
                                    Aborting = true;
                                    return;
                                }
                                // Worked out before decoding moves the position: read at 100 with
                                // a Length of 5000, it gives 5100.
                                End = ReadAhead.GetPosition() + Length;
                            }
                            // The picture's offsets count from where it starts
                            // in the stream, behind a stream header or not.
                            TiffDecodeStream(IEBitmap, &ReadAhead, PageCount, Params, Progress, false, Mask, true,
                                             false, false);
                        }
                        // The read-ahead leaves the source wherever it read
                        // last; the next picture starts right behind this one.
                        if (End >= 0)
                            Source->SetPosition(End);
                    });
    return PageCount;
}

void TVevuzIzIO::SaveTiffToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveTiffToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, TiffFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        TiffEncodeStream(Target, false, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveTiffToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveTiffToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        // Without headers the stream gets the bare TIFF, which LoadTiffFromStream accepts only
        // with StreamHeaders off as well.
        if (!StreamHeaders) {
            TiffEncodeStream(Target, false, IEBitmap, *Params, Progress);
            return;
        }
        // The picture's offsets count from its own header, behind ours.
        const int64_t Header = BeginStreamHeader(Target, Aborting);
        TiffEncodeStream(Target, false, IEBitmap, *Params, Progress);
        CompleteStreamHeader(Target, Header, TiffStreamTag, Aborting);
    });
}
