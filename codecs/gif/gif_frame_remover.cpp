// Rewriting a GIF file without one of its frames, and counting frames.

#include <cstring>
#include <memory>

#include "codecs/gif/gif_layout.h"
#include "codecs/gif/giffilter.h"
#include "core/streams/iestreams.h"
#include "core/streams/safe_file_stream.h"
#include "platform/system/streams.h"

namespace {

// Walks the blocks of a GIF file held in memory and writes the kept ones.
class TFrameCopier {
public:
    TFrameCopier(const uint8_t* Data, int64_t Size, TStream* Out) : FAt(Data), FEnd(Data + Size), FOut(Out) {}

    // Copies everything but frame FrameIndex; the number of frames kept.
    int32_t Run(int32_t FrameIndex);
    // The source ended inside a block: the copy is incomplete.
    bool CutShort() const { return FCutShort; }

private:
    int64_t Left() const { return FEnd - FAt; }
    bool Take(uint8_t& Value)
    {
        if (FAt >= FEnd)
            return false;
        Value = *FAt++;
        return true;
    }
    // Count bytes, written when Keep; false (nothing taken) when fewer are left.
    bool Pass(int64_t Count, bool Keep)
    {
        if (Count > Left()) {
            FCutShort = true;
            return false;
        }
        if (Keep)
            FOut->WriteBuffer(FAt, Count);
        FAt += Count;
        return true;
    }
    bool PassByte(bool Keep) { return Pass(1, Keep); }
    // Sub-blocks up to and with the terminator.
    bool PassSubBlocks(bool Keep)
    {
        for (;;) {
            if (Left() < 1) {
                FCutShort = true;
                return false;
            }
            const uint8_t Length = *FAt;
            if (!Pass(1 + int64_t(Length), Keep))
                return false;
            if (Length == 0)
                return true;
        }
    }

    const uint8_t* FAt;
    const uint8_t* FEnd;
    TStream* FOut;
    bool FCutShort = false;
};

int32_t TFrameCopier::Run(int32_t FrameIndex)
{
    int32_t Counter = 0;
    int32_t Kept = 0;
    for (;;) {
        uint8_t Block = gif::Trailer;
        if (!Take(Block) || FAt >= FEnd)
            Block = gif::Trailer;
        if (Block == gif::Trailer) {
            FOut->WriteBuffer(&gif::Trailer, 1);
            return Kept;
        }
        if (Block == gif::ExtensionIntroducer) {
            uint8_t Label = 0;
            if (!Take(Label)) {
                FCutShort = true;
                return Kept;
            }
            const bool Keep = !(Label == gif::GraphicControlLabel && Counter == FrameIndex);
            if (Keep) {
                const uint8_t Head[2] = {Block, Label};
                FOut->WriteBuffer(Head, 2);
            }
            if (!PassSubBlocks(Keep))
                return Kept;
        } else if (Block == gif::ImageSeparator) {
            const bool Keep = Counter != FrameIndex;
            if (Keep)
                FOut->WriteBuffer(&Block, 1);
            if (Left() < gif::DescriptorSize) {
                FCutShort = true;
                return Kept;
            }
            const uint8_t Packed = FAt[8];
            if (!Pass(gif::DescriptorSize, Keep))
                return Kept;
            if ((Packed & gif::TableFlag) && !Pass(int64_t(gif::TableEntries(Packed)) * 3, Keep))
                return Kept;
            if (!PassByte(Keep) || !PassSubBlocks(Keep))
                return Kept;
            if (Keep)
                ++Kept;
            ++Counter;
        }
        // Any other byte is dropped.
    }
}

}  // namespace

int32_t GifRemoveFrame(const std::string& FileName, int32_t FrameIndex, bool Save)
{
    TMemoryStream Source;
    {
        TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        Source.LoadFromStream(&File);
    }
    const auto* Data = static_cast<const uint8_t*>(Source.Memory());
    const int64_t Size = Source.GetSize();
    if (Size < gif::HeaderSize || std::memcmp(Data, "GIF", 3) != 0)
        return 0;

    TMemoryStream Copy;
    uint8_t Header[gif::HeaderSize];
    std::memcpy(Header, Data, gif::HeaderSize);
    std::memcpy(Header + 3, "89a", 3);
    Copy.WriteBuffer(Header, gif::HeaderSize);
    int64_t At = gif::HeaderSize;
    if (Header[10] & gif::TableFlag) {
        const int64_t Table = int64_t(gif::TableEntries(Header[10])) * 3;
        if (Size - At < Table)
            return Save ? -1 : 0;
        Copy.WriteBuffer(Data + At, Table);
        At += Table;
    }
    TFrameCopier Copier(Data + At, Size - At, &Copy);
    const int32_t Kept = Copier.Run(FrameIndex);
    if (!Save)
        return Kept;
    // A copy of a damaged file would lose what follows the damage.
    if (Copier.CutShort())
        return -1;
    TIESafeFileStream Target(FileName);
    Target.WriteBuffer(Copy.Memory(), Copy.GetSize());
    Target.Commit();
    return Kept;
}
