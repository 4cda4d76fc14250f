// Walks over JPEG marker segments without the library: the start-of-image
// search of format detection, the byte length of a JPEG inside a larger
// stream, and the ICC profile chunks of APP2 markers.

#include <cstring>
#include <vector>

#include "codecs/jpeg/jpegfilt.h"
#include "core/metadata/ieicc.h"
#include "core/streams/iestreams.h"

namespace {

constexpr int32_t ScanBufferSize = 8192;
constexpr int32_t SoiSearchPositions = 150;

// Reads up to Count bytes, looping over partial reads.
int64_t ReadUpTo(TStream* Stream, uint8_t* Buffer, int64_t Count)
{
    int64_t Total = 0;
    while (Total < Count) {
        const int64_t Got = Stream->Read(Buffer + Total, Count - Total);
        if (Got <= 0)
            break;
        Total += Got;
    }
    return Total;
}

bool ReadByte(TIEBufferedReadStream& In, uint8_t& Value)
{
    return In.Read(&Value, 1) == 1;
}

bool ReadBigEndian16(TIEBufferedReadStream& In, int32_t& Value)
{
    uint8_t B[2];
    if (In.Read(B, 2) != 2)
        return false;
    Value = (int32_t(B[0]) << 8) | B[1];
    return true;
}

// The marker byte after an FF, past any fill bytes (further FFs).
bool ReadMarkerCode(TIEBufferedReadStream& In, uint8_t& Code)
{
    do {
        if (!ReadByte(In, Code))
            return false;
    } while (Code == 0xFF);
    return true;
}

// Moves past the rest of a segment whose length field was just read.
bool SkipSegment(TIEBufferedReadStream& In, int32_t Length)
{
    if (Length < 2)
        return false;  // a length that would not move on
    In.Seek(Length - 2, soFromCurrent);
    return !In.EndReached();
}

// Restores a stream's position when the scan ends, however it ends.
class PositionKeeper {
public:
    explicit PositionKeeper(TStream* Stream) : FStream(Stream), FPosition(Stream->GetPosition()) {}
    ~PositionKeeper()
    {
        try {
            FStream->SetPosition(FPosition);
        } catch (...) {
            // A stream that cannot seek back has nothing left to lose.
        }
    }
    int64_t Position() const { return FPosition; }

private:
    TStream* FStream;
    int64_t FPosition;
};

// The ICC chunk of an APP2 segment's data, or false.
bool IsIccChunk(const std::vector<uint8_t>& Data)
{
    static const char Signature[] = "ICC_PROFILE";  // with its terminating zero
    return Data.size() >= 14 && std::memcmp(Data.data(), Signature, sizeof(Signature)) == 0;
}

}  // namespace

int64_t JpegFindSoi(TStream* Stream, bool Search)
{
    PositionKeeper Keep(Stream);
    const int32_t Positions = Search ? SoiSearchPositions : 1;
    uint8_t Window[SoiSearchPositions + 2];
    const int64_t Got = ReadUpTo(Stream, Window, Positions + 2);
    for (int64_t i = 0; i + 3 <= Got && i < Positions; ++i)
        if (Window[i] == 0xFF && Window[i + 1] == 0xD8 && Window[i + 2] == 0xFF)
            return Search ? Keep.Position() + i : 0;
    return -1;
}

int32_t JpegStreamLength(TStream* Stream)
{
    PositionKeeper Keep(Stream);
    TIEBufferedReadStream In(Stream, ScanBufferSize, true);
    uint8_t Byte;
    while (ReadByte(In, Byte)) {
        if (Byte != 0xFF)
            continue;
        uint8_t Code;
        if (!ReadMarkerCode(In, Code) || Code == 0xD9)
            break;
        if ((Code >= 0xC0 && Code <= 0xCF) || (Code >= 0xDA && Code <= 0xFE)) {
            int32_t Length;
            if (!ReadBigEndian16(In, Length) || !SkipSegment(In, Length))
                break;
        }
    }
    const int64_t Length = In.GetPosition();
    return Length > INT32_MAX ? INT32_MAX : int32_t(Length);
}

void JpegReadIccChunks(TStream* Stream, TIOParamsVals& Params)
{
    PositionKeeper Keep(Stream);
    TIEBufferedReadStream In(Stream, ScanBufferSize, true);
    std::vector<std::vector<uint8_t>> Chunks;  // by sequence number less 1
    int64_t Total = 0;
    int32_t Stored = 0;
    uint8_t Byte;
    bool Done = false;
    while (!Done && ReadByte(In, Byte)) {
        if (Byte != 0xFF)
            continue;
        uint8_t Code;
        if (!ReadMarkerCode(In, Code))
            break;
        const bool Standalone = Code <= 0xBF || (Code >= 0xD0 && Code <= 0xD8);
        if (Standalone)
            continue;
        const bool Skipped = Code == 0xC4 || Code == 0xC8 || Code == 0xCC || (Code >= 0xDA && Code <= 0xE1) ||
                             (Code >= 0xE3 && Code <= 0xFE);
        if (Code != 0xE2 && !Skipped)
            break;  // a frame header or the end: no profile chunk follows
        int32_t Length;
        if (!ReadBigEndian16(In, Length))
            break;
        if (Skipped) {
            if (!SkipSegment(In, Length))
                break;
            continue;
        }
        if (Length < 2)
            break;
        std::vector<uint8_t> Data(size_t(Length - 2));
        if (In.Read(Data.data(), int64_t(Data.size())) != int64_t(Data.size()))
            break;
        if (!IsIccChunk(Data) || Length < 16)
            continue;
        const int32_t Sequence = Data[12];
        const int32_t ChunkCount = Data[13];
        if (Sequence < 1)
            continue;  // numbering starts at 1; 0 has no place
        if (int32_t(Chunks.size()) < Sequence)
            Chunks.resize(size_t(Sequence));
        std::vector<uint8_t>& Chunk = Chunks[size_t(Sequence - 1)];
        Total -= int64_t(Chunk.size());
        Chunk.assign(Data.begin() + 14, Data.end());
        Total += int64_t(Chunk.size());
        ++Stored;
        Done = Stored >= ChunkCount;
    }
    if (Total <= 0)
        return;
    std::vector<uint8_t> Profile;
    Profile.reserve(size_t(Total));
    for (const std::vector<uint8_t>& Chunk : Chunks)
        Profile.insert(Profile.end(), Chunk.begin(), Chunk.end());
    Params.GetInputIccProfile()->LoadFromBuffer(Profile.data(), int32_t(Profile.size()));
}
