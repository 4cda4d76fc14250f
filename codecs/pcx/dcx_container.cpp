// The DCX container: its test, page count, page reader and page insertion.
// Offsets count from where the container starts (the stream's start for a
// file).

#include <algorithm>
#include <exception>
#include <vector>

#include "codecs/pcx/pcx_layout.h"
#include "codecs/pcx/pcxfilter.h"
#include "core/streams/iestreams.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "platform/system/exceptions.h"

namespace {

struct TDcxTable {
    std::vector<uint32_t> Offsets;
    // Where the table ends (after its terminator), from the container's start.
    int64_t End = 0;
    // Ended by a 0 entry or by the entry limit, not by the end of the data.
    bool Complete = false;
};

// Reads the magic (checked when CheckMagic) and the table from Base. False
// when not even the magic could be read or it is wrong.
bool ReadTable(TStream* Stream, int64_t Base, bool CheckMagic, TDcxTable& Table)
{
    uint8_t Bytes[4];
    if (!IESeekChecked(Stream, Base) || !IEReadChecked(Stream, Bytes, 4))
        return false;
    if (CheckMagic && PcxGet32(Bytes) != DcxMagic)
        return false;
    Table.End = 4;
    for (int32_t i = 0; i < DcxMaxTableEntries; ++i) {
        if (!IEReadChecked(Stream, Bytes, 4))
            return true;
        Table.End += 4;
        const uint32_t Offset = PcxGet32(Bytes);
        if (Offset == 0) {
            Table.Complete = true;
            return true;
        }
        Table.Offsets.push_back(Offset);
    }
    Table.Complete = true;
    return true;
}

// Every page starts past the table and inside the stream.
bool TableFits(const TDcxTable& Table, int64_t Base, int64_t Size)
{
    return Table.Complete && std::all_of(Table.Offsets.begin(), Table.Offsets.end(), [&](uint32_t Offset) {
               return Offset >= Table.End && Base + int64_t(Offset) < Size;
           });
}

// Bytes of page Index: up to the nearest later page, or to the end.
int64_t PageSize(const TDcxTable& Table, size_t Index, int64_t ContainerSize)
{
    const int64_t Start = Table.Offsets[Index];
    int64_t Next = ContainerSize;
    for (uint32_t Offset : Table.Offsets)
        if (int64_t(Offset) > Start)
            Next = std::min<int64_t>(Next, Offset);
    return Next - Start;
}

// Runs Work and puts the stream's position back, whatever happens.
template <typename TResult, typename TWork>
TResult KeepingPosition(TStream* Stream, TResult Failed, TWork Work)
{
    int64_t Position = 0;
    TResult Result = Failed;
    // The program's own failure is no answer about the data: it goes on,
    // the position put back first.
    std::exception_ptr Own;
    try {
        Position = Stream->GetPosition();
        Result = Work(Position);
    } catch (const std::exception&) {
        Result = Failed;
        if (IsProgramFailure(std::current_exception()))
            Own = std::current_exception();
    }
    try {
        Stream->SetPosition(Position);
    } catch (const std::exception&) {
    }
    if (Own)
        std::rethrow_exception(Own);
    return Result;
}

}  // namespace

bool DcxIsFormat(TStream* Stream)
{
    return KeepingPosition(Stream, false, [Stream](int64_t Base) {
        TDcxTable Table;
        return ReadTable(Stream, Base, true, Table) && TableFits(Table, Base, Stream->GetSize());
    });
}

int32_t DcxPageCount(TStream* Stream)
{
    return KeepingPosition(Stream, int32_t(0), [Stream](int64_t Base) {
        TDcxTable Table;
        return ReadTable(Stream, Base, false, Table) ? int32_t(Table.Offsets.size()) : 0;
    });
}

void DcxDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly)
{
    try {
        if (!DcxIsFormat(Stream))
            return IEProgressAbort(Progress);
        const int64_t Base = Stream->GetPosition();
        TDcxTable Table;
        if (!ReadTable(Stream, Base, true, Table) || Table.Offsets.empty())
            return IEProgressAbort(Progress);
        const int32_t Count = int32_t(Table.Offsets.size());
        const int32_t Index = std::clamp(Params.DcxImageIndex, 0, Count - 1);
        Params.SetImageIndex(Index);
        const int64_t Size = PageSize(Table, size_t(Index), Stream->GetSize() - Base);
        if (!IESeekChecked(Stream, Base + Table.Offsets[size_t(Index)]))
            return IEProgressAbort(Progress);
        PcxDecodeStream(Stream, Bitmap, Params, Size, Progress, ParamsOnly);
        Params.SetImageCount(Count);
    } catch (const std::exception&) {
        IEAbortUnlessProgramFailure(Progress);
    }
}

void DcxEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    try {
        const int64_t Base = Stream->GetPosition();
        const int64_t OldSize = Stream->GetSize() - Base;
        TDcxTable Old;
        if (OldSize > 0 && (!DcxIsFormat(Stream) || !ReadTable(Stream, Base, true, Old)))
            return IEProgressAbort(Progress);
        const size_t Count = Old.Offsets.size();
        // The new table must still end within its 1024 entries.
        if (Count >= size_t(DcxMaxPages))
            return IEProgressAbort(Progress);
        const size_t Insert = size_t(std::clamp<int64_t>(Params.DcxImageIndex, 0, int64_t(Count)));

        // The whole container is built in memory first: the stream is only
        // touched once the new page has been written whole.
        TMemoryStream Container;
        std::vector<uint8_t> Head(4 + 4 * (Count + 2), 0);
        PcxPut32(Head.data(), DcxMagic);
        Container.WriteBuffer(Head.data(), int64_t(Head.size()));
        std::vector<int64_t> Offsets;
        for (size_t k = 0; k <= Count; ++k) {
            if (k == Insert) {
                Offsets.push_back(Container.GetPosition());
                PcxEncodeStream(&Container, Bitmap, Params, Progress);
                if (IEProgressAborting(Progress))
                    return;
            }
            if (k == Count)
                break;
            std::vector<uint8_t> Page;
            if (!IESeekChecked(Stream, Base + Old.Offsets[k]) ||
                !IEReadBlockChecked(Stream, PageSize(Old, k, OldSize), Page))
                return IEProgressAbort(Progress);
            Offsets.push_back(Container.GetPosition());
            Container.WriteBuffer(Page.data(), int64_t(Page.size()));
        }
        if (Container.GetSize() > int64_t(UINT32_MAX))
            return IEProgressAbort(Progress);
        auto* Bytes = static_cast<uint8_t*>(Container.Memory());
        for (size_t i = 0; i < Offsets.size(); ++i)
            PcxPut32(Bytes + 4 + 4 * i, uint32_t(Offsets[i]));

        Stream->SetPosition(Base);
        Stream->SetSize(Base);
        bool Failed = false;
        StreamWriteFlagged(Stream, Failed, Bytes, Container.GetSize());
        if (Failed)
            IEProgressAbort(Progress);
    } catch (const std::exception&) {
        IEProgressAbort(Progress);
    }
}
