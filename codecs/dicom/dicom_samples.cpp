// The DICOM reader's pixel stage: stored samples of any layout into bitmap
// rows; grey pictures as stored or through rescale, window or stretch;
// palette and colour pictures; the transfer syntax table.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "codecs/dicom/dicom_internal.h"
#include "codecs/dicom/iedicom.h"
#include "core/util/untrusted_input.h"

namespace dicom {

TSyntax SyntaxOf(const std::string& Uid)
{
    TSyntax S;
    S.Known = true;
    if (Uid.empty() || Uid == "1.2.840.10008.1.2.1") {
        S.Known = !Uid.empty();
        return S;
    }
    if (Uid == "1.2.840.10008.1.2") {
        S.ExplicitVR = false;
        return S;
    }
    if (Uid == "1.2.840.10008.1.2.2") {
        S.LittleEndian = false;
        return S;
    }
    if (Uid == "1.2.840.10008.1.2.5")
        S.Coding = TCoding::Rle;
    else if (Uid == "1.2.840.10008.1.2.4.50" || Uid == "1.2.840.10008.1.2.4.51")
        S.Coding = TCoding::JpegBaseline;
    else if (Uid == "1.2.840.10008.1.2.4.57" || Uid == "1.2.840.10008.1.2.4.70")
        S.Coding = TCoding::Lossless;
    else if (Uid == "1.2.840.10008.1.2.4.90" || Uid == "1.2.840.10008.1.2.4.91" || Uid == "1.2.840.10008.1.2.4.92")
        S.Coding = TCoding::Jpeg2000;
    else {
        // Deflated data sets, JPEG-LS, MPEG, HTJ2K and whatever comes next:
        // their data set is explicit little-endian, their pixels ours to
        // refuse.
        S.Coding = TCoding::Unsupported;
        S.Known = false;
    }
    return S;
}

int32_t TImage::StoredBits() const
{
    int32_t Bits = BitsStored > 0 ? BitsStored : BitsAllocated;
    if (BitsAllocated > 0)
        Bits = std::min(Bits, BitsAllocated);
    return std::clamp(Bits, 1, 32);
}

int64_t FrameBytes(const TSampleLayout& Layout)
{
    if (Layout.Columns < 1 || Layout.Rows < 1 || Layout.Samples < 1)
        return -1;
    const int32_t Bits = Layout.BitsAllocated;
    if (Bits != 8 && Bits != 12 && Bits != 16 && Bits != 32)
        return -1;
    const int64_t Samples = int64_t(Layout.Columns) * Layout.Rows * Layout.Samples;
    return (Samples * Bits + 7) / 8;
}

int64_t StoredValue(uint32_t Raw, const TImage& Image)
{
    const int32_t Bits = Image.StoredBits();
    int32_t High = Image.HighBit;
    // A high bit that leaves no room for the bits stored below it is taken
    // as the usual one.
    if (High < Bits - 1 || High > 31)
        High = Bits - 1;
    const uint64_t Value = (uint64_t(Raw) >> (High + 1 - Bits)) & ((uint64_t(1) << Bits) - 1);
    if (Image.Signed() && (Value >> (Bits - 1)) != 0)
        return int64_t(Value) - (int64_t(1) << Bits);
    return int64_t(Value);
}

namespace {

// Sample Index (counted over the whole frame) as it lies in memory.
inline uint32_t RawSample(const uint8_t* Data, int64_t Index, int32_t Bits, bool LittleEndian)
{
    switch (Bits) {
    case 8:
        return Data[Index];
    case 16: {
        const uint8_t* P = Data + Index * 2;
        return LittleEndian ? uint32_t(P[0] | (P[1] << 8)) : uint32_t((P[0] << 8) | P[1]);
    }
    case 32: {
        const uint8_t* P = Data + Index * 4;
        return LittleEndian ? uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24
                            : uint32_t(P[3]) | uint32_t(P[2]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[0]) << 24;
    }
    default: {
        // Two 12-bit samples in three bytes: the first in the low 12 bits.
        const uint8_t* P = Data + (Index / 2) * 3;
        return (Index & 1) == 0 ? uint32_t(P[0] | ((P[1] & 0x0F) << 8)) : uint32_t((P[1] >> 4) | (P[2] << 4));
    }
    }
}

// The window is the file's first one, when its width makes sense.
bool WindowUsable(const TImage& Image)
{
    return Image.HasWindowCenter && Image.HasWindowWidth && std::isfinite(Image.WindowCenter) &&
           std::isfinite(Image.WindowWidth) && Image.WindowWidth > 0;
}

// The linear VOI function of the standard on 0..1: a width of 1 or less is
// a threshold at the centre.
double Window(double Value, double Center, double Width)
{
    if (Width <= 1)
        return Value <= Center - 0.5 ? 0.0 : 1.0;
    const double Low = Center - 0.5 - (Width - 1) / 2, High = Center - 0.5 + (Width - 1) / 2;
    if (Value <= Low)
        return 0.0;
    if (Value > High)
        return 1.0;
    return (Value - (Center - 0.5)) / (Width - 1) + 0.5;
}

uint8_t Clamp8(double V)
{
    return uint8_t(std::clamp(std::lround(V), 0L, 255L));
}

}  // namespace

bool GreyToBitmap(const TGreyRowSource& Source, int32_t Columns, int32_t Rows, const TImage& Image, bool Out16,
                  TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    std::vector<int64_t> Values(size_t(std::max(Columns, 1)));
    const double Slope = std::isfinite(Image.Slope) ? Image.Slope : 1.0;
    const double Intercept = std::isfinite(Image.Intercept) ? Image.Intercept : 0.0;
    const bool Windowed = WindowUsable(Image);
    IEProgressBegin(Progress, int64_t(Rows) * 2);

    // First pass: the range of the rescaled values, for the stretch.
    double Min = std::numeric_limits<double>::infinity(), Max = -Min;
    for (int32_t Y = 0; Y < Rows; ++Y) {
        Source(Y, Values.data());
        for (int32_t X = 0; X < Columns; ++X) {
            const double V = double(Values[size_t(X)]) * Slope + Intercept;
            Min = std::min(Min, V);
            Max = std::max(Max, V);
        }
        IEProgressStep(Progress);
    }
    if (!IEAllocateChecked(Bitmap, Columns, Rows, Out16 ? ie16g : ie8g, Progress))
        return false;

    // A constant picture keeps its place in the range of its stored values.
    const int32_t Bits = Image.StoredBits();
    const double RangeLow = Image.Signed() ? -std::ldexp(1.0, Bits - 1) : 0.0;
    const double RangeHigh = RangeLow + std::ldexp(1.0, Bits) - 1;
    const bool Constant = !(Max > Min);
    const double Top = Out16 ? 65535.0 : 255.0;
    const bool Invert = Image.Monochrome1();

    for (int32_t Y = 0; Y < Rows; ++Y) {
        Source(Y, Values.data());
        uint8_t* Row = Bitmap->GetScanline(Y);
        for (int32_t X = 0; X < Columns; ++X) {
            const int64_t Stored = Values[size_t(X)];
            const double V = double(Stored) * Slope + Intercept;
            double Unit;
            if (Windowed)
                Unit = Window(V, Image.WindowCenter, Image.WindowWidth);
            else if (Constant)
                Unit = (double(Stored) - RangeLow) / (RangeHigh - RangeLow);
            else
                Unit = (V - Min) / (Max - Min);
            uint32_t Out = uint32_t(std::clamp(std::floor(Unit * Top), 0.0, Top));
            if (Invert)
                Out = uint32_t(Top) - Out;
            if (Out16)
                reinterpret_cast<uint16_t*>(Row)[X] = uint16_t(Out);
            else
                Row[X] = uint8_t(Out);
        }
        IEProgressStep(Progress);
    }
    return true;
}

namespace {

// Allocates Bitmap in Format and calls Put(Row, X, Stored) with every
// pixel's stored value, row by row, with progress.
template <class F>
bool EachStoredSample(const uint8_t* Data, const TSampleLayout& L, const TImage& Image, TIEPixelFormat Format,
                      TIEBitmap* Bitmap, TIEProgressRecord& Progress, F Put)
{
    if (!IEAllocateChecked(Bitmap, L.Columns, L.Rows, Format, Progress))
        return false;
    IEProgressBegin(Progress, L.Rows);
    int64_t Index = 0;
    for (int32_t Y = 0; Y < L.Rows; ++Y) {
        uint8_t* Row = Bitmap->GetScanline(Y);
        for (int32_t X = 0; X < L.Columns; ++X, ++Index)
            Put(Row, X, StoredValue(RawSample(Data, Index, L.BitsAllocated, L.LittleEndian), Image));
        IEProgressStep(Progress);
    }
    return true;
}

// Palette colour: up to 8 bits stored into ie24RGB (each entry's high byte,
// as DICOM viewers render 16-bit tables to 8 bits), more into ieRGB48 with
// the entries whole. The entries of a table of 8-bit entries are first
// spread over 16 bits.
bool PaletteToBitmap(const uint8_t* Data, const TSampleLayout& L, const TImage& Image, TIEBitmap* Bitmap,
                     TIEProgressRecord& Progress)
{
    const bool Wide = Image.StoredBits() > 8;
    const auto Put = [&](uint8_t* Row, int32_t X, int64_t Stored) {
        for (int32_t C = 0; C < 3; ++C) {
            const TLut& Lut = Image.Lut[C];
            const int64_t Have = std::min<int64_t>(Lut.Count, int64_t(Lut.Entries.size()));
            uint16_t Entry = 0;
            if (Have > 0) {
                const int64_t At = std::clamp<int64_t>(Stored - Lut.First, 0, Have - 1);
                Entry = Lut.Entries[size_t(At)];
                if (Lut.Bits <= 8)
                    Entry = uint16_t((Entry & 0xFF) * 257);
            }
            if (Wide)
                reinterpret_cast<uint16_t*>(Row)[X * 3 + C] = Entry;  // red first
            else
                Row[X * 3 + 2 - C] = uint8_t(Entry >> 8);  // blue first
        }
    };
    return EachStoredSample(Data, L, Image, Wide ? ieRGB48 : ie24RGB, Bitmap, Progress, Put);
}

// Native grey of up to 8 bits is shown as stored, without rescale, window
// or stretch: the bits stored fill the byte from its top, a signed sample
// is moved up by half the range so that its order of greys holds, and
// MONOCHROME1 is inverted.
bool StoredGreyToBitmap(const uint8_t* Data, const TSampleLayout& L, const TImage& Image, TIEBitmap* Bitmap,
                        TIEProgressRecord& Progress)
{
    const int32_t Bits = Image.StoredBits();
    const int64_t Offset = Image.Signed() ? int64_t(1) << (Bits - 1) : 0;
    const uint8_t Invert = Image.Monochrome1() ? 0xFF : 0;
    const auto Put = [&](uint8_t* Row, int32_t X, int64_t Stored) {
        Row[X] = uint8_t(uint8_t((Stored + Offset) << (8 - Bits)) ^ Invert);
    };
    return EachStoredSample(Data, L, Image, ie8g, Bitmap, Progress, Put);
}

bool ColourToBitmap(const uint8_t* Data, const TSampleLayout& L, const TImage& Image, TIEBitmap* Bitmap,
                    TIEProgressRecord& Progress)
{
    const std::string& P = Image.Photometric;
    const bool Ybr = P == "YBR_FULL";
    if (!(P.empty() || P == "RGB" || Ybr) || (L.BitsAllocated != 8 && L.BitsAllocated != 16))
        return false;
    if (!IEAllocateChecked(Bitmap, L.Columns, L.Rows, ie24RGB, Progress))
        return false;
    const int32_t Bits = Image.StoredBits();
    const int64_t Plane = int64_t(L.Columns) * L.Rows;
    auto Channel = [&](int64_t Pixel, int32_t C) -> int32_t {
        const int64_t Index = L.Planar == 1 ? C * Plane + Pixel : Pixel * 3 + C;
        const uint32_t Raw = RawSample(Data, Index, L.BitsAllocated, L.LittleEndian);
        const uint32_t Value = uint32_t(Raw & ((uint64_t(1) << Bits) - 1));
        return Bits >= 8 ? int32_t(Value >> (Bits - 8)) : int32_t(Value << (8 - Bits));
    };
    IEProgressBegin(Progress, L.Rows);
    int64_t Pixel = 0;
    for (int32_t Y = 0; Y < L.Rows; ++Y) {
        uint8_t* Row = Bitmap->GetScanline(Y);
        for (int32_t X = 0; X < L.Columns; ++X, ++Pixel) {
            int32_t R = Channel(Pixel, 0), G = Channel(Pixel, 1), B = Channel(Pixel, 2);
            if (Ybr) {
                const double Yv = R, Cb = G - 128.0, Cr = B - 128.0;
                R = Clamp8(Yv + 1.402 * Cr);
                G = Clamp8(Yv - 0.344136 * Cb - 0.714136 * Cr);
                B = Clamp8(Yv + 1.772 * Cb);
            }
            Row[X * 3] = uint8_t(B);
            Row[X * 3 + 1] = uint8_t(G);
            Row[X * 3 + 2] = uint8_t(R);
        }
        IEProgressStep(Progress);
    }
    return true;
}

}  // namespace

bool SamplesToBitmap(const uint8_t* Data, int64_t Size, const TSampleLayout& Layout, const TImage& Image,
                     TSampleSource Source, TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    const int64_t Need = FrameBytes(Layout);
    bool Done = false;
    if (Need >= 0 && Need <= Size) {
        if (Layout.Samples == 1 && Image.Palette()) {
            Done = Layout.BitsAllocated != 32 && PaletteToBitmap(Data, Layout, Image, Bitmap, Progress);
        } else if (Layout.Samples == 1 && Source == TSampleSource::Native && Image.StoredBits() <= 8) {
            Done = StoredGreyToBitmap(Data, Layout, Image, Bitmap, Progress);
        } else if (Layout.Samples == 1) {
            const TSampleLayout L = Layout;
            auto StoredRow = [&](int32_t Row, int64_t* Values) {
                int64_t Index = int64_t(Row) * L.Columns;
                for (int32_t X = 0; X < L.Columns; ++X, ++Index)
                    Values[X] = StoredValue(RawSample(Data, Index, L.BitsAllocated, L.LittleEndian), Image);
            };
            Done = GreyToBitmap(StoredRow, L.Columns, L.Rows, Image, Image.StoredBits() > 8, Bitmap, Progress);
        } else if (Layout.Samples == 3) {
            Done = ColourToBitmap(Data, Layout, Image, Bitmap, Progress);
        }
    }
    if (!Done)
        IEProgressAbort(Progress);
    return Done;
}

}  // namespace dicom

void ReorderChannels(TIEBitmap* Bitmap, const std::string& Order, TObject* Sender,
                     const TIEProgressEvent& OnProgress)
{
    if (Bitmap == nullptr || Order.size() < 3)
        return;
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie24RGB && Format != ieRGB48)
        return;
    // Old channel for each new one, in memory order (blue, green, red); -1
    // for zero.
    int32_t From[3];
    for (int32_t I = 0; I < 3; ++I) {
        switch (std::toupper(static_cast<unsigned char>(Order[size_t(I)]))) {
        case 'B': From[I] = 0; break;
        case 'G': From[I] = 1; break;
        case 'R': From[I] = 2; break;
        default: From[I] = -1; break;
        }
    }
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    for (int32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Row = Bitmap->GetScanline(Y);
        for (int32_t X = 0; X < Width; ++X) {
            if (Format == ie24RGB) {
                uint8_t* P = Row + X * 3;
                const uint8_t Old[3] = {P[0], P[1], P[2]};
                for (int32_t I = 0; I < 3; ++I)
                    P[I] = From[I] < 0 ? 0 : Old[From[I]];
            } else {
                uint16_t* P = reinterpret_cast<uint16_t*>(Row) + X * 3;
                // ieRGB48 holds red, green, blue: memory index 2 - channel.
                const uint16_t Old[3] = {P[2], P[1], P[0]};
                uint16_t New[3];
                for (int32_t I = 0; I < 3; ++I)
                    New[I] = From[I] < 0 ? 0 : Old[From[I]];
                P[2] = New[0];
                P[1] = New[1];
                P[0] = New[2];
            }
        }
        if (OnProgress)
            OnProgress(Sender, int32_t(int64_t(Y) * 100 / std::max(Height, 1)));
    }
}
