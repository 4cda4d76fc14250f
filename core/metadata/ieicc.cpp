/*
 * Holds a colour profile as raw bytes plus the lcms2 handle opened from them, reads two texts out
 * of its tag table, and converts pixel rows to another profile. Both loaders clear the old state,
 * open the new profile and then refresh the texts. TransformRow builds its transform on first use
 * and keeps it in the object until the layouts, intent, flags or destination handle change, or the
 * profile is closed.
 */
#include "core/metadata/ieicc.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/convert/icc_rows.h"
#include "platform/system/exceptions.h"

namespace {

constexpr int32_t IccHeaderSize = 128;
constexpr int32_t MaxTagCount = 1000;
// Texts and their tags longer than this are not taken.
constexpr int64_t MaxTextSize = 1000;

// The cast to int32_t makes a value with its top bit set negative, so FF FF FF FF gives -1 and
// ReadTags refuses it with a plain test for less than zero.
int64_t BigEndian32At(const uint8_t* P)
{
    return int32_t((uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]));
}

// The zero-terminated text at Offset when it ends within MaxTextSize
// characters and inside the profile.
bool TextAt(const uint8_t* Raw, int64_t RawLength, int64_t Offset, std::string& Text)
{
    if (Offset < 0 || Offset >= RawLength)
        return false;
    // The search stops at the nearer of the profile's end and MaxTextSize, so memchr stays inside
    // the raw bytes even when the text has no terminator.
    const int64_t Limit = std::min<int64_t>(RawLength - Offset, MaxTextSize);
    const void* Zero = std::memchr(Raw + Offset, 0, size_t(Limit));
    if (Zero == nullptr)
        return false;
    Text.assign(reinterpret_cast<const char*>(Raw + Offset), static_cast<const uint8_t*>(Zero) - (Raw + Offset));
    return true;
}

}  // namespace

bool LoadMscms()
{
    return true;
}

TIEICC::~TIEICC()
{
    Clear();
}

void TIEICC::CloseProfile()
{
    // Deleted directly and not through FreeTransform, which would mark the profile as applied.
    IccDeleteTransform(FTransform);
    FTransform = nullptr;
    if (FProfile)
        cmsCloseProfile(static_cast<cmsHPROFILE>(FProfile));
    FProfile = nullptr;
    FSystemSRGB = false;
}

void TIEICC::Clear()
{
    CloseProfile();
    std::free(FRaw);
    FRaw = nullptr;
    FRawLength = 0;
    Applied = false;
}

void TIEICC::LoadFromBuffer(const void* Data, int32_t Length)
{
    Clear();
    if (Data != nullptr && Length > 0) {
        FRaw = static_cast<uint8_t*>(std::malloc(size_t(Length)));
        if (FRaw == nullptr)
            throw EOutOfMemory();
        std::memcpy(FRaw, Data, size_t(Length));
        FRawLength = Length;
    }
    Open();
}

void TIEICC::Assign(const TIEICC* Source)
{
    // Going on with itself as the source would free FRaw in Clear before LoadFromBuffer copies
    // from it.
    if (Source == this)
        return;
    if (Source == nullptr) {
        Clear();
        return;
    }
    // A profile opened from the system sRGB has no bytes to copy: open the
    // same profile, so that a copy of an output profile still converts.
    if (Source->FSystemSRGB)
        LoadSystemSRGB();
    else
        LoadFromBuffer(Source->FRaw, Source->FRawLength);
}

void TIEICC::LoadSystemSRGB()
{
    Clear();
    FProfile = cmsCreate_sRGBProfile();
    FSystemSRGB = FProfile != nullptr;
    // There are no raw bytes after Clear, so this only empties the texts left by an earlier
    // profile.
    ReadTags();
}

void TIEICC::Open()
{
    if (FRaw != nullptr && FRawLength > 0)
        FProfile = cmsOpenProfileFromMem(FRaw, cmsUInt32Number(FRawLength));
    ReadTags();
}

void TIEICC::ReadTags()
{
    Copyright.clear();
    Description.clear();
    if (FRaw == nullptr || FRawLength <= IccHeaderSize)
        return;
    const int64_t Size = FRawLength;
    if (Size < IccHeaderSize + 4)
        return;
    const int64_t TagCount = BigEndian32At(FRaw + IccHeaderSize);
    if (TagCount < 0 || TagCount > MaxTagCount)
        return;
    for (int64_t i = 0; i < TagCount; ++i) {
        // The table starts after the 128-byte header and the 4-byte count, with 12 bytes a record:
        // record 0 is at 132, record 1 at 144. A record holds the signature, the offset and the
        // size, four bytes apiece.
        const int64_t Record = IccHeaderSize + 4 + 12 * i;
        if (Record + 12 > Size)
            return;
        const uint8_t* Entry = FRaw + Record;
        const int64_t Offset = BigEndian32At(Entry + 4);
        const int64_t TagSize = BigEndian32At(Entry + 8);
        // A bad entry ends the walk, and texts already taken from earlier entries stay.
        if (Offset < 0 || TagSize < 0 || Offset > Size || TagSize > Size)
            return;
        if (TagSize >= MaxTextSize)
            continue;
        std::string Text;
        if (std::memcmp(Entry, "cprt", 4) == 0) {
            // The text follows a 4-byte type signature and a 4-byte reserved word.
            if (TextAt(FRaw, Size, Offset + 8, Text))
                Copyright = Text;
        } else if (std::memcmp(Entry, "desc", 4) == 0) {
            // After the type signature, the reserved word and the ASCII count.
            if (TextAt(FRaw, Size, Offset + 12, Text))
                Description = Text;
        }
    }
}

void TIEICC::SaveToStream(TStream* Stream, bool RawOnly) const
{
    if (!RawOnly) {
        const uint32_t Length = uint32_t(FRawLength);
        const uint8_t LittleEndian[4] = {uint8_t(Length), uint8_t(Length >> 8), uint8_t(Length >> 16),
                                         uint8_t(Length >> 24)};
        Stream->WriteBuffer(LittleEndian, 4);
    }
    if (FRawLength > 0)
        Stream->WriteBuffer(FRaw, FRawLength);
}

void TIEICC::FreeTransform()
{
    // TransformRow also comes through here when its key changes, so replacing a cached transform
    // sets Applied as well.
    if (FTransform) {
        IccDeleteTransform(FTransform);
        Applied = true;
    }
    FTransform = nullptr;
}

bool TIEICC::TransformRow(TIEICC* Dest, int32_t InputFormat, int32_t OutputFormat, int32_t Intent, int32_t Flags,
                          const void* InBuf, void* OutBuf, int32_t Count)
{
    void* DestProfile = Dest ? Dest->FProfile : nullptr;
    // The destination is compared by its lcms2 handle, not by the Dest object, so reloading Dest
    // with a profile at another handle rebuilds the transform.
    if (!FTransform || FKeyInput != InputFormat || FKeyOutput != OutputFormat || FKeyIntent != Intent ||
        FKeyFlags != Flags || FKeyDest != DestProfile) {
        FreeTransform();
        FTransform = IccCreateTransform(FProfile, InputFormat, DestProfile, OutputFormat);
        FKeyInput = InputFormat;
        FKeyOutput = OutputFormat;
        FKeyIntent = Intent;
        FKeyFlags = Flags;
        FKeyDest = DestProfile;
    }
    // A failed creation leaves FTransform null, so the next call tries again even with the same
    // key.
    if (!FTransform)
        return false;
    IccTransformRow(FTransform, InputFormat, OutputFormat, InBuf, OutBuf, Count);
    return true;
}

