/*
 * Reads and writes the picture header and owns the pixel storage that follows from it: rows, a
 * separate alpha plane and the colour table. LoadFromStream checks the fields, stores them and
 * calls PrepareImageData, which derives the row layout and allocates zeroed memory. Whoever sets
 * the fields by hand must call PrepareImageData as well before using StoredRow or AlphaRow.
 */
#include <new>

#include "controls/png/png_layout.h"
#include "controls/png/pngimage.h"

// 1 GiB: a 16384 x 16384 RGBA picture with its alpha plane fits, a header
// claiming 65535 x 65535 does not.
int64_t TChunkIHDR::MaxImageBytes = int64_t(1) << 30;

TChunkIHDR::TChunkIHDR(TPNGObject* Owner) : TChunk(Owner) { SetChunkType("IHDR"); }

bool TChunkIHDR::LoadFromStream(TStream& Stream, const std::string& Type, int32_t Length)
{
    TChunk::LoadFromStream(Stream, Type, Length);
    if (PayloadSize() < 13)
        throw EPngInvalidIHDR();
    const uint8_t* p = Payload();
    // The values are tested as locals first, so a refused header leaves the fields of this object
    // as they were.
    const uint32_t W = PngReadBE32(p), H = PngReadBE32(p + 4);
    if (W > 65535 || H > 65535)
        throw EPNGSizeExceeds();
    if (W == 0 || H == 0 || !PngLegalDepth(p[9], p[8]))
        throw EPngInvalidIHDR();
    if (p[10] != 0)
        throw EPNGUnknownCompression();
    if (p[12] > 1)
        throw EPNGUnknownInterlace();
    Width = W;
    Height = H;
    BitDepth = p[8];
    ColorType = p[9];
    CompressionMethod = p[10];
    FilterMethod = p[11];
    InterlaceMethod = p[12];
    // The owner's setting is the one SaveToStream writes, so the loaded value has to be passed on.
    if (Owner())
        Owner()->SetInterlacing(InterlaceMethod);
    PrepareImageData();
    return true;
}

bool TChunkIHDR::SaveToStream(TStream& Stream)
{
    ResizePayload(13);
    uint8_t* p = Payload();
    PngWriteBE32(p, Width);
    PngWriteBE32(p + 4, Height);
    // The stored rows of a 2-bit picture are 4-bit, and are written so.
    p[8] = BitDepth == 2 ? 4 : BitDepth;
    p[9] = ColorType;
    p[10] = CompressionMethod;
    p[11] = FilterMethod;
    p[12] = Owner() ? Owner()->Interlacing() : InterlaceMethod;
    return TChunk::SaveToStream(Stream);
}

// Grey, palette and grey-with-alpha pictures keep one sample per pixel, looked up in Colors; the
// others keep 24 bits. 2-bit samples are widened to 4 and 16-bit ones cut to 8.
void TChunkIHDR::PrepareImageData()
{
    // The old storage is given up before the new is allocated, so that two pictures need not fit
    // in memory together.
    ImageData.clear();
    ImageData.shrink_to_fit();
    ImageAlpha.clear();
    ImageAlpha.shrink_to_fit();
    switch (ColorType) {
    case 0:
    case 3:
    case 4:
        BitCount = BitDepth == 2 ? 4 : BitDepth == 16 ? 8 : BitDepth;
        HasPalette = true;
        break;
    default:
        BitCount = 24;
        HasPalette = false;
        break;
    }
    Colors.fill(TPngQuad{});
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which makes 8
    // words or 32 bytes. The 64-bit arithmetic keeps the products from overflowing.
    BytesPerRow = ((int64_t(BitCount) * Width + 31) / 32) * 4;
    const bool HasAlpha = ColorType == 4 || ColorType == 6;
    const int64_t RowBytes = BytesPerRow * Height;
    const int64_t AlphaBytes = HasAlpha ? int64_t(Width) * Height : 0;
    if (RowBytes + AlphaBytes > MaxImageBytes)
        throw EPNGSizeExceeds();
    try {
        ImageData.assign(size_t(RowBytes), 0);
        ImageAlpha.assign(size_t(AlphaBytes), 0);
    } catch (const std::bad_alloc&) {
        // Both planes are emptied, so that StoredRow and AlphaRow return null after a failure.
        ImageData.clear();
        ImageAlpha.clear();
        throw EPNGOutMemory();
    }
    if (Owner())
        Owner()->DeletePalette();
}

uint8_t* TChunkIHDR::StoredRow(int32_t Row)
{
    if (Row < 0 || uint32_t(Row) >= Height || ImageData.empty())
        return nullptr;
    // Rows are stored bottom up: with a height of 3, row 0 starts at 2 * BytesPerRow.
    return ImageData.data() + (int64_t(Height) - 1 - Row) * BytesPerRow;
}

const uint8_t* TChunkIHDR::StoredRow(int32_t Row) const
{
    return const_cast<TChunkIHDR*>(this)->StoredRow(Row);
}

uint8_t* TChunkIHDR::AlphaRow(int32_t Row)
{
    if (Row < 0 || uint32_t(Row) >= Height || ImageAlpha.empty())
        return nullptr;
    // Unlike the colour rows, alpha runs top down, one byte per pixel and without padding.
    return ImageAlpha.data() + int64_t(Row) * Width;
}

const uint8_t* TChunkIHDR::AlphaRow(int32_t Row) const
{
    return const_cast<TChunkIHDR*>(this)->AlphaRow(Row);
}

void TChunkIHDR::Assign(const TChunk& Source)
{
    const auto* From = dynamic_cast<const TChunkIHDR*>(&Source);
    if (!From)
        throw EPngError(PngChunksNotCompatibleText);
    TChunk::Assign(Source);
    Width = From->Width;
    Height = From->Height;
    BitDepth = From->BitDepth;
    ColorType = From->ColorType;
    CompressionMethod = From->CompressionMethod;
    FilterMethod = From->FilterMethod;
    InterlaceMethod = From->InterlaceMethod;
    // Derives BitCount, BytesPerRow and HasPalette, which are not copied above. It also clears the
    // planes and Colors, so these are copied after it.
    PrepareImageData();
    ImageData = From->ImageData;
    ImageAlpha = From->ImageAlpha;
    Colors = From->Colors;
}
