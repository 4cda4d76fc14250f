// The directory of icon and cursor files: the probes, the image count and
// the two readers' walk from the directory to the image they read.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "codecs/ico/ico_layout.h"
#include "codecs/ico/ico_read_parts.h"
#include "codecs/ico/icofilt.h"
#include "core/mask/iemask.h"
#include "core/util/numeric_routines.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "io/bmp/bmpfilt.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

namespace {

// The probes need at least the header and one entry and one byte.
constexpr int64_t ProbeMinimumBytes = 23;

// Puts the stream back where it was, whatever happens in between.
class TPositionKeeper {
public:
    explicit TPositionKeeper(TStream* Stream) : FStream(Stream), FPosition(Stream->GetPosition()) {}
    ~TPositionKeeper()
    {
        try {
            FStream->SetPosition(FPosition);
        } catch (...) {
            // a stream that cannot seek back has nothing more to lose
        }
    }
    TPositionKeeper(const TPositionKeeper&) = delete;
    TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
    TStream* FStream;
    int64_t FPosition;
};

bool IsFormatOfType(TStream* Stream, uint16_t Type)
{
    try {
        TPositionKeeper Keep(Stream);
        if (IEStreamRemaining(Stream) < ProbeMinimumBytes)
            return false;
        uint8_t Head[IcoHeaderSize];
        if (!IEReadChecked(Stream, Head, IcoHeaderSize))
            return false;
        const TIcoHeader H = IcoParseHeader(Head);
        if (H.Reserved != 0 || H.Type != Type || H.Count == 0)
            return false;
        for (uint32_t i = 0; i < H.Count; ++i) {
            uint8_t Raw[IcoEntrySize];
            if (!IEReadChecked(Stream, Raw, IcoEntrySize))
                return false;
            const TIcoEntry E = IcoParseEntry(Raw);
            // The end of this entry, from the start of the file.
            const int64_t EntryEnd = IcoHeaderSize + int64_t(i + 1) * IcoEntrySize;
            if (E.Reserved != 0 || E.Bytes == 0 || int64_t(E.Offset) < EntryEnd)
                return false;
        }
        return true;
    } catch (const std::exception&) {
        RethrowProgramFailure();
        return false;
    }
}

void Abort(TIEProgressRecord& Progress)
{
    IEProgressAbort(Progress);
}

// The depth the directory gives for an image: its bit count, else what its
// colour count needs, else 24.
int32_t EntryBitCount(const TIcoEntry& E)
{
    if (E.BitCount != 0)
        return E.BitCount;
    if (E.ColorCount != 0)
        return MaskTopBit(E.ColorCount);
    return 24;
}

void DecodeFromDirectory(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                         TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha,
                         bool Cursor)
{
    const int64_t Start = Stream->GetPosition();
    TIcoImageSource Source;
    Source.Cursor = Cursor;
    if (Params.IsResource) {
        Source.Resource = true;
        if (Cursor) {
            uint8_t HotSpot[4];
            if (!IEReadChecked(Stream, HotSpot, 4))
                return Abort(Progress);
            Params.CurXHotSpot = BmpGet16(HotSpot);
            Params.CurYHotSpot = BmpGet16(HotSpot + 2);
        }
        IcoReadImage(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, IgnoreAlpha, Source);
        return;
    }

    uint8_t Head[IcoHeaderSize];
    const int64_t Got = Stream->Read(Head, IcoHeaderSize);
    if (!Cursor && Got >= 2 && Head[0] == 'B' && Head[1] == 'M') {
        // An icon file that is really a bitmap file.
        Stream->SetPosition(Start);
        BmpDecodeStream(Stream, Bitmap, Stream->GetSize() - Start, Params, Progress, ParamsOnly, false, AlphaMask,
                        IgnoreAlpha);
        return;
    }
    Stream->SetPosition(Start);
    TIcoHeader Header;
    std::vector<TIcoEntry> Entries;
    if (!IcoReadDirectory(Stream, Header, Entries))
        return Abort(Progress);
    // A directory without images holds no picture at all.
    if (Header.Count == 0)
        return Abort(Progress);
    const int32_t Index = Cursor ? Params.CurImageIndex : Params.IcoImageIndex;
    if (Index < 0 || Index >= int32_t(Header.Count))
        return;  // nothing asked for that the file has: no result, no error

    size_t Chosen = 0;
    if (Cursor) {
        Chosen = size_t(Index);
        Params.CurXHotSpot = Entries[Chosen].Planes;
        Params.CurYHotSpot = Entries[Chosen].BitCount;
    } else {
        Params.IcoSizes.fill(TSize{0, 0});
        const size_t Listed = std::min<size_t>(Entries.size(), Params.IcoSizes.size());
        for (size_t i = 0; i < Listed; ++i) {
            const TIcoEntry& E = Entries[i];
            if (E.Width != 0 && E.Height != 0) {
                Params.IcoSizes[i] = TSize{E.Width, E.Height};
                Params.IcoBitCounts[i] = EntryBitCount(E);
            }
        }
        // The entry asked for, whatever its size bytes say: 0 stands for
        // 256, which is how a 256-pixel image (most often kept as PNG) is
        // listed, and it must be reachable where it stands.
        Chosen = size_t(Index);
    }
    Source.Entry = Entries[Chosen];
    if (!IESeekChecked(Stream, Start + int64_t(Source.Entry.Offset)))
        return Abort(Progress);
    IcoReadImage(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, IgnoreAlpha, Source);
}

}  // namespace

bool IcoReadDirectory(TStream* Stream, TIcoHeader& Header, std::vector<TIcoEntry>& Entries)
{
    Entries.clear();
    uint8_t Head[IcoHeaderSize];
    if (!IEReadChecked(Stream, Head, IcoHeaderSize))
        return false;
    Header = IcoParseHeader(Head);
    std::vector<uint8_t> Raw;
    // At most 65535 entries, and only when the stream holds them all.
    if (!IEReadBlockChecked(Stream, int64_t(Header.Count) * IcoEntrySize, Raw))
        return false;
    Entries.reserve(Header.Count);
    for (uint32_t i = 0; i < Header.Count; ++i)
        Entries.push_back(IcoParseEntry(Raw.data() + size_t(i) * IcoEntrySize));
    return true;
}

bool IcoIsFormat(TStream* Stream)
{
    return IsFormatOfType(Stream, IcoTypeIcon);
}

bool CurIsFormat(TStream* Stream)
{
    return IsFormatOfType(Stream, IcoTypeCursor);
}

int32_t IcoImageCount(TStream* Stream)
{
    try {
        TPositionKeeper Keep(Stream);
        uint8_t Head[IcoHeaderSize];
        if (!IEReadChecked(Stream, Head, IcoHeaderSize))
            return 0;
        return IcoParseHeader(Head).Count;
    } catch (const std::exception&) {
        RethrowProgramFailure();
        return 0;
    }
}

void IcoDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
{
    try {
        DecodeFromDirectory(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, IgnoreAlpha, false);
    } catch (const std::exception&) {
        // a stream or storage failure during the read: the data are lost
        IEAbortUnlessProgramFailure(Progress);
    }
}

void CurDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
{
    try {
        DecodeFromDirectory(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, IgnoreAlpha, true);
    } catch (const std::exception&) {
        IEAbortUnlessProgramFailure(Progress);
    }
}
