/*
 * Runs pixel rows through lcms2 with 16-bit words as the only sample size it sees. A layout code
 * selects an entry of Layouts; WidenRow turns the caller's bytes into words in the channel order
 * of the profile, and NarrowRow packs the result into the target layout. A transform is tied to
 * the two codes it was created with, so IccTransformRow must be given the same pair. Codes are
 * checked when a transform is created; the row functions index the table directly.
 */
#include "core/convert/icc_rows.h"

#include <lcms2.h>

#include <cstring>
#include <vector>

namespace {

// Channels sizes the scratch rows and BytesPerPixel steps through the caller's row; the two differ
// where samples are words or a pixel has padding.
struct IccLayout {
    int Channels;       // 16-bit words per pixel handed to lcms2
    int BytesPerPixel;  // in the caller's row
    int ColorSpace;     // lcms2 PT_* of the profile it suits
};

// Indexed by the layout code.
constexpr IccLayout Layouts[9] = {
    {3, 3, PT_RGB},   // 0 RGB
    {3, 3, PT_RGB},   // 1 BGR
    {4, 4, PT_CMYK},  // 2 inverted CMYK
    {4, 6, PT_CMYK},  // 3 CMYK ink in 6 bytes
    {3, 3, PT_Lab},   // 4 Lab
    {1, 1, PT_GRAY},  // 5 grey
    {3, 6, PT_RGB},   // 6 RGB48 machine order
    {3, 6, PT_RGB},   // 7 RGB48 big-endian
    {3, 3, PT_ANY},   // 8 any three channels
};

// BYTES_SH(2) declares two bytes per sample, matching the uint16_t scratch rows. PT_ANY makes
// lcms2 skip its check of the colour space against the profile.
cmsUInt32Number LcmsFormat(int32_t Code)
{
    const IccLayout& L = Layouts[Code];
    return COLORSPACE_SH(L.ColorSpace) | CHANNELS_SH(L.Channels) | BYTES_SH(2);
}

uint16_t Widen(uint8_t Byte)
{
    return uint16_t(Byte * 257);
}

// Exactly undoes Widen: 128 becomes 32896, or 0x8080, and its high byte is 128 again.
uint8_t High(uint16_t Word)
{
    return uint8_t(Word >> 8);
}

void WidenRow(int32_t Code, const uint8_t* In, uint16_t* W, int32_t Count)
{
    const int Step = Layouts[Code].BytesPerPixel;
    const int Ch = Layouts[Code].Channels;
    for (int32_t i = 0; i < Count; ++i, In += Step, W += Ch) {
        switch (Code) {
        case 1:  // blue, green, red to red, green, blue
            W[0] = Widen(In[2]);
            W[1] = Widen(In[1]);
            W[2] = Widen(In[0]);
            break;
        case 2:
            // Here 255 means no ink, while lcms2 expects ink amounts, so 255 becomes 0 and 0
            // becomes 65535.
            for (int c = 0; c < 4; ++c)
                W[c] = Widen(uint8_t(255 - In[c]));
            break;
        case 4:
            // a and b are signed bytes; lcms2 puts 0 at 128 * 257.
            W[0] = Widen(In[0]);
            // Byte 246 is -10 as a signed value and becomes 118 before widening. NarrowRow
            // subtracts the 128 again and wraps back to 246.
            W[1] = Widen(uint8_t(int8_t(In[1]) + 128));
            W[2] = Widen(uint8_t(int8_t(In[2]) + 128));
            break;
        case 6:
            // The words are already in machine order; memcpy also copes with a row that is not
            // aligned for uint16_t.
            std::memcpy(W, In, 6);
            break;
        case 7:
            for (int c = 0; c < 3; ++c)
                W[c] = uint16_t((In[2 * c] << 8) | In[2 * c + 1]);
            break;
        default:  // 0, 3, 5, 8: bytes in channel order
            // For code 3 only four bytes are read, and Step skips the remaining two.
            for (int c = 0; c < Ch; ++c)
                W[c] = Widen(In[c]);
            break;
        }
    }
}

void NarrowRow(int32_t Code, const uint16_t* W, uint8_t* Out, int32_t Count)
{
    const int Step = Layouts[Code].BytesPerPixel;
    const int Ch = Layouts[Code].Channels;
    for (int32_t i = 0; i < Count; ++i, Out += Step, W += Ch) {
        switch (Code) {
        case 1:
            Out[0] = High(W[2]);
            Out[1] = High(W[1]);
            Out[2] = High(W[0]);
            break;
        case 2:
            for (int c = 0; c < 4; ++c)
                Out[c] = uint8_t(255 - High(W[c]));
            break;
        case 3:
            for (int c = 0; c < 4; ++c)
                Out[c] = High(W[c]);
            // The padding is written too, so no stale bytes stay in the caller's row.
            Out[4] = Out[5] = 0;
            break;
        case 4:
            Out[0] = High(W[0]);
            Out[1] = uint8_t(High(W[1]) - 128);
            Out[2] = uint8_t(High(W[2]) - 128);
            break;
        case 6:
            std::memcpy(Out, W, 6);
            break;
        case 7:
            for (int c = 0; c < 3; ++c) {
                Out[2 * c] = uint8_t(W[c] >> 8);
                Out[2 * c + 1] = uint8_t(W[c]);
            }
            break;
        default:  // 0, 5, 8
            for (int c = 0; c < Ch; ++c)
                Out[c] = High(W[c]);
            break;
        }
    }
}

}  // namespace

bool IccLayoutKnown(int32_t Code)
{
    return Code >= 0 && Code < int32_t(sizeof Layouts / sizeof Layouts[0]);
}

// Code must have passed IccLayoutKnown, as the table is indexed without a check.
int32_t IccBytesPerPixel(int32_t Code)
{
    return Layouts[Code].BytesPerPixel;
}

// The caller owns the result and releases it with IccDeleteTransform.
void* IccCreateTransform(void* InProfile, int32_t InCode, void* OutProfile, int32_t OutCode)
{
    if (!InProfile || !OutProfile || !IccLayoutKnown(InCode) || !IccLayoutKnown(OutCode))
        return nullptr;
    return cmsCreateTransform(static_cast<cmsHPROFILE>(InProfile), LcmsFormat(InCode),
                              static_cast<cmsHPROFILE>(OutProfile), LcmsFormat(OutCode), INTENT_PERCEPTUAL,
                              cmsFLAGS_HIGHRESPRECALC);
}

// Null is accepted, so an owner may clean up after only one of its transforms was created.
void IccDeleteTransform(void* Transform)
{
    if (Transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(Transform));
}

void IccTransformRow(void* Transform, int32_t InCode, int32_t OutCode, const void* In, void* Out, int32_t Count)
{
    if (Count <= 0)
        return;
    // Scratch rows kept per thread: rows of one picture have one width.
    thread_local std::vector<uint16_t> Wide;
    // The whole input is read into Wide before Out is written, so In and Out may be the same
    // buffer.
    thread_local std::vector<uint16_t> Result;
    // Both factors are widened first, so the product is not computed in 32 bits.
    Wide.resize(size_t(Count) * size_t(Layouts[InCode].Channels));
    Result.resize(size_t(Count) * size_t(Layouts[OutCode].Channels));
    WidenRow(InCode, static_cast<const uint8_t*>(In), Wide.data(), Count);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(Transform), Wide.data(), Result.data(), cmsUInt32Number(Count));
    NarrowRow(OutCode, Result.data(), static_cast<uint8_t*>(Out), Count);
}
