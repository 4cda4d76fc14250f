// The Canon CIFF heap of CRW files: its texts, image size and maker-note
// records into the image parameters, and its smallest embedded JPEG as the
// preview. Heaps nest; a heap that contains itself, directly or through
// others, is walked once, nesting stops at a fixed depth, and the whole
// walk at a fixed number of records.

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codecs/jpeg/jpegfilt.h"
#include "codecs/raw/raw_internal.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"

namespace ieraw {
namespace {

// Records the walk reads; the others are skipped.
constexpr uint16_t CiffDescription = 0x0805;
constexpr uint16_t CiffMakeModel = 0x080A;
constexpr uint16_t CiffSoftware = 0x080B;
constexpr uint16_t CiffImageSize = 0x1810;
constexpr uint16_t CiffMakerNoteA = 0x102A;
constexpr uint16_t CiffMakerNoteB = 0x102D;
constexpr uint16_t CiffJpegLarge = 0x2007;
constexpr uint16_t CiffJpegSmall = 0x2008;
// A record with one of these ids holds a heap of its own. The ids are compared after the top two
// bits of the type are masked off.
constexpr uint16_t CiffSubHeaps[] = {0x2800, 0x2807, 0x3000, 0x3002, 0x3003, 0x3004, 0x300A, 0x300B};
constexpr int32_t CiffMaxRecords = 256;
// Records read over the whole walk: heaps at distinct places can still
// nest 256 wide and many deep, which no camera writes.
constexpr int32_t CiffMaxWalkedRecords = 8192;
// A maker-note record larger than this is not kept.
constexpr int64_t CiffMaxMakerNoteBytes = 65000;

struct TMakerNoteRecord {
    uint16_t Tag;
    std::vector<uint16_t> Values;
};

// The state of one walk, shared by its nested heaps. Heap and Record call each other and move the
// same stream, so Heap returns to its own table after each record.
struct TCiffWalk {
    TCiffWalk(TStream* AStream, int64_t ASize, bool ABigEndian, TIOParamsVals& AParams)
        : Stream(AStream), Size(ASize), BigEndian(ABigEndian), Params(AParams)
    {
    }

    TStream* Stream;
    int64_t Size;
    bool BigEndian;
    TIOParamsVals& Params;
    // Zero stands for no JPEG found. The sizes start close to the int32 maximum so that the first
    // readable JPEG is taken.
    int64_t BestPosition = 0;
    int32_t BestWidth = 0x7FFFFFFE;
    int32_t BestHeight = 0x7FFFFFFE;
    std::vector<TMakerNoteRecord> MakerNote;
    std::set<std::pair<int64_t, int64_t>> Visited;
    int32_t Walked = 0;

    bool Inside(int64_t Position) const { return Position >= 0 && Position < Size; }

    bool Read16(uint16_t& Value)
    {
        uint8_t B[2];
        if (!IEReadChecked(Stream, B, 2))
            return false;
        Value = BigEndian ? uint16_t(B[0] << 8 | B[1]) : uint16_t(B[1] << 8 | B[0]);
        return true;
    }

    bool Read32(uint32_t& Value)
    {
        uint8_t B[4];
        if (!IEReadChecked(Stream, B, 4))
            return false;
        Value = BigEndian ? uint32_t(B[0]) << 24 | uint32_t(B[1]) << 16 | uint32_t(B[2]) << 8 | B[3]
                          : uint32_t(B[3]) << 24 | uint32_t(B[2]) << 16 | uint32_t(B[1]) << 8 | B[0];
        return true;
    }

    // Texts of at most Length bytes, each ending at a zero byte.
    std::vector<std::string> Texts(uint32_t Length, int32_t Count)
    {
        // The block is cut to what the stream still holds, so a wrong length does not ask for a
        // huge buffer. Exactly Count strings come back, empty once the block is used up, which
        // lets Record index them without a test. The bytes AB, 0, CD, 0 with Count 2 give AB and
        // CD.
        std::vector<uint8_t> Block;
        const int64_t Want = std::min<int64_t>(Length, IEStreamRemaining(Stream));
        IEReadBlockChecked(Stream, Want, Block);
        std::vector<std::string> Out;
        size_t At = 0;
        for (int32_t I = 0; I < Count; ++I) {
            std::string Text;
            while (At < Block.size() && Block[At] != 0)
                Text.push_back(char(Block[At++]));
            ++At;
            Out.push_back(Text);
        }
        return Out;
    }

    void Candidate(int64_t Position)
    {
        // The JPEG is read into parameters of its own and without a bitmap: its size is wanted
        // here, and Params must keep its values.
        TIOParamsVals Jpeg(nullptr);
        bool Abort = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Abort;
        try {
            Stream->SetPosition(Position);
            JpegDecodeStream(Stream, nullptr, nullptr, Jpeg, Progress, true, false, false, false, false, false, -1,
                             false);
        } catch (...) {
            RethrowProgramFailure();
            Abort = true;
        }
        // Both sides must be smaller: after a 160 x 120 picture one of 100 x 300 changes nothing,
        // and of two equal ones the first stays.
        if (!Abort && Jpeg.Width > 0 && Jpeg.Height > 0 && Jpeg.Width < BestWidth && Jpeg.Height < BestHeight) {
            BestPosition = Position;
            BestWidth = Jpeg.Width;
            BestHeight = Jpeg.Height;
        }
    }

    void Heap(int64_t Start, int64_t Length, int32_t Depth)
    {
        if (Depth > CiffMaxDepth || !Visited.insert({Start, Length}).second)
            return;
        // The last 4 bytes of a heap give the offset of its record table from the heap's start. A
        // heap at 26 with length 974 has this link at 996; the value 900 there puts the table at
        // 926.
        const int64_t TableLink = Start + Length - 4;
        uint32_t TableOffset = 0;
        if (!Inside(TableLink) || !IESeekChecked(Stream, TableLink) || !Read32(TableOffset))
            return;
        if (!Inside(Start + TableOffset) || !IESeekChecked(Stream, Start + TableOffset))
            return;
        uint16_t Count = 0;
        if (!Read16(Count))
            return;
        const int32_t Records = std::min<int32_t>(Count, CiffMaxRecords);
        for (int32_t I = 0; I < Records; ++I) {
            // Walked is not reset between heaps, so once the limit is passed the enclosing heaps
            // stop at their next record too.
            if (++Walked > CiffMaxWalkedRecords)
                return;
            const int64_t RecordAt = Stream->GetPosition();
            uint16_t Type = 0;
            uint32_t RecordLength = 0, RecordOffset = 0;
            if (!Read16(Type) || !Read32(RecordLength) || !Read32(RecordOffset))
                return;
            // A table entry takes 10 bytes: type, length and offset. Record may read elsewhere or
            // walk a whole heap, so the place after the entry is kept.
            const int64_t After = Stream->GetPosition();
            int64_t DataAt = Start + RecordOffset;
            // The top two bits tell where the data are, the other 14 are the id. For 0x5810 the
            // shift gives 1, so 8 bytes of data follow the type, and the mask gives 0x1810, the
            // image size.
            if ((Type >> 14) == 1) {
                // The data sit in the record itself, in place of length and
                // offset.
                DataAt = RecordAt + 2;
                RecordLength = 8;
            }
            // A record that points outside the stream ends this heap, not the whole walk; what
            // earlier records delivered stays.
            if (!Inside(DataAt) || !IESeekChecked(Stream, DataAt))
                return;
            Record(uint16_t(Type & 0x3FFF), DataAt, RecordLength, Depth);
            if (!IESeekChecked(Stream, After))
                return;
        }
    }

    void Record(uint16_t Id, int64_t DataAt, uint32_t Length, int32_t Depth)
    {
        switch (Id) {
        case CiffDescription:
            Params.ExifImageDescription = Texts(Length, 1)[0];
            return;
        case CiffMakeModel: {
            const std::vector<std::string> Both = Texts(Length, 2);
            Params.ExifMake = Both[0];
            Params.ExifModel = Both[1];
            return;
        }
        case CiffSoftware:
            Params.ExifSoftware = Texts(Length, 1)[0];
            return;
        case CiffImageSize: {
            uint32_t X = 0, Y = 0;
            if (Read32(X) && Read32(Y)) {
                Params.SetExifPixelXDimension(int32_t(X));
                Params.SetExifPixelYDimension(int32_t(Y));
            }
            return;
        }
        case CiffMakerNoteA:
        case CiffMakerNoteB: {
            if (Length > CiffMaxMakerNoteBytes || int32_t(MakerNote.size()) >= CiffMaxRecords)
                return;
            TMakerNoteRecord Note{uint16_t(Id == CiffMakerNoteA ? 4 : 1), {}};
            // An odd last byte is left out: a length of 5 gives 2 values. A short read ends the
            // loop and keeps the values read so far.
            for (uint32_t I = 0; I + 2 <= Length; I += 2) {
                uint16_t V;
                if (!Read16(V))
                    break;
                Note.Values.push_back(V);
            }
            MakerNote.push_back(std::move(Note));
            return;
        }
        case CiffJpegLarge:
        case CiffJpegSmall:
            // Both tags are treated alike, since Candidate goes by the measured size and not by
            // the tag.
            Candidate(DataAt);
            return;
        default:
            for (uint16_t Sub : CiffSubHeaps)
                if (Id == Sub) {
                    Heap(DataAt, Length, Depth + 1);
                    return;
                }
        }
    }

    // The kept records as a maker note's tag stream: the count, the
    // entries (tag, SHORT, count, offset), then their values.
    void WriteMakerNote()
    {
        TIETagsHandler& Handler = Params.ExifMakerNote;
        Handler.Clear();
        TMemoryStream& Tags = Handler.TagStream();
        // Values go out low byte first whatever the file's order was, because Read16 has already
        // turned them into plain numbers.
        const auto Put16 = [&](uint16_t V) {
            const uint8_t B[2] = {uint8_t(V), uint8_t(V >> 8)};
            Tags.Write(B, 2);
        };
        const auto Put32 = [&](uint32_t V) {
            const uint8_t B[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
            Tags.Write(B, 4);
        };
        Put16(uint16_t(MakerNote.size()));
        // Offsets count from the start of the tag stream, past the 2-byte count and 12 bytes per
        // entry. Two records of 3 and 2 values have their data at 26 and 32, and the stream ends
        // at 36. The second loop must write the values in the same order.
        uint32_t DataAt = uint32_t(2 + 12 * MakerNote.size());
        for (const TMakerNoteRecord& Note : MakerNote) {
            Put16(Note.Tag);
            Put16(3);
            Put32(uint32_t(Note.Values.size()));
            Put32(DataAt);
            DataAt += uint32_t(2 * Note.Values.size());
        }
        for (const TMakerNoteRecord& Note : MakerNote)
            for (uint16_t V : Note.Values)
                Put16(V);
        Handler.ParseEntries();
    }
};

}  // namespace

void CiffReadMetadata(TStream* Stream, TIOParamsVals& Params)
{
    uint8_t Header[14];
    const int64_t Size = Stream->GetSize();
    if (!IEReadChecked(Stream, Header, 14))
        return;
    const bool Ii = Header[0] == 'I' && Header[1] == 'I', Mm = Header[0] == 'M' && Header[1] == 'M';
    if (!Ii && !Mm && std::memcmp(Header + 6, "HEAPCCDR", 8) != 0)
        return;
    TCiffWalk Walk(Stream, Size, Mm, Params);
    uint32_t HeaderLength = Mm ? uint32_t(Header[2]) << 24 | uint32_t(Header[3]) << 16 | uint32_t(Header[4]) << 8 |
                                     Header[5]
                               : uint32_t(Header[5]) << 24 | uint32_t(Header[4]) << 16 | uint32_t(Header[3]) << 8 |
                                     Header[2];
    try {
        // The outermost heap runs from the end of the header to the end of the stream, so its
        // table link is the stream's last 4 bytes.
        Walk.Heap(HeaderLength, Size - HeaderLength, 0);
    } catch (...) {
        // A stream that fails mid-walk ends it: what was read stays.
        RethrowProgramFailure();
    }

    if (!Params.ExifThumbnail)
        Params.ExifThumbnail = std::make_unique<TIEBitmap>();
    // An earlier preview is dropped even when the walk found no JPEG, so that it is not taken for
    // this file's.
    Params.ExifThumbnail->FreeImage(true);
    if (Walk.BestPosition >= 1) {
        TIOParamsVals Jpeg(nullptr);
        bool Abort = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Abort;
        try {
            Stream->SetPosition(Walk.BestPosition);
            JpegDecodeStream(Stream, nullptr, Params.ExifThumbnail.get(), Jpeg, Progress, false, false, false, false,
                             true, false, -1, false);
        } catch (...) {
            RethrowProgramFailure();
            Abort = true;
        }
        // A decode that fails partway leaves an empty preview instead of a partial picture.
        if (Abort)
            Params.ExifThumbnail->FreeImage(true);
    }
    // This runs after a walk that was cut short as well, with the records kept until then; with
    // none, the tag stream holds just a count of zero.
    Walk.WriteMakerNote();
}

}  // namespace ieraw
