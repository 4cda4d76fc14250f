// The layer: creation, defaults, copies, the layer record, rotation.

#include "views/layers/ielayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/system/exceptions.h"

namespace {

// Little-endian record building and parsing.
class TRecordWriter {
public:
    std::vector<uint8_t> Bytes;
    void U8(uint8_t V) { Bytes.push_back(V); }
    void Bool(bool V) { U8(V ? 1 : 0); }
    // Goes through uint32_t so that negative values shift out cleanly, lowest byte first:
    // 0x01020304 is written as 04 03 02 01.
    void I32(int32_t V)
    {
        const uint32_t U = uint32_t(V);
        for (int I = 0; I < 4; ++I)
            U8(uint8_t(U >> (8 * I)));
    }
    // Writes the double's bit pattern, so a value comes back from F64 of the reader bit for bit.
    void F64(double V)
    {
        uint64_t U;
        std::memcpy(&U, &V, 8);
        for (int I = 0; I < 8; ++I)
            U8(uint8_t(U >> (8 * I)));
    }
    void Pad(int N) { Bytes.insert(Bytes.end(), size_t(N), 0); }
    void Raw(const uint8_t* P, size_t N) { Bytes.insert(Bytes.end(), P, P + N); }
};

// Reads forward over a block it does not own. The calls do not compare FAt with FN, so the caller
// must supply a block that holds every field it asks for; LoadFromStream does so with its
// fixed-size head and tail.
class TRecordReader {
public:
    TRecordReader(const uint8_t* P, size_t N) : FP(P), FN(N) {}
    uint8_t U8() { return FP[FAt++]; }
    bool Bool() { return U8() != 0; }
    int32_t I32()
    {
        uint32_t U = 0;
        for (int I = 0; I < 4; ++I)
            U |= uint32_t(U8()) << (8 * I);
        return int32_t(U);
    }
    double F64()
    {
        uint64_t U = 0;
        for (int I = 0; I < 8; ++I)
            U |= uint64_t(U8()) << (8 * I);
        double V;
        std::memcpy(&V, &U, 8);
        return V;
    }
    void Skip(size_t N) { FAt += N; }
    void Raw(uint8_t* Out, size_t N)
    {
        std::memcpy(Out, FP + FAt, N);
        FAt += N;
    }
    size_t At() const { return FAt; }

private:
    const uint8_t* FP;
    size_t FN;
    size_t FAt = 0;
};

// Bytes from the record's start up to the name's length field, and from
// after the name to the bitmap flag included.
constexpr size_t HeadBytes = 4 + 16 + 8 + 3 + 12 + 16 + 2 + 24 + 1 + 4 + 2;
// Both sums follow SaveToStream field by field: 92 bytes for the head, 27 for the tail. With the
// four bytes of the name's length, the smallest record is 92 + 4 + 27 = 123 bytes. A field added
// to the record has to be counted here and read in LoadFromStream too.
constexpr size_t TailBytes = 2 + 24 + 1;

void WriteRect(TRecordWriter& W, const TRect& R)
{
    W.I32(R.Left);
    W.I32(R.Top);
    W.I32(R.Right);
    W.I32(R.Bottom);
}

TRect ReadRect(TRecordReader& R)
{
    TRect Out;
    Out.Left = R.I32();
    Out.Top = R.I32();
    Out.Right = R.I32();
    Out.Bottom = R.I32();
    return Out;
}

// A short read counts as failure, though it may already have moved the stream; the caller puts the
// position back.
bool ReadExact(TStream& Stream, void* Buffer, int64_t Count)
{
    return Stream.Read(Buffer, Count) == Count;
}

}  // namespace

// One generator serves all callers, so the lock is held while it is drawn from. Each draw fills
// eight bytes of the key.
TIELayerKey NewLayerGuid()
{
    static std::mutex Lock;
    static std::mt19937_64 Engine{std::random_device{}()};
    TIELayerKey Key;
    {
        std::lock_guard<std::mutex> Hold(Lock);
        for (size_t I = 0; I < Key.size(); I += 8) {
            const uint64_t V = Engine();
            for (size_t K = 0; K < 8; ++K)
                Key[I + K] = uint8_t(V >> (8 * K));
        }
    }
    // The top four bits become 0100. Data3 is stored low byte first, which puts its high byte at
    // index 7.
    Key[7] = uint8_t((Key[7] & 0x0F) | 0x40);  // version 4 (Data3's high byte)
    Key[8] = uint8_t((Key[8] & 0x3F) | 0x80);  // variant
    return Key;
}

// Asking to share without giving a bitmap falls through to a new one, so Bitmap is never null
// after construction.
TIELayer::TIELayer(TVevuzIzView* AOwner, bool ShareBitmap, TIEBitmap* ABitmap) : Owner(AOwner)
{
    GUID = NewLayerGuid();
    if (ShareBitmap && ABitmap != nullptr) {
        Bitmap = ABitmap;
    } else {
        auto Fresh = std::make_unique<TIEBitmap>();
        if (ABitmap != nullptr && !ABitmap->IsEmpty()) {
            Fresh->Allocate(ABitmap->GetWidth(), ABitmap->GetHeight(), ABitmap->GetPixelFormat());
            if (ABitmap->GetLocation() != Fresh->GetLocation())
                Fresh->SetLocation(ABitmap->GetLocation());
        }
        Bitmap = Fresh.release();
    }
    // True for a shared bitmap as well: the layer will delete it, so the caller must not.
    OwnsBitmap = true;
    Reset();
}

TIELayer::~TIELayer()
{
    FreeOwnBitmap();
    FreeExtraData();
    FreeDrawCache();
}

// Leaves OwnsBitmap as it was, so whoever sets a new Bitmap afterwards must set the flag with it,
// as ReplaceBitmap does.
void TIELayer::FreeOwnBitmap()
{
    if (OwnsBitmap)
        delete Bitmap;
    Bitmap = nullptr;
    // The wrapped platform bitmap goes after the bitmap that wraps it.
    FVclBitmap.reset();
}

// ExtraDataSize doubles as the ownership mark: with 0 the pointer is merely dropped. An owned
// block is released with free, so it has to come from malloc.
void TIELayer::FreeExtraData()
{
    if (ExtraDataSize > 0)
        std::free(ExtraData);
    ExtraData = nullptr;
    ExtraDataSize = 0;
}

void TIELayer::FreeDrawCache()
{
    delete DrawCache;
    DrawCache = nullptr;
}

void TIELayer::ReplaceBitmap(TIEBitmap* NewBitmap, bool Owns)
{
    // The layer's own bitmap handed back: freeing it first would leave the
    // layer on freed memory, and it is already where it should be.
    if (NewBitmap != nullptr && NewBitmap == Bitmap)
        return;
    // This also drops FVclBitmap, so a platform bitmap for the new Bitmap must be adopted after
    // this call, not before.
    FreeOwnBitmap();
    if (NewBitmap == nullptr) {
        NewBitmap = new TIEBitmap();
        Owns = true;
    }
    Bitmap = NewBitmap;
    OwnsBitmap = Owns;
}

// When both pointers hold the same object, the argument has to let go with release(); otherwise it
// would delete what FVclBitmap still keeps.
void TIELayer::AdoptVclBitmap(std::unique_ptr<TBitmap> Vcl)
{
    // Handed the platform bitmap it already keeps: one owner is enough.
    if (Vcl && Vcl.get() == FVclBitmap.get()) {
        (void)Vcl.release();
        return;
    }
    FVclBitmap = std::move(Vcl);
}

// A Width and Height of 0 make the display size follow the bitmap. The bitmap itself, its
// ownership, the owner and the GUID are left alone.
void TIELayer::Reset()
{
    Width = 0;
    Height = 0;
    FreeDrawCache();
    Visible = true;
    ShowBox = true;
    Transparency = 255;
    PosX = 0;
    PosY = 0;
    ScreenRect = TRect{};
    ClipToBase = false;
    PositionFixed = false;
    Pickable = true;
    LensOn = false;
    LensFactor = 2.0;
    LensShape = 0;
    LensSource = 1;
    BlendMode = 0;
    FreeExtraData();
    IsMask = false;
    DrawDestX = DrawDestY = DrawDestWidth = DrawDestHeight = 0;
    DrawSrcX = DrawSrcY = DrawSrcWidth = DrawSrcHeight = 0;
    for (TPoint& P : Corners)
        P = TPoint{};
    DimOutside = false;
    PivotX = 0.5;
    PivotY = 0.5;
    SetRotate(0);
}

void TIELayer::AssignProperties(const TIELayer& Source)
{
    if (&Source == this)
        return;
    Width = Source.Width;
    Height = Source.Height;
    // The content goes into the bitmap object this layer already has, so its pointer and ownership
    // do not change. If either layer has no bitmap, this step is skipped.
    if (Bitmap != nullptr && Source.Bitmap != nullptr)
        Bitmap->Assign(Source.Bitmap);
    Visible = Source.Visible;
    ShowBox = Source.ShowBox;
    Pickable = Source.Pickable;
    Transparency = Source.Transparency;
    PosX = Source.PosX;
    PosY = Source.PosY;
    ScreenRect = Source.ScreenRect;
    ClipToBase = Source.ClipToBase;
    PositionFixed = Source.PositionFixed;
    LensOn = Source.LensOn;
    LensFactor = Source.LensFactor;
    LensShape = Source.LensShape;
    LensSource = Source.LensSource;
    BlendMode = Source.BlendMode;
    // The reference only: the source keeps the block, so this layer must
    // never free it.
    FreeExtraData();
    // FreeExtraData has just set ExtraDataSize to 0, which keeps this layer from freeing the
    // block. The pointer is good only for as long as the source keeps it.
    ExtraData = Source.ExtraData;
    ResampleFilter = Source.ResampleFilter;
    UseResampleFilter = Source.UseResampleFilter;
    Name = Source.Name;
    IsMask = Source.IsMask;
    DimOutside = Source.DimOutside;
}

// Each axis falls back by itself: Width 300 and Height 0 over a 100 x 80 bitmap display as 300 x
// 80.
int32_t TIELayer::GetWidth() const
{
    if (Width != 0)
        return Width;
    return Bitmap != nullptr ? Bitmap->GetWidth() : 0;
}

int32_t TIELayer::GetHeight() const
{
    if (Height != 0)
        return Height;
    return Bitmap != nullptr ? Bitmap->GetHeight() : 0;
}

// Only whole turns are folded: 450 stays 450 and is not reduced to 90. The exact 0 matters because
// flattening skips the rotation on Rotate() == 0.
void TIELayer::SetRotate(double Angle)
{
    // 720 and -360 are no turn at all; 720.5 is a real angle and stays.
    if (std::isfinite(Angle) && Angle == std::trunc(Angle) && std::fmod(Angle, 360.0) == 0)
        FRotate = 0;
    else
        FRotate = Angle;
}

// The fields are gathered in memory and written in one go, the bitmap follows straight from its
// own writer, and the length is patched in last because the bitmap's size is known only then. The
// stream must therefore be able to seek.
void TIELayer::SaveToStream(TStream& Stream, bool WithBitmap) const
{
    TRecordWriter W;
    W.I32(0);  // length, filled in last
    W.Raw(GUID.data(), GUID.size());
    W.I32(Width);
    W.I32(Height);
    W.Bool(Visible);
    W.Bool(ShowBox);
    W.Bool(Pickable);
    W.I32(Transparency);
    W.I32(PosX);
    W.I32(PosY);
    WriteRect(W, ScreenRect);
    W.Bool(ClipToBase);
    W.Bool(PositionFixed);
    W.Bool(LensOn);
    // This pad and the next fill the lens flag and the two lens bytes up to eight bytes each;
    // LoadFromStream skips the same 7 and 6.
    W.Pad(7);
    W.F64(LensFactor);
    W.U8(LensShape);
    W.U8(LensSource);
    W.Pad(6);
    W.U8(BlendMode);
    // A 32-bit field cannot hold a reference: it stays 0 and is never read.
    W.I32(0);
    W.U8(uint8_t(ResampleFilter));
    W.Bool(UseResampleFilter);
    W.I32(int32_t(Name.size()));
    W.Raw(reinterpret_cast<const uint8_t*>(Name.data()), Name.size());
    W.Bool(IsMask);
    W.Bool(DimOutside);
    W.F64(FRotate);
    W.F64(PivotX);
    W.F64(PivotY);
    const bool HasBitmap = WithBitmap && Bitmap != nullptr;
    W.Bool(HasBitmap);

    // The record may begin anywhere in the stream. Its length runs from here and includes the
    // length field itself.
    const int64_t Start = Stream.GetPosition();
    Stream.WriteBuffer(W.Bytes.data(), int64_t(W.Bytes.size()));
    if (HasBitmap)
        Bitmap->SaveRawToStream(nullptr, &Stream);
    const int64_t End = Stream.GetPosition();
    const int64_t Length = End - Start;
    if (Length > INT32_MAX)
        throw EWriteError("layer record too large");
    uint8_t LengthBytes[4];
    for (int I = 0; I < 4; ++I)
        LengthBytes[I] = uint8_t(uint32_t(Length) >> (8 * I));
    // After the patch the position returns to the end, so that whatever is written next follows
    // the record.
    Stream.SetPosition(Start);
    Stream.WriteBuffer(LengthBytes, 4);
    Stream.SetPosition(End);
}

// Parses everything into locals first and touches the layer only once the name and tail have been
// read in full. The earlier failures put the stream back at Start, so the caller can try something
// else there.
bool TIELayer::LoadFromStream(TStream& Stream)
{
    const int64_t Start = Stream.GetPosition();
    const int64_t Available = Stream.GetSize() - Start;
    if (Available < int64_t(HeadBytes + 4 + TailBytes))
        return false;
    uint8_t Head[HeadBytes + 4];
    if (!ReadExact(Stream, Head, sizeof Head)) {
        Stream.SetPosition(Start);
        return false;
    }
    TRecordReader R(Head, sizeof Head);
    const int32_t Length = R.I32();
    (void)Length;  // the record's own length is not needed to read it
    TIELayerKey Key;
    R.Raw(Key.data(), Key.size());
    const int32_t NewWidth = R.I32(), NewHeight = R.I32();
    const bool NewVisible = R.Bool(), NewShowBox = R.Bool(), NewPickable = R.Bool();
    const int32_t NewTransparency = R.I32(), NewPosX = R.I32(), NewPosY = R.I32();
    const TRect NewScreenRect = ReadRect(R);
    const bool NewClipToBase = R.Bool(), NewPositionFixed = R.Bool();
    const bool NewLensOn = R.Bool();
    R.Skip(7);
    const double NewLensFactor = R.F64();
    const uint8_t NewLensShape = R.U8(), NewLensSource = R.U8();
    R.Skip(6);
    const uint8_t NewBlendMode = R.U8();
    R.Skip(4);  // the stored ExtraData reference
    const uint8_t NewFilter = R.U8();
    const bool NewUseFilter = R.Bool();
    const int32_t NameLength = R.I32();
    // Checked before the name is allocated, so a false length cannot ask for more memory than the
    // stream has bytes. With 200 bytes available, a name may take at most 200 - 123 = 77.
    if (NameLength < 0 || int64_t(NameLength) > Available - int64_t(HeadBytes + 4 + TailBytes)) {
        Stream.SetPosition(Start);
        return false;
    }
    std::string NewName(size_t(NameLength), '\0');
    uint8_t Tail[TailBytes];
    if (!ReadExact(Stream, NewName.data(), NameLength) || !ReadExact(Stream, Tail, sizeof Tail)) {
        Stream.SetPosition(Start);
        return false;
    }
    TRecordReader T(Tail, sizeof Tail);
    const bool NewIsMask = T.Bool(), NewDimOutside = T.Bool();
    const double NewRotate = T.F64(), NewPivotX = T.F64(), NewPivotY = T.F64();
    const bool HasBitmap = T.Bool();

    // From here on the layer changes; only the bitmap can still fail.
    GUID = Key;
    Width = NewWidth;
    Height = NewHeight;
    Visible = NewVisible;
    ShowBox = NewShowBox;
    Pickable = NewPickable;
    Transparency = NewTransparency;
    PosX = NewPosX;
    PosY = NewPosY;
    ScreenRect = NewScreenRect;
    ClipToBase = NewClipToBase;
    PositionFixed = NewPositionFixed;
    LensOn = NewLensOn;
    LensFactor = NewLensFactor;
    LensShape = NewLensShape;
    LensSource = NewLensSource;
    BlendMode = NewBlendMode;
    // A filter number beyond the last known one becomes rfNone, so no value outside the enum is
    // stored.
    ResampleFilter = NewFilter <= rfProjectWB ? TResampleFilter(NewFilter) : rfNone;
    UseResampleFilter = NewUseFilter;
    Name = std::move(NewName);
    IsMask = NewIsMask;
    DimOutside = NewDimOutside;
    // Taken as stored: SetRotate had already folded whole turns before the record was saved.
    FRotate = NewRotate;
    PivotX = NewPivotX;
    PivotY = NewPivotY;
    // The cache was combined for the layer's previous state and would no longer match.
    FreeDrawCache();
    // A record without a bitmap leaves the layer's present bitmap in place.
    if (!HasBitmap)
        return true;
    if (Bitmap == nullptr)
        ReplaceBitmap(nullptr, true);
    if (!Bitmap->LoadRawFromStream(nullptr, 0, &Stream)) {
        Bitmap->FreeImage(true);
        return false;
    }
    return true;
}
