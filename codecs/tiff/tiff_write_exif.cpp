// The EXIF set of a TIFF page: the descriptive tags of the page's own
// directory, the EXIF directory and the GPS directory.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/tiff/tiff_write_layout.h"
#include "io/params/ioparams.h"

namespace {

// Being listed in ExifTags decides whether a value is written, so a listed value of 0 still gets
// its entry.
bool Listed(const TIOParamsVals& Params, int32_t Tag)
{
    return std::find(Params.ExifTags.begin(), Params.ExifTags.end(), Tag) != Params.ExifTags.end();
}

// An array counts as unset only while all its values are -1: {-1, -1} is unset, {0, -1} is set and
// is then written as a whole.
bool AnySet(const double* Values, int32_t Count)
{
    for (int32_t i = 0; i < Count; ++i)
        if (Values[i] != -1)
            return true;
    return false;
}

// The numbers of a version text such as "2.2.0.0", one byte each; a part
// that is no number gives 0.
std::string GpsTextToVersion(const std::string& Text)
{
    std::string Bytes;
    size_t Start = 0;
    // The <= lets an empty last part through, so "2." gives the bytes 02 00 and an empty text
    // gives a single 00.
    while (Start <= Text.size()) {
        const size_t Dot = Text.find('.', Start);
        const std::string Part = Text.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
        char* End = nullptr;
        const long V = std::strtol(Part.c_str(), &End, 10);
        // The number must reach to the end of its part, so "2a" gives 0. Only the low 8 bits are
        // kept: 258 gives 2.
        Bytes.push_back(char(Part.empty() || *End != '\0' ? 0 : uint8_t(V)));
        if (Dot == std::string::npos)
            break;
        Start = Dot + 1;
    }
    return Bytes;
}

void AddShortIfListed(TTiffSink& Sink, TTiffTagList& Tags, const TIOParamsVals& Params, uint16_t Tag,
                      int32_t Value)
{
    if (Listed(Params, Tag))
        TiffAddShort(Sink, Tags, Tag, uint16_t(Value));
}

// Signed selects the SRATIONAL type, needed for values that may be below zero, since the unsigned
// maker turns these into 0/1.
void AddRationalIfListed(TTiffSink& Sink, TTiffTagList& Tags, const TIOParamsVals& Params, uint16_t Tag,
                         double Value, bool Signed = false)
{
    if (!Listed(Params, Tag))
        return;
    if (Signed)
        TiffAddSRational(Sink, Tags, Tag, Value);
    else
        TiffAddRational(Sink, Tags, Tag, Value);
}

// For these fields -1 means unset, and they do not depend on the ExifTags list. A 0 is a real
// value and is written.
void AddShortIfSet(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, int32_t Value)
{
    if (Value != -1)
        TiffAddShort(Sink, Tags, Tag, uint16_t(Value));
}

void AddUserComment(TTiffSink& Sink, TTiffTagList& Tags, const TIOParamsVals& Params)
{
    // The length is given because a string built from the literal alone would end at its first 0
    // byte, and the code must be 8 bytes long.
    static const std::string Unicode("UNICODE\0", 8);
    static const std::string Ascii("ASCII\0\0\0", 8);
    const std::string Code = Params.ExifUserCommentCode.empty() ? Unicode : Params.ExifUserCommentCode;
    const std::string& Text = Params.ExifUserComment;
    // The block starts with a character code of exactly 8 bytes, by which readers tell how to
    // decode the text. With a code of another length the comment is left out.
    if (Text.empty() || Code.size() != 8)
        return;
    std::string Block = Code;
    if (Code == Unicode) {
        for (const uint16_t U : TiffUtf16Of(Text)) {
            // The UTF-16 units go low byte first, the same order as the rest of the file. "Hi"
            // makes a block of 8 + 4 + 2 = 14 bytes here, and 8 + 2 + 1 = 11 in the 8-bit branch.
            Block.push_back(char(uint8_t(U)));
            Block.push_back(char(uint8_t(U >> 8)));
        }
        Block.append(2, '\0');
    } else {
        // "ASCII" and any other code: the text as 8-bit characters.
        Block += Text;
        Block.push_back('\0');
    }
    TiffAddBlock(Sink, Tags, 37510, tiffUndefined, Block.data(), int64_t(Block.size()));
}

// The maker note, written by its handler in its maker's layout right where
// the entry points (its offsets depend on where it stands).
void AddMakerNote(TTiffSink& Sink, TTiffTagList& Tags, TIOParamsVals& Params)
{
    TIETagsHandler& Note = Params.ExifMakerNote;
    // A stream of fewer than 13 bytes is taken as holding no note.
    if (Note.TagStream().GetSize() < 13)
        return;
    Sink.AlignEven();
    // The offset must be taken before the handler writes, as that moves the position. No other
    // output may come between the two, or the entry would point to the wrong place.
    const uint32_t At = Sink.Offset();
    const int32_t Count = Note.WriteToStream(Sink.Out, Sink.Base);
    if (Count <= 0)
        return;
    // The entry is built by hand because its data already stand in the stream; AddData would write
    // them a second time.
    TTiffEntry E;
    E.Tag = 37500;
    E.Type = tiffUndefined;
    E.Count = uint32_t(Count);
    E.Raw = {uint8_t(At), uint8_t(At >> 8), uint8_t(At >> 16), uint8_t(At >> 24)};
    Tags.push_back(E);
}

// Gathers the entries in a list of its own, while longer values go to the sink at once, and then
// writes the directory behind them. The calls need not follow tag order, since TiffWriteIfd sorts.
// Returns the offset for the page's pointer entry.
uint32_t WriteExifIfd(TTiffSink& Sink, TIOParamsVals& P)
{
    TTiffTagList T;
    AddRationalIfListed(Sink, T, P, 33434, P.ExifExposureTime());
    AddRationalIfListed(Sink, T, P, 33437, P.ExifFNumber());
    AddRationalIfListed(Sink, T, P, 37122, P.ExifCompressedBitsPerPixel());
    // Shutter speed, brightness and exposure bias are signed: an APEX shutter speed is below zero
    // for exposures longer than a second, and a bias of -0.5 is stored as -1/2.
    AddRationalIfListed(Sink, T, P, 37377, P.ExifShutterSpeedValue(), true);
    AddRationalIfListed(Sink, T, P, 37378, P.ExifApertureValue());
    AddRationalIfListed(Sink, T, P, 37379, P.ExifBrightnessValue(), true);
    AddRationalIfListed(Sink, T, P, 37380, P.ExifExposureBiasValue(), true);
    AddRationalIfListed(Sink, T, P, 37381, P.ExifMaxApertureValue());
    AddRationalIfListed(Sink, T, P, 37382, P.ExifSubjectDistance());
    AddRationalIfListed(Sink, T, P, 37386, P.ExifFocalLength());
    AddRationalIfListed(Sink, T, P, 41486, P.ExifFocalPlaneXResolution());
    AddRationalIfListed(Sink, T, P, 41487, P.ExifFocalPlaneYResolution());
    AddRationalIfListed(Sink, T, P, 41493, P.ExifExposureIndex());
    AddShortIfListed(Sink, T, P, 34850, P.ExifExposureProgram());
    AddShortIfListed(Sink, T, P, 37383, P.ExifMeteringMode());
    AddShortIfListed(Sink, T, P, 37384, P.ExifLightSource());
    AddShortIfListed(Sink, T, P, 37385, P.ExifFlash());
    AddShortIfListed(Sink, T, P, 40961, P.ExifColorSpace());
    AddShortIfListed(Sink, T, P, 40962, P.ExifPixelXDimension());
    AddShortIfListed(Sink, T, P, 40963, P.ExifPixelYDimension());
    AddShortIfListed(Sink, T, P, 41488, P.ExifFocalPlaneResolutionUnit());
    AddShortIfListed(Sink, T, P, 41495, P.ExifSensingMethod());
    if (Listed(P, 41728))
        TiffAddUndefined1(Sink, T, 41728, uint8_t(P.ExifFileSource()));
    if (Listed(P, 41729))
        TiffAddUndefined1(Sink, T, 41729, uint8_t(P.ExifSceneType()));
    // A rating of 0 means none. {100, 0} is written as one SHORT, {100, 200} as two; both fit
    // inline.
    const uint16_t Iso[2] = {uint16_t(P.GetExifIsoSpeedRating(0)), uint16_t(P.GetExifIsoSpeedRating(1))};
    if (Iso[1] != 0)
        TiffAddShorts(Sink, T, 34855, Iso, 2);
    else if (Iso[0] != 0)
        TiffAddShorts(Sink, T, 34855, Iso, 1);
    // Version fields are four bytes of type UNDEFINED in EXIF.
    TiffAddShortUndefined(Sink, T, 36864, P.ExifVersion);
    TiffAddString(Sink, T, 36867, P.ExifDateTimeOriginal);
    TiffAddString(Sink, T, 36868, P.ExifDateTimeDigitized);
    TiffAddString(Sink, T, 37520, P.ExifSubsecTime);
    TiffAddString(Sink, T, 37521, P.ExifSubsecTimeOriginal);
    TiffAddString(Sink, T, 37522, P.ExifSubsecTimeDigitized);
    TiffAddString(Sink, T, 40964, P.ExifRelatedSoundFile);
    TiffAddString(Sink, T, 42016, P.ExifImageUniqueID);
    if (!P.ExifFlashPixVersion.empty())
        TiffAddShortUndefined(Sink, T, 40960, P.ExifFlashPixVersion);
    AddShortIfSet(Sink, T, 41986, P.ExifExposureMode);
    AddShortIfSet(Sink, T, 41987, P.ExifWhiteBalance);
    AddShortIfSet(Sink, T, 41989, P.ExifFocalLengthIn35mmFilm);
    AddShortIfSet(Sink, T, 41990, P.ExifSceneCaptureType);
    AddShortIfSet(Sink, T, 41991, P.ExifGainControl);
    AddShortIfSet(Sink, T, 41992, P.ExifContrast);
    AddShortIfSet(Sink, T, 41993, P.ExifSaturation);
    AddShortIfSet(Sink, T, 41994, P.ExifSharpness);
    AddShortIfSet(Sink, T, 41996, P.ExifSubjectDistanceRange);
    // This one is a rational, so it cannot go through AddShortIfSet, but it follows the same rule
    // that -1 means unset.
    if (P.ExifDigitalZoomRatio != -1)
        TiffAddRational(Sink, T, 41988, P.ExifDigitalZoomRatio);
    AddUserComment(Sink, T, P);
    AddMakerNote(Sink, T, P);
    // The link is 0 because the EXIF directory is reached through its pointer entry and is not
    // part of the chain of pages.
    return TiffWriteIfd(Sink, T, 0);
}

// Works like WriteExifIfd, but the numeric entries are written whatever they hold, without asking
// ExifTags. Only the references depend on having a text.
uint32_t WriteGpsIfd(TTiffSink& Sink, TIOParamsVals& P)
{
    TTiffTagList T;
    TiffAddByteText(Sink, T, 0, GpsTextToVersion(P.ExifGpsVersionID));
    // The table holds pointers into P, so the texts are not copied; P must stay unchanged while it
    // is in use.
    const struct {
        uint16_t Tag;
        const std::string* Text;
    } Refs[] = {
        {1, &P.ExifGpsLatitudeRef},     {3, &P.ExifGpsLongitudeRef},     {9, &P.ExifGpsStatus},
        {10, &P.ExifGpsMeasureMode},    {12, &P.ExifGpsSpeedRef},        {14, &P.ExifGpsTrackRef},
        {16, &P.ExifGpsImgDirectionRef}, {19, &P.ExifGpsDestLatitudeRef}, {21, &P.ExifGpsDestLongitudeRef},
        {23, &P.ExifGpsDestBearingRef}, {25, &P.ExifGpsDestDistanceRef},
    };
    // A reference is one character and its 0 byte; an empty one says
    // nothing, and readers refuse its count, so it is left out.
    for (const auto& R : Refs)
        if (!R.Text->empty())
            TiffAddShortText(Sink, T, R.Tag, *R.Text);
    // Three rationals each, 24 bytes out of line: degrees, minutes and seconds, or hours, minutes
    // and seconds for tag 7. A time of 10:30:15 becomes 10/1, 30/1, 15/1. The rationals are
    // unsigned, so the hemisphere is told by the reference tags alone.
    const struct {
        uint16_t Tag;
        double V[3];
    } Triples[] = {
        {2, {P.ExifGpsLatitudeDegrees, P.ExifGpsLatitudeMinutes, P.ExifGpsLatitudeSeconds}},
        {4, {P.ExifGpsLongitudeDegrees, P.ExifGpsLongitudeMinutes, P.ExifGpsLongitudeSeconds}},
        {7, {P.ExifGpsTimeStampHour, P.ExifGpsTimeStampMinute, P.ExifGpsTimeStampSecond}},
        {20, {P.ExifGpsDestLatitudeDegrees, P.ExifGpsDestLatitudeMinutes, P.ExifGpsDestLatitudeSeconds}},
        {22, {P.ExifGpsDestLongitudeDegrees, P.ExifGpsDestLongitudeMinutes, P.ExifGpsDestLongitudeSeconds}},
    };
    for (const auto& R : Triples)
        TiffAddRationals(Sink, T, R.Tag, R.V, 3);
    // The altitude reference is a number in a byte, not a letter: 0 is above sea level, 1 below. A
    // text that does not start with a number, or is empty, gives 0.
    TiffAddByte(Sink, T, 5, uint8_t(std::atoi(P.ExifGpsAltitudeRef.c_str())));
    const struct {
        uint16_t Tag;
        double V;
    } Singles[] = {
        {6, P.ExifGpsAltitude}, {11, P.ExifGpsDOP},         {13, P.ExifGpsSpeed},       {15, P.ExifGpsTrack},
        {17, P.ExifGpsImgDirection}, {24, P.ExifGpsDestBearing}, {26, P.ExifGpsDestDistance},
    };
    for (const auto& R : Singles)
        TiffAddRational(Sink, T, R.Tag, R.V);
    TiffAddString(Sink, T, 8, P.ExifGpsSatellites);
    TiffAddString(Sink, T, 18, P.ExifGpsMapDatum);
    TiffAddString(Sink, T, 29, P.ExifGpsDateStamp);
    return TiffWriteIfd(Sink, T, 0);
}

}  // namespace

// Adds to the caller's list for the page's own directory but does not write that directory; the
// caller does so afterwards with TiffWriteIfd. A tag already in the list is replaced by the one
// added here, as the last value wins.
void TiffWritePageExif(TTiffSink& Sink, TTiffTagList& Tags, TIOParamsVals& P)
{
    TiffAddString(Sink, Tags, 270, P.ExifImageDescription);
    // A resolution of 0 means none is known, so no entry is added for it.
    if (P.ExifXResolution() != 0)
        TiffAddRational(Sink, Tags, 282, P.ExifXResolution());
    if (P.ExifYResolution() != 0)
        TiffAddRational(Sink, Tags, 283, P.ExifYResolution());
    TiffAddShort(Sink, Tags, 274, uint16_t(P.TiffOrientation()));
    // The resolution unit is always given as 2, which is inches, so the resolutions above are read
    // as dots per inch.
    TiffAddShort(Sink, Tags, 296, 2);
    TiffAddString(Sink, Tags, 305, P.ExifSoftware);
    // A rating of 0 is written; only negative values mean unset.
    if (P.ExifRating >= 0)
        TiffAddShort(Sink, Tags, 18246, uint16_t(P.ExifRating));
    TiffAddWideString(Sink, Tags, 40091, P.ExifXPTitle);
    TiffAddWideString(Sink, Tags, 40092, P.ExifXPComment);
    TiffAddWideString(Sink, Tags, 40093, P.ExifXPAuthor);
    TiffAddWideString(Sink, Tags, 40094, P.ExifXPKeywords);
    TiffAddWideString(Sink, Tags, 40095, P.ExifXPSubject);
    TiffAddString(Sink, Tags, 315, P.ExifArtist);
    TiffAddString(Sink, Tags, 271, P.ExifMake);
    TiffAddString(Sink, Tags, 272, P.ExifModel);
    TiffAddString(Sink, Tags, 306, P.ExifDateTime);
    // Two numbers, the x and y of the white point. The arrays below follow the same rule, each
    // with the length TIFF fixes for its tag.
    if (AnySet(P.ExifWhitePoint().data(), 2))
        TiffAddRationals(Sink, Tags, 318, P.ExifWhitePoint().data(), 2);
    if (P.ExifYCbCrPositioning > 0)
        TiffAddShort(Sink, Tags, 531, uint16_t(P.ExifYCbCrPositioning));
    if (AnySet(P.ExifPrimaryChromaticities().data(), 6))
        TiffAddRationals(Sink, Tags, 319, P.ExifPrimaryChromaticities().data(), 6);
    if (AnySet(P.ExifYCbCrCoefficients().data(), 3))
        TiffAddRationals(Sink, Tags, 529, P.ExifYCbCrCoefficients().data(), 3);
    if (AnySet(P.ExifReferenceBlackWhite().data(), 6))
        TiffAddRationals(Sink, Tags, 532, P.ExifReferenceBlackWhite().data(), 6);
    TiffAddString(Sink, Tags, 33432, P.ExifCopyright);

    // The EXIF directory is written completely before its pointer is made, because the entry needs
    // its offset. The pointer is added even when few EXIF values are set.
    TiffAddLong(Sink, Tags, 34665, WriteExifIfd(Sink, P));
    // The version text switches the whole GPS set: without it no GPS value is written, even if
    // positions are filled in.
    if (!P.ExifGpsVersionID.empty())
        TiffAddLong(Sink, Tags, 34853, WriteGpsIfd(Sink, P));
}
