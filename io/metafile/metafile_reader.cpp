// The metafile header, the drawing size rules and the drawing of the SVG
// into a bitmap.

#include "io/metafile/metafile_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "codecs/common/isolated_decode.h"
#include "core/bitmap/iebitmap.h"
#include "core/util/untrusted_input.h"
#include "io/bmp/bmp_layout.h"
#include "io/metafile/emf_frame.h"
#include "io/metafile/metafile_isolated.h"
#include "io/metafile/wmf_frame.h"
#include "core/params/ioparams.h"
#include "io/registry/io_globals.h"
#include "core/params/progress_record.h"
#include "core/storage/tempfile_storage.h"
#include "platform/metafile/svg_flood.h"
#include "platform/system/memory_release.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
constexpr size_t WmfHeaderSize = 18;
constexpr int64_t PixelsPerInch = 96;
// A metafile larger than this is not read into memory.
constexpr int64_t MaxMetafileBytes = int64_t(256) << 20;
// A read of a file and SVG of this many bytes has its freed memory handed
// back to the system: the renderer's document takes several times the SVG.
constexpr size_t LargeRead = size_t(1) << 20;
std::mutex StepHookLock;
std::function<void(TMetafileReadStep, const std::atomic<bool>*)> StepHook;

void EnterStep(TMetafileReadStep Step, const std::atomic<bool>* Cancel)
{
    std::function<void(TMetafileReadStep, const std::atomic<bool>*)> Hook;
    {
        const std::lock_guard<std::mutex> Guard(StepHookLock);
        Hook = StepHook;
    }
    if (Hook)
        Hook(Step, Cancel);
}

constexpr uint16_t WmfEndRecord = 0x0000;
constexpr uint32_t EmfEndRecord = 14;

int16_t Get16s(const uint8_t* P)
{
    return int16_t(BmpGet16(P));
}

}  // namespace

bool MetafileReadHeader(const uint8_t* Data, size_t Size, TIEMetafileHeader& Header)
{
    Header = TIEMetafileHeader{};
    if (Data == nullptr)
        return false;
    if (Size >= 88 && BmpGet32(Data) == 1 && BmpGet32(Data + 40) == EmfSignature) {
        Header.Enhanced = true;
        Header.SizeFromHeader = true;
        // The frame, in hundredths of a millimetre, is the picture's size;
        // the bounds in device pixels stand in where the frame is unsound
        // (emf_frame.h), as they stand in for the picture's place.
        const TEmfPictureBox Box = EmfPictureBox(Data, Size);
        Header.Width = Box.Width;
        Header.Height = Box.Height;
        return true;
    }
    size_t At = 0;
    bool Placeable = false;
    if (Size >= 4 && BmpGet32(Data) == PlaceableKey) {
        if (Size < PlaceableHeaderSize)
            return false;
        Placeable = true;
        At = PlaceableHeaderSize;
    }
    if (Size < At + WmfHeaderSize)
        return false;
    const uint8_t* W = Data + At;
    if (BmpGet16(W) > 2 || BmpGet16(W + 2) != 9)
        return false;
    Header.Enhanced = false;
    if (Placeable) {
        const int64_t Inch = BmpGet16(Data + 14);
        const int64_t BoxW = std::abs(int64_t(Get16s(Data + 10)) - Get16s(Data + 6));
        const int64_t BoxH = std::abs(int64_t(Get16s(Data + 12)) - Get16s(Data + 8));
        Header.SizeFromHeader = true;
        if (Inch > 0) {
            Header.Width = (BoxW * PixelsPerInch + Inch / 2) / Inch;
            Header.Height = (BoxH * PixelsPerInch + Inch / 2) / Inch;
        }
        return true;
    }
    // Without the placeable header one logical unit is one pixel, and the
    // window the drawing starts in is the picture.
    TWmfWalk Walk;
    if (WmfWalkToFirstDrawing(Data, Size, At + WmfHeaderSize, Walk) && Walk.ExtX != 0 && Walk.ExtY != 0) {
        Header.Width = std::abs(int64_t(Walk.ExtX));
        Header.Height = std::abs(int64_t(Walk.ExtY));
        Header.SizeFromHeader = true;
    }
    return true;
}

namespace {

// Walks the records of the metafile in Data: false when they stop short of
// their end record (one runs past the data, or the data end before it);
// Count receives the records met. A record of no sensible size ends the
// walk as if it were the end.
// The points a record of lines or curves draws through, as many as it
// holds at most; none for the other records.
int64_t EmfRecordPoints(const uint8_t* Record, uint32_t Type, uint32_t Bytes)
{
    auto Field = [&](uint32_t At) { return At + 4 <= Bytes ? int64_t(BmpGet32(Record + At)) : 0; };
    int64_t Points = 0;
    switch (Type) {
    case 2: case 3: case 4: case 5: case 6:       // PolyBezier ... PolylineTo
    case 85: case 86: case 87: case 88: case 89:  // their 16-bit forms
    case 56: case 92:                             // PolyDraw, PolyDraw16
        Points = Field(24);
        break;
    case 7: case 8: case 90: case 91:  // PolyPolyline, PolyPolygon
        Points = Field(28);
        break;
    default:
        return 0;
    }
    return std::min<int64_t>(Points, Bytes / 4);
}

int64_t WmfRecordPoints(const uint8_t* Record, uint16_t Function, uint64_t Bytes)
{
    if (Bytes < 8)
        return 0;
    int64_t Points = 0;
    if (Function == 0x0324 || Function == 0x0325) {  // Polygon, Polyline
        Points = BmpGet16(Record + 6);
    } else if (Function == 0x0538) {  // PolyPolygon: the count of each polygon
        const uint64_t Polygons = BmpGet16(Record + 6);
        for (uint64_t I = 0; I < Polygons && 10 + 2 * I <= Bytes; ++I)
            Points += BmpGet16(Record + 8 + 2 * I);
    }
    return std::min<int64_t>(Points, int64_t(Bytes / 4));
}

// The records up to the end record; with Weigh, a record of many points
// counts once for every four of them beyond its first four too.
bool WalkRecords(const uint8_t* Data, size_t Size, const TIEMetafileHeader& Header, int64_t& Count,
                 bool Weigh = false)
{
    Count = 0;
    // Each record is at least a few bytes long, so the walk ends within the
    // file's length.
    if (Header.Enhanced) {
        if (Size < 8)
            return false;
        size_t At = BmpGet32(Data + 4);
        if (At < 8 || At % 4 != 0)
            return true;
        for (;; ++Count) {
            if (At > Size || Size - At < 8)
                return false;
            const uint32_t Type = BmpGet32(Data + At), Bytes = BmpGet32(Data + At + 4);
            if (Bytes < 8 || Bytes % 4 != 0)
                return true;
            if (Bytes > Size - At)
                return false;
            if (Type == EmfEndRecord)
                return true;
            if (Weigh)
                Count += std::max<int64_t>(0, EmfRecordPoints(Data + At, Type, Bytes) - 4) / 4;
            At += Bytes;
        }
    }
    size_t At = (Size >= 4 && BmpGet32(Data) == PlaceableKey ? PlaceableHeaderSize : 0) + WmfHeaderSize;
    for (;; ++Count) {
        if (At > Size || Size - At < 6)
            return false;
        const uint64_t Bytes = uint64_t(BmpGet32(Data + At)) * 2;
        if (Bytes < 6)
            return true;
        if (Bytes > Size - At)
            return false;
        if (BmpGet16(Data + At + 4) == WmfEndRecord)
            return true;
        if (Weigh)
            Count += std::max<int64_t>(0, WmfRecordPoints(Data + At, BmpGet16(Data + At + 4), Bytes) - 4) / 4;
        At += size_t(Bytes);
    }
}

}  // namespace

bool MetafileCutShort(const uint8_t* Data, size_t Size, const TIEMetafileHeader& Header)
{
    int64_t Count = 0;
    return Data != nullptr && !WalkRecords(Data, Size, Header, Count);
}

int64_t MetafileRecordCount(const uint8_t* Data, size_t Size, const TIEMetafileHeader& Header)
{
    int64_t Count = 0;
    if (Data != nullptr)
        WalkRecords(Data, Size, Header, Count, true);
    return Count;
}

bool MetafileDrawingSize(int64_t NaturalWidth, int64_t NaturalHeight, int32_t Width, int32_t Height,
                         int32_t MaxSize, int32_t& DrawWidth, int32_t& DrawHeight)
{
    if (NaturalWidth < 1 || NaturalHeight < 1 || Width == 0 || Height == 0)
        return false;
    int64_t W = NaturalWidth, H = NaturalHeight;
    if (Width >= 1 && Height >= 1) {
        W = Width;
        H = Height;
    } else if (Width < 0 && Height >= 1) {
        H = Height;
        W = H * NaturalWidth / NaturalHeight;
    } else if (Height < 0 && Width >= 1) {
        W = Width;
        H = NaturalHeight * W / NaturalWidth;
    }
    W = std::max<int64_t>(W, 1);
    H = std::max<int64_t>(H, 1);
    const int64_t Max = std::max<int32_t>(MaxSize, 1);
    if (W > Max || H > Max) {
        if (W >= H) {
            H = H * Max / W;
            W = Max;
        } else {
            W = W * Max / H;
            H = Max;
        }
    }
    DrawWidth = int32_t(std::clamp<int64_t>(W, 1, INT32_MAX));
    DrawHeight = int32_t(std::clamp<int64_t>(H, 1, INT32_MAX));
    return true;
}

bool MetafileReadStream(TStream* Stream, std::vector<uint8_t>& Data, TIEMetafileHeader& Header)
{
    const int64_t Remaining = IEStreamRemaining(Stream);
    if (Remaining <= 0 || Remaining > MaxMetafileBytes)
        return false;
    if (!IEReadBlockChecked(Stream, Remaining, Data))
        return false;
    return MetafileReadHeader(Data.data(), Data.size(), Header);
}

namespace {

// An alpha channel of Width x Height for Bitmap, in the temporary file.
bool AttachFileAlpha(TIEBitmap* Bitmap, int32_t Width, int32_t Height)
{
    auto Alpha = std::make_unique<TIEBitmap>();
    Alpha->MinFileSize = 0;
    if (!Alpha->Allocate(Width, Height, ie8g))
        return false;
    Bitmap->AttachAlphaChannel(Alpha.release());
    return true;
}

}  // namespace

bool MetafileComposeInto(TIEBitmap* Bitmap, int32_t Width, int32_t Height, TColor Background, bool WithAlpha,
                         const TMetafileDraw& Draw, int64_t DataBytes, bool InFile)
{
    bool NoRoom = false;
    TIEProgressRecord Quiet;
    Quiet.Aborting = &NoRoom;
    const int64_t Bytes = int64_t(Width) * Height * (WithAlpha ? 4 : 3);
    // A drawing far beyond its file (IEBitmapFarBeyondData) is written into
    // a temporary file a row at a time; a metafile whose records really
    // fill such a picture is drawn there just the same.
    const bool ToFile = InFile || IEBitmapFarBeyondData(Bytes, DataBytes);
    const int64_t MinFileSize = Bitmap->MinFileSize;
    if (ToFile)
        Bitmap->MinFileSize = 0;
    const bool Allocated = IEAllocateChecked(Bitmap, Width, Height, ie24RGB, Quiet);
    Bitmap->MinFileSize = MinFileSize;
    if (!Allocated)
        return false;
    Bitmap->RemoveAlphaChannel(false, 0);
    TIEBitmap* Alpha = nullptr;
    auto NeedAlpha = [&] {
        if (Alpha != nullptr)
            return true;
        if (ToFile && !AttachFileAlpha(Bitmap, Width, Height))
            return false;
        Alpha = Bitmap->GetAlphaChannel();
        return Alpha != nullptr && !Alpha->IsEmpty();
    };
    if (WithAlpha && !NeedAlpha())
        return false;
    bool Kept = true;
    const uint32_t Bg = uint32_t(Background);
    const uint8_t BgR = uint8_t(Bg), BgG = uint8_t(Bg >> 8), BgB = uint8_t(Bg >> 16);
    // A row of a bitmap in a temporary file is read in when taken and
    // written back when let go, unless told otherwise: the sink writes
    // every pixel of its rows and the reload only reads them, so each
    // takes only its half of that, for every band of every pass.
    struct TAccess {
        TIEBitmap* Bitmap;
        TIEBitmap* Alpha;
        TAccess(TIEBitmap* B, TIEBitmap* A, uint8_t Mode) : Bitmap(B), Alpha(A) { Set(Mode); }
        ~TAccess() { Set(ieaRead | ieaWrite); }
        void Set(uint8_t Mode)
        {
            Bitmap->AccessMode = Mode;
            if (Alpha != nullptr)
                Alpha->AccessMode = Mode;
        }
    };
    const TMetafileRowsSink Sink = [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool Final) {
        // Rows another pass draws on are kept as they came: the colour in
        // the bitmap, the coverage in its alpha channel.
        if (!Final && !NeedAlpha()) {
            Kept = false;
            return;
        }
        const TAccess Writing(Bitmap, Alpha, ieaWrite);
        for (int32_t r = 0; r < Rows && Y + r < Height; ++r) {
            const uint8_t* In = Pixels + int64_t(r) * Stride;
            uint8_t* Out = Bitmap->GetScanline(Y + r);
            uint8_t* AlphaOut = Alpha != nullptr ? Alpha->GetScanline(Y + r) : nullptr;
            if (!Final) {
                for (int32_t x = 0; x < Width; ++x, In += 4, Out += 3) {
                    Out[0] = In[0];
                    Out[1] = In[1];
                    Out[2] = In[2];
                    AlphaOut[x] = In[3];
                }
                continue;
            }
            for (int32_t x = 0; x < Width; ++x, In += 4, Out += 3) {
                const uint32_t A = In[3], Rest = 255 - A;
                // Kept with its coverage, a pixel the drawing touches has
                // the drawing's own colour: whoever composes the picture
                // takes the coverage from the alpha channel.
                if (WithAlpha && A > 0) {
                    Out[0] = uint8_t(std::min<uint32_t>(255, (In[0] * 255 + A / 2) / A));
                    Out[1] = uint8_t(std::min<uint32_t>(255, (In[1] * 255 + A / 2) / A));
                    Out[2] = uint8_t(std::min<uint32_t>(255, (In[2] * 255 + A / 2) / A));
                    AlphaOut[x] = uint8_t(A);
                    continue;
                }
                // Premultiplied colour over the background.
                Out[0] = uint8_t(std::min<uint32_t>(255, In[0] + (BgB * Rest + 127) / 255));
                Out[1] = uint8_t(std::min<uint32_t>(255, In[1] + (BgG * Rest + 127) / 255));
                Out[2] = uint8_t(std::min<uint32_t>(255, In[2] + (BgR * Rest + 127) / 255));
                if (AlphaOut != nullptr)
                    AlphaOut[x] = uint8_t(A);
            }
        }
    };
    const TMetafileRowsReload Reload = [&](int32_t Y, int32_t Rows, uint8_t* Pixels, int64_t Stride) {
        const TAccess Reading(Bitmap, Alpha, ieaRead);
        for (int32_t r = 0; r < Rows && Y + r < Height; ++r) {
            uint8_t* Out = Pixels + int64_t(r) * Stride;
            const uint8_t* In = Bitmap->GetScanline(Y + r);
            const uint8_t* AlphaIn = Alpha != nullptr ? Alpha->GetScanline(Y + r) : nullptr;
            for (int32_t x = 0; x < Width; ++x, In += 3, Out += 4) {
                Out[0] = In[0];
                Out[1] = In[1];
                Out[2] = In[2];
                Out[3] = AlphaIn != nullptr ? AlphaIn[x] : 0;
            }
        }
    };
    if (!Draw(Sink, Reload) || !Kept)
        return false;
    if (!WithAlpha && Alpha != nullptr) {
        Bitmap->RemoveAlphaChannel(false, 0);
        Alpha = nullptr;
    }
    if (Alpha != nullptr)
        Alpha->SyncFull();
    return true;
}

int64_t MetafileDrawLimitMs(int64_t Records, int32_t Width, int32_t Height, int64_t BandBytes)
{
    // Each band of pixels is drawn with every record (svg_raster.h): about
    // 10 us a record and band in librsvg, and 25 us to parse it. Four times
    // that, so that a slow machine never refuses a true picture.
    // A build with the address sanitizer allocates through the sanitizer's
    // own allocator, the renderer's many small blocks too, and draws the
    // same work in about twice the processor time: the limit is that of
    // the work, not of the seconds.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int64_t BuildSlowness = 2;
#else
    constexpr int64_t BuildSlowness = 1;
#endif
    const int64_t Band = std::max<int64_t>(BandBytes, 1);
    const int64_t Bands = std::max<int64_t>(1, (int64_t(Width) * 4 * Height + Band - 1) / Band);
    return BuildSlowness * (5000 + std::max<int64_t>(Records, 1) * (100 + 40 * Bands) / 1000);
}

TMetafileDrawRoom MetafileDrawRoom(size_t SvgBytes, int32_t Width, int32_t Height, int64_t JobBytes, bool Floods)
{
    // What the renderer keeps besides (its fonts and caches, the pieces'
    // texts and the cut's table of names), and the least band and pass
    // worth drawing with.
    constexpr int64_t RendererBytes = int64_t(32) << 20;
    constexpr int64_t LeastBand = int64_t(4) << 20, MostBand = int64_t(32) << 20;
    constexpr int64_t LeastPass = int64_t(16) << 20, MostPass = int64_t(80) << 20;
    // The picture is held twice while it is handed over: the drawing's rows
    // in the job's result, then the bitmap they are composed into. So is
    // the SVG: the reader's, and the drawing job's input.
    const int64_t Bitmap = int64_t(std::max(Width, 1)) * std::max(Height, 1) * 4 * 2;
    const int64_t Svg = int64_t(std::min<size_t>(SvgBytes, size_t(INT64_MAX / 8))) * 2;
    int64_t Room = MetafileReadBudget - RendererBytes - Svg - std::clamp<int64_t>(JobBytes, 0, INT64_MAX / 4);
    TMetafileDrawRoom Out;
    if (Floods) {
        const int64_t Whole = SvgFloodBytes(Width, Height);
        Out.BitmapToFile = Room - Bitmap < Whole + LeastPass * 2;
        if (!Out.BitmapToFile)
            Room -= Bitmap;
        Out.Fits = Room >= Whole + LeastPass;
        Out.BandBytes = Whole;
        Out.PassBytes = std::clamp(Room - Whole, LeastPass, MostPass);
        return Out;
    }
    Out.Fits = Room >= LeastBand + LeastPass;
    Out.BitmapToFile = Room - Bitmap < LeastBand * 2 + LeastPass * 2;
    if (!Out.BitmapToFile)
        Room -= Bitmap;
    Out.BandBytes = std::clamp(Room / 3, LeastBand, MostBand);
    Out.PassBytes = std::clamp(Room - Out.BandBytes, LeastPass, MostPass);
    return Out;
}

namespace {

// The drawing's rows, as the job left them in Output, handed to Sink a
// band at a time, each band's pages let go of by the file once handed;
// false once Cancel is set or when the rows are not all there.
bool HandRows(const TSharedFile& Output, int32_t Width, int32_t Height, const TMetafileRowsSink& Sink,
              const std::atomic<bool>* Cancel)
{
    constexpr int64_t BandBytes = int64_t(4) << 20;
    const int64_t RowBytes = int64_t(Width) * 4;
    if (uint64_t(Output.Size()) < DecodeHeadBytes + uint64_t(RowBytes) * uint64_t(Height))
        return false;
    const int32_t Rows = int32_t(std::clamp<int64_t>(BandBytes / RowBytes, 1, Height));
    std::vector<uint8_t> Band(size_t(RowBytes) * size_t(Rows));
    for (int32_t Y = 0; Y < Height; Y += Rows) {
        if (Cancel != nullptr && Cancel->load(std::memory_order_relaxed))
            return false;
        const int32_t Count = std::min(Rows, Height - Y);
        const size_t Offset = DecodeHeadBytes + size_t(Y) * size_t(RowBytes), Bytes = size_t(RowBytes) * size_t(Count);
        if (!Output.ReadAt(Offset, Band.data(), Bytes))
            return false;
        Sink(Y, Count, Band.data(), RowBytes, true);
        // A file that cannot let go of its pages keeps them until it is
        // closed, soon after.
        fallocate(Output.Fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(Offset), off_t(Bytes));
    }
    return true;
}

// MetafileRender with its SVG already in the drawing job's input (Input).
bool DrawInDecoder(const TSharedFile& Input, const TIEMetafileSvg& View, int32_t Width, int32_t Height,
                   TColor Background, bool WithAlpha, TIEBitmap* Bitmap, const std::atomic<bool>* Cancel,
                   int64_t DataBytes, int64_t CpuLimitMs, bool* PastLimit, const TMetafileDrawRoom& Room)
{
    TMetafileDrawEnd End = TMetafileDrawEnd::Failed;
    const bool Done = MetafileComposeInto(
        Bitmap, Width, Height, Background, WithAlpha,
        [&](const TMetafileRowsSink& Sink, const TMetafileRowsReload&) {
            TMetafileDrawRequest Request;
            Request.ViewX = View.ViewX;
            Request.ViewY = View.ViewY;
            Request.ViewW = View.ViewW;
            Request.ViewH = View.ViewH;
            Request.Width = Width;
            Request.Height = Height;
            Request.CpuLimitMs = CpuLimitMs;
            Request.BandBytes = Room.BandBytes;
            Request.PassBytes = Room.PassBytes;
            // The rows go where the bitmap goes: a bitmap kept in a
            // temporary file has them written there, in bands.
            const std::unique_ptr<TSharedFile> Output =
                Room.BitmapToFile ? MakeDecodeResultOnDisk() : std::make_unique<TSharedFile>();
            End = MetafileDrawInDecoder(Input, Request, *Output, Cancel);
            return End == TMetafileDrawEnd::Drawn && HandRows(*Output, Width, Height, Sink, Cancel);
        },
        DataBytes, Room.BitmapToFile);
    if (PastLimit != nullptr)
        *PastLimit = End == TMetafileDrawEnd::PastLimit;
    return Done;
}

}  // namespace

bool MetafileRender(const TIEMetafileSvg& Svg, int32_t Width, int32_t Height, TColor Background, bool WithAlpha,
                    TIEBitmap* Bitmap, const std::atomic<bool>* Cancel, int64_t DataBytes, int64_t CpuLimitMs,
                    bool* PastLimit, const TMetafileDrawRoom& Room)
{
    if (PastLimit != nullptr)
        *PastLimit = false;
    if (Svg.Svg.empty())
        return false;
    const std::unique_ptr<TSharedFile> Input = MetafileSvgInput(Svg.Svg);
    return DrawInDecoder(*Input, Svg, Width, Height, Background, WithAlpha, Bitmap, Cancel, DataBytes, CpuLimitMs,
                         PastLimit, Room);
}

namespace {

TIEMetafileRead DecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                             int32_t Width, int32_t Height, bool WithAlpha, TColor Background,
                             const std::atomic<bool>* Cancel, size_t& Handled)
{
    std::vector<uint8_t> Data;
    TIEMetafileHeader Header;
    if (!MetafileReadStream(Stream, Data, Header))
        return TIEMetafileRead::Failed;
    Handled = Data.size();
    if (Header.SizeFromHeader && (Header.Width < 1 || Header.Height < 1))
        return TIEMetafileRead::Failed;
    if (!ParamsOnly && (Width == 0 || Height == 0))
        return TIEMetafileRead::Nothing;
    Params.DrawingLimitReached = false;
    // A file cut short is refused here rather than by a job that would fail
    // on it.
    if ((!ParamsOnly || !Header.SizeFromHeader) && MetafileCutShort(Data.data(), Data.size(), Header))
        return TIEMetafileRead::Failed;
    // The conversion is needed for the pixels; the size of a WMF whose
    // header does not tell it is that of what it draws, measured alone
    // when only the parameters are asked for.
    TIEMetafileSvg Svg;
    if (ParamsOnly) {
        bool PastLimit = false;
        if (!Header.SizeFromHeader && !MetafileDrawnSize(Data, Header, Cancel, &PastLimit)) {
            Params.DrawingLimitReached = PastLimit;
            return TIEMetafileRead::Failed;
        }
    } else {
        // The size it is drawn at, where the header tells it: the lines
        // are as wide as the platform draws them at that size.
        int32_t KnownW = 0, KnownH = 0;
        if (Header.SizeFromHeader &&
            !MetafileDrawingSize(Header.Width, Header.Height, Width, Height, MetafileMaxSize, KnownW, KnownH))
            KnownW = KnownH = 0;
        EnterStep(TMetafileReadStep::Converting, Cancel);
        bool PastLimit = false;
        if (!MetafileToSvg(Data, Header, Svg, Cancel, KnownW, KnownH, &PastLimit)) {
            Params.DrawingLimitReached = PastLimit;
            return TIEMetafileRead::Failed;
        }
    }
    Handled += Svg.Svg.size();
    int32_t DrawW = 0, DrawH = 0;
    if (ParamsOnly) {
        if (!MetafileDrawingSize(Header.Width, Header.Height, -1, -1, INT32_MAX, DrawW, DrawH))
            return TIEMetafileRead::Failed;
    } else if (!MetafileDrawingSize(Header.Width, Header.Height, Width, Height, MetafileMaxSize, DrawW, DrawH)) {
        return TIEMetafileRead::Failed;
    }
    Params.FileName.clear();
    Params.FileType = Header.Enhanced ? 10 : 9;
    Params.BitsPerSample = 8;
    Params.SamplesPerPixel = 3;
    Params.Width = DrawW;
    Params.OriginalWidth = DrawW;
    Params.Height = DrawH;
    Params.OriginalHeight = DrawH;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    Params.FreeColorMap();
    if (ParamsOnly)
        return TIEMetafileRead::Done;
    if (Bitmap == nullptr)
        return TIEMetafileRead::Failed;
    EnterStep(TMetafileReadStep::Drawing, Cancel);
    // The drawing is bounded as the conversion is: a file whose records
    // draw over the whole picture again and again is refused at its limit.
    // Its memory too: the SVG, the bitmap, the bands and the pieces parsed
    // share one budget.
    bool PastLimit = false;
    // The job's share: its growth, and the copy of the file handed to it in
    // shared memory, counted on each side that maps it.
    const TMetafileDrawRoom Room =
        MetafileDrawRoom(Svg.Svg.size(), DrawW, DrawH, Svg.JobBytes + int64_t(Data.size()) * 2, SvgFloods(Svg.Svg));
    if (!Room.Fits) {
        Params.DrawingLimitReached = true;
        return TIEMetafileRead::Failed;
    }
    const int64_t Records = MetafileRecordCount(Data.data(), Data.size(), Header);
    // The SVG goes to the drawing job in a file of its own; this process
    // lets go of its copy.
    const std::unique_ptr<TSharedFile> Input = MetafileSvgInput(Svg.Svg);
    Svg.Svg = std::string();
    if (!DrawInDecoder(*Input, Svg, DrawW, DrawH, Background, WithAlpha, Bitmap, Cancel, int64_t(Data.size()),
                       MetafileDrawLimitMs(Records, DrawW, DrawH, Room.BandBytes), &PastLimit, Room)) {
        Params.DrawingLimitReached = PastLimit;
        return TIEMetafileRead::Failed;
    }
    return TIEMetafileRead::Done;
}

}  // namespace

void SetMetafileReadStepHook(std::function<void(TMetafileReadStep, const std::atomic<bool>*)> Hook)
{
    const std::lock_guard<std::mutex> Guard(StepHookLock);
    StepHook = std::move(Hook);
}

TIEMetafileRead MetafileDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                                     int32_t Width, int32_t Height, bool WithAlpha, TColor Background,
                                     const std::atomic<bool>* Cancel)
{
    size_t Handled = 0;
    const TIEMetafileRead Read =
        DecodeStream(Stream, Bitmap, Params, ParamsOnly, Width, Height, WithAlpha, Background, Cancel, Handled);
    // The file, its SVG and what the renderer made of it are freed by now;
    // the heap's arenas would keep their pages.
    if (Handled >= LargeRead)
        ReturnFreedMemory();
    return Read;
}
