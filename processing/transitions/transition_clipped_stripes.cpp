// Region-clipped effects made of rectangles and stripes: curved wipes,
// bars and crisscross, shreds, speckles, blinds and rectangles.

#include "processing/transitions/transition_clipped_families.h"

// Draws one frame of an effect by collecting the revealed area in a frame-sized mask and passing
// it to RevealTo. The procedures measure the call first, so a shape follows from the frame size,
// the scaled size w and h and, for the slats, the percentage P; nothing is kept here between
// calls. UnevenBlinds and RectanglesFrom share a helper that adds slats to the caller's mask, on
// top of what it already holds.
void CurvedWipe(const TTransitionCall& C, int32_t Side)
{
    const TClipMeasures M = Measure(C);
    const int32_t W = M.W, H = M.H, w = M.w, h = M.h;
    TRect R;
    int32_t CW = 2 * W, CH = 2 * H;
    switch (Side) {
    case csLeft:
        // At w = W the right edge lies at 2W and its corners are at most W wide, so the rounding
        // begins at x = W, just past the frame. Starting at -2W keeps the left corners out of
        // view.
        R = TRect{-2 * W, 0, 2 * w, H + 1};
        CH = 2 * W;
        break;
    case csRight:
        R = TRect{W - 2 * w, 0, 3 * W, H + 1};
        CH = 2 * W;
        break;
    case csTop:
        R = TRect{0, -2 * H, W + 1, 2 * h};
        CW = 2 * H;
        break;
    case csBottom:
        R = TRect{0, H - 2 * h, W + 1, 3 * H};
        CW = 2 * H;
        break;
    case csTopLeft:
        // With w = W and h = H the moving corner's ellipse is centred on (W/2, H/2) with radii W
        // and H. The frame's far corner then gives 1/4 + 1/4, which is below 1, so it lies inside
        // the curve.
        R = TRect{-W, -H, 3 * w / 2, 3 * h / 2};
        break;
    case csTopRight:
        R = TRect{W - 3 * w / 2, -H, 2 * W, 3 * h / 2};
        break;
    case csBottomLeft:
        R = TRect{-W, H - 3 * h / 2, 3 * w / 2, 2 * H};
        break;
    default:
        R = TRect{W - 3 * w / 2, H - 3 * h / 2, 2 * W, 2 * H};
        break;
    }
    TRevealMask Mask(W, H);
    Mask.Add(RoundRectRegion(R, CW, CH, M.Frame));
    RevealTo(C, Mask);
}

void Bars(const TTransitionCall& C, int32_t HorzMode, int32_t VertMode, bool DoubleExtent)
{
    const TClipMeasures M = Measure(C);
    const int32_t K = DoubleExtent ? 2 : 1;
    TRevealMask Mask(M.W, M.H);
    Mask.Add(BarsRegion(K * M.w, K * M.h, M.W, M.H, HorzMode, VertMode));
    RevealTo(C, Mask);
}

void CrisscrossBottomLeftTopRight(const TTransitionCall& C)
{
    const TClipMeasures M = Measure(C);
    TRevealMask Mask(M.W, M.H);
    Mask.Add(BarsRegion(2 * M.w, 2 * M.h, M.W, M.H, 1, 1));
    Mask.Keep(BarsRegion(2 * M.w, 2 * M.h, M.W, M.H, 2, 2));
    RevealTo(C, Mask);
}

void Shreds(const TTransitionCall& C, int32_t HorzMode, int32_t VertMode)
{
    const TClipMeasures M = Measure(C);
    TRevealMask Mask(M.W, M.H);
    Mask.Add(ShredsRegion(M.w, M.h, M.W, M.H, HorzMode, VertMode, C.Random));
    RevealTo(C, Mask);
}

void Speckles(const TTransitionCall& C, int32_t HorzMode, int32_t VertMode)
{
    const TClipMeasures M = Measure(C);
    TRevealMask Mask(M.W, M.H);
    Mask.Add(SpecklesRegion(M.w, M.h, M.W, M.H, HorzMode, VertMode, C.Random));
    RevealTo(C, Mask);
}

void Blinds(const TTransitionCall& C, bool Vertical)
{
    const TClipMeasures M = Measure(C);
    TRevealMask Mask(M.W, M.H);
    const int32_t Length = Vertical ? M.W : M.H;
    // The added 1 keeps S positive for lengths under 40, where a zero step would loop forever.
    const int32_t S = Length / 40 + 1;
    const int32_t A = MulDiv(S, M.P, 100);
    // Slat centres lie 2S apart and A reaches S at P = 100, when neighbours just meet. Testing X -
    // S admits a last slat whose centre is past the end: length 800 gives S = 21 and a final slat
    // centred on 819, covering 798 to 840.
    for (int64_t X = S; X - S < Length; X += 2 * int64_t(S)) {
        const int32_t Lo = int32_t(X) - A, Hi = int32_t(X) + A;
        Mask.AddRect(Vertical ? TRect{Lo, 0, Hi, M.H} : TRect{0, Lo, M.W, Hi});
    }
    RevealTo(C, Mask);
}

namespace {

// Slats of period p (the scaled size) opening from one side.
void AddUnevenBlinds(TRevealMask& Mask, const TClipMeasures& M, int32_t Side)
{
    const bool Horizontal = Side == csLeft || Side == csRight;
    const int32_t Period = Horizontal ? M.w : M.h;
    const int32_t Length = Horizontal ? M.W : M.H;
    // A zero period would keep the loops below from advancing.
    if (Period <= 0)
        return;
    // Spacing and slat width grow together. With length 800, period 400 and P = 50, slats from the
    // left cover 0 to 200 and 400 to 600, and slats from the right cover 600 to 800 and 200 to
    // 400.
    const int32_t A = MulDiv(Period, M.P, 100);
    auto Slat = [&](int32_t Lo, int32_t Hi) {
        Mask.AddRect(Horizontal ? TRect{Lo, 0, Hi, M.H} : TRect{0, Lo, M.W, Hi});
    };
    if (Side == csLeft || Side == csTop)
        for (int64_t X = 0; X < Length; X += Period)
            Slat(int32_t(X), int32_t(X) + A);
    else
        for (int64_t X = Length; X > 0; X -= Period)
            Slat(int32_t(X) - A, int32_t(X));
}

}  // namespace

void UnevenBlinds(const TTransitionCall& C, int32_t Side)
{
    const TClipMeasures M = Measure(C);
    TRevealMask Mask(M.W, M.H);
    AddUnevenBlinds(Mask, M, Side);
    RevealTo(C, Mask);
}

void RectanglesFrom(const TTransitionCall& C, int32_t Side)
{
    const TClipMeasures M = Measure(C);
    const bool Horizontal = Side == csLeft || Side == csRight;
    // Bands across the direction of travel, plus the uneven blinds.
    const int32_t G = Horizontal ? M.H / 20 : M.W / 20;
    // Returns before RevealTo, unlike UnevenBlinds, which passes on an empty mask. A zero G would
    // also stall the band loop.
    if ((Horizontal ? M.w : M.h) == 0 || G == 0)
        return;
    const int32_t A = MulDiv(G, M.P, 100);
    const int32_t Length = Horizontal ? M.H : M.W;
    TRevealMask Mask(M.W, M.H);
    // Bands are centred 3G apart and grow to 2G wide, so gaps of G remain even at P = 100: G = 30
    // gives 30 to 90 and 120 to 180. The uneven blinds added afterwards cover those gaps once
    // their period spans the whole length.
    for (int64_t Y = -G; Y < Length; Y += 3 * int64_t(G)) {
        const int32_t Lo = int32_t(Y) - A, Hi = int32_t(Y) + A;
        Mask.AddRect(Horizontal ? TRect{0, Lo, M.W, Hi} : TRect{Lo, 0, Hi, M.H});
    }
    AddUnevenBlinds(Mask, M, Side);
    RevealTo(C, Mask);
}
