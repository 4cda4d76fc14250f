// The EXIF and GPS directories that a TIFF page points to, into the image
// parameters.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/tiff/tiff_layout.h"
#include "codecs/tiff/tiff_tags.h"
#include "core/metadata/ieexif_text.h"
#include "core/params/ioparams.h"
#include "platform/system/streams.h"

namespace {

// Texts longer than this are damage, not text.
constexpr uint32_t MaxTextCount = 0xFFFFF;

// A version or reference: the bytes of the value field (at most 4), cut at
// a 0 byte.
std::string ShortString(const TTiffIfd& Ifd, uint16_t Tag)
{
    const TTiffEntry* E = Ifd.Find(Tag);
    // An entry with a zero count reads as if the tag were absent.
    if (!E || E->Count == 0)
        return std::string();
    // The bytes come straight from the value field whatever the entry's type, so nothing is read
    // from the stream. A reference stored with count 2 as 'N', 0 gives "N"; a version stored as
    // '0', '2', '3', '0' has no 0 byte and keeps its four characters.
    std::string Text(reinterpret_cast<const char*>(E->Raw.data()), std::min<uint32_t>(E->Count, 4));
    const size_t Zero = Text.find('\0');
    if (Zero != std::string::npos)
        Text.resize(Zero);
    return Text;
}

// Value 0 of an integer tag, narrowed to 32 bits. A value outside the range gives Default instead
// of wrapping: a LONG of 4294967295 would otherwise turn into -1, which many callers use as the
// mark for "not set".
int32_t Integer(const TTiffIfd& Ifd, uint16_t Tag, int32_t Default)
{
    const int64_t V = Ifd.GetIntegerAt(Tag, 0, Default);
    return V < INT32_MIN || V > INT32_MAX ? Default : int32_t(V);
}

// One value of a rational tag, with infinities and NaN replaced by Default so that they never
// reach the parameters.
double Rational(const TTiffIfd& Ifd, uint16_t Tag, double Default, uint32_t Index = 0)
{
    const double V = Ifd.GetRationalAt(Tag, Index, Default);
    return std::isfinite(V) ? V : Default;
}

// The tag's first 8 bytes name the character code and the text follows. Both fields are reset
// first, so every early return leaves the UNICODE code with an empty comment rather than values
// from an earlier page.
void ReadUserComment(const TTiffIfd& Exif, TIOParamsVals& Params)
{
    static const char Unicode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
    Params.ExifUserCommentCode.assign(Unicode, 8);
    Params.ExifUserComment.clear();
    const TTiffEntry* E = Exif.Find(tagUserComment);
    // The count is tested before GetBytes, so a damaged one does not cause a large read.
    if (!E || E->Count > MaxTextCount)
        return;
    const std::vector<uint8_t> Bytes = Exif.GetBytes(tagUserComment);
    // With 8 bytes or fewer there is a code at most and no text after it.
    if (Bytes.size() <= 8)
        return;
    Params.ExifUserCommentCode.assign(reinterpret_cast<const char*>(Bytes.data()), 8);
    // The compare covers all 8 bytes, the closing 0 included.
    if (std::memcmp(Bytes.data(), Unicode, 8) == 0) {
        // In the structure's byte order (the last odd byte, if any, padded).
        std::vector<uint16_t> Units((Bytes.size() - 8 + 1) / 2);
        for (size_t i = 0; i < Units.size(); ++i) {
            // For 13 bytes there are (13 - 8 + 1) / 2 = 3 units; the last pair takes byte 12 and a
            // 0 in place of byte 13, which would lie past the end.
            uint8_t Pair[2] = {Bytes[8 + 2 * i], 8 + 2 * i + 1 < Bytes.size() ? Bytes[8 + 2 * i + 1] : uint8_t(0)};
            Units[i] = Exif.U16(Pair);
        }
        Params.ExifUserComment = IEUtf16ToUtf8(Units.data(), Units.size());
    } else {
        // Any other code has its bytes taken over unconverted, whatever character set they are in.
        std::string Text(Bytes.begin() + 8, Bytes.end());
        // Trailing padding (zeros, spaces) is not part of the comment.
        while (!Text.empty() && (Text.back() == '\0' || Text.back() == ' '))
            Text.pop_back();
        Params.ExifUserComment = Text;
    }
}

// The maker note, parsed in the structure's byte order by the maker-note
// handler, which keeps its values by type and writes them back in the
// order its maker's readers expect.
void ReadMakerNote(const TTiffIfd& Exif, TIOParamsVals& Params)
{
    Params.ExifMakerNote.Clear();
    const TTiffEntry* E = Exif.Find(tagMakerNote);
    // A count up to 4 would mean the value field holds the data itself and not an offset. The
    // upper limit keeps the size within int32_t.
    if (!E || E->Count <= 4 || E->Count > uint32_t(INT32_MAX))
        return;
    const int64_t Offset = Exif.U32(E->Raw.data());
    // Offsets count from Base, so the room left is measured from there too, in 64 bits so that a
    // large offset gives a negative number instead of wrapping.
    const int64_t Available = Exif.StreamSize - Exif.Base - Offset;
    if (Offset <= 0 || Available <= 0)
        return;
    // A note that runs past the end of the stream is shortened, not dropped: with Base 0, a stream
    // of 1000 bytes, offset 900 and count 300, 100 bytes are read.
    const int32_t Size = int32_t(std::min<int64_t>(E->Count, Available));
    Exif.Stream->SetPosition(Exif.Base + Offset);
    // Base goes along with the data because the stream may not start at the TIFF structure.
    Params.ExifMakerNote.ReadFromStream(Exif.Stream, Size, Exif.LittleEndian, Exif.Base);
}

// The values whose setters list their tag: listed exactly when the file
// has the tag (a value that happens to equal the "unset" mark included).
template <typename Setter>
void SetListed(const TTiffIfd& Exif, TIOParamsVals& Params, uint16_t Tag, Setter Set)
{
    // The setter runs first because it changes the tag list itself; the lines below then have the
    // last word. A stored exposure bias of -1000 stays listed, while a missing one gets the same
    // -1000 and is unlisted.
    Set();
    if (Exif.Find(Tag))
        Params.AddExifTag(Tag);
    else
        Params.RemoveExifTag(Tag);
}

void ReadExifIfd(const TTiffIfd& Exif, TIOParamsVals& P)
{
    const auto R = [&](uint16_t Tag, double Default) { return Rational(Exif, Tag, Default); };
    const auto I = [&](uint16_t Tag, int32_t Default) { return Integer(Exif, Tag, Default); };
    SetListed(Exif, P, 33434, [&] { P.SetExifExposureTime(R(33434, -1)); });
    SetListed(Exif, P, 33437, [&] { P.SetExifFNumber(R(33437, -1)); });
    SetListed(Exif, P, 34850, [&] { P.SetExifExposureProgram(I(34850, -1)); });
    // One tag holds both speed ratings, as values 0 and 1; 0 stands for a missing one.
    P.SetExifIsoSpeedRating(0, Integer(Exif, 34855, 0));
    // Here a value that is too large is capped at INT32_MAX, where Integer would return the
    // default.
    P.SetExifIsoSpeedRating(1, int32_t(std::min<int64_t>(Exif.GetIntegerAt(34855, 1, 0), INT32_MAX)));
    P.ExifVersion = ShortString(Exif, 36864);
    P.ExifDateTimeOriginal = Exif.GetString(36867);
    P.ExifDateTimeDigitized = Exif.GetString(36868);
    SetListed(Exif, P, 37122, [&] { P.SetExifCompressedBitsPerPixel(R(37122, 0)); });
    SetListed(Exif, P, 37377, [&] { P.SetExifShutterSpeedValue(R(37377, -1)); });
    SetListed(Exif, P, 37378, [&] { P.SetExifApertureValue(R(37378, -1)); });
    // Brightness and exposure bias can properly be -1, so their "unset" mark is -1000.
    SetListed(Exif, P, 37379, [&] { P.SetExifBrightnessValue(R(37379, -1000)); });
    SetListed(Exif, P, 37380, [&] { P.SetExifExposureBiasValue(R(37380, -1000)); });
    SetListed(Exif, P, 37381, [&] { P.SetExifMaxApertureValue(R(37381, -1000)); });
    SetListed(Exif, P, 37382, [&] { P.SetExifSubjectDistance(R(37382, -1)); });
    SetListed(Exif, P, 37383, [&] { P.SetExifMeteringMode(I(37383, -1)); });
    SetListed(Exif, P, 37384, [&] { P.SetExifLightSource(I(37384, -1)); });
    SetListed(Exif, P, 37385, [&] { P.SetExifFlash(I(37385, -1)); });
    SetListed(Exif, P, 37386, [&] { P.SetExifFocalLength(R(37386, -1)); });
    P.ExifSubsecTime = Exif.GetString(37520);
    P.ExifSubsecTimeOriginal = Exif.GetString(37521);
    P.ExifSubsecTimeDigitized = Exif.GetString(37522);
    P.ExifFlashPixVersion = ShortString(Exif, 40960);
    SetListed(Exif, P, 40961, [&] { P.SetExifColorSpace(I(40961, -1)); });
    SetListed(Exif, P, 40962, [&] { P.SetExifPixelXDimension(I(40962, 0)); });
    SetListed(Exif, P, 40963, [&] { P.SetExifPixelYDimension(I(40963, 0)); });
    P.ExifRelatedSoundFile = Exif.GetString(40964);
    SetListed(Exif, P, 41486, [&] { P.SetExifFocalPlaneXResolution(R(41486, -1)); });
    SetListed(Exif, P, 41487, [&] { P.SetExifFocalPlaneYResolution(R(41487, -1)); });
    SetListed(Exif, P, 41488, [&] { P.SetExifFocalPlaneResolutionUnit(I(41488, -1)); });
    SetListed(Exif, P, 41493, [&] { P.SetExifExposureIndex(R(41493, -1)); });
    SetListed(Exif, P, 41495, [&] { P.SetExifSensingMethod(I(41495, -1)); });
    // FileSource and SceneType are one UNDEFINED byte.
    SetListed(Exif, P, 41728, [&] { P.SetExifFileSource(I(41728, -1)); });
    SetListed(Exif, P, 41729, [&] { P.SetExifSceneType(I(41729, -1)); });
    // From here on the fields are assigned directly and the tag list is not touched; -1 alone
    // tells that a value is missing.
    P.ExifExposureMode = I(41986, -1);
    P.ExifWhiteBalance = I(41987, -1);
    P.ExifDigitalZoomRatio = R(41988, -1);
    P.ExifFocalLengthIn35mmFilm = I(41989, -1);
    P.ExifSceneCaptureType = I(41990, -1);
    P.ExifGainControl = I(41991, -1);
    P.ExifContrast = I(41992, -1);
    P.ExifSaturation = I(41993, -1);
    P.ExifSharpness = I(41994, -1);
    P.ExifSubjectDistanceRange = I(41996, -1);
    P.ExifImageUniqueID = Exif.GetString(42016);
    ReadUserComment(Exif, P);
    ReadMakerNote(Exif, P);
}

void ReadGpsIfd(const TTiffIfd& Gps, TIOParamsVals& P)
{
    // A missing GPS number reads as 0.0, the same as a stored zero.
    const auto R = [&](uint16_t Tag, uint32_t Index = 0) { return Rational(Gps, Tag, 0.0, Index); };
    P.ExifGpsVersionID.clear();
    if (const TTiffEntry* E = Gps.Find(0)) {
        const uint32_t N = std::min<uint32_t>(E->Count, 4);
        for (uint32_t i = 0; i < N; ++i) {
            if (i > 0)
                P.ExifGpsVersionID += '.';
            P.ExifGpsVersionID += std::to_string(E->Raw[i]);
        }
    }
    P.ExifGpsLatitudeRef = ShortString(Gps, 1);
    // A coordinate is one tag with three rationals, picked by index; any that is absent stays 0.
    P.ExifGpsLatitudeDegrees = R(2, 0);
    P.ExifGpsLatitudeMinutes = R(2, 1);
    P.ExifGpsLatitudeSeconds = R(2, 2);
    P.ExifGpsLongitudeRef = ShortString(Gps, 3);
    P.ExifGpsLongitudeDegrees = R(4, 0);
    P.ExifGpsLongitudeMinutes = R(4, 1);
    P.ExifGpsLongitudeSeconds = R(4, 2);
    // Find separates a missing reference, which gives an empty text, from a stored 0, which gives
    // "0".
    P.ExifGpsAltitudeRef = Gps.Find(5) ? std::to_string(Gps.GetInteger(5, 0)) : std::string();
    P.ExifGpsAltitude = R(6);
    P.ExifGpsTimeStampHour = R(7, 0);
    P.ExifGpsTimeStampMinute = R(7, 1);
    P.ExifGpsTimeStampSecond = R(7, 2);
    P.ExifGpsSatellites = Gps.GetString(8);
    P.ExifGpsStatus = ShortString(Gps, 9);
    P.ExifGpsMeasureMode = ShortString(Gps, 10);
    P.ExifGpsDOP = R(11);
    P.ExifGpsSpeedRef = ShortString(Gps, 12);
    P.ExifGpsSpeed = R(13);
    P.ExifGpsTrackRef = ShortString(Gps, 14);
    P.ExifGpsTrack = R(15);
    P.ExifGpsImgDirectionRef = ShortString(Gps, 16);
    P.ExifGpsImgDirection = R(17);
    P.ExifGpsMapDatum = Gps.GetString(18);
    P.ExifGpsDestLatitudeRef = ShortString(Gps, 19);
    P.ExifGpsDestLatitudeDegrees = R(20, 0);
    P.ExifGpsDestLatitudeMinutes = R(20, 1);
    P.ExifGpsDestLatitudeSeconds = R(20, 2);
    P.ExifGpsDestLongitudeRef = ShortString(Gps, 21);
    P.ExifGpsDestLongitudeDegrees = R(22, 0);
    P.ExifGpsDestLongitudeMinutes = R(22, 1);
    P.ExifGpsDestLongitudeSeconds = R(22, 2);
    P.ExifGpsDestBearingRef = ShortString(Gps, 23);
    P.ExifGpsDestBearing = R(24);
    P.ExifGpsDestDistanceRef = ShortString(Gps, 25);
    P.ExifGpsDestDistance = R(26);
    // The date text, like the other longer texts, does not fit in the 4-byte value field, so it
    // goes through GetString.
    P.ExifGpsDateStamp = Gps.GetString(29);
}

// The directory a pointer tag of Page names, read with the page's base and
// byte order; empty when the tag is missing or the directory unreadable.
TTiffIfd SubIfd(const TTiffIfd& Page, uint16_t Tag)
{
    // A sub-directory has no header of its own, so everything needed to read it is taken from the
    // page. The stream is shared, not owned.
    TTiffIfd Sub;
    Sub.Stream = Page.Stream;
    Sub.Base = Page.Base;
    Sub.StreamSize = Page.StreamSize;
    Sub.LittleEndian = Page.LittleEndian;
    const int64_t Offset = Page.GetInteger(Tag, 0);
    const TTiffEntry* E = Page.Find(Tag);
    // GetInteger returns the raw value field for types it does not know, so the type is checked
    // here before the number is used as an offset.
    if (E && (E->Type == tiffLong || E->Type == tiffIfd || E->Type == tiffShort) && Offset > 0)
        TiffReadIfdAt(Sub, Offset);
    return Sub;
}

}  // namespace

void TiffReadExifIfds(const TTiffIfd& Page, TIOParamsVals& Params)
{
    // Both directories are read whole before any field is set, so the
    // stream's position is theirs only meanwhile; every field takes its
    // default when its directory is missing.
    const TTiffIfd Exif = SubIfd(Page, tagExifIfd);
    // The GPS pointer is looked up in the page itself, not in the EXIF directory, so either can be
    // present without the other.
    const TTiffIfd Gps = SubIfd(Page, tagGpsIfd);
    // The flag is only ever raised here; TiffDecodeStream clears it before the page is read. A GPS
    // directory alone does not raise it.
    if (!Exif.Entries.empty())
        Params.HasExifData = true;
    // Both calls run even on empty directories: that is what overwrites the values of a page read
    // earlier into the same Params.
    ReadExifIfd(Exif, Params);
    ReadGpsIfd(Gps, Params);
}
