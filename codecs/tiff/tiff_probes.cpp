// Probes around the TIFF reader that work on whole TIFF structures: the HD
// Photo container test and the copy of descriptive and EXIF tags into a
// file already written.

#include "codecs/tiff/tiff_layout.h"
#include "codecs/tiff/tiffilt.h"
#include "core/metadata/ieexif.h"
#include "core/metadata/ietiff_handler.h"
#include "core/streams/iestreams.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "platform/system/streams.h"

namespace {

// The tags the metadata copy carries, in the order they are copied.
constexpr uint16_t CopiedTags[] = {
    271, 272, 306, 274, 282, 283, 296, 305, 315, 318, 531, 319, 529, 532, 33432, 18246,
    40091, 40092, 40093, 40094, 40095, 34665, 34853,
};

// Image width, image height, pixel format, image offset and image byte
// count of an HD Photo container.
constexpr uint16_t HdPhotoTags[] = {48256, 48257, 48129, 48320, 48321};

}  // namespace

bool HdPhotoIsFormat(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    bool Result = false;
    {
        TIEBufferedReadStream Buffered(Stream, 1024, false);
        TTiffIfd Ifd;
        Ifd.Stream = &Buffered;
        Ifd.Base = Position;
        Ifd.StreamSize = Buffered.GetSize();
        uint8_t Mark[2];
        int64_t First = 0;
        if (Ifd.StreamSize - Position > 8 && IESeekChecked(&Buffered, Position) && IEReadChecked(&Buffered, Mark, 2) &&
            Mark[0] == 'I' && Mark[1] == 'I' && TiffReadHeader(Ifd, First)) {
            bool Found = false;
            TiffReadIfdChain(Ifd, First, 0, Found);
            Result = Found;
            for (uint16_t Tag : HdPhotoTags)
                Result = Result && Ifd.Find(Tag) != nullptr;
        }
    }
    Stream->SetPosition(Position);
    return Result;
}

bool TiffCopyMetadataTags(TStream* SourceStream, TStream* DestStream, const std::string& SourceFileName,
                          const std::string& DestFileName, int32_t DestPage, const TIOParamsVals& Params)
{
    const std::vector<uint8_t> Exif = BuildExifBlock(Params, false, false);
    TMemoryStream Built;
    if (!Exif.empty())
        Built.Write(Exif.data(), int64_t(Exif.size()));
    Built.SetPosition(0);
    TIETIFFHandler Tags(&Built);

    TIETIFFHandler Target;
    int64_t Remembered = 0;
    if (SourceStream) {
        Remembered = SourceStream->GetPosition();
        Target.ReadStream(SourceStream);
    } else {
        Target.ReadFile(SourceFileName);
    }
    // A big-endian target takes none: the editor copies nothing between
    // structures of different byte order.
    for (uint16_t Tag : CopiedTags) {
        const int32_t Index = Tags.FindTag(0, Tag);
        if (Index >= 0)
            Target.CopyTag(0, Index, Tags, DestPage);
    }
    if (DestStream) {
        if (DestStream == SourceStream)
            DestStream->SetPosition(Remembered);
        Target.WriteStream(DestStream, -1);
    } else {
        Target.WriteFile(DestFileName, -1);
    }
    return true;
}
