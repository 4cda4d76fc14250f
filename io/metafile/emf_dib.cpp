// DIBs read, cut, stretched by the nearest pixel and written as PNG data
// addresses.

#include "io/metafile/emf_dib.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

uint32_t Get32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

uint16_t Get16(const uint8_t* P)
{
    return uint16_t(P[0] | P[1] << 8);
}

// The value of Pixel under Mask, scaled to eight bits.
uint8_t Field(uint32_t Pixel, uint32_t Mask)
{
    // A mask of no bits has no lowest bit for the loop below to find, so it ends here.
    if (Mask == 0)
        return 0;
    int Shift = 0;
    while (((Mask >> Shift) & 1) == 0)
        ++Shift;
    const uint32_t Max = Mask >> Shift;
    // Adding Max / 2 rounds to nearest: under 0x7C00 Max is 31, and a field of 16 gives (4080 +
    // 15) / 31 = 132. A full field gives 255.
    return uint8_t((uint64_t((Pixel & Mask) >> Shift) * 255 + Max / 2) / Max);
}

void PutBigEndian32(std::string& Out, uint32_t V)
{
    for (int I = 3; I >= 0; --I)
        Out.push_back(char(V >> (8 * I)));
}

void PutChunk(std::string& Out, const char* Type, const uint8_t* Data, size_t Length)
{
    PutBigEndian32(Out, uint32_t(Length));
    // The checksum covers the type and the data but not the length, so Start is taken after the
    // length is written.
    const size_t Start = Out.size();
    Out.append(Type, 4);
    if (Length > 0)
        Out.append(reinterpret_cast<const char*>(Data), Length);
    PutBigEndian32(Out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Out.data() + Start), uInt(Length + 4))));
}

void AppendBase64(const std::string& In, std::string& Out)
{
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Out.reserve(Out.size() + (In.size() + 2) / 3 * 4);
    size_t I = 0;
    for (; I + 3 <= In.size(); I += 3) {
        const uint32_t V = uint32_t(uint8_t(In[I])) << 16 | uint32_t(uint8_t(In[I + 1])) << 8 | uint8_t(In[I + 2]);
        Out.push_back(Alphabet[V >> 18]);
        Out.push_back(Alphabet[(V >> 12) & 63]);
        Out.push_back(Alphabet[(V >> 6) & 63]);
        Out.push_back(Alphabet[V & 63]);
    }
    // One or two bytes left over still make four characters, padded with '=': a lone 0xFF gives V
    // = 0xFF0000 and so "/w==", two bytes give three characters and one '='.
    if (I < In.size()) {
        const bool Two = I + 1 < In.size();
        const uint32_t V = uint32_t(uint8_t(In[I])) << 16 | (Two ? uint32_t(uint8_t(In[I + 1])) << 8 : 0);
        Out.push_back(Alphabet[V >> 18]);
        Out.push_back(Alphabet[(V >> 12) & 63]);
        Out.push_back(Two ? Alphabet[(V >> 6) & 63] : '=');
        Out.push_back('=');
    }
}

// The palette indexes of a run-length compressed DIB (RLE8 at Depth 8,
// RLE4 at 4), rows from the bottom as stored, and which pixels its runs
// set: those a delta or an early end of line or of the bitmap passes over
// are left unset. False when the data ends before the end of the bitmap
// escape and set nothing.
bool DecodeRunLengths(const uint8_t* Bits, size_t Bytes, int64_t W, int64_t H, uint32_t Depth,
                      std::vector<uint8_t>& Index, std::vector<uint8_t>& Set)
{
    Index.assign(size_t(W * H), 0);
    Set.assign(size_t(W * H), 0);
    int64_t X = 0, Y = 0;
    auto Put = [&](uint8_t Value) {
        // The bounds test guards both vectors, as a delta can put X or Y outside the picture; X
        // advances even then.
        if (X < W && Y < H) {
            Index[size_t(Y * W + X)] = Value;
            Set[size_t(Y * W + X)] = 1;
        }
        ++X;
    };
    bool Any = false;
    size_t At = 0;
    while (At + 2 <= Bytes && Y < H) {
        const uint8_t Count = Bits[At], Value = Bits[At + 1];
        At += 2;
        if (Count > 0) {
            // An encoded run: one index, or two nibbles in turn.
            for (int I = 0; I < Count && X < W; ++I)
                Put(Depth == 8 ? Value : uint8_t(I % 2 == 0 ? Value >> 4 : Value & 15));
            Any = true;
            continue;
        }
        if (Value == 0) {  // end of line
            X = 0;
            ++Y;
        } else if (Value == 1) {  // end of bitmap
            // An explicit end counts as success even if no run came before it; the pixels then all
            // stay unset.
            return true;
        } else if (Value == 2) {  // delta: right and up
            if (At + 2 > Bytes)
                break;
            X += Bits[At];
            Y += Bits[At + 1];
            At += 2;
        } else {
            // An absolute run of Value indexes, padded to a whole word.
            const size_t RunBytes = Depth == 8 ? Value : (size_t(Value) + 1) / 2;
            // Only the run's own bytes must be there; padding missing at the very end just stops
            // the loop.
            if (At + RunBytes > Bytes)
                break;
            for (int I = 0; I < Value; ++I) {
                const uint8_t Byte = Bits[At + (Depth == 8 ? size_t(I) : size_t(I) / 2)];
                Put(Depth == 8 ? Byte : uint8_t(I % 2 == 0 ? Byte >> 4 : Byte & 15));
            }
            // Rounds up to an even count: 5 RLE4 indexes take 3 bytes and At moves 4.
            At += (RunBytes + 1) / 2 * 2;
            Any = true;
        }
    }
    // Data that runs out is accepted once a run has been read, which keeps what a truncated
    // picture did set.
    return Any;
}

}  // namespace

bool EmfReadDib(const uint8_t* Info, size_t InfoBytes, const uint8_t* Bits, size_t BitsBytes, TEmfPixels& Out,
                bool KeepAlpha)
{
    // An empty Alpha means opaque, so what an earlier use of Out left there must go first.
    Out.Alpha.clear();
    if (Info == nullptr || Bits == nullptr || InfoBytes < 12)
        return false;
    const uint32_t HeaderBytes = Get32(Info);
    int64_t W = 0, H = 0;
    uint32_t Depth = 0, Compression = 0, Used = 0;
    // The 12-byte header has unsigned 16-bit sizes, so it cannot say top-down, and neither a
    // compression nor a colour count, which stay 0.
    if (HeaderBytes == 12) {
        W = Get16(Info + 4);
        H = Get16(Info + 6);
        Depth = Get16(Info + 10);
    } else if (HeaderBytes >= 40 && InfoBytes >= 40 && HeaderBytes <= InfoBytes) {
        W = int32_t(Get32(Info + 4));
        H = int32_t(Get32(Info + 8));
        Depth = Get16(Info + 14);
        Compression = Get32(Info + 16);
        Used = Get32(Info + 32);
    } else {
        return false;
    }
    const bool TopDown = H < 0;
    H = H < 0 ? -H : H;
    // BI_RGB, BI_BITFIELDS, and BI_RLE8 and BI_RLE4 of their own depths
    // stored from the bottom; the picture no larger than its bits (unless
    // compressed), and of at most 16 million pixels (a one-bit DIB of a
    // few megabytes would otherwise take hundreds of them as RGB).
    const bool RunLengths = (Compression == 1 && Depth == 8) || (Compression == 2 && Depth == 4);
    // Each side is at most 2^31 here, so W * H fits in 64 bits before it is compared with the
    // limit of 2^24 pixels.
    if (W < 1 || H < 1 || W * H > int64_t(1) << 24 || (Compression != 0 && Compression != 3 && !RunLengths) ||
        (RunLengths && TopDown))
        return false;
    if (Depth != 1 && Depth != 4 && Depth != 8 && Depth != 16 && Depth != 24 && Depth != 32)
        return false;
    const int64_t Stride = (W * Depth + 31) / 32 * 4;
    std::vector<uint8_t> Indexes, Set;
    // Run-length data has no fixed size to compare with Stride * H, so decoding it is its check;
    // plain bits must hold every row, which lets the loop below read rows without testing each.
    if (RunLengths ? !DecodeRunLengths(Bits, BitsBytes, W, H, Depth, Indexes, Set) : Stride * H > int64_t(BitsBytes))
        return false;
    uint32_t Masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (Depth == 32)
        Masks[0] = 0xFF0000, Masks[1] = 0xFF00, Masks[2] = 0xFF;
    size_t PaletteAt = HeaderBytes;
    if (Compression == 3) {
        if (Depth != 16 && Depth != 32)
            return false;
        // The masks follow a 40-byte header, or lie within a larger one.
        if (InfoBytes < 52)
            return false;
        for (int I = 0; I < 3; ++I)
            Masks[I] = Get32(Info + 40 + 4 * I);
        if (HeaderBytes == 40)
            PaletteAt += 12;
    }
    std::vector<uint8_t> Palette;  // RGB triples
    if (Depth <= 8) {
        const size_t Entry = HeaderBytes == 12 ? 3 : 4;
        // A count of 0 stands for a full table, and a larger count than the depth can index is
        // cut: 1000 at 8 bits becomes 256.
        size_t Count = Used != 0 ? std::min<size_t>(Used, size_t(1) << Depth) : size_t(1) << Depth;
        if (PaletteAt > InfoBytes)
            Count = 0;
        else
            Count = std::min(Count, (InfoBytes - PaletteAt) / Entry);
        // Sized by the depth and not by Count, so that every index a pixel can hold lies inside
        // it.
        Palette.assign(size_t(3) << Depth, 0);
        for (size_t I = 0; I < Count; ++I) {
            const uint8_t* E = Info + PaletteAt + I * Entry;
            Palette[I * 3] = E[2];
            Palette[I * 3 + 1] = E[1];
            Palette[I * 3 + 2] = E[0];
        }
    }
    Out.Width = int32_t(W);
    Out.Height = int32_t(H);
    Out.TopDown = TopDown;
    Out.Rgb.assign(size_t(W * H * 3), 0);
    // Alpha is filled only for uncompressed 32-bit pixels or run lengths; otherwise it stays
    // empty, and the picture opaque.
    const bool Alpha = KeepAlpha && Depth == 32 && Compression == 0;
    if (Alpha || RunLengths)
        Out.Alpha.assign(size_t(W * H), 0);
    for (int64_t Y = 0; Y < H; ++Y) {
        // Output rows run from the top, so a bottom-up DIB is read from its last stored row back.
        // Run lengths are decoded already and do not use Row.
        const uint8_t* Row = RunLengths ? Bits : Bits + (TopDown ? Y : H - 1 - Y) * Stride;
        uint8_t* O = Out.Rgb.data() + Y * W * 3;
        for (int64_t X = 0; X < W; ++X, O += 3) {
            if (RunLengths) {
                const size_t At = size_t((H - 1 - Y) * W + X);
                std::memcpy(O, &Palette[size_t(Indexes[At]) * 3], 3);
                Out.Alpha[size_t(Y * W + X)] = Set[At] != 0 ? 255 : 0;
            } else if (Depth <= 8) {
                // The leftmost pixel lies in the highest bits: at 4 bits, X = 3 takes byte 1 and
                // shifts by 8 - 4 - 4 = 0, the low nibble.
                const uint32_t Index = (Row[X * Depth / 8] >> (8 - Depth - (X * Depth) % 8)) & ((1u << Depth) - 1);
                std::memcpy(O, &Palette[Index * 3], 3);
            } else if (Depth == 24) {
                O[0] = Row[X * 3 + 2];
                O[1] = Row[X * 3 + 1];
                O[2] = Row[X * 3];
            } else {
                const uint32_t Pixel = Depth == 16 ? Get16(Row + X * 2) : Get32(Row + X * 4);
                O[0] = Field(Pixel, Masks[0]);
                O[1] = Field(Pixel, Masks[1]);
                O[2] = Field(Pixel, Masks[2]);
                if (Alpha)
                    Out.Alpha[size_t(Y * W + X)] = uint8_t(Pixel >> 24);
            }
        }
    }
    return true;
}

// Walks the output pixels and picks for each the source pixel it falls on, so no colours are
// blended. Out must be another object than Source, as its sizes and pixels are overwritten while
// Source is still read. A false return leaves Out as it was, and Out.TopDown is not set at all.
bool EmfCutAndScale(const TEmfPixels& Source, int64_t X, int64_t Y, int64_t W, int64_t H, int32_t ScaleX,
                    int32_t ScaleY, bool MirrorX, bool MirrorY, TEmfPixels& Out)
{
    // The part within the picture.
    const int64_t L = std::max<int64_t>(X, 0), T = std::max<int64_t>(Y, 0);
    const int64_t R = std::min<int64_t>(X + W, Source.Width);
    const int64_t B = std::min<int64_t>(Y + H, Source.Height);
    if (L >= R || T >= B || ScaleX < 1 || ScaleY < 1)
        return false;
    Out.Width = int32_t((R - L) * ScaleX);
    Out.Height = int32_t((B - T) * ScaleY);
    Out.Rgb.resize(size_t(Out.Width) * size_t(Out.Height) * 3);
    const bool HasAlpha = !Source.Alpha.empty();
    Out.Alpha.assign(HasAlpha ? size_t(Out.Width) * size_t(Out.Height) : 0, 0);
    for (int64_t Row = 0; Row < Out.Height; ++Row) {
        // Mirroring counts output rows from the far end before dividing: 2 rows at ScaleY 3 give
        // 6, and Row 0 reads (6 - 1 - 0) / 3 = 1, the last one.
        const int64_t SY = T + (MirrorY ? Out.Height - 1 - Row : Row) / ScaleY;
        const uint8_t* In = Source.Rgb.data() + (SY * Source.Width) * 3;
        uint8_t* O = Out.Rgb.data() + Row * Out.Width * 3;
        for (int64_t Col = 0; Col < Out.Width; ++Col, O += 3) {
            const int64_t SX = L + (MirrorX ? Out.Width - 1 - Col : Col) / ScaleX;
            std::memcpy(O, In + SX * 3, 3);
            if (HasAlpha)
                Out.Alpha[size_t(Row * Out.Width + Col)] = Source.Alpha[size_t(SY * Source.Width + SX)];
        }
    }
    return true;
}

bool EmfAppendPngAddress(const TEmfPixels& Pixels, std::string& Out)
{
    const bool HasAlpha = !Pixels.Alpha.empty();
    const size_t RowBytes = size_t(Pixels.Width) * (HasAlpha ? 4 : 3);
    std::vector<uint8_t> Raw;
    Raw.reserve((RowBytes + 1) * size_t(Pixels.Height));
    for (int32_t Y = 0; Y < Pixels.Height; ++Y) {
        // PNG puts a filter byte before each row; 0 means the bytes are stored unfiltered.
        Raw.push_back(0);
        const uint8_t* Row = Pixels.Rgb.data() + size_t(Y) * size_t(Pixels.Width) * 3;
        if (!HasAlpha) {
            Raw.insert(Raw.end(), Row, Row + RowBytes);
            continue;
        }
        const uint8_t* A = Pixels.Alpha.data() + size_t(Y) * size_t(Pixels.Width);
        for (int32_t X = 0; X < Pixels.Width; ++X)
            Raw.insert(Raw.end(), {Row[X * 3], Row[X * 3 + 1], Row[X * 3 + 2], A[X]});
    }
    // compressBound gives the largest size the output can take, so the buffer suffices; compress2
    // then sets Packed to the bytes really written, and only those go into IDAT.
    uLongf Packed = compressBound(uLong(Raw.size()));
    std::vector<uint8_t> Deflated(Packed);
    // Level 1 is zlib's fastest. A failure returns before Out is touched.
    if (compress2(Deflated.data(), &Packed, Raw.data(), uLong(Raw.size()), 1) != Z_OK)
        return false;
    std::string Png("\x89PNG\r\n\x1a\n", 8);
    uint8_t Head[13];
    for (int I = 0; I < 4; ++I) {
        Head[I] = uint8_t(uint32_t(Pixels.Width) >> (24 - 8 * I));
        Head[4 + I] = uint8_t(uint32_t(Pixels.Height) >> (24 - 8 * I));
    }
    Head[8] = 8;   // bits a sample
    Head[9] = HasAlpha ? 6 : 2;  // RGB, with alpha
    Head[10] = Head[11] = Head[12] = 0;
    PutChunk(Png, "IHDR", Head, sizeof Head);
    PutChunk(Png, "IDAT", Deflated.data(), Packed);
    PutChunk(Png, "IEND", nullptr, 0);
    Out += "data:image/png;base64,";
    AppendBase64(Png, Out);
    return true;
}
