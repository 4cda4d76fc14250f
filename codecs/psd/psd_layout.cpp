// The PSD header, the colour modes' pixel formats, and PackBits rows.

#include "codecs/psd/psd_layout.h"

#include <algorithm>
#include <cstring>

// Holds the layout rules of a PSD file that need no stream: the fixed header to and from bytes,
// what each colour mode means for channels and pixel format, and PackBits coding of rows. The
// functions share no state and work on buffers the caller provides. PsdParseHeader and
// PsdStoreHeader use the same offsets and must change together, and PsdUnpackBits reverses
// PsdPackBits.
bool PsdParseHeader(const uint8_t* Bytes, TPsdHeader& H)
{
    if (std::memcmp(Bytes, PsdSignature, 4) != 0 || PsdGet16(Bytes + 4) != 1)
        return false;
    H.Channels = PsdGet16(Bytes + 12);
    // Height and width are stored unsigned; anything above the signed
    // range is no document either, and comes back negative.
    H.Height = int32_t(PsdGet32(Bytes + 14));
    H.Width = int32_t(PsdGet32(Bytes + 18));
    H.Depth = PsdGet16(Bytes + 22);
    H.Mode = PsdGet16(Bytes + 24);
    // Height and Width take no part in this test, so the caller has to check them. Depths such as
    // 5 pass here and get ieEmptyFormat from PsdPixelFormat.
    return H.Channels >= 1 && H.Channels <= PsdMaxChannels && H.Depth >= 1 && H.Depth <= 16 && H.Mode < 10;
}

void PsdStoreHeader(const TPsdHeader& H, uint8_t* Bytes)
{
    // Clears the six bytes between version and channel count, which no line below sets. Bytes must
    // have room for PsdHeaderSize.
    std::memset(Bytes, 0, PsdHeaderSize);
    std::memcpy(Bytes, PsdSignature, 4);
    PsdPut16(Bytes + 4, 1);
    PsdPut16(Bytes + 12, uint16_t(H.Channels));
    PsdPut32(Bytes + 14, uint32_t(H.Height));
    PsdPut32(Bytes + 18, uint32_t(H.Width));
    PsdPut16(Bytes + 22, uint16_t(H.Depth));
    PsdPut16(Bytes + 24, uint16_t(H.Mode));
}

int32_t PsdColorChannels(int32_t Mode)
{
    switch (Mode) {
    case psdBitmap:
    case psdGrayscale:
    case psdIndexed:
    case psdMultichannel:
    case psdDuotone:
        return 1;
    case psdRGB:
    case psdLab:
        return 3;
    case psdCMYK:
        return 4;
    // 0 marks an unknown mode.
    default:
        return 0;
    }
}

TIEPixelFormat PsdPixelFormat(int32_t Mode, int32_t Depth)
{
    // One bit per sample goes with bitmap mode alone, and bitmap mode with no other depth.
    if (Depth == 1)
        return Mode == psdBitmap ? ie1g : ieEmptyFormat;
    if (Depth != 8 && Depth != 16)
        return ieEmptyFormat;
    const bool Wide = Depth == 16;
    switch (Mode) {
    case psdGrayscale:
    case psdDuotone:
    case psdMultichannel:
        return Wide ? ie16g : ie8g;
    case psdIndexed:
        return Wide ? ieEmptyFormat : ie8p;
    case psdRGB:
        return Wide ? ieRGB48 : ie24RGB;
    // CMYK and Lab have one format for both depths, so the result does not tell 8-bit from 16-bit
    // samples.
    case psdCMYK:
        return ieCMYK;
    case psdLab:
        return ieCIELab;
    default:
        return ieEmptyFormat;
    }
}

bool PsdModeHasAlpha(int32_t Mode)
{
    // Bitmap and indexed documents have no room for it; a multichannel
    // document's further channels are inks, not transparency.
    return Mode == psdGrayscale || Mode == psdRGB || Mode == psdCMYK || Mode == psdDuotone || Mode == psdLab;
}

int64_t PsdRowBytes(int64_t Width, int32_t Depth)
{
    // Rounds up to whole bytes: 10 samples of 1 bit take 17 / 8 = 2.
    return (Width * Depth + 7) / 8;
}

// Returns the bytes written, which is below OutSize when the input ends early; the rest of Out is
// left untouched.
int64_t PsdUnpackBits(const uint8_t* In, int64_t InSize, uint8_t* Out, int64_t OutSize)
{
    int64_t I = 0, O = 0;
    while (I < InSize && O < OutSize) {
        const int8_t N = int8_t(In[I++]);
        if (N == -128)
            continue;
        if (N >= 0) {
            int64_t Count = int64_t(N) + 1;
            Count = std::min({Count, InSize - I, OutSize - O});
            std::memcpy(Out + O, In + I, size_t(Count));
            I += int64_t(N) + 1;
            O += Count;
        } else {
            if (I >= InSize)
                break;
            const uint8_t Value = In[I++];
            // The bytes 0xFE, 0x41 give N = -2, so 0x41 is written 1 + 2 = 3 times.
            const int64_t Count = std::min<int64_t>(1 - int64_t(N), OutSize - O);
            std::memset(Out + O, Value, size_t(Count));
            O += Count;
        }
    }
    return O;
}

// Appends to Out and returns only the bytes added: 41 41 41 42 43 (hex) becomes FE 41 01 42 43, so
// 5.
int64_t PsdPackBits(const uint8_t* In, int64_t Count, std::vector<uint8_t>& Out)
{
    const size_t Before = Out.size();
    int64_t I = 0;
    while (I < Count) {
        // Length of the run starting at I.
        int64_t Run = 1;
        // The limit of 128 makes the lowest count byte 1 - 128 = -127, so the skipped value -128
        // is never written.
        while (I + Run < Count && Run < 128 && In[I + Run] == In[I])
            ++Run;
        if (Run >= 3) {
            Out.push_back(uint8_t(int8_t(1 - Run)));
            Out.push_back(In[I]);
            I += Run;
            continue;
        }
        // A literal packet up to the next run of three or 128 bytes.
        int64_t End = I;
        while (End < Count && End - I < 128) {
            // Cannot stop at the first byte, since a run of three there was packed above; each
            // literal therefore holds at least one byte. Pairs stay inside the literal.
            if (End + 2 < Count && In[End] == In[End + 1] && In[End] == In[End + 2])
                break;
            ++End;
        }
        Out.push_back(uint8_t(End - I - 1));
        Out.insert(Out.end(), In + I, In + End);
        I = End;
    }
    return int64_t(Out.size() - Before);
}
