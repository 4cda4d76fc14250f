// The HD Photo reader: the container and the code stream's declared size
// checked by us before the library sees them, then everything the library
// does (its container and header parsing, which stops the process on some
// entries, and the decode, which crashes on some malformed files that pass
// every check we can make) in the decoding program over a copy of the
// file's bytes (codecs/hdphoto/hdphoto_isolated.h). The bitmap takes over
// the rows the program wrote, or copies them when they are few.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "codecs/common/decode_rows.h"
#include "codecs/common/isolated_decode.h"
#include "codecs/hdphoto/hdphoto_isolated.h"
#include "codecs/hdphoto/iewic.h"
#include "codecs/tiff/tiffilt.h"
#include "core/metadata/ieexif.h"
#include "core/storage/tempfile_storage.h"
#include "core/streams/iestreams.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/defaults/view_defaults.h"

namespace {

constexpr int32_t HdPhotoFileType = 29;

// Rows decoded at a time: one macroblock row.
constexpr int32_t BandRows = 16;
// The widest pixel the library delivers (128-bit formats) in bytes; the
// converter works in place, so a band holds that much per pixel whatever
// comes out.
constexpr int64_t WidestPixel = 16;

uint32_t Le16(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8;
}

uint32_t Le32(const uint8_t* P)
{
    return Le16(P) | Le16(P + 2) << 16;
}

int64_t TypeSize(uint32_t Type)
{
    switch (Type) {
    case 1: case 2: case 6: case 7:
        return 1;
    case 3: case 8:
        return 2;
    case 4: case 9: case 11:
        return 4;
    case 5: case 10: case 12:
        return 8;
    default:
        return 0;
    }
}

// What our own look at the container found.
struct TContainer {
    int64_t Width = 0;
    int64_t Height = 0;
    // The frame's pixel format as the container names it (all zeros when
    // it names none, or not in 16 bytes).
    uint8_t PixelFormat[16] = {};
};

bool CheckCodeStream(TStream* Stream, int64_t Start, int64_t Offset, int64_t Bytes, const TContainer& Container);

// The first directory of the container: the mark, every entry's data and
// the image (and alpha) data inside the stream, a declared size the bitmap
// can take. The library trusts all of this; we do not.
bool CheckContainer(TStream* Stream, TContainer& Container)
{
    const int64_t Start = Stream->GetPosition();
    const int64_t Size = IEStreamRemaining(Stream);
    if (Size == IEUnknownRemaining || Size < 8)
        return false;
    uint8_t Head[8];
    if (!IEReadChecked(Stream, Head, 8) || Head[0] != 'I' || Head[1] != 'I' || Head[2] != 0xBC)
        return false;
    const int64_t Directory = Le32(Head + 4);
    uint8_t CountBytes[2];
    if (Directory < 8 || Directory > Size - 2 || !IESeekChecked(Stream, Start + Directory) ||
        !IEReadChecked(Stream, CountBytes, 2))
        return false;
    const int64_t Count = Le16(CountBytes);
    if (Count < 1 || Directory + 2 + Count * 12 > Size)
        return false;
    std::vector<uint8_t> Entries;
    if (!IEReadBlockChecked(Stream, Count * 12, Entries))
        return false;
    int64_t ImageOffset = -1, ImageBytes = -1, AlphaOffset = -1, AlphaBytes = -1, FormatOffset = -1;
    for (int64_t I = 0; I < Count; ++I) {
        const uint8_t* E = Entries.data() + I * 12;
        const uint32_t Tag = Le16(E), Type = Le16(E + 2);
        const int64_t N = Le32(E + 4);
        const int64_t Bytes = N * TypeSize(Type);
        if (Bytes > 4 && (int64_t(Le32(E + 8)) > Size || Bytes > Size - int64_t(Le32(E + 8))))
            return false;
        const int64_t Value = Type == 1 ? int64_t(E[8]) : Type == 3 ? int64_t(Le16(E + 8)) : int64_t(Le32(E + 8));
        // The library stops the process on a transformation it does not
        // know (an assertion), so one is never handed to it.
        if (Tag == 0xBC02 && (N != 1 || Value >= 8))
            return false;
        switch (Tag) {
        case 0xBC80: Container.Width = Value; break;
        case 0xBC81: Container.Height = Value; break;
        case 0xBCC0: ImageOffset = Value; break;
        case 0xBCC1: ImageBytes = Value; break;
        case 0xBCC2: AlphaOffset = Value; break;
        case 0xBCC3: AlphaBytes = Value; break;
        case 0xBC01: FormatOffset = Bytes == 16 ? int64_t(Le32(E + 8)) : -1; break;
        default: break;
        }
    }
    auto Inside = [Size](int64_t Offset, int64_t Bytes) {
        return Offset >= 8 && Bytes >= 1 && Offset <= Size && Bytes <= Size - Offset;
    };
    if (!Inside(ImageOffset, ImageBytes))
        return false;
    // JxrEncApp gives the alpha plane the whole file's length: a plane that
    // starts inside the file runs to its end at most.
    if (AlphaOffset >= 8 && AlphaOffset < Size && AlphaBytes > Size - AlphaOffset)
        AlphaBytes = Size - AlphaOffset;
    if ((AlphaOffset >= 0 || AlphaBytes >= 0) && !Inside(AlphaOffset, AlphaBytes))
        return false;
    if (FormatOffset >= 0 &&
        (!IESeekChecked(Stream, Start + FormatOffset) || !IEReadChecked(Stream, Container.PixelFormat, 16)))
        return false;
    if (IECheckedImageBytes(Container.Width, Container.Height, 24) < 0 ||
        !CheckCodeStream(Stream, Start, ImageOffset, ImageBytes, Container))
        return false;
    return AlphaOffset < 0 || CheckCodeStream(Stream, Start, AlphaOffset, AlphaBytes, Container);
}

// The code stream's own header: its signature, and the size it declares,
// which the library decodes by whatever the container says. It must be the
// container's (checked against the bitmap's cap) give or take the margins
// a windowed stream codes around the picture (6 bits a side).
bool CheckCodeStream(TStream* Stream, int64_t Start, int64_t Offset, int64_t Bytes, const TContainer& Container)
{
    uint8_t Head[20];
    if (Bytes < int64_t(sizeof Head) || !IESeekChecked(Stream, Start + Offset) || !IEReadChecked(Stream, Head, sizeof Head))
        return false;
    if (std::memcmp(Head, "WMPHOTO", 8) != 0)
        return false;
    auto Be16 = [&](int At) { return int64_t(Head[At]) << 8 | Head[At + 1]; };
    const bool Short = (Head[10] & 0x80) != 0, Windowed = (Head[10] & 0x20) != 0;
    const int64_t Width = (Short ? Be16(12) : Be16(12) << 16 | Be16(14)) + 1;
    const int64_t Height = (Short ? Be16(14) : Be16(16) << 16 | Be16(18)) + 1;
    const int64_t Margins = Windowed ? 2 * 63 : 0;
    return Width >= Container.Width && Width <= Container.Width + Margins && Height >= Container.Height &&
           Height <= Container.Height + Margins;
}

// The band buffers in the decoding program grow with the width: a frame
// must leave them room in memory.
int64_t BandBytes(int64_t Width)
{
    return (Width + 15) / 16 * 16 * WidestPixel * BandRows * 2;
}

bool BandsFit(int64_t Width)
{
    // The bands of any but a very wide frame take a few megabytes: only
    // those beyond are weighed against the memory available now, whose
    // lookup costs more than a small picture's hand-over.
    constexpr int64_t Few = int64_t(64) << 20;
    if (BandBytes(Width) * 4 <= Few)
        return true;
    const int64_t Available = PhysicalMemorySize(true);
    return Available <= 0 || BandBytes(Width) * 4 <= Available;
}

}  // namespace

struct TIEWICReader::TImpl {
    TStream* Source = nullptr;
    // The container's bytes, from the open position to the end of the
    // stream, are what the decoding program reads: read from the stream
    // for each run, straight into where the program reads them.
    int64_t OpenPosition = 0;
    int64_t Size = 0;
    int64_t Width = 0, Height = 0;
    uint8_t PixelFormat[16] = {};
    // Frames, once a run of the program told them (-1 before).
    int32_t Frames = -1;
};

TIEWICReader::TIEWICReader() : DpiX(DefaultDpiX), DpiY(DefaultDpiY), FImpl(std::make_unique<TImpl>()) {}

TIEWICReader::~TIEWICReader()
{
    Close();
}

void TIEWICReader::Close()
{
    FImpl = std::make_unique<TImpl>();
}

namespace {

// The reader of the open container's bytes: from where they lie when a
// stream in memory holds them, else through the stream.
TDecodeInputReader ContainerReader(const TIEWICReader::TImpl& Impl)
{
    auto* Memory = dynamic_cast<TCustomMemoryStream*>(Impl.Source);
    if (Memory != nullptr && Memory->Memory() != nullptr && Memory->GetSize() >= Impl.OpenPosition + Impl.Size)
        return DecodeInputInMemory(static_cast<const uint8_t*>(Memory->Memory()) + Impl.OpenPosition,
                                   size_t(Impl.Size));
    return [&Impl](uint64_t Offset, void* To, size_t Bytes) {
        if (Offset > uint64_t(Impl.Size) || Bytes > uint64_t(Impl.Size) - Offset)
            return false;
        try {
            TStream* Stream = Impl.Source;
            const int64_t Here = Stream->GetPosition();
            Stream->SetPosition(Impl.OpenPosition + int64_t(Offset));
            const bool Read = IEReadChecked(Stream, To, int64_t(Bytes));
            Stream->SetPosition(Here);
            return Read;
        } catch (...) {
            KeepInputFailure();
            return false;
        }
    };
}

// A result this small (a thumbnail, a small frame) comes back in a file
// the thread keeps from one run to the next: its pages, made once, are
// written again rather than made anew for each run, and the rows are
// copied out of it. A larger result is taken over by the bitmap as it
// lies.
constexpr int64_t KeptResultBytes = int64_t(4) << 20;

std::unique_ptr<TSharedFile>& KeptResult()
{
    thread_local std::unique_ptr<TSharedFile> Kept;
    return Kept;
}

// One run of the decoding program over the open container.
struct THdPhotoRun {
    THdPhotoRun() = default;
    THdPhotoRun(const THdPhotoRun&) = delete;
    THdPhotoRun& operator=(const THdPhotoRun&) = delete;
    // The kept file goes back to the thread only after a run that
    // finished, and while it stays small.
    ~THdPhotoRun()
    {
        if (Kept && End == TIsolatedEnd::Finished && Output->Size() <= size_t(KeptResultBytes))
            KeptResult() = std::move(Output);
    }

    std::unique_ptr<TSharedFile> Output;
    // Output is the thread's kept file, taken for the run.
    bool Kept = false;
    TIsolatedEnd End = TIsolatedEnd::NotRun;
    TDecodeHead Head{};
    THdPhotoAnswer Answer;
};

// Whether the request's rows can take at most KeptResultBytes, from the
// frame's size in the container.
bool SmallResult(const TIEWICReader::TImpl& Impl, const THdPhotoRequest& Request)
{
    if (!Request.Decode)
        return true;
    int64_t Width = Impl.Width, Height = Impl.Height;
    if (Request.Thumbnail) {
        Width = (Width + 15) / 16;
        Height = (Height + 15) / 16;
    }
    return Width > 0 && Height > 0 && Width <= KeptResultBytes / WidestPixel / Height;
}

// The bytes the request's result takes, from the frame's size and pixel
// format in the container: a 48-bit, CMYK, alpha or floating-point frame's
// rows take more than a 24-bit one's, and are weighed as they are. A frame
// of a format not read is weighed as 24-bit rows (nothing is decoded).
int64_t ResultBytes(const TIEWICReader::TImpl& Impl, const THdPhotoRequest& Request)
{
    const int64_t Bytes = HdPhotoExpectedResultBytes(Impl.PixelFormat, Impl.Width, Impl.Height, Request.Thumbnail);
    if (Bytes > 0)
        return std::min(Bytes, IEMaxBitmapBytes);
    int64_t Width = Impl.Width, Height = Impl.Height;
    if (Request.Thumbnail) {
        Width = (Width + 15) / 16;
        Height = (Height + 15) / 16;
    }
    return Width > 0 && Height > 0 && Width <= IEMaxBitmapBytes / 3 / Height ? Width * 3 * Height : IEMaxBitmapBytes;
}

// Run.Output: the thread's kept file for a small result, else one for the
// result's size and the bitmap's MinFileSize (MakeDecodeResult). Rows that
// this process has no room to map at the time (an address-space limit,
// other pictures read meanwhile) go to the temporary folder, as a large
// picture's do, rather than being refused for want of memory.
void ChooseOutput(const TIEWICReader::TImpl& Impl, const THdPhotoRequest& Request, int64_t MinFileSize,
                  THdPhotoRun& Run)
{
    if (Request.Decode && ResultBytes(Impl, Request) > IsolatedResultLimitBytes()) {
        Run.Output = MakeDecodeResultOnDisk();
        return;
    }
    if (SmallResult(Impl, Request)) {
        Run.Output = std::move(KeptResult());
        Run.Kept = true;
    }
    if (Run.Output == nullptr || !Run.Output->Valid())
        Run.Output = Run.Kept || !Request.Decode ? std::make_unique<TSharedFile>()
                                                 : MakeDecodeResult(ResultBytes(Impl, Request), MinFileSize);
}

// One run of the program, into Run.Output when the caller chose it.
void RunHdPhotoJob(TIEWICReader::TImpl& Impl, const THdPhotoRequest& Request, const std::atomic<bool>* Cancel,
                   THdPhotoRun& Run)
{
    if (Run.Output == nullptr)
        ChooseOutput(Impl, Request, IEMaxBitmapBytes, Run);
    TDecodeJob Job;
    Job.Args = HdPhotoJobArgs(Request);
    Job.Read = ContainerReader(Impl);
    Job.InputSize = size_t(Impl.Size);
    Job.Output = Run.Output.get();
    // The whole code stream is parsed even for the thumbnail: the time
    // allowed is the frame's. The header alone takes as long whatever size
    // it claims.
    Job.LimitMs = Request.Decode ? IsolatedDecodeLimitMs(Impl.Width * Impl.Height) : IsolatedHeaderLimitMs();
    Job.MemoryBytes = IsolatedDecodeMemoryBytes(BandBytes(Impl.Width) * 4);
    Job.Cancel = Cancel;
    Run.End = RunDecodeJob(Job);
    // No fault of the file: a missing decoding program must not make a
    // good picture pass for a broken one.
    if (Run.End == TIsolatedEnd::NotRun)
        throw EDecoderUnavailable();
    if (!Run.Output->ReadAt(0, &Run.Head, sizeof Run.Head))
        Run.Head = TDecodeHead{};
    Run.Answer = HdPhotoAnswerOf(Run.Head);
    if (Run.Answer.Answered == 1 && Run.Answer.Unsupported == 1) {
        // Nothing of the frame is told but that.
        Run.Answer = THdPhotoAnswer{};
        Run.Answer.Unsupported = 1;
        return;
    }
    if (Run.Answer.Answered != 1 || Run.Answer.Frames < 1 || Run.Answer.Width < 1 || Run.Answer.Height < 1 ||
        Run.Answer.Format < 1 || Run.Answer.Format >= IEPixelFormatCount)
        Run.Answer = THdPhotoAnswer{};
}

}  // namespace

bool TIEWICReader::Open(TStream* Stream, int32_t FileType)
{
    Close();
    if (Stream == nullptr || FileType != HdPhotoFileType || !WicAvailable())
        return false;
    try {
        const int64_t Position = Stream->GetPosition();
        TContainer Container;
        bool Sound = CheckContainer(Stream, Container) && BandsFit(Container.Width);
        Stream->SetPosition(Position);
        // The check above found the stream's size known and the frame's
        // data inside it: that size bounds what a run reads.
        const int64_t Size = Sound ? IEStreamRemaining(Stream) : 0;
        if (!Sound || Size == IEUnknownRemaining || Size < 1) {
            Close();
            return false;
        }
        FImpl->Source = Stream;
        FImpl->OpenPosition = Position;
        FImpl->Size = Size;
        FImpl->Width = Container.Width;
        FImpl->Height = Container.Height;
        std::memcpy(FImpl->PixelFormat, Container.PixelFormat, sizeof Container.PixelFormat);
        return true;
    } catch (...) {
        Close();
        RethrowProgramFailure();
        return false;
    }
}

int32_t TIEWICReader::FrameCount()
{
    if (FImpl->Source == nullptr)
        return 0;
    if (FImpl->Frames < 0) {
        THdPhotoRequest Request;
        Request.Decode = false;
        Request.MaxBytes = IEMaxBitmapBytes;
        THdPhotoRun Run;
        RunHdPhotoJob(*FImpl, Request, Cancel, Run);
        FImpl->Frames = Run.End == TIsolatedEnd::Finished ? Run.Answer.Frames : 0;
    }
    return FImpl->Frames;
}

void TIEWICReader::ReadFrame(int32_t FrameIndex, TIEBitmap* Bitmap, TIOParamsVals* Params, bool& Aborting)
{
    ReadFrameOrParams(FrameIndex, Bitmap, Params, Aborting);
}

namespace {

// The first Rows rows the program wrote, copied into Bitmap: read from the
// file, not through a mapping of it, whose first touch of each page costs
// more.
bool CopyRows(const THdPhotoRun& Run, int32_t Rows, TIEBitmap* Bitmap, const std::atomic<bool>* Cancel)
{
    const THdPhotoAnswer& A = Run.Answer;
    TIEProgressRecord Quiet;
    bool NoRoom = false;
    Quiet.Aborting = &NoRoom;
    if (!IEAllocateChecked(Bitmap, A.Width, Rows, TIEPixelFormat(A.Format), Quiet) ||
        uint64_t(HdPhotoResultBytes(A)) + DecodeHeadBytes > Run.Output->Size())
        return false;
    // The file holds the last row first: rows 0 to Rows - 1 are read at
    // once when the bitmap's rows lie in memory as they do there (in a
    // temporary file only one row is at hand at a time).
    const size_t RowLength = size_t(A.RowLength);
    const auto At = [&](int32_t Y) { return DecodeHeadBytes + size_t(int64_t(A.Height) - 1 - Y) * RowLength; };
    const auto Address = [&](int32_t Y) { return reinterpret_cast<uintptr_t>(Bitmap->GetScanline(Y)); };
    if (Bitmap->GetLocation() == ieMemory && Bitmap->GetRowLen() == A.RowLength &&
        Address(0) == Address(Rows - 1) + uintptr_t(Rows - 1) * RowLength)
        return Run.Output->ReadAt(At(Rows - 1), Bitmap->GetScanline(Rows - 1), size_t(Rows) * RowLength);
    const size_t Copied = size_t(std::min<int64_t>(A.RowLength, Bitmap->GetRowLen()));
    return CopyDecodedRows(*Run.Output, {DecodeHeadBytes, A.RowLength, A.Height, true}, Rows, Copied, *Bitmap,
                           Cancel);
}

// The rows the program wrote, into Bitmap: the result file itself when the
// bitmap can take it over (a file of the run's own, every row decoded),
// else a copy of the rows decoded.
bool TakeRows(const THdPhotoRun& Run, int32_t Rows, TIEBitmap* Bitmap, const std::atomic<bool>* Cancel)
{
    const THdPhotoAnswer& A = Run.Answer;
    if (!Run.Kept && !Run.Output->OnDisk() && Rows == A.Height) {
        // The page tables are filled at once rather than a fault at a time.
        size_t MapBytes = 0;
        uint8_t* Map = Run.Output->Map(MapBytes, false);
        if (Map == nullptr)
            return false;
        madvise(Map, MapBytes, MADV_POPULATE_READ);
        if (Bitmap->TakeMapping(Map, MapBytes, DecodeHeadBytes, A.Width, A.Height, TIEPixelFormat(A.Format)))
            return true;
        munmap(Map, MapBytes);
    }
    return CopyRows(Run, Rows, Bitmap, Cancel);
}

// The alpha of the first Rows rows into the bitmap's alpha channel.
bool TakeAlpha(const THdPhotoRun& Run, int32_t Rows, TIEBitmap* Bitmap, const std::atomic<bool>* Cancel)
{
    const THdPhotoAnswer& A = Run.Answer;
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    if (Alpha == nullptr || Alpha->GetWidth() != A.Width || Alpha->GetHeight() != Rows)
        return false;
    Alpha->Full = false;
    const TDecodedRows Stored{DecodeHeadBytes + size_t(HdPhotoAlphaStart(A)), HdPhotoAlphaRowLength(A.Width), A.Height,
                              true};
    return CopyDecodedRows(*Run.Output, Stored, Rows, size_t(A.Width), *Alpha, Cancel);
}

}  // namespace

void TIEWICReader::ReadFrameOrParams(int32_t FrameIndex, TIEBitmap* Bitmap, TIOParamsVals* Params, bool& Aborting)
{
    if (FImpl->Source == nullptr || (Bitmap == nullptr && Params == nullptr) || FrameIndex < 0 ||
        (FImpl->Frames >= 0 && FrameIndex >= FImpl->Frames) || Aborting) {
        Aborting = true;
        return;
    }
    // Asked for the embedded thumbnail, the read gives the thumbnail when
    // the frame has one: its size is then the thumbnail's, the original
    // size the frame's.
    THdPhotoRequest Request;
    Request.Frame = FrameIndex;
    Request.Thumbnail = Params != nullptr && Params->HdpUseEmbeddedThumbnail;
    Request.Decode = Bitmap != nullptr;
    // Rows beyond the memory this process may hold are refused before the
    // decode starts; the parameters alone are told whatever the size.
    // A result in the temporary folder is held to the bitmap's own limit.
    THdPhotoRun Run;
    Request.MaxBytes = IEMaxBitmapBytes;
    if (Request.Decode) {
        ChooseOutput(*FImpl, Request, Bitmap->MinFileSize, Run);
        if (!Run.Output->OnDisk())
            Request.MaxBytes = std::min(IEMaxBitmapBytes, IsolatedResultLimitBytes());
    }
    RunHdPhotoJob(*FImpl, Request, Cancel, Run);
    const THdPhotoAnswer& A = Run.Answer;
    if (A.Unsupported == 1 && Params != nullptr)
        Params->PixelFormatUnsupported = true;
    // Rows beyond the memory this process has left (an address-space limit,
    // other pictures read meanwhile) are the program's want of memory, not
    // a fault of the file; beyond what it could hold at all, the file's.
    const int64_t PerRow = A.RowLength + (A.Alpha != 0 ? HdPhotoAlphaRowLength(A.Width) : 0);
    if (A.BeyondRoom == 1 && Request.MaxBytes < IEMaxBitmapBytes && A.Height > 0 && PerRow > 0 &&
        PerRow <= (std::min(IEMaxBitmapBytes, IsolatedResultCeilingBytes()) - HdPhotoRowSlack) / A.Height)
        throw std::bad_alloc();
    if (A.BeyondRoom == 1) {
        Aborting = true;
        return;
    }
    if (A.Answered != 1) {
        Aborting = true;
        return;
    }
    FImpl->Frames = A.Frames;
    if (A.HasResolution && std::isfinite(A.DpiX) && std::isfinite(A.DpiY)) {
        DpiX = A.DpiX;
        DpiY = A.DpiY;
    }
    FOriginalWidth = A.FrameWidth;
    FOriginalHeight = A.FrameHeight;
    const auto Format = TIEPixelFormat(A.Format);
    const bool Native = Params == nullptr || Params->NativePixelFormat;
    if (Bitmap == nullptr) {
        // The parameters alone: what the read would give, nothing decoded.
        TIEBitmap Shape;
        Shape.Allocate(1, 1, Native || Format == ie1g ? Format : ie24RGB);
        FillParams(Params, Shape, A.Width, A.Height);
        if (Run.End != TIsolatedEnd::Finished)
            Aborting = true;
        return;
    }
    if (Run.End != TIsolatedEnd::Finished)
        Aborting = true;
    // The size decoded is held to what a bitmap may be.
    if (IECheckedImageBytes(A.Width, A.Height, BitCountOf(Format)) < 0 ||
        A.RowLength != (int64_t(A.Width) * BitCountOf(Format) + 31) / 32 * 4) {
        Aborting = true;
        return;
    }
    // A decode that failed part of the way leaves the rows it finished, and
    // the bitmap holds those alone: what the file claimed beyond its data
    // costs nothing further on. One that gave none leaves the bitmap empty.
    const int32_t Rows = Run.End == TIsolatedEnd::Finished ? A.Height
                                                            : int32_t(std::min<uint64_t>(Run.Head.Rows, uint64_t(A.Height)));
    if (Rows == 0)
        return;
    if (!TakeRows(Run, Rows, Bitmap, Cancel) || (A.Alpha != 0 && !TakeAlpha(Run, Rows, Bitmap, Cancel))) {
        Bitmap->FreeImage(true);
        Aborting = true;
        return;
    }
    // Without the native format every picture but a black-and-white one is
    // 24-bit RGB.
    if (!Native && Format != ie1g && Format != ie24RGB && !Bitmap->SetPixelFormat(ie24RGB)) {
        Bitmap->FreeImage(true);
        Aborting = true;
        return;
    }

    if (Params != nullptr)
        FillParams(Params, *Bitmap, Bitmap->GetWidth(), Bitmap->GetHeight());
}

void TIEWICReader::FillParams(TIOParamsVals* Params, TIEBitmap& Shape, int32_t Width, int32_t Height)
{
    try {
        const int64_t Here = FImpl->Source->GetPosition();
        FImpl->Source->SetPosition(FImpl->OpenPosition);
        LoadTiffExifParams(FImpl->Source, *Params);
        FImpl->Source->SetPosition(Here);
    } catch (...) {
        // The EXIF tags are extras: the frame stands without them.
        RethrowProgramFailure();
    }
    const int32_t Channels = std::max(1, Shape.GetChannelCount());
    Params->BitsPerSample = Shape.GetBitCount() / Channels;
    Params->SamplesPerPixel = Channels;
    Params->OriginalWidth = FOriginalWidth;
    Params->OriginalHeight = FOriginalHeight;
    Params->Width = Width;
    Params->Height = Height;
    Params->SetDpiX(int32_t(std::clamp(DpiX, -1e9, 1e9)));
    Params->SetDpiY(int32_t(std::clamp(DpiY, -1e9, 1e9)));
}

bool WicAvailable()
{
    return true;
}

void HdPhotoDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                         bool ParamsOnly)
{
    IEProgressReport(Progress, 0);
    bool Local = false;
    bool& Aborting = Progress.Aborting != nullptr ? *Progress.Aborting : Local;
    {
        TIEWICReader Reader;
        Reader.Cancel = Progress.Cancel;
        if (Reader.Open(Stream, HdPhotoFileType))
            Reader.ReadFrameOrParams(Params.ImageIndex(), ParamsOnly ? nullptr : Bitmap, &Params, Aborting);
        else
            Aborting = true;
    }
    IEProgressReport(Progress, 100);
}

int32_t HdPhotoFrameCount(const std::string& FileName)
{
    try {
        TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        TIEWICReader Reader;
        return Reader.Open(&File, HdPhotoFileType) ? Reader.FrameCount() : 0;
    } catch (...) {
        RethrowProgramFailure();
        return 0;
    }
}
