// The EMF player's bitmaps: StretchDIBits, SetDIBitsToDevice, BitBlt and
// StretchBlt drawn at their destination; a colour bitmap made larger takes
// the nearest source pixel, as the platform's default stretch mode does,
// unless the halftone mode is in force. An operation other than the
// source's copy, or the brush's, black or white, is written as a marked
// element the platform combines with the pixels below (emf_rop.h).

#include <algorithm>
#include <climits>
#include <cmath>

#include "io/metafile/emf_player_impl.h"
#include "io/metafile/emf_rop.h"

namespace {

// Raster operations' indexes (the code's third byte).
constexpr uint8_t SrcCopy = 0xCC, PatCopy = 0xF0, Blackness = 0x00, Whiteness = 0xFF;
constexpr int32_t Halftone = 4;
// A stretched copy holds at most this many pixels.
constexpr int64_t MaxStretched = int64_t(1) << 22;

}  // namespace

void TEmfPlayer::BitmapRecord(const TEmfRecord& R)
{
    if (FInPath)
        return;
    double X = R.I32(24), Y = R.I32(28), W = 0, H = 0;
    int64_t SrcX = 0, SrcY = 0, SrcW = 0, SrcH = 0;
    uint32_t Rop = 0xCC0020, InfoAt = 0, InfoBytes = 0, BitsAt = 0, BitsBytes = 0, Usage = 0;
    bool FromBottom = false;
    switch (R.Type) {
    case 81:  // StretchDIBits
    case 80:  // SetDIBitsToDevice
        SrcX = R.I32(32);
        SrcY = R.I32(36);
        SrcW = R.I32(40);
        SrcH = R.I32(44);
        InfoAt = R.U32(48);
        InfoBytes = R.U32(52);
        BitsAt = R.U32(56);
        BitsBytes = R.U32(60);
        Usage = R.U32(64);
        Rop = R.Type == 81 ? R.U32(68) : 0xCC0020;
        W = R.Type == 81 ? R.I32(72) : SrcW;
        H = R.Type == 81 ? R.I32(76) : SrcH;
        FromBottom = true;
        break;
    case 76:
    case 77:  // BitBlt, StretchBlt
        W = R.I32(32);
        H = R.I32(36);
        Rop = R.U32(40);
        SrcX = R.I32(44);
        SrcY = R.I32(48);
        Usage = R.U32(80);
        InfoAt = R.U32(84);
        InfoBytes = R.U32(88);
        BitsAt = R.U32(92);
        BitsBytes = R.U32(96);
        SrcW = R.Type == 77 ? R.I32(100) : int64_t(W);
        SrcH = R.Type == 77 ? R.I32(104) : int64_t(H);
        break;
    default:
        return;
    }
    if (W == 0 || H == 0)
        return;
    // SetDIBitsToDevice puts the source's pixels on as many device pixels
    // from the destination's point, never stretched or mirrored.
    TEmfMatrix Device;
    const TEmfMatrix* Through = nullptr;
    if (R.Type == 80) {
        if (SrcW < 0 || SrcH < 0)
            return;
        const TEmfPoint P = Full().Apply(X, Y);
        Device = TEmfMatrix{FPixel, 0, 0, FPixel, P.X, P.Y};
        Through = &Device;
        X = Y = 0;
    }
    const uint8_t Code = uint8_t(Rop >> 16);
    if (!EmfRopUses(Code, EmfRopSource)) {
        PaintBox(X, Y, W, H, Code);
        return;
    }
    // An operation of a source without one fails on the platform.
    if (InfoBytes == 0)
        return;
    if (FMeasureOnly) {
        const TEmfMatrix M = Through != nullptr ? *Through : Full();
        TEmfPath Box;
        Box.MoveTo(M.Apply(X, Y));
        Box.LineTo(M.Apply(X + W, Y + H));
        InkPath(Box, 0);
        return;
    }
    TEmfPixels Source;
    if (R.Type == 80 ? !ReadScanLines(R, Source)
                     : !ReadRecordDib(R, Usage, InfoAt, InfoBytes, BitsAt, BitsBytes, Source))
        return;
    // StretchDIBits and SetDIBitsToDevice count the source rectangle's
    // rows from the picture's bottom, whichever way the DIB stores them;
    // the platform counts from the top only where StretchDIBits copies a
    // DIB stored from the top from its corner, pixel for pixel on the
    // device (BitBlt and its kind count from the top always).
    const bool FromTop =
        R.Type == 81 && Source.TopDown && SrcX == 0 && SrcY == 0 && Unstretched(X, Y, W, H, SrcW, SrcH);
    if (FromBottom && !FromTop)
        SrcY = Source.Height - SrcY - SrcH;
    // The brush takes part pixel by pixel, its hatch or bitmap too.
    const std::string Extra = Code != SrcCopy ? RopAttributes(Code) : std::string();
    PlaceBitmap(Source, X, Y, W, H, SrcX, SrcY, SrcW, SrcH, Extra, Through);
}

bool TEmfPlayer::ReadScanLines(const TEmfRecord& R, TEmfPixels& Out) const
{
    const uint32_t Usage = R.U32(64), InfoAt = R.U32(48), InfoBytes = R.U32(52), BitsAt = R.U32(56);
    const uint32_t BitsBytes = R.U32(60), Start = R.U32(68), Count = R.U32(72);
    if (!R.Has(InfoAt, InfoBytes) || InfoBytes < 12)
        return false;
    const bool Core = R.U32(InfoAt) == 12;
    const size_t HeightAt = InfoAt + (Core ? 6 : 8);
    const int64_t Stored = Core ? int64_t(uint16_t(R.I16(HeightAt))) : int64_t(R.I32(HeightAt));
    const int64_t Height = Stored < 0 ? -Stored : Stored;
    if (Start == 0 && Count == Height)
        return ReadRecordDib(R, Usage, InfoAt, InfoBytes, BitsAt, BitsBytes, Out);
    // The DIB holds the scan lines Start to Start + Count of a picture of
    // its header's height, counted from the bottom: read as a DIB of Count
    // rows, stored as it stores them, and put in their place among rows
    // the platform leaves as they were.
    if (Count == 0 || Count > uint32_t(INT32_MAX) || Height == 0 || int64_t(Start) + Count > Height)
        return false;
    std::vector<uint8_t> Copy(R.Data, R.Data + R.Size);
    const int64_t Rows = Stored < 0 ? -int64_t(Count) : int64_t(Count);
    for (size_t I = 0; I < (Core ? 2u : 4u); ++I)
        Copy[HeightAt + I] = uint8_t(uint64_t(Rows) >> (8 * I));
    TEmfPixels Band;
    if (!ReadRecordDib(TEmfRecord{Copy.data(), Copy.size(), R.Type}, Usage, InfoAt, InfoBytes, BitsAt, BitsBytes,
                       Band) ||
        int64_t(Band.Width) * Height > MaxStretched * 4)
        return false;
    Out = TEmfPixels{};
    Out.Width = Band.Width;
    Out.Height = int32_t(Height);
    Out.TopDown = Stored < 0;
    Out.Rgb.assign(size_t(Out.Width) * size_t(Height) * 3, 0);
    Out.Alpha.assign(size_t(Out.Width) * size_t(Height), 0);
    const size_t Top = size_t(Height - Start - Count), Row = size_t(Out.Width);
    std::copy(Band.Rgb.begin(), Band.Rgb.end(), Out.Rgb.begin() + int64_t(Top * Row * 3));
    if (Band.Alpha.empty())
        std::fill_n(Out.Alpha.begin() + int64_t(Top * Row), Row * Count, uint8_t(255));
    else
        std::copy(Band.Alpha.begin(), Band.Alpha.end(), Out.Alpha.begin() + int64_t(Top * Row));
    return true;
}

bool TEmfPlayer::Unstretched(double X, double Y, double W, double H, int64_t SrcW, int64_t SrcH) const
{
    const TEmfMatrix M = Full();
    if (!M.AxisAligned())
        return false;
    const TEmfPoint A = M.Apply(X, Y), C = M.Apply(X + W, Y + H);
    return std::llround((C.X - A.X) / FPixel) == SrcW && std::llround((C.Y - A.Y) / FPixel) == SrcH;
}

void TEmfPlayer::PaintBox(double X, double Y, double W, double H, uint8_t Code)
{
    // No source: the destination painted by the brush, black or white, or
    // combined with them.
    const TEmfMatrix M = Full();
    TEmfPath Box;
    Box.MoveTo(M.Apply(X, Y));
    Box.LineTo(M.Apply(X + W, Y));
    Box.LineTo(M.Apply(X + W, Y + H));
    Box.LineTo(M.Apply(X, Y + H));
    Box.Close();
    if (Code == PatCopy || Code == Blackness || Code == Whiteness) {
        const TEmfBrush Saved = FDc.Brush;
        const TEmfPen SavedPen = FDc.Pen;
        const int32_t Mix = FDc.Mix;
        if (Code != PatCopy)
            FDc.Brush = TEmfBrush{0, Code == Blackness ? 0u : 0xFFFFFFu, 0, nullptr};
        FDc.Pen.Null = true;
        FDc.Mix = 13;
        Draw(Box, true, false, true);
        FDc.Brush = Saved;
        FDc.Pen = SavedPen;
        FDc.Mix = Mix;
        return;
    }
    // The brush drawn as the operation's source: its paint where the
    // result follows the pattern, else black over the whole box. A null
    // brush paints nothing.
    const bool UsesBrush = EmfRopUses(Code, EmfRopPattern);
    if (UsesBrush && FDc.Brush.Style == 1)
        return;
    UseClip(&Box, 1);
    const std::string Paint = UsesBrush ? FillPaint(FDc.Brush) : std::string("#000000");
    std::string Data;
    EmfAppendPathData(Data, Box);
    FOut += "<path d=\"" + Data + "\" fill=\"" + Paint + '"';
    EmfAppendRop(FOut, EmfRopPatternAsSource(Code), 0);
    FOut += "/>\n";
}

void TEmfPlayer::PlaceBitmap(const TEmfPixels& Source, double X, double Y, double W, double H, int64_t SrcX,
                             int64_t SrcY, int64_t SrcW, int64_t SrcH, const std::string& Extra,
                             const TEmfMatrix* Through)
{
    const TEmfMatrix M = Through != nullptr ? *Through : Full();
    // The platform covers a destination's pixels from its first corner
    // on, up to its second: one that runs right to left or upwards on the
    // device covers the pixel of its first corner and not that of its
    // second, a pixel further than the same box drawn the other way.
    const TEmfPoint First = M.Apply(X, Y), Second = M.Apply(X + W, Y + H);
    const double ShiftX = Second.X < First.X ? FPixel : 0, ShiftY = Second.Y < First.Y ? FPixel : 0;
    bool MirrorX = (W < 0) != (SrcW < 0), MirrorY = (H < 0) != (SrcH < 0);
    if (W < 0) {
        X += W;
        W = -W;
    }
    if (H < 0) {
        Y += H;
        H = -H;
    }
    if (SrcW < 0) {
        SrcX += SrcW;
        SrcW = -SrcW;
    }
    if (SrcH < 0) {
        SrcY += SrcH;
        SrcH = -SrcH;
    }
    // Where the picture lands on the device; with no turn, its corners
    // there, any mirror of the page taken into the pixels.
    const bool Straight = M.AxisAligned();
    TEmfPoint A = M.Apply(X, Y), C = M.Apply(X + W, Y + H);
    if (Straight) {
        MirrorX = MirrorX != (C.X < A.X);
        MirrorY = MirrorY != (C.Y < A.Y);
        A = {A.X + ShiftX, A.Y + ShiftY};
        C = {C.X + ShiftX, C.Y + ShiftY};
    }
    const double DeviceW = std::hypot(M.M11 * W, M.M12 * W), DeviceH = std::hypot(M.M21 * H, M.M22 * H);
    int64_t ScaleX = 1, ScaleY = 1;
    if (FDc.StretchMode != Halftone && SrcW > 0 && SrcH > 0) {
        ScaleX = std::max<int64_t>(1, int64_t(std::ceil(std::min(DeviceW / SrcW, 1e6) - 1e-9)));
        ScaleY = std::max<int64_t>(1, int64_t(std::ceil(std::min(DeviceH / SrcH, 1e6) - 1e-9)));
        const double Pixels =
            double(std::min<int64_t>(SrcW, Source.Width)) * double(std::min<int64_t>(SrcH, Source.Height));
        while (double(ScaleX) * double(ScaleY) * Pixels > double(MaxStretched) && (ScaleX > 1 || ScaleY > 1)) {
            ScaleX = std::max<int64_t>(1, ScaleX / 2);
            ScaleY = std::max<int64_t>(1, ScaleY / 2);
        }
    }
    TEmfPixels Part;
    if (!EmfCutAndScale(Source, SrcX, SrcY, SrcW, SrcH, int32_t(ScaleX), int32_t(ScaleY), MirrorX, MirrorY, Part))
        return;
    if (Straight) {
        Ink(std::min(A.X, C.X), std::min(A.Y, C.Y), std::max(A.X, C.X), std::max(A.Y, C.Y));
    } else {
        TEmfPath Box;
        Box.MoveTo(A);
        Box.LineTo(M.Apply(X + W, Y));
        Box.LineTo(C);
        Box.LineTo(M.Apply(X, Y + H));
        InkPath(Box, 0);
    }
    UseClip();
    FOut += "<image preserveAspectRatio=\"none\"";
    if (Straight) {
        Attr("x", std::min(A.X, C.X));
        Attr("y", std::min(A.Y, C.Y));
        Attr("width", std::abs(C.X - A.X));
        Attr("height", std::abs(C.Y - A.Y));
    } else {
        FOut += " transform=\"matrix(";
        for (const double V : {M.M11, M.M12, M.M21, M.M22, M.Dx, M.Dy}) {
            Num(V);
            FOut += ' ';
        }
        FOut.back() = ')';
        FOut += '"';
        Attr("x", X);
        Attr("y", Y);
        Attr("width", W);
        Attr("height", H);
    }
    FOut += Extra;
    FOut += " xlink:href=\"";
    EmfAppendPngAddress(Part, FOut);
    FOut += "\"/>\n";
}
