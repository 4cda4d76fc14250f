/*
 * Edits Params.JpegMarkerList in place ahead of a JPEG save. PrepareJpegSaveMarkers first patches
 * the resolution inside the existing APP13 payload, then has three helpers replace the IPTC, EXIF
 * and XMP markers in turn. EXIF and XMP share the APP1 type, so their old markers are found by
 * testing the payload. A block over MaxMarkerPayload is not added, and for EXIF and XMP the result
 * record tells the caller so.
 */
#include "io/component/jpeg_save_markers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/metadata/ieexif.h"
#include "core/metadata/iexmp.h"
#include "core/params/ioparams.h"

namespace {

constexpr uint8_t App1 = 0xE1;
constexpr uint8_t App13 = 0xED;
// Largest payload of one JPEG marker: its 16-bit length counts itself.
constexpr int32_t MaxMarkerPayload = 65533;

uint32_t ReadBE16(const uint8_t* P)
{
    return (uint32_t(P[0]) << 8) | P[1];
}

uint32_t ReadBE32(const uint8_t* P)
{
    // Widening to uint32_t comes before the shift because a byte of 0x80 or more moved up 24 bits
    // would overflow a signed int.
    return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3];
}

void WriteBE16(uint8_t* P, uint32_t V)
{
    P[0] = uint8_t(V >> 8);
    P[1] = uint8_t(V);
}

void WriteBE32(uint8_t* P, uint32_t V)
{
    WriteBE16(P, V >> 16);
    WriteBE16(P + 2, V);
}

void ReplaceIptcMarker(TIOParamsVals& Params)
{
    TIEMarkerList& Markers = Params.JpegMarkerList;
    const TIEIPTCInfoList& Iptc = Params.IptcInfo;
    // Markers.Count() counts markers of every type, so IPTC records the user did not change are
    // written only into a wholly empty list.
    if (!Iptc.UserChanged && !(Iptc.Count() > 0 && Markers.Count() == 0))
        return;
    void* Buffer = nullptr;
    int32_t Length = 0;
    Iptc.SaveToBuffer(Buffer, Length, true);
    const int32_t Index = Markers.IndexOfType(App13);
    if (Buffer != nullptr && Length > 0) {
        if (Length <= MaxMarkerPayload) {
            if (Index >= 0)
                Markers.SetMarker(Index, App13, Buffer, static_cast<uint16_t>(Length));
            else
                Markers.AddMarker(App13, Buffer, static_cast<uint16_t>(Length));
        }
    } else if (Index >= 0) {
        Markers.Delete(Index);
    }
    std::free(Buffer);
}

// The first APP1 marker whose payload Test accepts, or -1.
template <typename Test>
int32_t FirstApp1(const TIEMarkerList& Markers, Test Accepts)
{
    for (int32_t i = 0; i < Markers.Count(); ++i)
        if (Markers.GetMarkerType(i) == App1 && Accepts(Markers.GetMarkerData(i), Markers.GetMarkerLength(i)))
            return i;
    return -1;
}

void ReplaceExifMarker(TIOParamsVals& Params, TJpegSaveMarkersResult& Result)
{
    if (!Params.HasExifData)
        return;
    std::vector<uint8_t> Block = BuildExifBlock(Params, true);
    // A 70,000-byte block is rebuilt without its thumbnail: at 20,000 bytes it is then added, but
    // if still over 65,533 both EXIF flags end up true.
    if (Block.size() > size_t(MaxMarkerPayload)) {
        Block = BuildExifBlock(Params, true, false);
        Result.ExifThumbnailDropped = true;
    }
    TIEMarkerList& Markers = Params.JpegMarkerList;
    const int32_t Old = FirstApp1(Markers, [](const uint8_t* Data, int32_t Length) {
        return IsExifBlock(Data, Length);
    });
    // The old marker goes before the size check, so a refused block leaves no EXIF marker rather
    // than one that disagrees with Params.
    if (Old >= 0)
        Markers.Delete(Old);
    if (Block.empty() || Block.size() > size_t(MaxMarkerPayload)) {
        Result.ExifRefused = true;
        return;
    }
    Markers.AddMarker(App1, Block.data(), static_cast<uint16_t>(Block.size()));
}

void ReplaceXmpMarker(TIOParamsVals& Params, TJpegSaveMarkersResult& Result)
{
    TIEMarkerList& Markers = Params.JpegMarkerList;
    const int32_t Old = FirstApp1(Markers, [](const uint8_t* Data, int32_t Length) {
        return FindXmpPacket(Data, Length) != nullptr;
    });
    if (Old >= 0)
        Markers.Delete(Old);
    // Empty XmpInfo still removes the old packet above, whereas a false HasExifData keeps the old
    // EXIF marker.
    if (Params.XmpInfo.empty())
        return;
    const std::vector<uint8_t> Block = BuildXmpBlock(Params);
    if (Block.size() > size_t(MaxMarkerPayload)) {
        Result.XmpRefused = true;
        return;
    }
    Markers.AddMarker(App1, Block.data(), static_cast<uint16_t>(Block.size()));
}

}  // namespace

void SetPhotoshopResolution(uint8_t* Data, int64_t Length, int32_t DpiX, int32_t DpiY)
{
    static const uint8_t Signature[6] = {'8', 'B', 'I', 'M', 0x03, 0xED};
    if (Data == nullptr || Length < 6)
        return;
    for (int64_t M = 0; M + 6 <= Length; ++M) {
        if (std::memcmp(Data + M, Signature, 6) != 0)
            continue;
        if (M + 8 > Length)
            return;
        const int64_t NameLength = ReadBE16(Data + M + 6);
        // With a zero name field at M = 0, the size sits at byte 8 and the data at 12, so Length
        // must reach 28 for the 16 bytes written below.
        const int64_t SizeAt = M + 8 + NameLength;
        if (SizeAt + 4 > Length)
            return;
        const int64_t Size = ReadBE32(Data + SizeAt);
        uint8_t* Info = Data + SizeAt + 4;
        if (Size < 16 || SizeAt + 4 + 16 > Length)
            return;
        // Fixed-point 16.16 resolutions in pixels per inch, units inches.
        WriteBE32(Info, static_cast<uint32_t>(DpiX) << 16);
        WriteBE16(Info + 4, 1);
        WriteBE16(Info + 6, 1);
        // 300 dpi becomes 0x012C0000, stored as the bytes 01 2C 00 00.
        WriteBE32(Info + 8, static_cast<uint32_t>(DpiY) << 16);
        WriteBE16(Info + 12, 1);
        WriteBE16(Info + 14, 1);
        return;
    }
}

TJpegSaveMarkersResult PrepareJpegSaveMarkers(TIOParamsVals& Params)
{
    TJpegSaveMarkersResult Result;
    TIEMarkerList& Markers = Params.JpegMarkerList;
    const int32_t Index = Markers.IndexOfType(App13);
    if (Index >= 0)
        SetPhotoshopResolution(Markers.GetMarkerData(Index), Markers.GetMarkerLength(Index), Params.DpiX(),
                               Params.DpiY());
    // Each helper looks up its own marker again, because a Delete may shift positions; Index must
    // not be used from here on.
    ReplaceIptcMarker(Params);
    ReplaceExifMarker(Params, Result);
    ReplaceXmpMarker(Params, Result);
    return Result;
}
