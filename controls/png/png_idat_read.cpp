// Reading the image data: the zlib stream that runs through one or more
// consecutive "IDAT" chunks is inflated row by row, each row un-filtered
// and stored into the header's picture.

#include <cstring>
#include <vector>

#include <zlib.h>

#include "controls/png/png_layout.h"
#include "controls/png/png_stream_io.h"
#include "controls/png/pngimage.h"
#include "platform/system/streams.h"

namespace {

constexpr int64_t InputBlock = 65535;

// Inflated bytes across the chunk boundaries of the image data, with each
// chunk's CRC checked over all of its bytes.
class TImageDataInput {
public:
    TImageDataInput(TStream& Stream, int32_t Length) : stream_(Stream), input_(size_t(InputBlock))
    {
        PngCheckChunkLength(Stream, uint32_t(Length));
        crc_ = PngCrc(0, "IDAT", 4);
        chunkEnd_ = Stream.GetPosition() + Length;
        std::memset(&z_, 0, sizeof z_);
        const int r = inflateInit(&z_);
        if (r != Z_OK)
            RaisePngZlibError(r);
    }
    ~TImageDataInput() { inflateEnd(&z_); }

    // Fills Buffer with Count inflated bytes; fewer only when the zlib
    // stream ends.
    size_t Read(uint8_t* Buffer, size_t Count)
    {
        z_.next_out = Buffer;
        z_.avail_out = uInt(Count);
        while (z_.avail_out > 0 && !ended_) {
            if (z_.avail_in == 0)
                Refill();
            const int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END)
                ended_ = true;
            else if (r == Z_NEED_DICT)
                RaisePngZlibError(Z_DATA_ERROR);
            else if (r < 0 && r != Z_BUF_ERROR)
                RaisePngZlibError(r);
        }
        return Count - z_.avail_out;
    }

    // The image is complete: the rest of the current chunk still counts for
    // its CRC, which is then checked; the stream is left after it.
    void Finish()
    {
        for (int64_t Left = chunkEnd_ - stream_.GetPosition(); Left > 0; Left = chunkEnd_ - stream_.GetPosition()) {
            const int64_t n = Left < InputBlock ? Left : InputBlock;
            PngReadExact(stream_, input_.data(), n);
            crc_ = PngCrc(crc_, input_.data(), size_t(n));
        }
        PngReadAndCheckCrc(stream_, crc_);
    }

private:
    // More input: the next block of the current chunk, or, at its end, the
    // next chunk, which must be image data too.
    void Refill()
    {
        while (stream_.GetPosition() >= chunkEnd_) {
            PngReadAndCheckCrc(stream_, crc_);
            uint8_t Head[8];
            PngReadExact(stream_, Head, 8);
            if (std::memcmp(Head + 4, "IDAT", 4) != 0)
                throw EPNGMissingMultipleIDAT();
            const uint32_t Length = PngReadBE32(Head);
            PngCheckChunkLength(stream_, Length);
            crc_ = PngCrc(0, Head + 4, 4);
            chunkEnd_ = stream_.GetPosition() + Length;
        }
        const int64_t Left = chunkEnd_ - stream_.GetPosition();
        const int64_t n = Left < InputBlock ? Left : InputBlock;
        PngReadExact(stream_, input_.data(), n);
        crc_ = PngCrc(crc_, input_.data(), size_t(n));
        z_.next_in = input_.data();
        z_.avail_in = uInt(n);
    }

    TStream& stream_;
    std::vector<uint8_t> input_;
    z_stream z_;
    uint32_t crc_ = 0;
    int64_t chunkEnd_ = 0;
    bool ended_ = false;
};

inline uint8_t PackedSample(const uint8_t* Src, int64_t i, int Depth)
{
    switch (Depth) {
    case 1: return (Src[i >> 3] >> (7 - (i & 7))) & 1;
    case 2: return (Src[i >> 2] >> (6 - 2 * (i & 3))) & 3;
    case 4: return (Src[i >> 1] >> (i & 1 ? 0 : 4)) & 15;
    default: return Src[i];
    }
}

inline void OrPackedSample(uint8_t* Dst, int64_t x, int Depth, uint8_t v)
{
    switch (Depth) {
    case 1: Dst[x >> 3] |= uint8_t(v << (7 - (x & 7))); break;
    case 4: Dst[x >> 1] |= uint8_t(v << (x & 1 ? 0 : 4)); break;
    default: Dst[x] = v; break;
    }
}

// One decoded row (or pass row) of Count pixels into stored row Row, at
// columns ColumnStart, ColumnStart + ColumnIncrement...
void StoreRow(TChunkIHDR& H, const uint8_t* Src, int32_t Row, int64_t ColumnStart, int64_t ColumnIncrement,
              int64_t Count, const uint8_t* Gamma)
{
    uint8_t* Dst = H.StoredRow(Row);
    uint8_t* Alpha = H.AlphaRow(Row);
    const bool Deep = H.BitDepth == 16;
    switch (H.ColorType) {
    case 0:
    case 3:
        if (H.BitDepth == 2) {
            // Two bits become four: a palette index stays, a grey sample has
            // its bits repeated so that the 16-level ramp shows its level.
            const uint8_t Scale = H.ColorType == 0 ? 5 : 1;
            for (int64_t i = 0; i < Count; ++i)
                OrPackedSample(Dst, ColumnStart + i * ColumnIncrement, 4, uint8_t(PackedSample(Src, i, 2) * Scale));
        } else if (Deep) {
            for (int64_t i = 0; i < Count; ++i)
                Dst[ColumnStart + i * ColumnIncrement] = Src[2 * i];
        } else if (ColumnIncrement == 1 && ColumnStart == 0) {
            std::memcpy(Dst, Src, size_t(PngBytesForPixels(Count, H.ColorType, H.BitDepth)));
        } else {
            for (int64_t i = 0; i < Count; ++i)
                OrPackedSample(Dst, ColumnStart + i * ColumnIncrement, H.BitDepth, PackedSample(Src, i, H.BitDepth));
        }
        break;
    case 2: {
        const int Step = Deep ? 6 : 3, Lo = Deep ? 2 : 1;
        for (int64_t i = 0; i < Count; ++i) {
            const uint8_t* s = Src + i * Step;
            uint8_t* d = Dst + (ColumnStart + i * ColumnIncrement) * 3;
            d[0] = Gamma[s[2 * Lo]];
            d[1] = Gamma[s[Lo]];
            d[2] = Gamma[s[0]];
        }
        break;
    }
    case 4: {
        const int Step = Deep ? 4 : 2, Lo = Deep ? 2 : 1;
        for (int64_t i = 0; i < Count; ++i) {
            const int64_t x = ColumnStart + i * ColumnIncrement;
            Dst[x] = Src[i * Step];
            Alpha[x] = Src[i * Step + Lo];
        }
        break;
    }
    case 6: {
        const int Step = Deep ? 8 : 4, Lo = Deep ? 2 : 1;
        for (int64_t i = 0; i < Count; ++i) {
            const uint8_t* s = Src + i * Step;
            const int64_t x = ColumnStart + i * ColumnIncrement;
            uint8_t* d = Dst + x * 3;
            d[0] = Gamma[s[2 * Lo]];
            d[1] = Gamma[s[Lo]];
            d[2] = Gamma[s[0]];
            Alpha[x] = s[3 * Lo];
        }
        break;
    }
    default: break;
    }
}

// Reads, un-filters and stores Rows rows of Pixels pixels.
void ReadRows(TImageDataInput& Input, TChunkIHDR& H, const uint8_t* Gamma, int64_t Pixels, int64_t Rows,
              int64_t RowStart, int64_t RowIncrement, int64_t ColumnStart, int64_t ColumnIncrement)
{
    const int64_t RowBytes = PngBytesForPixels(Pixels, H.ColorType, H.BitDepth);
    if (RowBytes == 0 || Rows == 0)
        return;
    const size_t Offset = size_t(PngPixelOffset(H.ColorType, H.BitDepth));
    std::vector<uint8_t> A(size_t(RowBytes) + 1, 0), B(size_t(RowBytes) + 1, 0);
    uint8_t* Current = A.data();
    uint8_t* Previous = B.data();
    for (int64_t r = 0; r < Rows; ++r) {
        if (Input.Read(Current, size_t(RowBytes) + 1) != size_t(RowBytes) + 1)
            throw EPNGMissingMultipleIDAT();
        if (!PngUnfilterRow(Current[0], Current + 1, Previous + 1, size_t(RowBytes), Offset))
            RaisePngZlibError(Z_DATA_ERROR);
        StoreRow(H, Current + 1, int32_t(RowStart + r * RowIncrement), ColumnStart, ColumnIncrement, Pixels, Gamma);
        std::swap(Current, Previous);
    }
}

} // namespace

TChunkIDAT::TChunkIDAT(TPNGObject* Owner) : TChunk(Owner) { SetChunkType("IDAT"); }

bool TChunkIDAT::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    (void)Type;
    TChunkIHDR* H = Header();
    if (!H || H->ImageData.empty())
        throw EPNGHeaderNotPresent();
    TPNGObject* Owner = this->Owner();
    const uint8_t* Gamma = Owner->GammaTable.data();
    if (H->HasPalette && H->ColorType != 3) {
        const int Levels = 1 << H->BitCount;
        for (int i = 0; i < Levels; ++i) {
            const uint8_t v = Gamma[(i * 255 + (Levels - 1) / 2) / (Levels - 1)];
            H->Colors[size_t(i)] = TPngQuad{v, v, v, 0};
        }
    }
    if (Length < 0)
        throw EPngUnexpectedEnd();
    TImageDataInput Input(Stream, Length);
    if (H->InterlaceMethod == 0) {
        ReadRows(Input, *H, Gamma, H->Width, H->Height, 0, 1, 0, 1);
    } else {
        for (const TAdam7Pass& Pass : Adam7Passes)
            ReadRows(Input, *H, Gamma, Adam7PassWidth(Pass, H->Width), Adam7PassHeight(Pass, H->Height),
                     Pass.RowStart, Pass.RowIncrement, Pass.ColumnStart, Pass.ColumnIncrement);
    }
    Input.Finish();
    return true;
}
