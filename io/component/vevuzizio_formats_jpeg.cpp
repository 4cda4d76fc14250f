// TVevuzIzIO: the JPEG members (file type 3).

#include "codecs/jpeg/jpegfilt.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "io/component/jpeg_save_markers.h"
#include "io/component/vevuzizio.h"
#include "core/params/stream_header.h"

namespace {

// Loads and saves JPEG pictures through the shared frames. Stream members can deal with a tagged
// header in front of the picture: a load detects it by itself, a save writes it only when
// StreamHeaders is set. File members neither look for such a header nor write one; a file load
// reads through a buffer instead.
constexpr int32_t JpegFileType = 3;
constexpr int32_t ReadAheadBytes = 8192;
constexpr const char* JpegStreamTag = "JFIF";
// The writer takes colour and bilevel pictures; others become colour first.
const TIEPixelFormatSet JpegWriterFormats{ie24RGB, ie1g};

// The whole picture, colour converted, with its metadata and embedded
// profile applied.
void DecodeJpeg(TStream* Source, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    JpegDecodeStream(Source, nullptr, Bitmap, Params, Progress, false, false, true, false, true, true, -1,
                     Params.NativePixelFormat);
}

}  // namespace

void TVevuzIzIO::LoadJpegFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadJpegFromFile(FileName); });
        return;
    }
    // With true the bitmap is checked before the file is opened, so without a bitmap the file is
    // not touched. The name is also in Params before the view update and the finish notification.
    FrameLoadFile(FileName, true, TIELoadSteps{JpegFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      // The buffer reads from Source, so it must not outlive this call; the file
                      // is closed by the frame afterwards.
                      TIEBufferedReadStream ReadAhead(Source, ReadAheadBytes, true);
                      DecodeJpeg(&ReadAhead, IEBitmap, *Params, Progress);
                  });
}

void TVevuzIzIO::LoadJpegFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadJpegFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{JpegFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        // A stream header is recognised whatever StreamHeaders
                        // says; without one the picture starts right here.
                        const int64_t Start = Source->GetPosition();
                        std::string Tag;
                        int32_t Length = 0;
                        // ReadStreamHeader has to come first because it fills Tag and Length. A
                        // foreign tag or a negative length counts as no header.
                        const bool HasHeader =
                            ReadStreamHeader(Source, Tag, Length) && Tag == JpegStreamTag && Length >= 0;
                        // The attempt may have consumed bytes of the picture itself, so the
                        // decoder must start again from Start; the stream has to be seekable for
                        // this.
                        if (!HasHeader)
                            Source->SetPosition(Start);
                        DecodeJpeg(Source, IEBitmap, *Params, Progress);
                        // The position is set from the header, wherever the decoder stopped, so
                        // that data after the picture can be read next. With Start 100 and Length
                        // 5000 it becomes 5100 plus the header size.
                        if (HasHeader)
                            Source->SetPosition(Start + IEStreamHeaderSize + Length);
                    });
}

void TVevuzIzIO::SaveJpegToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveJpegToFile(FileName); });
        return;
    }
    // The markers are prepared inside the writer, so this happens only after the bitmap check and
    // conversion have succeeded, and an exception here discards the new file.
    FrameSaveFile(FileName, JpegFileType, JpegWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        PrepareJpegSaveMarkers(*Params);
        JpegEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveJpegToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveJpegToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, JpegWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        PrepareJpegSaveMarkers(*Params);
        if (!StreamHeaders) {
            JpegEncodeStream(Target, IEBitmap, *Params, Progress);
            return;
        }
        // The returned value ties the two header calls together: it must be kept across the
        // encoding and handed to CompleteStreamHeader, which runs only if the encoder returns
        // without throwing.
        const int64_t Header = BeginStreamHeader(Target, Aborting);
        JpegEncodeStream(Target, IEBitmap, *Params, Progress);
        CompleteStreamHeader(Target, Header, JpegStreamTag, Aborting);
    });
}
