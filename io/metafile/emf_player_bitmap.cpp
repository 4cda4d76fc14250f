// The EMF player's bitmaps: StretchDIBits, SetDIBitsToDevice, BitBlt and
// StretchBlt drawn at their destination; a colour bitmap made larger takes
// the nearest source pixel, as the platform's default stretch mode does,
// unless the halftone mode is in force.

#include <algorithm>
#include <cmath>

#include "io/metafile/emf_player_impl.h"

namespace {

constexpr uint32_t SrcCopy = 0xCC0020, PatCopy = 0xF00021, Blackness = 0x42, Whiteness = 0xFF0062;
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
    uint32_t Rop = SrcCopy, InfoAt = 0, InfoBytes = 0, BitsAt = 0, BitsBytes = 0, Usage = 0;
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
        Rop = R.Type == 81 ? R.U32(68) : SrcCopy;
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
    const TEmfMatrix M = Full();
    if (InfoBytes == 0) {
        // No source: the destination painted by the brush, black or white.
        if (Rop != PatCopy && Rop != Blackness && Rop != Whiteness)
            return;
        TEmfPath Box;
        Box.MoveTo(M.Apply(X, Y));
        Box.LineTo(M.Apply(X + W, Y));
        Box.LineTo(M.Apply(X + W, Y + H));
        Box.LineTo(M.Apply(X, Y + H));
        Box.Close();
        const TEmfBrush Saved = FDc.Brush;
        const TEmfPen SavedPen = FDc.Pen;
        if (Rop != PatCopy)
            FDc.Brush = TEmfBrush{0, Rop == Blackness ? 0u : 0xFFFFFFu, 0, nullptr};
        FDc.Pen.Null = true;
        Draw(Box, true, false, true);
        FDc.Brush = Saved;
        FDc.Pen = SavedPen;
        return;
    }
    // Colours as indexes into a palette the metafile realized are not
    // drawn.
    if (Rop != SrcCopy || Usage != 0 || !R.Has(InfoAt, InfoBytes) || !R.Has(BitsAt, BitsBytes))
        return;
    if (FMeasureOnly) {
        TEmfPath Box;
        Box.MoveTo(M.Apply(X, Y));
        Box.LineTo(M.Apply(X + W, Y + H));
        InkPath(Box, 0);
        return;
    }
    TEmfPixels Source;
    if (!EmfReadDib(R.Data + InfoAt, InfoBytes, R.Data + BitsAt, BitsBytes, Source))
        return;
    // A DIB's source rectangle counts its rows from its first stored row:
    // the bottom one, unless the DIB runs from the top.
    if (FromBottom && !Source.TopDown)
        SrcY = Source.Height - SrcY - SrcH;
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
    FOut += " xlink:href=\"";
    EmfAppendPngAddress(Part, FOut);
    FOut += "\"/>\n";
}
