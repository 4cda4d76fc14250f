// The JPEG 2000 reader: signature tests and the checks made before anything
// is decoded here, then the library's header reading and decode, and the
// planes turned into rows, in the decoding program
// (codecs/jpeg2000/jpeg2000_isolated.h); the bitmap takes over the rows it
// wrote.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "codecs/common/decode_rows.h"
#include "codecs/jpeg2000/iej2000.h"
#include "codecs/jpeg2000/jpeg2000_area_stream.h"
#include "codecs/jpeg2000/jpeg2000_carried.h"
#include "codecs/jpeg2000/jpeg2000_codestream.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "core/bitmap/bounded_storage.h"
#include "core/streams/iestreams.h"
#include "core/storage/tempfile_storage.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/defaults/view_defaults.h"
#include "platform/system/resource_limits.h"
#include "platform/system/sysinfo.h"

namespace {

bool LeadingBytesAre(TStream* Stream, const uint8_t* Expected, int64_t Count)
{
    const int64_t Position = Stream->GetPosition();
    uint8_t Head[16];
    bool Result = false;
    try {
        Result = Stream->Read(Head, Count) == Count && std::memcmp(Head, Expected, size_t(Count)) == 0;
    } catch (...) {
        Stream->SetPosition(Position);
        RethrowProgramFailure();
        Result = false;
    }
    Stream->SetPosition(Position);
    return Result;
}

uint64_t CeilDiv(uint64_t A, uint64_t B)
{
    return (A + B - 1) / B;
}

// The library builds its code-block and precinct structures for the whole
// claimed tile area before anything is decoded, even at a reduced
// resolution: about a tenth of a byte and a microsecond per component
// sample, whatever the data hold. A code stream's data bound what it can
// truly carry: a photograph at a compression of 1:200 has about 200 samples
// per byte, 1:1000 (hardly a picture any more) 1000. Past FloorSamples
// (what a camera's picture has, a few megabytes of structures), a claim of
// more than MostSamplesPerByte per byte of the file is refused as a lie; a
// plain picture of that size compressed to a few bytes goes with it.
constexpr uint64_t FloorSamples = uint64_t(1) << 25;
constexpr uint64_t MostSamplesPerByte = 2048;

// The component samples Siz claims at the full resolution.
uint64_t ClaimedSamples(const TJ2kSiz& Siz)
{
    uint64_t Samples = 0;
    for (size_t C = 0; C < Siz.Dx.size(); ++C) {
        const uint64_t W = CeilDiv(Siz.X, Siz.Dx[C]) - CeilDiv(Siz.X0, Siz.Dx[C]);
        const uint64_t H = CeilDiv(Siz.Y, Siz.Dy[C]) - CeilDiv(Siz.Y0, Siz.Dy[C]);
        // Each side is below 2^32: the product fits, the sum is held.
        Samples = std::min(Samples + W * H, uint64_t(1) << 62);
    }
    return Samples;
}

// The code stream's claims against the bytes that carry its data (never
// the file's size: zeros padded after the code stream carry nothing). Every
// tile has at least one tile-part (a 12-byte SOT segment and a 2-byte SOD
// marker), so a stream too short for its tiles is broken, and refusing it
// here spares the library's header reading, whose work grows with the tile
// count before a single tile is read; and past FloorSamples, the samples
// claimed are held to MostSamplesPerByte per byte of code-block data that
// the packets carry (bytes after a tile's last packet, or packets that
// carry nothing, whatever their bytes, count for nothing).
bool ClaimsFitTheData(TStream* Stream, const TJ2kCodestream& C)
{
    const TJ2kSiz& Siz = C.Siz;
    const uint64_t Across = CeilDiv(Siz.X - Siz.TileX0, Siz.TileWidth);
    const uint64_t Down = CeilDiv(Siz.Y - Siz.TileY0, Siz.TileHeight);
    // Each side's count is below 2^32; their product is held below 2^58.
    const uint64_t Tiles = Down > (uint64_t(1) << 58) / Across ? uint64_t(1) << 58 : Across * Down;
    const uint64_t Samples = ClaimedSamples(Siz);
    const uint64_t ForTiles = Tiles * 14;
    const uint64_t ForSamples = Samples <= FloorSamples ? 0 : CeilDiv(Samples, MostSamplesPerByte);
    if (std::max(ForTiles, ForSamples) > uint64_t(C.Length) ||
        uint64_t(J2kDataBytes(Stream, C, int64_t(ForTiles))) < ForTiles)
        return false;
    return ForSamples == 0 || uint64_t(J2kCarriedBytes(Stream, C, int64_t(ForSamples)).Bytes) >= ForSamples;
}

// What a decode at Factor halvings will hold: the library's planes (one
// 32-bit sample per component sample), the largest of them, and the
// bitmap's rows, each held to IEMaxBitmapBytes.
struct TDemand {
    int64_t Planes = 0;
    int64_t Largest = 0;
    int64_t Bitmap = 0;
};

TDemand DemandOf(const TJ2kSiz& Siz, int32_t Factor)
{
    TDemand D;
    const uint64_t Cap = uint64_t(IEMaxBitmapBytes);
    for (size_t C = 0; C < Siz.Dx.size(); ++C) {
        const uint64_t Sx = uint64_t(Siz.Dx[C]) << Factor, Sy = uint64_t(Siz.Dy[C]) << Factor;
        const uint64_t W = CeilDiv(Siz.X, Sx) - CeilDiv(Siz.X0, Sx), H = CeilDiv(Siz.Y, Sy) - CeilDiv(Siz.Y0, Sy);
        const uint64_t Bytes = H > 0 && W > Cap / 4 / H ? Cap : W * H * 4;
        D.Planes = int64_t(std::min(Cap, uint64_t(D.Planes) + Bytes));
        D.Largest = std::max(D.Largest, int64_t(Bytes));
    }
    const uint64_t S = uint64_t(1) << Factor;
    const int64_t Bitmap = IECheckedImageBytes(int64_t(CeilDiv(Siz.X, S) - CeilDiv(Siz.X0, S)),
                                               int64_t(CeilDiv(Siz.Y, S) - CeilDiv(Siz.Y0, S)), 24);
    D.Bitmap = Bitmap < 0 ? IEMaxBitmapBytes : Bitmap;
    return D;
}

// Whether no read decodes the picture within Budget. The library builds
// its state for every code block of a tile it reads, whatever area of it
// is decoded and at any resolution: a tile whose state leaves no room to
// decode an area cannot be decoded within the budget, unless it is cut
// into areas of their own (TJ2kAreaStreams: one tile, every component on
// the grid, the index of its code blocks within the cutter's share), whose
// state is theirs; the decoding program weighs those.
bool BeyondEveryRead(const TJ2kSiz& Siz, const TJ2kTileCounts& Tile, const TDemand& Demand,
                     const TJpeg2000PlaneBudget& Budget)
{
    if (Jpeg2000AreaPlan(Tile.Blocks, Tile.Precincts, Demand.Planes, 0, Budget).AreaPlanes >= 1)
        return false;
    bool OnGrid = true;
    for (size_t C = 0; C < Siz.Dx.size(); ++C)
        OnGrid = OnGrid && Siz.Dx[C] == 1 && Siz.Dy[C] == 1;
    const bool OneTile = Siz.TileX0 + Siz.TileWidth >= Siz.X && Siz.TileY0 + Siz.TileHeight >= Siz.Y;
    return !(OneTile && OnGrid && TJ2kAreaStreams::MayIndex(Tile.Blocks, Jpeg2000CutIndexBytes(Budget)));
}

// The bytes from the stream's position to its end, as the decoding program
// reads them: from where they lie when a stream in memory holds them, else
// through the stream; a stream whose size says nothing is read whole first
// into Copy. Size 0 when nothing could be read.
TDecodeInputReader InputOf(TStream* Stream, std::vector<uint8_t>& Copy, size_t& Size)
{
    Size = 0;
    const int64_t Start = Stream->GetPosition();
    const int64_t Remaining = IEStreamRemaining(Stream);
    if (Remaining == IEUnknownRemaining) {
        uint8_t Chunk[1 << 16];
        for (int64_t Got; (Got = Stream->Read(Chunk, sizeof Chunk)) > 0;)
            Copy.insert(Copy.end(), Chunk, Chunk + Got);
        Size = Copy.size();
        return DecodeInputInMemory(Copy.data(), Copy.size());
    }
    Size = size_t(std::max<int64_t>(Remaining, 0));
    auto* Memory = dynamic_cast<TCustomMemoryStream*>(Stream);
    if (Memory != nullptr && Memory->Memory() != nullptr && Memory->GetSize() >= Start + Remaining)
        return DecodeInputInMemory(static_cast<const uint8_t*>(Memory->Memory()) + Start, Size);
    return [Stream, Start, Total = Size](uint64_t Offset, void* To, size_t Bytes) {
        if (Offset > Total || Bytes > Total - Offset)
            return false;
        try {
            Stream->SetPosition(Start + int64_t(Offset));
            return IEReadChecked(Stream, To, int64_t(Bytes));
        } catch (...) {
            KeepInputFailure();
            return false;
        }
    };
}

// The memory the machine has free now, held to the control group's limit;
// 0 when it cannot be read. Not this process's room below an address-space
// limit: the decoding program has a room of its own.
int64_t MachineMemoryAvailable()
{
    const uint64_t Free = AvailablePhysicalMemoryBytes();
    const int64_t Group = CgroupMemoryLimit();
    const uint64_t Bytes = Group > 0 && (Free == 0 || uint64_t(Group) < Free) ? uint64_t(Group) : Free;
    return int64_t(std::min<uint64_t>(Bytes, INT64_MAX));
}

// The rows the program wrote into Bitmap: the result file itself when the
// bitmap can take it over (a mapping of the memory file; the file in the
// temporary folder, which holds the rows as the bitmap's own temporary
// file would), else a copy read from the file in bands. The alpha rows are
// copied into the alpha channel. Raises the program's own failure when the
// bitmap's storage cannot be had.
bool TakeRows(TSharedFile& Output, const TJpeg2000Answer& A, TIEBitmap* Bitmap, const std::atomic<bool>* Cancel)
{
    const auto Format = TIEPixelFormat(A.Format);
    const uint64_t RowsEnd = uint64_t(A.RowLength) * uint64_t(A.Height) + DecodeHeadBytes;
    if (RowsEnd > Output.Size())
        return false;
    bool Taken = false;
    if (Output.OnDisk()) {
        const int Handle = dup(Output.Fd());
        Taken = Handle >= 0 && Bitmap->TakeFile(Handle, DecodeHeadBytes, A.Width, A.Height, Format);
        if (!Taken && Handle >= 0)
            close(Handle);
    } else {
        size_t MapBytes = 0;
        uint8_t* Map = Output.Map(MapBytes, true);
        if (Map != nullptr) {
            Taken = Bitmap->TakeMapping(Map, MapBytes, DecodeHeadBytes, A.Width, A.Height, Format);
            if (!Taken)
                munmap(Map, MapBytes);
        }
    }
    if (!Taken) {
        TIEProgressRecord Quiet;
        bool NoRoom = false;
        Quiet.Aborting = &NoRoom;
        if (!IEAllocateChecked(Bitmap, A.Width, A.Height, Format, Quiet))
            return false;
        const size_t Copied = size_t(std::min<int64_t>(A.RowLength, Bitmap->GetRowLen()));
        if (!CopyDecodedRows(Output, {DecodeHeadBytes, A.RowLength, A.Height, !Output.OnDisk()}, A.Height, Copied,
                             *Bitmap, Cancel))
            return false;
    }
    if (A.HasAlpha) {
        if (A.AlphaRowLength < A.Width || A.AlphaAt < 0 ||
            uint64_t(A.AlphaAt) + uint64_t(A.AlphaRowLength) * uint64_t(A.Height) + DecodeHeadBytes > Output.Size())
            return false;
        TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
        if (!CopyDecodedRows(Output, {DecodeHeadBytes + size_t(A.AlphaAt), A.AlphaRowLength, A.Height, false},
                             A.Height, size_t(A.Width), *Alpha, Cancel))
            return false;
        Alpha->SyncFull();
    }
    // A file taken over keeps the rows alone: what follows them goes.
    if (Taken && Output.OnDisk() && !Output.Resize(size_t(RowsEnd)))
        return false;
    return true;
}

// The answer is one a bitmap can take: its size, its format and the row
// length that goes with them.
bool AnswerSound(const TJpeg2000Answer& A)
{
    if (A.Answered != 1 || A.Width < 1 || A.Height < 1 || A.FullWidth < A.Width || A.FullHeight < A.Height ||
        (A.Format != ie1g && A.Format != ie24RGB))
        return false;
    const auto Format = TIEPixelFormat(A.Format);
    return IECheckedImageBytes(A.Width, A.Height, BitCountOf(Format)) >= 0 &&
           A.RowLength == (int64_t(A.Width) * BitCountOf(Format) + 31) / 32 * 4;
}

void FillParams(TIOParamsVals& Params, const TJpeg2000Answer& A)
{
    Params.SetImageCount(1);
    Params.BitsPerSample = A.BitsPerSample;
    Params.SamplesPerPixel = A.SamplesPerPixel;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    Params.FreeColorMap();
    Params.Width = A.Width;
    Params.Height = A.Height;
    Params.OriginalWidth = A.FullWidth;
    Params.OriginalHeight = A.FullHeight;
}

// The whole read: our own checks, then the library's header reading and
// decode as a job of the decoding program. Finished also for a cut file,
// whose rows stay with the abort flag set.
TIsolatedEnd DecodeInProgram(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                             bool ParamsOnly)
{
    TJ2kCodestream Codestream;
    try {
        const bool Jp2 = Jp2IsFormat(Stream);
        if ((!Jp2 && !J2kIsFormat(Stream)) || !J2kLocateCodestream(Stream, Jp2, Codestream))
            return TIsolatedEnd::Failed;
    } catch (...) {
        RethrowProgramFailure();
        return TIsolatedEnd::Failed;
    }
    const TJ2kSiz& Siz = Codestream.Siz;
    TJpeg2000Request Request;
    Request.Decode = !ParamsOnly && Bitmap != nullptr;
    TJ2kTileCounts Tile;
    try {
        if (Codestream.SizFound && J2kLargestTile(Stream, Codestream, Tile)) {
            Request.TileBlocks = Tile.Blocks;
            Request.TilePrecincts = Tile.Precincts;
        }
    } catch (...) {
        RethrowProgramFailure();
        return TIsolatedEnd::Failed;
    }
    Request.Scale = Params.JpegScale;
    Request.AskedWidth = Params.Width;
    Request.AskedHeight = Params.Height;
    Request.MaxBytes = IEMaxBitmapBytes;
    Request.Budget = Jpeg2000PlaneBudget();
    // The claims are weighed against the data first: a header that no data
    // of the file could fill is the file's damage, whatever size it claims.
    // Only then is a picture that no read brings within a decode's bound
    // refused for its size, the program's own reason; its header alone is
    // still read.
    try {
        if (Codestream.SizFound && !ClaimsFitTheData(Stream, Codestream))
            return TIsolatedEnd::Failed;
    } catch (...) {
        RethrowProgramFailure();
        return TIsolatedEnd::Failed;
    }
    if (Codestream.SizFound && Request.Decode) {
        const uint64_t W = Siz.X - Siz.X0, H = Siz.Y - Siz.Y0;
        if (BeyondEveryRead(Siz, Tile, DemandOf(Siz, Jpeg2000WantedFactor(Request, int64_t(W), int64_t(H))),
                            Request.Budget))
            throw EDecodeBeyondMemory();
    }
    TDecodeJob Job;
    // The result's rows as the code stream's size foretells them (24-bit
    // rows; 0 unknown).
    int64_t BitmapBytes = 0;
    if (Codestream.SizFound) {
        const uint64_t W = Siz.X - Siz.X0, H = Siz.Y - Siz.Y0;
        const TDemand Demand = DemandOf(Siz, Jpeg2000WantedFactor(Request, int64_t(W), int64_t(H)));
        // The planes the library holds at once (a band's, for a large
        // picture) and a bitmap kept in memory live side by side for a
        // moment; a picture that would push the machine into swapping is
        // refused here, for want of memory: the file's claims were found
        // to fit its data. The planes lie in the decoding program, whose
        // address space is its own: what it shares with this process is
        // the machine's memory.
        const int64_t Held = Jpeg2000HeldPlaneBytes(Demand.Planes, Request.Budget);
        const int64_t InMemory = Demand.Bitmap <= IEEffectiveMinFileSize(Bitmap != nullptr ? Bitmap->MinFileSize : 0)
                                     ? Demand.Bitmap
                                     : 0;
        const int64_t Available = MachineMemoryAvailable();
        if (Request.Decode && Available > 0 && Held > Available - InMemory)
            throw std::bad_alloc();
        if (Request.Decode)
            BitmapBytes = Demand.Bitmap;
        // Room for the planes twice over (the library's tile buffers beside
        // the picture's) and for four more of the largest, which a palette
        // makes of one component; for a picture decoded by areas, also the
        // code stream and what the library holds of a tile beside an area's
        // planes (its state, an area's work, what a decoder keeps).
        const int64_t Banded = Held < Demand.Planes ? Codestream.Length + Request.Budget.Room : 0;
        const int64_t Work = std::min(IEMaxBitmapBytes, Held * 2 + std::min(Demand.Largest, Held) * 4 + Banded);
        Job.MemoryBytes = IsolatedDecodeMemoryBytes(Work);
        // The library's time goes with its code blocks and precincts as
        // well as with the pixels: small ones (8 x 8 code blocks, 32 x 32
        // precincts) take it a second a million pixels, each counted as
        // some pixels more.
        const uint64_t Pixels = H > 0 && W > uint64_t(INT64_MAX / 2) / H ? uint64_t(INT64_MAX / 2) : W * H;
        const uint64_t Pieces = uint64_t(std::min<int64_t>(Tile.Blocks + Tile.Precincts, INT64_MAX / 64));
        Job.LimitMs = IsolatedDecodeLimitMs(int64_t(std::min<uint64_t>(Pixels + Pieces * 32, INT64_MAX)));
    } else {
        Job.MemoryBytes = IsolatedDecodeMemoryBytes(IEMaxBitmapBytes);
        Job.LimitMs = IsolatedDecodeLimitMs(int64_t(1) << 30);
    }
    // The header alone is read in moments whatever size it claims.
    if (!Request.Decode)
        Job.LimitMs = IsolatedHeaderLimitMs();
    std::vector<uint8_t> Copy;
    size_t Size = 0;
    try {
        Job.Read = InputOf(Stream, Copy, Size);
    } catch (...) {
        RethrowProgramFailure();
        return TIsolatedEnd::Failed;
    }
    if (Size == 0)
        return TIsolatedEnd::Failed;
    const std::unique_ptr<TSharedFile> Result =
        Request.Decode ? MakeDecodeResult(BitmapBytes, Bitmap->MinFileSize) : std::make_unique<TSharedFile>();
    TSharedFile& Output = *Result;
    Job.Args = Jpeg2000JobArgs(Request);
    Job.InputSize = Size;
    Job.Output = &Output;
    Job.Cancel = Progress.Cancel;
    const TIsolatedEnd End = RunDecodeJob(Job);
    TDecodeHead Head{};
    // The program found no read of the picture within its bound.
    if (End == TIsolatedEnd::Failed && Output.ReadAt(0, &Head, sizeof Head) &&
        Jpeg2000AnswerOf(Head).BeyondMemory == 1)
        throw EDecodeBeyondMemory();
    if (End != TIsolatedEnd::Finished)
        return End;
    if (!Output.ReadAt(0, &Head, sizeof Head))
        return TIsolatedEnd::Failed;
    const TJpeg2000Answer Answer = Jpeg2000AnswerOf(Head);
    if (!AnswerSound(Answer))
        return TIsolatedEnd::Failed;
    FillParams(Params, Answer);
    if (!Request.Decode)
        return End;
    if (!TakeRows(Output, Answer, Bitmap, Progress.Cancel)) {
        Bitmap->FreeImage(true);
        return TIsolatedEnd::Failed;
    }
    // A cut file decodes to what its data held: that picture stays, and the
    // flag tells that it is not the whole one.
    if (Answer.Cut)
        IEProgressAbort(Progress);
    return End;
}

}  // namespace

bool Jp2IsFormat(TStream* Stream)
{
    static const uint8_t Signature[12] = {0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    return Stream != nullptr && LeadingBytesAre(Stream, Signature, 12);
}

bool J2kIsFormat(TStream* Stream)
{
    static const uint8_t Signature[4] = {0xFF, 0x4F, 0xFF, 0x51};
    return Stream != nullptr && LeadingBytesAre(Stream, Signature, 4);
}

TIsolatedEnd Jpeg2000DecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                  TIEProgressRecord& Progress, bool ParamsOnly)
{
    IEProgressReport(Progress, 0);
    const TIsolatedEnd End = DecodeInProgram(Stream, Bitmap, Params, Progress, ParamsOnly);
    // No fault of the file: the program could not run the decode at all.
    if (End == TIsolatedEnd::NotRun)
        throw EDecoderUnavailable();
    if (End != TIsolatedEnd::Finished)
        IEProgressAbort(Progress);
    IEProgressReport(Progress, 100);
    return End;
}
