// TVevuzIzIO: the PCX members (file type 4) and the DCX members (file
// type 19).

#include <memory>

#include "codecs/pcx/pcxfilter.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "core/params/stream_header.h"

namespace {

// Reads and writes PCX and DCX pictures, between the component's bitmap and files or streams. Each
// member either queues a call to itself on an I/O thread or passes a codec lambda to a frame
// function. Only the PCX stream members look at StreamHeaders: with it on, the saver puts a tag
// and a length before the picture and the loader uses them to find its end, so that pictures can
// follow one another in a stream.
constexpr int32_t PcxFileType = 4;
constexpr int32_t DcxFileType = 19;
constexpr const char* PcxStreamTag = "PCX2";
// The older stream header: "PCX" and one more byte, no length.
constexpr int64_t OldPcxHeaderSize = 4;
// The writer takes colour and bilevel pictures; others become colour first.
const TIEPixelFormatSet PcxWriterFormats{ie24RGB, ie1g};

// Bytes from the current position to the end: at position 104 of a 1000-byte stream it gives 896.
// It serves where no header tells the picture's length, so whatever follows the picture is counted
// in.
int64_t RestOf(TStream* Stream)
{
    return Stream->GetSize() - Stream->GetPosition();
}

}  // namespace

void TVevuzIzIO::LoadPcxFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadPcxFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{PcxFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        if (!StreamHeaders) {
                            PcxDecodeStream(Source, IEBitmap, *Params, RestOf(Source), Progress, false);
                            return;
                        }
                        // Taken before the header is read, because both header forms are measured
                        // from here.
                        const int64_t Start = Source->GetPosition();
                        std::string Tag;
                        int32_t Length = 0;
                        const bool Read = ReadStreamHeader(Source, Tag, Length);
                        // Comparing three characters lets the current and the older tag through
                        // alike. A shorter or empty tag counts as different and does not throw, as
                        // position 0 is valid in any string.
                        if (!Read || Tag.compare(0, 3, "PCX") != 0) {
                            Aborting = true;
                            return;
                        }
                        if (Tag == PcxStreamTag) {
                            // The length is a signed number from the stream. Zero passes; a
                            // negative one would move the position below backwards.
                            if (Length < 0) {
                                Aborting = true;
                                return;
                            }
                            // The decoder is given the stored length. Wherever it stops, the
                            // position is then set from Start: with Start 100 and Length 5000, to
                            // 5100 plus the header size.
                            PcxDecodeStream(Source, IEBitmap, *Params, Length, Progress, false);
                            // The next picture starts right behind this one.
                            Source->SetPosition(Start + IEStreamHeaderSize + Length);
                            return;
                        }
                        // A tag that begins with PCX but is not PCX2 lands here. Whatever
                        // ReadStreamHeader consumed, the position goes to just behind the four old
                        // bytes: with Start 100 the picture begins at 104.
                        Source->SetPosition(Start + OldPcxHeaderSize);
                        PcxDecodeStream(Source, IEBitmap, *Params, RestOf(Source), Progress, false);
                    });
}

void TVevuzIzIO::LoadPcxFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadPcxFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{PcxFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      PcxDecodeStream(Source, IEBitmap, *Params, RestOf(Source), Progress, false);
                  });
}

void TVevuzIzIO::SavePcxToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SavePcxToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, PcxWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        if (!StreamHeaders) {
            PcxEncodeStream(Target, IEBitmap, *Params, Progress);
            return;
        }
        // The length is not known until the picture is written, so the header is begun here and
        // the returned value is kept for CompleteStreamHeader to finish it.
        const int64_t Header = BeginStreamHeader(Target, Aborting);
        PcxEncodeStream(Target, IEBitmap, *Params, Progress);
        // A picture that was not written whole gets no length: no reader
        // takes the placeholder for a finished header.
        if (!Aborting)
            CompleteStreamHeader(Target, Header, PcxStreamTag, Aborting);
    });
}

void TVevuzIzIO::SavePcxToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SavePcxToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, PcxFileType, PcxWriterFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        PcxEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::LoadDcxFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadDcxFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{DcxFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        DcxDecodeStream(Source, IEBitmap, *Params, Progress, false);
                    });
}

void TVevuzIzIO::LoadDcxFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadDcxFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{DcxFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      DcxDecodeStream(Source, IEBitmap, *Params, Progress, false);
                  });
}

// The stream saver replaces whatever the stream held with a container of
// this one page; the file saver writes a new file of one page.
void TVevuzIzIO::SaveDcxToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveDcxToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        // The position goes back to 0 as well: writing on from an old one would leave a gap before
        // the container.
        Target->SetSize(0);
        Target->SetPosition(0);
        DcxEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveDcxToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveDcxToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, DcxFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        DcxEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}
