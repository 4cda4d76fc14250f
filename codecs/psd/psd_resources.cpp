// The image resources: resolution, IPTC, ICC profile, XMP, the transparent
// index and the JPEG thumbnail, read and written.

#include "codecs/psd/psd_resources.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/jpeg/jpegfilt.h"
#include "codecs/psd/psd_layout.h"
#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieicc.h"
#include "core/metadata/ieiptc.h"
#include "core/streams/iestreams.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"

namespace {

// Decodes the JPEG behind the 28 header bytes into a bitmap of its own and copies it to Params at
// the end. A thumbnail that fails to decode therefore leaves an earlier ExifThumbnail as it was
// and HasThumbnail unset.
void ReadThumbnail(const std::vector<uint8_t>& Data, TIOParamsVals& Params, TPsdResourceFacts& Facts)
{
    if (Data.size() <= size_t(PsdThumbnailHeaderSize))
        return;
    // Only the JPEG form (format 1) is a picture we can decode.
    if (PsdGet32(Data.data()) != 1)
        return;
    TMemoryStream Jpeg;
    Jpeg.Write(Data.data() + PsdThumbnailHeaderSize, int64_t(Data.size()) - PsdThumbnailHeaderSize);
    // Writing left the position at the end; the decoder reads from the current one.
    Jpeg.SetPosition(0);
    // The thumbnail's own parameters and abort flag: a broken thumbnail
    // does not make the document unreadable.
    TIOParamsVals ThumbParams(nullptr);
    bool ThumbAborting = false;
    TIEProgressRecord ThumbProgress;
    ThumbProgress.Aborting = &ThumbAborting;
    auto Thumb = std::make_unique<TIEBitmap>();
    try {
        JpegDecodeStream(&Jpeg, nullptr, Thumb.get(), ThumbParams, ThumbProgress, false, false, false, false, true,
                         true, -1, false);
    } catch (...) {
        // Program failures such as exhausted memory go on to the caller; other exceptions just
        // mean there is no thumbnail.
        if (IsProgramFailure(std::current_exception()))
            throw;
        ThumbAborting = true;
    }
    if (ThumbAborting || Thumb->IsEmpty())
        return;
    if (!Params.ExifThumbnail)
        Params.ExifThumbnail = std::make_unique<TIEBitmap>();
    Params.ExifThumbnail->Assign(Thumb.get());
    Facts.HasThumbnail = !Params.ExifThumbnail->IsEmpty();
}

// Data holds one whole resource and is not empty, because the walk in PsdReadResources skips those
// of length 0. Ids not listed are ignored, and a resource too short for its fields leaves the
// earlier values alone.
void TakeResource(uint16_t Id, const std::vector<uint8_t>& Data, TIOParamsVals& Params, TPsdResourceFacts& Facts)
{
    const int32_t Size = int32_t(Data.size());
    switch (Id) {
    case psdResResolution:
        // Horizontal resolution at offset 0, two 16-bit unit fields, then the vertical one at
        // offset 8, so 12 bytes are enough. A value of 0x00480000 gives 72, and 72.5 (0x00488000)
        // gives 72 as well.
        if (Size >= 12) {
            // 16.16 fixed point, truncated.
            Params.SetDpiX(int32_t(PsdGet32(Data.data()) >> 16));
            Params.SetDpiY(int32_t(PsdGet32(Data.data() + 8) >> 16));
        }
        break;
    case psdResIptc:
        Params.IptcInfo.LoadFromBuffer(Data.data(), Size);
        break;
    case psdResIcc:
        Params.GetInputIccProfile()->LoadFromBuffer(Data.data(), Size);
        // Tells the reader's ToRgb that the input profile comes from this document.
        Facts.HasIcc = true;
        break;
    case psdResTransparentIndex:
        if (Size >= 2)
            Facts.TransparentIndex = PsdGet16(Data.data());
        break;
    case psdResXmp:
        Params.XmpInfo.assign(reinterpret_cast<const char*>(Data.data()), Data.size());
        break;
    case psdResThumbnail:
        ReadThumbnail(Data, Params, Facts);
        break;
    default:
        break;
    }
}

}  // namespace

// Walks the blocks up to End and hands each one with data to TakeResource. The first block that is
// malformed or crosses End stops the walk, and the facts gathered until then are returned. The
// stream may be left anywhere, so the caller positions it at End itself.
TPsdResourceFacts PsdReadResources(TStream* Stream, int64_t End, TIOParamsVals& Params)
{
    TPsdResourceFacts Facts;
    try {
        std::vector<uint8_t> Data;
        for (;;) {
            int64_t Pos = Stream->GetPosition();
            // Data of odd length are followed by a pad byte that their length does not count. A
            // block ending at position 105 is thus followed by the next at 106.
            if (Pos & 1)
                ++Pos;
            // Signature, id, an empty name and the length at the least.
            uint8_t Head[8];
            if (Pos + 12 > End || !IESeekChecked(Stream, Pos) || !IEReadChecked(Stream, Head, sizeof Head) ||
                std::memcmp(Head, PsdResourceSignature, 4) != 0)
                break;
            const uint16_t Id = PsdGet16(Head + 4);
            // The name: a length byte and the text, padded to an even size.
            const int64_t NameSize = (int64_t(Head[6]) + 2) & ~int64_t(1);
            uint8_t LengthBytes[4];
            // Head ends one byte behind the name's length byte, so the position has to be set anew
            // for names longer than that.
            if (!IESeekChecked(Stream, Pos + 6 + NameSize) || !IEReadChecked(Stream, LengthBytes, 4))
                break;
            const int64_t Length = PsdGet32(LengthBytes);
            const int64_t DataStart = Pos + 6 + NameSize + 4;
            // Checked before the block is read, so a length that leaves the resource section is
            // neither allocated nor read.
            if (DataStart + Length > End)
                break;
            if (Length == 0) {
                Stream->SetPosition(DataStart);
                continue;
            }
            Data.clear();
            if (!IEReadBlockChecked(Stream, Length, Data))
                break;
            TakeResource(Id, Data, Params, Facts);
            Stream->SetPosition(DataStart + Length);
        }
    } catch (...) {
        // A resource we cannot read ends the walk; the pictures may still
        // be good. Memory run out is not the file's doing.
        if (IsProgramFailure(std::current_exception()))
            throw;
    }
    return Facts;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Writes resource blocks in the form PsdReadResources walks. The failure flag belongs to the
// caller and is shared by reference, so one test after the last block covers the lot.
class TResourceWriter {
public:
    TResourceWriter(TStream* Stream, bool& Failed) : FStream(Stream), FFailed(Failed) {}

    // "8BIM", the id, an empty name, the length, the data and a pad byte to
    // an even length.
    void Put(uint16_t Id, const void* Data, int64_t Size)
    {
        // An empty resource is left out altogether, which lets callers pass an empty result
        // without a test. The upper limit keeps the size within the 32-bit length field.
        if (Size <= 0 || Size > int64_t(UINT32_MAX) - 1)
            return;
        uint8_t Head[12];
        std::memcpy(Head, PsdResourceSignature, 4);
        PsdPut16(Head + 4, Id);
        PsdPut16(Head + 6, 0);
        PsdPut32(Head + 8, uint32_t(Size));
        StreamWriteFlagged(FStream, FFailed, Head, sizeof Head);
        StreamWriteFlagged(FStream, FFailed, Data, Size);
        // The pad byte is not counted in the length written above; the reader finds the next block
        // by rounding its position up to even.
        if (Size & 1) {
            const uint8_t Zero = 0;
            StreamWriteFlagged(FStream, FFailed, &Zero, 1);
        }
    }

private:
    TStream* FStream;
    bool& FFailed;
};

// Builds the 28-byte header and the JPEG data in one buffer. If encoding fails the result is
// empty, and Put then writes no thumbnail, so the document is saved without one.
std::vector<uint8_t> ThumbnailResource(TIEBitmap* Thumbnail)
{
    TMemoryStream Jpeg;
    TIOParamsVals JpegParams(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    try {
        JpegEncodeStream(&Jpeg, Thumbnail, JpegParams, Progress);
    } catch (...) {
        Aborting = true;
    }
    if (Aborting || Jpeg.GetSize() == 0)
        return {};
    const int64_t W = Thumbnail->GetWidth(), H = Thumbnail->GetHeight();
    // Rows of the uncompressed form are padded to 32 bits.
    const int64_t RowBytes = (W * 24 + 31) / 32 * 4;
    std::vector<uint8_t> Data(size_t(PsdThumbnailHeaderSize + Jpeg.GetSize()));
    uint8_t* P = Data.data();
    // Format 1, the JPEG form, which is also the one ReadThumbnail accepts.
    PsdPut32(P, 1);
    PsdPut32(P + 4, uint32_t(W));
    PsdPut32(P + 8, uint32_t(H));
    PsdPut32(P + 12, uint32_t(RowBytes));
    PsdPut32(P + 16, uint32_t(RowBytes * H));
    PsdPut32(P + 20, uint32_t(Jpeg.GetSize()));
    PsdPut16(P + 24, 24);
    PsdPut16(P + 26, 1);
    std::memcpy(P + PsdThumbnailHeaderSize, Jpeg.Memory(), size_t(Jpeg.GetSize()));
    return Data;
}

}  // namespace

// Writes the section with a zero length first and fills that in at the end, since the size is
// known only after the optional blocks are out. The stream must therefore be able to seek back.
void PsdWriteResources(TStream* Stream, bool& Failed, TIOParamsVals& Params)
{
    const int64_t LengthAt = Stream->GetPosition();
    uint8_t Placeholder[4] = {0, 0, 0, 0};
    StreamWriteFlagged(Stream, Failed, Placeholder, 4);
    TResourceWriter W(Stream, Failed);

    uint8_t Resolution[16];
    // The 16.16 form that TakeResource shifts back: 72 is stored as 0x00480000. The units after
    // each value are 1, pixels per inch and a display unit of inches.
    PsdPut32(Resolution, uint32_t(Params.DpiX()) << 16);
    PsdPut16(Resolution + 4, 1);
    PsdPut16(Resolution + 6, 1);
    PsdPut32(Resolution + 8, uint32_t(Params.DpiY()) << 16);
    PsdPut16(Resolution + 12, 1);
    PsdPut16(Resolution + 14, 1);
    W.Put(psdResResolution, Resolution, sizeof Resolution);

    if (Params.IptcInfo.Count() > 0) {
        void* Buffer = nullptr;
        int32_t Length = 0;
        Params.IptcInfo.SaveToBuffer(Buffer, Length, false);
        W.Put(psdResIptc, Buffer, Length);
        // SaveToBuffer hands over the buffer, and it is released here with free once Put has
        // written it.
        std::free(Buffer);
    }
    if (Params.InputIccProfile && Params.InputIccProfile->RawLength() > 0)
        W.Put(psdResIcc, Params.InputIccProfile->RawProfile(), Params.InputIccProfile->RawLength());
    if (Params.ExifThumbnail && !Params.ExifThumbnail->IsEmpty()) {
        const std::vector<uint8_t> Thumb = ThumbnailResource(Params.ExifThumbnail.get());
        W.Put(psdResThumbnail, Thumb.data(), int64_t(Thumb.size()));
    }
    if (!Params.XmpInfo.empty())
        W.Put(psdResXmp, Params.XmpInfo.data(), int64_t(Params.XmpInfo.size()));

    // After a failed write the positions can't be relied on, so the length is not patched.
    if (Failed)
        return;
    const int64_t End = Stream->GetPosition();
    uint8_t Length[4];
    // The length field does not count itself. With the resolution block alone that is 12 + 16 =
    // 28.
    PsdPut32(Length, uint32_t(End - LengthAt - 4));
    Stream->SetPosition(LengthAt);
    StreamWriteFlagged(Stream, Failed, Length, 4);
    // Back to the end, so that the caller's next section follows the resources and does not
    // overwrite them.
    Stream->SetPosition(End);
}
