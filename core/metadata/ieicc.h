#pragma once

// One ICC colour profile: the raw bytes found in a picture file, the profile
// opened by the colour-management library (lcms2), its description and
// copyright texts, and a cached transform towards a destination profile.

#include <cstdint>
#include <string>

#include "core/hyiedefs.h"
#include "platform/system/object.h"
#include "platform/system/streams.h"

class TIEBitmap;

// Row layouts of TIEICC::TransformRow. Inputs and outputs use the same
// layouts.
enum : int32_t {
    iccRGB = 0,         // 3 bytes: red, green, blue
    iccBGR = 1,         // 3 bytes: blue, green, red (ie24RGB)
    iccInvertedCMYK = 2,// 4 bytes: 255 minus the ink of C, M, Y, K (ieCMYK)
    iccCMYK6 = 3,       // 6 bytes, the first four the ink of C, M, Y, K
    iccLab = 4,         // 3 bytes: L (0..255 for 0..100), signed a, signed b
    iccGray = 5,        // 1 byte
    iccRGB48 = 6,       // 3 words in machine order: red, green, blue
    iccRGB48BE = 7,     // 3 big-endian words: red, green, blue
    icc3Channel = 8,    // 3 bytes of any three-channel space
};

// The colour-management library is linked in, so it is always there.
bool LoadMscms();

class TIEICC : public TObject {
public:
    TIEICC() = default;
    ~TIEICC() override;
    TIEICC(const TIEICC&) = delete;
    TIEICC& operator=(const TIEICC&) = delete;

    // Clears, copies Length bytes as the raw profile, reads its texts and
    // opens it.
    void LoadFromBuffer(const void* Data, int32_t Length);
    // Clears and takes a copy of Source's profile.
    void Assign(const TIEICC* Source);
    // Clears and opens the sRGB profile; the raw profile stays empty.
    void LoadSystemSRGB();
    // Unless RawOnly, the raw length as 32-bit little-endian; then the raw
    // profile.
    void SaveToStream(TStream* Stream, bool RawOnly) const;
    // Closes, frees the raw profile and resets Applied.
    void Clear();

    bool IsValid() const { return FProfile != nullptr; }
    bool HasTransform() const { return FTransform != nullptr; }
    // Deletes the cached transform, marking the profile as applied when
    // there was one.
    void FreeTransform();

    // Converts Count pixels from InBuf (InputFormat layout) into OutBuf
    // (OutputFormat layout) through a transform from this profile to Dest.
    // The transform is cached for the four values given. False when no
    // transform can be made (a profile not open, a layout that does not
    // suit a profile's colour space). InBuf is only read.
    bool TransformRow(TIEICC* Dest, int32_t InputFormat, int32_t OutputFormat, int32_t Intent, int32_t Flags,
                      const void* InBuf, void* OutBuf, int32_t Count);

    // Converts the whole bitmap in place into TargetFormat through this
    // profile and Dest. False, with Bitmap untouched, for a format that has
    // no row layout (ie1g, ie8p, ie32f, ie16g, ie32RGB, empty).
    bool ConvertBitmap(TIEBitmap* Bitmap, TIEPixelFormat TargetFormat, TIEICC* Dest);

    const uint8_t* RawProfile() const { return FRaw; }
    int32_t RawLength() const { return FRawLength; }
    // The opened lcms2 profile (cmsHPROFILE), nullptr when none.
    void* ProfileHandle() const { return FProfile; }

    // True once a transform of this profile has been used and released:
    // the picture's pixels are already converted.
    bool Applied = false;
    std::string Copyright;
    std::string Description;

private:
    void Open();
    void ReadTags();
    void CloseProfile();

    uint8_t* FRaw = nullptr;
    int32_t FRawLength = 0;
    void* FProfile = nullptr;  // cmsHPROFILE
    bool FSystemSRGB = false;  // opened by LoadSystemSRGB
    int32_t FKeyInput = 0;
    int32_t FKeyOutput = 0;
    int32_t FKeyIntent = 0;
    int32_t FKeyFlags = 0;
    void* FKeyDest = nullptr;  // destination profile of the cached transform
    void* FTransform = nullptr;  // cmsHTRANSFORM
};
