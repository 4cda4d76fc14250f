// TIFF directory entries written little-endian, and the EXIF and GPS
// directories of a picture's parameters.

#include "core/metadata/ieexif_ifd_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/metadata/ieexif_text.h"
#include "core/params/ioparams.h"
#include "platform/system/streams.h"

namespace {

enum : uint16_t {
    typeByte = 1,
    typeAscii = 2,
    typeShort = 3,
    typeLong = 4,
    typeRational = 5,
    typeUndefined = 7,
    typeSRational = 10,
};

// Stores only the low 16 bits of V, low byte first whatever the host's own byte order. PutLE32
// relies on the cut when it passes a full 32-bit value for the low half.
void PutLE16(uint8_t* P, uint32_t V)
{
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}

void PutLE32(uint8_t* P, uint32_t V)
{
    PutLE16(P, V);
    PutLE16(P + 2, V >> 16);
}

// Packs up to 4 bytes into the Value of an entry so that WriteIfd, which stores Value
// little-endian, puts them back in their original order from the left of the field. Unused bytes
// are 0: "N" with its terminator (4E 00) becomes 0x0000004E.
uint32_t Inline(const void* Data, uint32_t Bytes)
{
    uint8_t B[4] = {0, 0, 0, 0};
    std::memcpy(B, Data, std::min<uint32_t>(Bytes, 4));
    return uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24;
}

// Decides whether a numeric EXIF field is present. For the fields tested here 0 may be a real
// value, so presence comes from the tag list and not from the number.
bool Listed(const TIOParamsVals& Params, int32_t Tag)
{
    return std::find(Params.ExifTags.begin(), Params.ExifTags.end(), Tag) != Params.ExifTags.end();
}

// "2.2.0.0" as its bytes: each dot-separated decimal number one byte, a
// part that is no number 0.
std::vector<uint8_t> GpsTextToVersion(const std::string& Text)
{
    std::vector<uint8_t> Bytes;
    size_t Start = 0;
    while (Start <= Text.size()) {
        const size_t Dot = std::min(Text.find('.', Start), Text.size());
        const std::string Part = Text.substr(Start, Dot - Start);
        int32_t Value = 0;
        bool Number = !Part.empty() && Part.size() <= 3;
        for (char C : Part) {
            if (C < '0' || C > '9') {
                Number = false;
                break;
            }
            Value = Value * 10 + (C - '0');
        }
        // A number above 255 does not fit its byte and becomes 0, like a part that is no number;
        // it is not cut to its low 8 bits.
        Bytes.push_back(Number && Value <= 255 ? uint8_t(Value) : 0);
        Start = Dot + 1;
    }
    return Bytes;
}

// An 8-character version ("0230"): the four characters as UNDEFINED, the
// way readers expect ExifVersion and FlashpixVersion.
void AddVersion(TIETiffTagList& List, uint16_t Tag, const std::string& Text)
{
    // A shorter text is filled up with the character '0', so "023" gives "0230"; a longer one
    // loses everything after its fourth character. Four bytes always go inline in the entry.
    char V[4] = {'0', '0', '0', '0'};
    std::memcpy(V, Text.data(), std::min<size_t>(Text.size(), 4));
    List.AddBytes(Tag, typeUndefined, V, 4);
}

// Builds the comment as one block: an 8-byte character code, then the text encoded the way that
// code says. The count of the entry is the size of the whole block in bytes, code included.
void WriteUserComment(TIETiffTagList& Exif, const TIOParamsVals& Params)
{
    static const char Unicode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
    static const char Ascii[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
    const std::string& Text = Params.ExifUserComment;
    std::string Code = Params.ExifUserCommentCode;
    // The length is given because the code ends in a 0 byte that belongs to it. Without a code the
    // text is written as Unicode, which can hold whatever the UTF-8 text holds.
    if (Code.empty())
        Code.assign(Unicode, 8);
    // A code of any other length would shift the start of the text for a reader, so the comment is
    // then left out.
    if (Text.empty() || Code.size() != 8)
        return;
    std::vector<uint8_t> Data(Code.begin(), Code.end());
    if (std::memcmp(Code.data(), Unicode, 8) == 0) {
        for (uint16_t U : IEUtf8ToUtf16(Text)) {
            // Low byte first, matching the byte order of the directory. "Hi" gives 8 code bytes, 4
            // text bytes and a 2-byte terminator, 14 in all.
            Data.push_back(uint8_t(U));
            Data.push_back(uint8_t(U >> 8));
        }
        Data.push_back(0);
        Data.push_back(0);
    } else if (std::memcmp(Code.data(), Ascii, 8) == 0) {
        Data.insert(Data.end(), Text.begin(), Text.end());
        Data.push_back(0);
    } else {
        // A code we cannot encode for (JIS, undefined): the text as it is
        // held, without terminator, rather than nothing.
        Data.insert(Data.end(), Text.begin(), Text.end());
    }
    if (Data.size() < 0x7FFFFFFF)
        Exif.AddBytes(37510, typeUndefined, Data.data(), uint32_t(Data.size()));
}

void WriteMakerNote(TIETiffTagList& Exif, const TIOParamsVals& Params)
{
    // The handler writes the maker note where the stream stands (even), in
    // its maker's layout and byte order; offsets inside count from the
    // start of the stream, where the structure starts.
    TIETagsHandler& Note = const_cast<TIETagsHandler&>(Params.ExifMakerNote);
    if (Note.TagStream().GetSize() < 13)
        return;
    // The position is taken before the handler writes, because afterwards the stream stands behind
    // the note and the entry needs the offset of its start.
    const int64_t Position = Exif.AlignedPosition();
    if (Position < 0)
        return;
    // The length is known only once the note is written, so the entry follows the data. With a
    // count of 0 or less no entry is made. An odd length does no harm, since the next block is
    // aligned again.
    const int32_t Count = Note.WriteToStream(Exif.Stream(), 0);
    if (Count > 0)
        Exif.AddPlaced(37500, typeUndefined, uint32_t(Count), uint32_t(Position));
}

}  // namespace

void FloatToRational(int32_t& Num, int32_t& Den, double Value, double Tolerance)
{
    // Neither an infinity nor a NaN may reach the casts to integer below, where the result would
    // be undefined. Both come out as 0/1.
    if (!std::isfinite(Value)) {
        Num = 0;
        Den = 1;
        return;
    }
    // The search works on the magnitude alone; the sign goes back onto the numerator at the end,
    // so the denominator is always positive.
    const int64_t Sign = Value < 0 ? -1 : 1;
    const double V = std::fabs(Value);
    constexpr int64_t Limit = 999999999;
    if (V > 1e19) {
        Num = int32_t(Sign * Limit);
        Den = 1;
        return;
    }
    // Whole numbers, and numbers too large for any fraction to matter, as
    // themselves (held to 32 bits).
    if (V == std::floor(V) || V > double(INT32_MAX)) {
        Num = int32_t(Sign * int64_t(std::min(std::trunc(V), double(INT32_MAX))));
        Den = 1;
        return;
    }
    if (V < 1e-19) {
        Num = int32_t(Sign);
        Den = int32_t(Limit);
        return;
    }
    // Continued fraction; every intermediate in 64 bits, stopping before a
    // numerator or denominator leaves 32 bits.
    double X = V;
    // D and Q0 are the current and the previous denominator of the continued fraction. Traced for
    // 2.75: the start is 3/1; the first step has X = 1.33 and gives D = 1, N = 3; the second has X
    // just over 3 and gives D = 3 * 1 + 1 = 4, N = trunc(11.5) = 11, so 11/4.
    int64_t Q0 = 0, D = 1;
    int64_t N = int64_t(V + 0.5);
    int64_t BestN = N, BestD = 1;
    for (int Step = 0; Step < 64; ++Step) {
        const double Frac = X - std::trunc(X);
        if (Frac <= 0)
            break;
        X = 1.0 / Frac;
        if (!std::isfinite(X) || X > 4.0e18)
            break;
        const int64_t Q1 = D;
        // Computed as a double and tested before the cast, so a step that would pass 32 bits stops
        // the loop with BestN and BestD still holding the last fraction that fitted.
        const double NextD = std::trunc(X) * double(D) + double(Q0);
        if (NextD > double(INT32_MAX))
            break;
        D = int64_t(NextD);
        Q0 = Q1;
        // The numerator is not carried along by a recurrence of its own: it is the whole number
        // nearest to D * V, which makes it the best one for this denominator.
        const double NextN = std::trunc(double(D) * V + 0.5);
        if (NextN > double(INT32_MAX))
            break;
        N = int64_t(NextN);
        BestN = N;
        BestD = D;
        // A whole X means that the next Frac would be 0: the expansion has ended and further steps
        // cannot improve the fraction.
        if (std::fabs(V - double(N) / double(D)) < Tolerance || X == std::trunc(X))
            break;
    }
    Num = int32_t(Sign * BestN);
    Den = int32_t(BestD);
}

// ---------------------------------------------------------------------------
// The entry list

void TIETiffTagList::Add(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value)
{
    Entries.push_back({Tag, Type, Count, Value});
}

// Every offset written to a directory passes through here or is checked in AddPlaced. The range is
// tested after the padding, because a stream standing at 0xFFFFFFFF is odd, moves on to
// 0x100000000 and then no longer fits.
int64_t TIETiffTagList::AlignedPosition()
{
    if (FAbort)
        return -1;
    int64_t Position = FStream->GetPosition();
    if (Position & 1) {
        const uint8_t Zero = 0;
        if (!WriteData(&Zero, 1))
            return -1;
        ++Position;
    }
    if (Position > int64_t(UINT32_MAX)) {
        FAbort = true;
        return -1;
    }
    return Position;
}

// The flag is shared by reference with the caller, so after one failure each later write through
// this list, or through another list on the same flag, does nothing and returns false. A count of
// 0 succeeds without touching the stream.
bool TIETiffTagList::WriteData(const void* Data, int64_t Count)
{
    if (FAbort)
        return false;
    if (Count > 0 && FStream->Write(Data, Count) != Count) {
        FAbort = true;
        return false;
    }
    return true;
}

void TIETiffTagList::AddOutOfLine(uint16_t Tag, uint16_t Type, uint32_t Count, const void* Data, int64_t Bytes)
{
    const int64_t Position = AlignedPosition();
    // The end may be exactly 4 GB, as the last byte then still has a 32-bit offset: 8 bytes at
    // 0xFFFFFFF8 are accepted. The data goes out before the entry is added, so no entry points at
    // data that was not written.
    if (Position < 0 || Position + Bytes > int64_t(UINT32_MAX) + 1 || !WriteData(Data, Bytes)) {
        FAbort = true;
        return;
    }
    Add(Tag, Type, Count, uint32_t(Position));
}

// The data is already in the stream, so only the position behind it can be tested. If that has
// passed the 32-bit range, the list is aborted and no entry is made.
void TIETiffTagList::AddPlaced(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Offset)
{
    if (FStream->GetPosition() > int64_t(UINT32_MAX)) {
        FAbort = true;
        return;
    }
    Add(Tag, Type, Count, Offset);
}

void TIETiffTagList::AddLong(uint16_t Tag, uint32_t Value)
{
    Add(Tag, typeLong, 1, Value);
}

void TIETiffTagList::AddShort(uint16_t Tag, uint16_t Value)
{
    // TIFF wants a short value at the left of the 4-byte field. Little-endian storage does that by
    // itself: 6 is written as 06 00 00 00. The same holds for the one-byte makers below.
    Add(Tag, typeShort, 1, Value);
}

void TIETiffTagList::AddByte(uint16_t Tag, uint8_t Value)
{
    Add(Tag, typeByte, 1, Value);
}

void TIETiffTagList::AddUndefined1(uint16_t Tag, uint8_t Value)
{
    Add(Tag, typeUndefined, 1, Value);
}

// Unlike AddString, this makes an entry even for an empty text: a lone terminator with count 1.
// Callers that want no entry then must test for it first. "N" gives count 2.
void TIETiffTagList::AddShortText(uint16_t Tag, const std::string& Text)
{
    const std::string Cut = Text.substr(0, std::min(Text.find('\0'), Text.size()));
    if (Cut.size() >= 4) {
        AddString(Tag, Cut);
        return;
    }
    Add(Tag, typeAscii, uint32_t(Cut.size() + 1), Inline(Cut.c_str(), uint32_t(Cut.size() + 1)));
}

// Count serves both as the number of values and as the number of bytes, so Type must be one whose
// values are one byte long.
void TIETiffTagList::AddBytes(uint16_t Tag, uint16_t Type, const void* Data, uint32_t Count)
{
    if (Count <= 4)
        Add(Tag, Type, Count, Inline(Data, Count));
    else
        AddOutOfLine(Tag, Type, Count, Data, Count);
}

void TIETiffTagList::AddString(uint16_t Tag, const std::string& Text)
{
    // Text behind an embedded 0 is dropped, since a reader would take that 0 for the end. The
    // count includes the terminator: "abc" has count 4 and stays inline, "abcd" has 5 and goes to
    // the stream.
    const std::string Cut = Text.substr(0, std::min(Text.find('\0'), Text.size()));
    if (Cut.empty() || Cut.size() >= 0x7FFFFFFF)
        return;
    AddBytes(Tag, typeAscii, Cut.c_str(), uint32_t(Cut.size() + 1));
}

void TIETiffTagList::AddWideString(uint16_t Tag, const std::string& Utf8)
{
    if (Utf8.empty())
        return;
    // The count is in bytes, two for each UTF-16 unit and two for the terminator. "A" becomes 41
    // 00 00 00 with count 4 and still fits inline.
    std::vector<uint16_t> Units = IEUtf8ToUtf16(Utf8);
    Units.push_back(0);
    std::vector<uint8_t> Bytes(Units.size() * 2);
    for (size_t i = 0; i < Units.size(); ++i)
        PutLE16(Bytes.data() + 2 * i, Units[i]);
    if (Bytes.size() < 0x7FFFFFFF)
        AddBytes(Tag, typeByte, Bytes.data(), uint32_t(Bytes.size()));
}

void TIETiffTagList::AddRational(uint16_t Tag, double Value)
{
    AddRationals(Tag, &Value, 1);
}

void TIETiffTagList::AddSRational(uint16_t Tag, double Value)
{
    // Left out here because FloatToRational would turn it into a plausible 0/1.
    if (!std::isfinite(Value))
        return;
    int32_t Num = 0, Den = 1;
    FloatToRational(Num, Den, Value, 5e-9);
    uint8_t B[8];
    // The sign sits in the numerator in two's complement: -0.5 is -1/2, stored as FF FF FF FF 02
    // 00 00 00. At 8 bytes a rational never fits inline.
    PutLE32(B, uint32_t(Num));
    PutLE32(B + 4, uint32_t(Den));
    AddOutOfLine(Tag, typeSRational, 1, B, 8);
}

void TIETiffTagList::AddRationals(uint16_t Tag, const double* Values, uint32_t Count)
{
    // The whole group is gathered first and written after the loop, so one bad value drops the tag
    // without leaving stray bytes in the stream.
    std::vector<uint8_t> B(size_t(Count) * 8);
    for (uint32_t i = 0; i < Count; ++i) {
        // Unsigned: a value that cannot be one is left out with its tag.
        if (!std::isfinite(Values[i]) || Values[i] < 0)
            return;
        int32_t Num = 0, Den = 1;
        FloatToRational(Num, Den, Values[i], 5e-9);
        PutLE32(B.data() + 8 * i, uint32_t(Num));
        PutLE32(B.data() + 8 * i + 4, uint32_t(Den));
    }
    if (Count > 0)
        AddOutOfLine(Tag, typeRational, Count, B.data(), int64_t(B.size()));
}

void TIETiffTagList::AddShorts(uint16_t Tag, const uint16_t* Values, uint32_t Count)
{
    std::vector<uint8_t> B(size_t(Count) * 2);
    for (uint32_t i = 0; i < Count; ++i)
        PutLE16(B.data() + 2 * i, Values[i]);
    // Two SHORTs just fill the field: 100 and 200 give the Value 0x00C80064, the first one in the
    // low half.
    if (Count <= 2)
        Add(Tag, typeShort, Count, Inline(B.data(), uint32_t(B.size())));
    else
        AddOutOfLine(Tag, typeShort, Count, B.data(), int64_t(B.size()));
}

void TIETiffTagList::AddLongs(uint16_t Tag, const uint32_t* Values, uint32_t Count)
{
    std::vector<uint8_t> B(size_t(Count) * 4);
    for (uint32_t i = 0; i < Count; ++i)
        PutLE32(B.data() + 4 * i, Values[i]);
    // Only a single LONG fits the field; from two on, the field holds the offset of the array.
    if (Count == 1)
        Add(Tag, typeLong, 1, Values[0]);
    else
        AddOutOfLine(Tag, typeLong, Count, B.data(), int64_t(B.size()));
}

bool TIETiffTagList::Has(uint16_t Tag) const
{
    return std::any_of(Entries.begin(), Entries.end(), [Tag](const TIETiffWriteEntry& E) { return E.Tag == Tag; });
}

void TIETiffTagList::Sort()
{
    // Stable, so that of a tag made twice the last entry is the one kept.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const TIETiffWriteEntry& A, const TIETiffWriteEntry& B) { return A.Tag < B.Tag; });
    // Equal tags are neighbours after the sort, so comparing with the last kept entry finds every
    // duplicate. Data that a dropped entry wrote out of line stays in the stream, with nothing
    // pointing to it.
    std::vector<TIETiffWriteEntry> Kept;
    for (const TIETiffWriteEntry& E : Entries) {
        if (!Kept.empty() && Kept.back().Tag == E.Tag)
            Kept.back() = E;
        else
            Kept.push_back(E);
    }
    Entries.swap(Kept);
}

int64_t TIETiffTagList::WriteIfd(uint32_t NextOffset)
{
    Sort();
    // The directory stores its entry count in 16 bits. The test follows Sort, which may have
    // removed entries.
    if (Entries.size() > 0xFFFF) {
        FAbort = true;
        return -1;
    }
    const int64_t Position = AlignedPosition();
    if (Position < 0)
        return -1;
    // A 2-byte count, 12 bytes for each entry and the 4-byte offset of the next directory: three
    // entries take 42 bytes. It is built in memory and written in one go; the out-of-line data was
    // written earlier, as the entries were made.
    std::vector<uint8_t> B(2 + 12 * Entries.size() + 4);
    PutLE16(B.data(), uint32_t(Entries.size()));
    for (size_t i = 0; i < Entries.size(); ++i) {
        uint8_t* P = B.data() + 2 + 12 * i;
        PutLE16(P, Entries[i].Tag);
        PutLE16(P + 2, Entries[i].Type);
        PutLE32(P + 4, Entries[i].Count);
        PutLE32(P + 8, Entries[i].Value);
    }
    PutLE32(B.data() + B.size() - 4, NextOffset);
    if (!WriteData(B.data(), int64_t(B.size())))
        return -1;
    return Position;
}

// ---------------------------------------------------------------------------
// The EXIF set

namespace {

// Whether any value of a group of rationals is set (-1: unset).
template <typename TValues>
bool AnySet(const TValues& Values)
{
    // One set value is enough to try the group. If another of them is still -1, AddRationals meets
    // a negative number and leaves out the whole tag.
    return std::any_of(Values.begin(), Values.end(), [](double V) { return V != -1.0; });
}

// The order of the calls here is free, because WriteIfd sorts the entries. Each test keeps an
// unset or out-of-range value from becoming an entry.
void WriteMainTags(TIETiffTagList& Page, const TIOParamsVals& P)
{
    Page.AddString(270, P.ExifImageDescription);
    if (P.ExifXResolution() > 0)
        Page.AddRational(282, P.ExifXResolution());
    if (P.ExifYResolution() > 0)
        Page.AddRational(283, P.ExifYResolution());
    if (P.TiffOrientation() >= 1 && P.TiffOrientation() <= 8)
        Page.AddShort(274, uint16_t(P.TiffOrientation()));
    // Resolution unit 2 is the inch. It is written even when neither resolution is.
    Page.AddShort(296, 2);
    TiffWriteDescriptiveTags(Page, P);
    if (P.ExifYCbCrPositioning > 0 && P.ExifYCbCrPositioning <= 0xFFFF)
        Page.AddShort(531, uint16_t(P.ExifYCbCrPositioning));
    if (AnySet(P.ExifYCbCrCoefficients()))
        Page.AddRationals(529, P.ExifYCbCrCoefficients().data(), 3);
    if (AnySet(P.ExifReferenceBlackWhite()))
        Page.AddRationals(532, P.ExifReferenceBlackWhite().data(), 6);
}

}  // namespace

void TiffWriteDescriptiveTags(TIETiffTagList& Page, const TIOParamsVals& P)
{
    Page.AddString(305, P.ExifSoftware);
    // A rating of 0 is written; a negative one is taken as none.
    if (P.ExifRating >= 0 && P.ExifRating <= 0xFFFF)
        Page.AddShort(18246, uint16_t(P.ExifRating));
    Page.AddWideString(40091, P.ExifXPTitle);
    Page.AddWideString(40092, P.ExifXPComment);
    Page.AddWideString(40093, P.ExifXPAuthor);
    Page.AddWideString(40094, P.ExifXPKeywords);
    Page.AddWideString(40095, P.ExifXPSubject);
    Page.AddString(315, P.ExifArtist);
    Page.AddString(271, P.ExifMake);
    Page.AddString(272, P.ExifModel);
    Page.AddString(306, P.ExifDateTime);
    if (AnySet(P.ExifWhitePoint()))
        Page.AddRationals(318, P.ExifWhitePoint().data(), 2);
    if (AnySet(P.ExifPrimaryChromaticities()))
        Page.AddRationals(319, P.ExifPrimaryChromaticities().data(), 6);
    Page.AddString(33432, P.ExifCopyright);
}

namespace {

void WriteExifTags(TIETiffTagList& Exif, const TIOParamsVals& P, bool JpegBlock)
{
    // These helpers capture the list and the parameters and write a tag only if the parameters
    // list it as present, so a listed 0 is kept.
    const auto Rational = [&](uint16_t Tag, double Value) {
        if (Listed(P, Tag))
            Exif.AddRational(Tag, Value);
    };
    const auto SRational = [&](uint16_t Tag, double Value) {
        if (Listed(P, Tag))
            Exif.AddSRational(Tag, Value);
    };
    // A number outside 16 bits is left out, because the cast would otherwise silently store a
    // different one: 65537 would become 1.
    const auto Short = [&](uint16_t Tag, int32_t Value) {
        if (Listed(P, Tag) && Value >= 0 && Value <= 0xFFFF)
            Exif.AddShort(Tag, uint16_t(Value));
    };
    const auto Undefined1 = [&](uint16_t Tag, int32_t Value) {
        if (Listed(P, Tag) && Value >= 0 && Value <= 0xFF)
            Exif.AddUndefined1(Tag, uint8_t(Value));
    };
    // Not tied to the tag list: these fields carry their own mark for unset, -1, and 0 is written
    // as a real value.
    const auto ShortUnlessUnset = [&](uint16_t Tag, int32_t Value) {
        if (Value != -1 && Value >= 0 && Value <= 0xFFFF)
            Exif.AddShort(Tag, uint16_t(Value));
    };
    Rational(33434, P.ExifExposureTime());
    Rational(33437, P.ExifFNumber());
    Rational(37122, P.ExifCompressedBitsPerPixel());
    // APEX values that may be negative are signed by definition.
    SRational(37377, P.ExifShutterSpeedValue());
    Rational(37378, P.ExifApertureValue());
    SRational(37379, P.ExifBrightnessValue());
    SRational(37380, P.ExifExposureBiasValue());
    Rational(37381, P.ExifMaxApertureValue());
    Rational(37382, P.ExifSubjectDistance());
    Rational(37386, P.ExifFocalLength());
    Rational(41486, P.ExifFocalPlaneXResolution());
    Rational(41487, P.ExifFocalPlaneYResolution());
    Rational(41493, P.ExifExposureIndex());
    Short(34850, P.ExifExposureProgram());
    Short(37383, P.ExifMeteringMode());
    Short(37384, P.ExifLightSource());
    Short(37385, P.ExifFlash());
    Short(40961, P.ExifColorSpace());
    // The pixel dimensions may pass 65535: LONG then.
    for (const auto& [Tag, Value] : {std::pair<uint16_t, int32_t>{40962, P.ExifPixelXDimension()},
                                     std::pair<uint16_t, int32_t>{40963, P.ExifPixelYDimension()}})
        if (Listed(P, Tag) && Value > 0) {
            if (Value <= 0xFFFF)
                Exif.AddShort(Tag, uint16_t(Value));
            else
                Exif.AddLong(Tag, uint32_t(Value));
        }
    Short(41488, P.ExifFocalPlaneResolutionUnit());
    Short(41495, P.ExifSensingMethod());
    Undefined1(41728, P.ExifFileSource());
    Undefined1(41729, P.ExifSceneType());
    const int32_t Iso0 = P.GetExifIsoSpeedRating(0), Iso1 = P.GetExifIsoSpeedRating(1);
    // Both numbers are written only when the second is set and each fits: (100, 200) gives two
    // SHORTs, (400, 0) one, (0, 0) no entry. If the pair does not fit, the first may still go out
    // alone.
    if (Iso1 != 0 && Iso0 >= 0 && Iso0 <= 0xFFFF && Iso1 > 0 && Iso1 <= 0xFFFF) {
        const uint16_t Iso[2] = {uint16_t(Iso0), uint16_t(Iso1)};
        Exif.AddShorts(34855, Iso, 2);
    } else if (Iso0 > 0 && Iso0 <= 0xFFFF) {
        Exif.AddShort(34855, uint16_t(Iso0));
    }
    // Every EXIF directory names its version; one that came without says
    // the version this writer's tags belong to.
    AddVersion(Exif, 36864, P.ExifVersion.empty() ? std::string("0230") : P.ExifVersion);
    Exif.AddString(36867, P.ExifDateTimeOriginal);
    Exif.AddString(36868, P.ExifDateTimeDigitized);
    Exif.AddString(37520, P.ExifSubsecTime);
    Exif.AddString(37521, P.ExifSubsecTimeOriginal);
    Exif.AddString(37522, P.ExifSubsecTimeDigitized);
    Exif.AddString(40964, P.ExifRelatedSoundFile);
    Exif.AddString(42016, P.ExifImageUniqueID);
    if (!P.ExifFlashPixVersion.empty())
        AddVersion(Exif, 40960, P.ExifFlashPixVersion);
    ShortUnlessUnset(41986, P.ExifExposureMode);
    ShortUnlessUnset(41987, P.ExifWhiteBalance);
    ShortUnlessUnset(41989, P.ExifFocalLengthIn35mmFilm);
    ShortUnlessUnset(41990, P.ExifSceneCaptureType);
    ShortUnlessUnset(41991, P.ExifGainControl);
    ShortUnlessUnset(41992, P.ExifContrast);
    ShortUnlessUnset(41993, P.ExifSaturation);
    ShortUnlessUnset(41994, P.ExifSharpness);
    ShortUnlessUnset(41996, P.ExifSubjectDistanceRange);
    if (P.ExifDigitalZoomRatio != -1.0)
        Exif.AddRational(41988, P.ExifDigitalZoomRatio);
    // Component codes 1, 2, 3 stand for Y, Cb, Cr and 0 for no fourth one, which describes JPEG
    // data only.
    if (JpegBlock) {
        const uint8_t Components[4] = {1, 2, 3, 0};
        Exif.AddBytes(37121, typeUndefined, Components, 4);
    }
    WriteUserComment(Exif, P);
    WriteMakerNote(Exif, P);
}

// The GPS fields have no list of present tags. A number is written when it
// is not 0 or when its reference is set (latitude 0 N is the equator): a
// 0 that no file had is left out rather than written as a position, a
// time or a speed that nobody measured.
void WriteGpsTags(TIETiffTagList& Gps, const TIOParamsVals& P)
{
    const std::vector<uint8_t> Version = GpsTextToVersion(P.ExifGpsVersionID);
    Gps.AddBytes(0, typeByte, Version.data(), uint32_t(std::min<size_t>(Version.size(), 0xFFFF)));
    // The test for an empty text is needed here, as AddShortText would write a lone terminator for
    // it.
    const auto Ref = [&](uint16_t Tag, const std::string& Text) {
        if (!Text.empty())
            Gps.AddShortText(Tag, Text);
    };
    const auto Three = [&](uint16_t Tag, const std::string& Reference, double A, double B, double C) {
        if (Reference.empty() && A == 0 && B == 0 && C == 0)
            return;
        const double V[3] = {A, B, C};
        Gps.AddRationals(Tag, V, 3);
    };
    const auto One = [&](uint16_t Tag, const std::string& Reference, double V) {
        if (!Reference.empty() || V != 0)
            Gps.AddRational(Tag, V);
    };
    Ref(1, P.ExifGpsLatitudeRef);
    Three(2, P.ExifGpsLatitudeRef, P.ExifGpsLatitudeDegrees, P.ExifGpsLatitudeMinutes, P.ExifGpsLatitudeSeconds);
    Ref(3, P.ExifGpsLongitudeRef);
    Three(4, P.ExifGpsLongitudeRef, P.ExifGpsLongitudeDegrees, P.ExifGpsLongitudeMinutes,
          P.ExifGpsLongitudeSeconds);
    if (!P.ExifGpsAltitudeRef.empty()) {
        int32_t AltitudeRef = 0;
        const std::string& T = P.ExifGpsAltitudeRef;
        // At most three characters, all of them digits, keep std::stoi from throwing. Other texts
        // leave the reference at 0, above sea level; "1" means below.
        if (T.size() <= 3 && std::all_of(T.begin(), T.end(), [](char C) { return C >= '0' && C <= '9'; }))
            AltitudeRef = std::stoi(T);
        Gps.AddByte(5, uint8_t(std::min(AltitudeRef, 255)));
    }
    One(6, P.ExifGpsAltitudeRef, P.ExifGpsAltitude);
    // Time has no reference field, so the empty string leaves the three numbers alone to decide:
    // 0, 0, 0 writes no entry.
    Three(7, std::string(), P.ExifGpsTimeStampHour, P.ExifGpsTimeStampMinute, P.ExifGpsTimeStampSecond);
    Gps.AddString(8, P.ExifGpsSatellites);
    Ref(9, P.ExifGpsStatus);
    Ref(10, P.ExifGpsMeasureMode);
    One(11, std::string(), P.ExifGpsDOP);
    Ref(12, P.ExifGpsSpeedRef);
    One(13, P.ExifGpsSpeedRef, P.ExifGpsSpeed);
    Ref(14, P.ExifGpsTrackRef);
    One(15, P.ExifGpsTrackRef, P.ExifGpsTrack);
    Ref(16, P.ExifGpsImgDirectionRef);
    One(17, P.ExifGpsImgDirectionRef, P.ExifGpsImgDirection);
    Gps.AddString(18, P.ExifGpsMapDatum);
    Ref(19, P.ExifGpsDestLatitudeRef);
    Three(20, P.ExifGpsDestLatitudeRef, P.ExifGpsDestLatitudeDegrees, P.ExifGpsDestLatitudeMinutes,
          P.ExifGpsDestLatitudeSeconds);
    Ref(21, P.ExifGpsDestLongitudeRef);
    Three(22, P.ExifGpsDestLongitudeRef, P.ExifGpsDestLongitudeDegrees, P.ExifGpsDestLongitudeMinutes,
          P.ExifGpsDestLongitudeSeconds);
    Ref(23, P.ExifGpsDestBearingRef);
    One(24, P.ExifGpsDestBearingRef, P.ExifGpsDestBearing);
    Ref(25, P.ExifGpsDestDistanceRef);
    One(26, P.ExifGpsDestDistanceRef, P.ExifGpsDestDistance);
    Gps.AddString(29, P.ExifGpsDateStamp);
}

}  // namespace

void TiffWriteExif(TIETiffTagList& Page, const TIOParamsVals& Params, bool JpegBlock)
{
    // Shared by both sub-directories and separate from the flag of Page, which is told at the end.
    // A failure in the EXIF part thus also keeps the GPS part from being started.
    bool Abort = false;
    WriteMainTags(Page, Params);
    {
        TIETiffTagList Exif(Page.Stream(), Abort);
        WriteExifTags(Exif, Params, JpegBlock);
        // The sub-directory must be in the stream before Page can point to it, as its position is
        // known only then. The directory of Page itself is not written here: the caller does that
        // afterwards, once all entries are in.
        const int64_t At = Exif.WriteIfd(0);
        if (At >= 0)
            Page.AddLong(34665, uint32_t(At));
    }
    if (!Abort && !Params.ExifGpsVersionID.empty()) {
        TIETiffTagList Gps(Page.Stream(), Abort);
        WriteGpsTags(Gps, Params);
        const int64_t At = Gps.WriteIfd(0);
        if (At >= 0)
            Page.AddLong(34853, uint32_t(At));
    }
    // Passes the failure on, so that WriteIfd of Page returns -1 and no directory with a missing
    // pointer is written.
    if (Abort)
        Page.Fail();
}
