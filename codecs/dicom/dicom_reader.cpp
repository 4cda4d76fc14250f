// The DICOM reader's walk over the data elements: the preamble, the meta
// group, the data set in the byte order and VR form its transfer syntax
// gives, sequences and items to a bounded depth, every element kept in
// Params.DicomTags and those of the image pixel module read, up to the
// pixel data; then the frame through dicom_frames.cpp.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codecs/dicom/dicom_dictionary.h"
#include "codecs/dicom/dicom_internal.h"
#include "codecs/dicom/iedicom.h"
#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "io/registry/io_globals.h"
#include "platform/system/exceptions.h"

namespace dicom {

namespace {

// The preamble's content is ignored; the four letters "DICM" must follow it.
constexpr int64_t PreambleBytes = 128;
constexpr int32_t ReadBufferBytes = 8192;
// Sequences and items inside one another deeper than this are not a
// picture's data but a hostile file.
constexpr size_t MaxNesting = 64;
// Values longer than this are listed with their length but not kept: no
// element a reader or a person needs is that long, and a file must not make
// the list hold a copy of itself.
constexpr int64_t MaxKeptValue = int64_t(64) << 20;

uint16_t Get16(const uint8_t* P, bool LittleEndian)
{
    return LittleEndian ? uint16_t(P[0] | P[1] << 8) : uint16_t(P[0] << 8 | P[1]);
}

uint32_t Get32(const uint8_t* P, bool LittleEndian)
{
    return LittleEndian ? uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24
                        : uint32_t(P[3]) | uint32_t(P[2]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[0]) << 24;
}

// VRs whose explicit form has two reserved bytes and a 32-bit length.
bool LongLengthVR(const char VR[2])
{
    static const char* const Long[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    for (const char* L : Long)
        if (VR[0] == L[0] && VR[1] == L[1])
            return true;
    // Any other pair of letters, known or not, has a 16-bit length right after the VR.
    return false;
}

bool IsUpper(uint8_t C)
{
    return C >= 'A' && C <= 'Z';
}

// Text of a value: up to its first zero byte, blanks at both ends cut.
std::string TextOf(const uint8_t* Data, int64_t Length)
{
    if (Data == nullptr)
        return std::string();
    // Length must not be negative, as it is cast to size_t. The text is cut at the zero byte
    // before the blanks are trimmed, so " 12 " followed by a zero byte gives "12".
    std::string Text(reinterpret_cast<const char*>(Data), size_t(Length));
    const size_t Zero = Text.find('\0');
    if (Zero != std::string::npos)
        Text.resize(Zero);
    const size_t First = Text.find_first_not_of(" \t\r\n");
    if (First == std::string::npos)
        return std::string();
    const size_t Last = Text.find_last_not_of(" \t\r\n");
    return Text.substr(First, Last - First + 1);
}

// The first of a multi-valued number text (before the first backslash);
// false when it is not a number. Independent of the locale.
bool FirstNumber(const uint8_t* Data, int64_t Length, double& Value)
{
    std::string Text = TextOf(Data, Length);
    const size_t Backslash = Text.find('\\');
    // "40\400" is cut to "40" and trimmed again, since blanks may stand before the backslash.
    if (Backslash != std::string::npos)
        Text = TextOf(reinterpret_cast<const uint8_t*>(Text.data()), int64_t(Backslash));
    // std::from_chars does not accept a leading plus sign.
    if (!Text.empty() && Text[0] == '+')
        Text.erase(0, 1);
    if (Text.empty())
        return false;
    const char* End = Text.data() + Text.size();
    const auto Result = std::from_chars(Text.data(), End, Value);
    // The whole text has to be a number: "12abc" fails, although Value has then been set to 12.
    // Callers must go by the result before using Value.
    return Result.ec == std::errc() && Result.ptr == End;
}

// One open sequence or item on the walker's stack. End is an absolute stream position, not a
// length.
struct TContainer {
    int64_t End = -1;        // -1: undefined length, ended by a delimiter
    bool Item = false;
    bool Fragments = false;  // items hold bytes, not elements
    bool Implicit = false;   // an undefined-length UN: implicit VR inside
};

// Holds the state of one pass over a data set. Walk comes first and fills the public fields;
// BuildLuts follows, since it needs the descriptors and table data the walk collected. The stream
// and the parameters are held by pointer and reference and must outlive the walker.
class TWalker {
public:
    TWalker(TStream* Stream, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FParams(Params), FProgress(Progress)
    {
    }

    // Walks to the pixel data; true when it was found (Pixels says where).
    bool Walk()
    {
        FSize = FStream->GetSize();
        const int64_t Start = FStream->GetPosition();
        // Without "DICM" after the preamble the stream goes back to Start, and the bytes there are
        // read as data elements at once. Such a file has no preamble, and may also lack a meta
        // group.
        uint8_t Head[PreambleBytes + 4];
        if (!IEReadChecked(FStream, Head, sizeof Head) || std::memcmp(Head + PreambleBytes, "DICM", 4) != 0)
            FStream->SetPosition(Start);
        try {
            return WalkElements();
        } catch (const Exception&) {
            // A stream that fails under us is a file that ends here.
            RethrowProgramFailure();
            return false;
        }
    }

    TImage Image;
    TSyntax Syntax;
    bool LittleEndian = true;
    TPixelData Pixels;
    // Used by the caller when the walk ends without proper pixel data.
    TPixelData Fallback;
    bool HasFallback = false;
    bool Malformed = false;

private:
    bool WalkElements()
    {
        // Meta stays true until the first element outside group 0002. VRKnown becomes true at that
        // point if a transfer syntax was read; otherwise the VR form is guessed.
        bool Meta = true;
        bool VRKnown = false, Explicit = true;
        for (;;) {
            int64_t Position = FStream->GetPosition();
            // Several containers may end at the same position, hence the loop. It stops at one of
            // undefined length, which has to wait for its delimiter.
            while (!FStack.empty() && FStack.back().End >= 0 && Position >= FStack.back().End)
                FStack.pop_back();
            uint8_t Tag[4];
            // The shortest element header is 8 bytes, so fewer left over is the plain end of the
            // data and not marked as malformed.
            if (FSize - Position < 8 || !IEReadChecked(FStream, Tag, 4))
                return false;
            // Read as little-endian first, because the meta group has that order whatever the data
            // set uses, and the data set's order is not known until the meta group is over.
            uint16_t Group = Get16(Tag, true), Element = Get16(Tag + 2, true);
            // The switch happens on the first tag after the meta group, before its VR and length
            // are read. A big-endian group 0008 reads as 0800 here, which is still not 0002.
            if (Meta && Group != 0x0002) {
                Meta = false;
                if (!FTransferSyntax.empty()) {
                    Syntax = SyntaxOf(FTransferSyntax);
                    VRKnown = true;
                    Explicit = Syntax.ExplicitVR;
                    LittleEndian = Syntax.LittleEndian;
                }
            }
            // The same four bytes are taken again in the other order: 00 28 00 10 gives
            // (0028,0010) and not (2800,1000).
            if (!Meta && !LittleEndian) {
                Group = Get16(Tag, false);
                Element = Get16(Tag + 2, false);
            }
            const bool Le = Meta || LittleEndian;
            bool Implicit;
            if (Meta)
                Implicit = false;
            else if (!FStack.empty() && FStack.back().Implicit)
                Implicit = true;
            else if (VRKnown)
                Implicit = !Explicit;
            else {
                // No meta header: the form is guessed element by element.
                uint8_t Peek[2];
                if (!IEReadChecked(FStream, Peek, 2))
                    return false;
                FStream->SetPosition(FStream->GetPosition() - 2);
                // Where explicit form has two capital letters, implicit form has the low bytes of
                // the length: a length of 2 reads 02 00 and is recognised as implicit.
                Implicit = !(IsUpper(Peek[0]) && IsUpper(Peek[1]));
            }

            char VR[2] = {0, 0};
            uint32_t Length = 0;
            uint8_t Bytes[4];
            // Items and delimiters have no VR in either form, just a 32-bit length. This test has
            // to come before the explicit branch, which would take half of the length for a VR.
            if (Group == ItemGroup) {
                if (!IEReadChecked(FStream, Bytes, 4))
                    return false;
                Length = Get32(Bytes, Le);
            } else if (!Implicit) {
                if (!IEReadChecked(FStream, VR, 2))
                    return false;
                if (LongLengthVR(VR)) {
                    // The first read drops the two reserved bytes; the second overwrites them with
                    // the length.
                    if (!IEReadChecked(FStream, Bytes, 2) || !IEReadChecked(FStream, Bytes, 4))
                        return false;
                    Length = Get32(Bytes, Le);
                } else {
                    if (!IEReadChecked(FStream, Bytes, 2))
                        return false;
                    Length = Get16(Bytes, Le);
                }
            } else {
                if (!IEReadChecked(FStream, Bytes, 4))
                    return false;
                Length = Get32(Bytes, Le);
                DicomDictionaryVR(Group, Element, VR);
                // Settled by the pixel representation read so far. Tags stand in ascending order,
                // so elements ahead of (0028,0103) are taken as US.
                if (VR[0] == 'x' && VR[1] == 's')
                    std::memcpy(VR, Image.Signed() ? "SS" : "US", 2);
            }
            const bool Undefined = Length == UndefinedLength;
            const int64_t ValueStart = FStream->GetPosition();
            const int64_t Remaining = FSize - ValueStart;
            // 64 bits wide, so a large defined length stays positive and -1 is free to mean
            // undefined.
            const int64_t SignedLength = Undefined ? -1 : int64_t(Length);
            const size_t Depth = FStack.size();

            if (Group == ItemGroup && Element == ItemElement) {
                if (!FStack.empty() && FStack.back().Fragments) {
                    // A fragment of nested encapsulated pixel data.
                    if (Undefined || SignedLength > Remaining)
                        return Fail();
                    Add(Group, Element, "", nullptr, SignedLength);
                    FStream->SetPosition(ValueStart + SignedLength);
                    continue;
                }
                Add(Group, Element, "", nullptr, SignedLength);
                // The item's elements are read by the following turns of the loop. An item of
                // undefined length gets End -1, and implicit form passes down from the container
                // around it.
                if (!Push(Undefined ? -1 : ValueStart + SignedLength, true, false, Inherited()))
                    return Fail();
                continue;
            }
            if (Group == ItemGroup && Element == ItemDelimiter) {
                Add(Group, Element, "", nullptr, 0);
                // Closes the innermost item together with any sequence left open inside it.
                PopThrough(true);
                continue;
            }
            if (Group == ItemGroup && Element == SequenceDelimiter) {
                Add(Group, Element, "", nullptr, 0);
                PopThrough(false);
                continue;
            }
            const std::string VRText = VR[0] ? std::string(VR, 2) : std::string();

            // Pixel data inside a sequence, such as a thumbnail's, does not count as the picture.
            // The walk ends at the top-level one, so elements after it are not listed.
            if (Depth == 0 && Group == 0x7FE0 && Element == 0x0010) {
                // A JPEG file standing whole in the pixel data of some old
                // writers is kept as the picture of last resort, should no
                // proper pixel data follow.
                uint8_t Peek[4];
                // Reading Peek moves the stream by four bytes. That does no harm if the test
                // fails, because the value's place was saved in ValueStart.
                if (!Undefined && !HasFallback && SignedLength <= Remaining && SignedLength >= 4 &&
                    IEReadChecked(FStream, Peek, 4) && Peek[0] == 0xFF && Peek[1] == 0xD8 && Peek[2] == 0xFF &&
                    Peek[3] == 0xE0) {
                    HasFallback = true;
                    Fallback = {ValueStart, SignedLength};
                    Add(Group, Element, VRText, nullptr, SignedLength);
                    FStream->SetPosition(ValueStart + SignedLength);
                    continue;
                }
                Add(Group, Element, VRText, nullptr, SignedLength);
                // The length is -1 for encapsulated frames, which is how DecodeFrame tells them
                // from a plain value.
                Pixels = {ValueStart, SignedLength};
                return true;
            }
            if (Undefined) {
                // A sequence (or nested encapsulated pixel data) ended by a
                // delimiter.
                Add(Group, Element, VRText, nullptr, -1);
                const bool Fragments = Group == 0x7FE0 && Element == 0x0010;
                // In an explicit data set, a UN of undefined length switches to implicit form, and
                // Inherited keeps it for everything nested inside. In an implicit data set no
                // switch is needed.
                const bool ImplicitInside = Inherited() || (!Implicit && VRText == "UN");
                if (!Push(-1, false, Fragments, ImplicitInside))
                    return Fail();
                continue;
            }
            if (SignedLength > Remaining) {
                // The value runs past the end: what follows is not ours to
                // read.
                Add(Group, Element, VRText, nullptr, SignedLength);
                return Fail();
            }
            if (VRText == "SQ") {
                Add(Group, Element, VRText, nullptr, SignedLength);
                // A defined length is closed by position: a value at 1000 with length 200 gets End
                // 1200, and the top of the loop pops it there. An empty sequence is popped on the
                // very next turn.
                if (!Push(ValueStart + SignedLength, false, false, Inherited()))
                    return Fail();
                continue;
            }
            uint8_t* Data = nullptr;
            // An empty value and one beyond the limit keep Data null; the element is still listed
            // with its length, and the seek at the end of the loop skips its bytes.
            if (SignedLength > 0 && SignedLength <= MaxKeptValue) {
                // One byte more than the value, set to zero below, so that text ends in a
                // terminator. The block is freed here if the read fails; otherwise it is handed to
                // the tag list.
                Data = static_cast<uint8_t*>(std::malloc(size_t(SignedLength) + 1));
                if (Data == nullptr || !IEReadChecked(FStream, Data, SignedLength)) {
                    std::free(Data);
                    return Fail();
                }
                Data[SignedLength] = 0;
            }
            const int32_t Index = Add(Group, Element, VRText, Data, SignedLength);
            // Just top-level elements describe the picture. Rows or Columns of an image nested in
            // a sequence would otherwise overwrite those of the main one.
            if (Depth == 0 && Data != nullptr)
                Interpret(FParams.DicomTags.GetTag(Index), Le);
            // Set from ValueStart, so that the next element is found whether the value was read or
            // skipped.
            FStream->SetPosition(ValueStart + SignedLength);
        }
    }

    bool Fail()
    {
        Malformed = true;
        return false;
    }

    bool Inherited() const { return !FStack.empty() && FStack.back().Implicit; }

    bool Push(int64_t End, bool Item, bool Fragments, bool Implicit)
    {
        // The callers turn this refusal into a malformed data set and end the walk.
        if (FStack.size() >= MaxNesting)
            return false;
        FStack.push_back(TContainer{End, Item, Fragments, Implicit});
        return true;
    }

    // Closes the innermost item (or sequence) and all that it holds.
    void PopThrough(bool Item)
    {
        // Searches from the innermost container outwards. With sequence, item, sequence on the
        // stack, closing an item drops the last two and leaves the outer sequence. A delimiter
        // with nothing to close leaves the stack as it is.
        for (size_t I = FStack.size(); I > 0; --I)
            if (FStack[I - 1].Item == Item) {
                FStack.resize(I - 1);
                return;
            }
    }

    int32_t Add(uint16_t Group, uint16_t Element, const std::string& VR, uint8_t* Data, int64_t Length)
    {
        // The list keeps 32-bit lengths, so a longer one is listed as INT32_MAX; -1 passes through
        // unchanged.
        const int32_t Stored = Length > INT32_MAX ? INT32_MAX : int32_t(Length);
        return FParams.DicomTags.AddTag(Group, Element, VR, Data, Stored);
    }

    // Called with data present, so D is not null. Values that are too short or not numeric leave
    // the image's defaults in place.
    void Interpret(const TIEDICOMTag& Tag, bool Le)
    {
        const uint8_t* D = Tag.Data;
        const int64_t N = Tag.Length;
        auto U16 = [&](int32_t& Into) {
            if (N >= 2)
                Into = Get16(D, Le);
        };
        auto Number = [&](double& Into, bool* Has) {
            // Parsed into a local, so a bad text cannot disturb the value already in Into; Has
            // then reports it as absent.
            double V = 0;
            const bool Ok = FirstNumber(D, N, V);
            if (Ok)
                Into = V;
            if (Has)
                *Has = Ok;
        };
        if (Tag.Group == 0x0002 && Tag.Element == 0x0010) {
            // Only noted here; WalkElements applies it when the meta group ends.
            FTransferSyntax = TextOf(D, N);
            return;
        }
        if (Tag.Group != 0x0028)
            return;
        switch (Tag.Element) {
        case 0x0002: U16(Image.SamplesPerPixel); break;
        case 0x0004: {
            std::string P = TextOf(D, N);
            for (char& C : P)
                C = char(std::toupper(static_cast<unsigned char>(C)));
            Image.Photometric = P;
            break;
        }
        case 0x0006: U16(Image.Planar); break;
        case 0x0008: {
            double Frames = 1;
            Number(Frames, nullptr);
            // The range is tested before the conversion, since casting a double outside the range
            // of int32_t is undefined. Zero, negative, huge and unreadable counts become 1.
            Image.Frames = Frames >= 1 && Frames < double(INT32_MAX) ? int32_t(Frames) : 1;
            break;
        }
        case 0x0010: U16(Image.Rows); break;
        case 0x0011: U16(Image.Columns); break;
        case 0x0100: U16(Image.BitsAllocated); break;
        case 0x0101: U16(Image.BitsStored); break;
        case 0x0102: U16(Image.HighBit); break;
        case 0x0103: U16(Image.PixelRepresentation); break;
        case 0x1050: Number(Image.WindowCenter, &Image.HasWindowCenter); break;
        case 0x1051: Number(Image.WindowWidth, &Image.HasWindowWidth); break;
        case 0x1052: Number(Image.Intercept, nullptr); break;
        case 0x1053: Number(Image.Slope, nullptr); break;
        case 0x1101: case 0x1102: case 0x1103: {
            // Elements 1101 to 1103 map to tables 0 to 2, and the data elements 1201 to 1203
            // further down do the same.
            TLut& Lut = Image.Lut[Tag.Element - 0x1101];
            if (N >= 6) {
                Lut.HasDescriptor = true;
                const int32_t Count = Get16(D, Le);
                Lut.Count = Count == 0 ? 65536 : Count;
                const uint16_t First = Get16(D + 2, Le);
                // In a signed image the first mapped value is signed too: 0xFF00 means -256. The
                // pixel representation has the lower tag, so it has been read by now.
                Lut.First = Image.Signed() ? int16_t(First) : First;
                Lut.Bits = Get16(D + 4, Le);
            }
            break;
        }
        case 0x1201: case 0x1202: case 0x1203: {
            // Kept as raw bytes, because how wide the entries are is decided in BuildLuts from the
            // descriptor and the size together.
            FLutData[Tag.Element - 0x1201].assign(D, D + N);
            FLutLittleEndian = Le;
            break;
        }
        default: break;
        }
    }

public:
    // The tables from their data, sized and offset by their descriptors (a
    // table without one covers every value of the bits allocated).
    void BuildLuts()
    {
        for (int32_t C = 0; C < 3; ++C) {
            TLut& Lut = Image.Lut[C];
            const std::vector<uint8_t>& Raw = FLutData[C];
            if (!Lut.HasDescriptor) {
                // 8 bits allocated give 1 << 8 = 256 entries. Missing bits, or 16 and more, give
                // 65536, which also keeps the shift in range.
                Lut.Count = Image.BitsAllocated >= 16 || Image.BitsAllocated < 1 ? 65536 : 1 << Image.BitsAllocated;
                Lut.First = 0;
                Lut.Bits = 16;
            }
            const int64_t Count = Lut.Count;
            Lut.Entries.clear();
            // The descriptor's bits alone do not tell how entries are stored: 256 entries of 8
            // bits are bytes if there are 256 bytes of data, but words if there are 512.
            if (Lut.Bits <= 8 && int64_t(Raw.size()) < Count * 2) {
                // Eight-bit entries packed in bytes.
                Lut.Entries.assign(Raw.begin(), Raw.begin() + std::min<int64_t>(Count, int64_t(Raw.size())));
            } else {
                // Data shorter than the descriptor claims give fewer Entries than Count, so
                // Entries.size() and not Count is the bound for indexing.
                const int64_t Words = std::min<int64_t>(Count, int64_t(Raw.size()) / 2);
                Lut.Entries.resize(size_t(Words));
                for (int64_t I = 0; I < Words; ++I)
                    Lut.Entries[size_t(I)] = Get16(Raw.data() + I * 2, FLutLittleEndian);
            }
        }
    }

private:
    TStream* FStream;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    int64_t FSize = 0;
    std::string FTransferSyntax;
    std::vector<TContainer> FStack;
    std::vector<uint8_t> FLutData[3];
    bool FLutLittleEndian = true;
};

void SetParams(TIOParamsVals& Params, const TImage& Image)
{
    // Falls back to the bits allocated when the data set gave no bits stored.
    Params.BitsPerSample = Image.BitsStored > 0 ? Image.BitsStored : Image.BitsAllocated;
    Params.SamplesPerPixel = Image.SamplesPerPixel;
    Params.Width = Params.OriginalWidth = Image.Columns;
    Params.Height = Params.OriginalHeight = Image.Rows;
    Params.SetImageCount(Image.Frames);
}

}  // namespace

}  // namespace dicom

using namespace dicom;

bool DicomIsFormat(TStream* Stream)
{
    if (Stream == nullptr)
        return false;
    bool Result = false;
    int64_t Position = 0;
    try {
        Position = Stream->GetPosition();
        uint8_t Magic[4];
        // Looks for "DICM" behind the preamble and nothing else, so a file without a preamble is
        // not recognised here, although the walk could read it.
        Result = IESeekChecked(Stream, Position + PreambleBytes) && IEReadChecked(Stream, Magic, 4) &&
                 std::memcmp(Magic, "DICM", 4) == 0;
        // Put back for a negative answer too, so the next format test starts at the same place.
        Stream->SetPosition(Position);
    } catch (...) {
        RethrowProgramFailure();
        Result = false;
    }
    return Result;
}

void DicomDecodeStream(TStream* Stream, TIOParamsVals& Params, TIEBitmap* Bitmap, TIEProgressRecord& Progress,
                       bool ParamsOnly)
{
    // A null bitmap is acceptable when just the parameters are asked for.
    if (Stream == nullptr || (Bitmap == nullptr && !ParamsOnly)) {
        IEProgressAbort(Progress);
        return;
    }
    // A picture for a platform bitmap is made in memory first.
    std::unique_ptr<TIEBitmap> Temporary;
    TIEBitmap* Working = Bitmap;
    if (Bitmap != nullptr && !ParamsOnly && Bitmap->GetLocation() == ieTBitmap) {
        Temporary = std::make_unique<TIEBitmap>();
        Working = Temporary.get();
    }
    try {
        TIEBufferedReadStream Input(Stream, ReadBufferBytes, DefRelativeOrigin);
        TWalker Walker(&Input, Params, Progress);
        const bool Found = Walker.Walk();
        TPixelData Pixels = Walker.Pixels;
        // No pixel data of either kind is a failure, but the tags listed so far stay in Params.
        if (!Found && !Walker.HasFallback) {
            IEProgressAbort(Progress);
            return;
        }
        TSyntax Syntax = Walker.Syntax;
        if (!Found) {
            // The JPEG file that stood whole in the pixel data.
            Pixels = Walker.Fallback;
            // Replaces whatever the transfer syntax said. With the fallback's defined length, this
            // leads DecodeFrame to read the value as one whole JPEG file.
            Syntax.Coding = TCoding::JpegBaseline;
        }
        Walker.BuildLuts();
        TImage& Image = Walker.Image;
        if (Image.Columns < 1 || Image.Rows < 1 || Image.SamplesPerPixel < 1) {
            // The parameters are filled in even though the image is refused, so the caller can see
            // what the data set claimed.
            SetParams(Params, Image);
            IEProgressAbort(Progress);
            return;
        }
        // If 1000 frames are claimed and the data can hold 3, Frames becomes 3. Both numbers are
        // at least 1, which the clamp of the frame index below relies on.
        Image.Frames = std::min(Image.Frames, FramesThatFit(&Input, Pixels, Syntax, Image, Walker.LittleEndian));
        SetParams(Params, Image);
        // An index out of range picks the nearest frame: with 3 frames, 7 becomes 2. The index
        // used is written back to Params.
        const int32_t Frame = std::clamp(Params.ImageIndex(), 0, Image.Frames - 1);
        Params.SetImageIndex(Frame);
        if (!ParamsOnly)
            DecodeFrame(&Input, Pixels, Syntax, Walker.LittleEndian, Image, Frame, Params, Working, Progress);
    } catch (const Exception&) {
        IEAbortUnlessProgramFailure(Progress);
    }
    if (Temporary) {
        // The abort flag is not consulted, so a partly decoded frame also reaches the caller's
        // bitmap. Formats other than 1-bit are converted to ie24RGB first.
        if (!Temporary->IsEmpty()) {
            if (Temporary->GetPixelFormat() != ie1g)
                Temporary->SetPixelFormat(ie24RGB);
            Bitmap->Assign(Temporary.get());
        }
    }
}

int32_t DicomFrameCount(TStream* Stream)
{
    if (Stream == nullptr)
        return 0;
    int32_t Count = 0;
    try {
        const int64_t Position = Stream->GetPosition();
        TIOParamsVals Params(nullptr);
        // The decode reports failure through this flag and not by its return, so the record has to
        // point at it before the call.
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        DicomDecodeStream(Stream, Params, nullptr, Progress, true);
        // The count has already been held to what the pixel data can contain. An aborted read
        // gives 0, even if Params were filled in.
        Count = Aborting ? 0 : Params.ImageCount();
        // The walk has moved the stream, so the caller's position is restored.
        Stream->SetPosition(Position);
    } catch (...) {
        RethrowProgramFailure();
        Count = 0;
    }
    return Count;
}

int32_t DicomFrameCountOfFile(const std::string& FileName)
{
    try {
        TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        return DicomFrameCount(&File);
    } catch (...) {
        // Failing to open or read the file gives 0, the same answer as for a file without a usable
        // picture; program failures are passed on.
        RethrowProgramFailure();
        return 0;
    }
}
