/*
 * Gathers coverage as one byte per pixel of the frame, then copies a picture through it. The
 * region operations share Apply, which clips to the frame and differs only in how two bytes are
 * combined, while the rectangle operations write the bytes directly. Operations take effect in
 * call order, so a shape is cut out by adding the surroundings first and toggling the shape after.
 * Reveal leaves the mask as it was, and reads any byte other than 0 as covered.
 */
#include "processing/transitions/transition_clipped_mask.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/bitmap.h"
#include "processing/transitions/transition_engine_frame.h"

// Mask_ is sized from Frame_, so Frame_ must stay declared before it in the class. A negative size
// gives an empty mask, and the product is taken in size_t so that a large frame does not overflow
// int32_t.
TRevealMask::TRevealMask(int32_t Width, int32_t Height)
    : Frame_{0, 0, std::max(Width, 0), std::max(Height, 0)}, Mask_(size_t(Frame_.Right) * size_t(Frame_.Bottom), 0)
{
}

template <typename Op>
void TRevealMask::Apply(const TTransitionRegion& R, int32_t DX, int32_t DY, Op Combine, bool OutsideToo)
{
    const int32_t W = Frame_.Right;
    // Or and exclusive or with 0 change nothing, so an empty region can stop here. For Keep it
    // must go on, as an empty region clears the whole mask.
    if (R.Bounds().Right <= R.Bounds().Left || R.Bounds().Bottom <= R.Bounds().Top) {
        if (!OutsideToo)
            return;
    }
    TRect Moved = R.Bounds();
    OffsetRect(Moved, DX, DY);
    TRect Area;
    IntersectRect(Area, Moved, Frame_);
    if (OutsideToo) {
        // Pixels of the frame outside the region's bounds take the
        // region's 0 there.
        for (int32_t Y = 0; Y < Frame_.Bottom; ++Y) {
            uint8_t* Row = Mask_.data() + size_t(Y) * W;
            const bool RowInside = Y >= Area.Top && Y < Area.Bottom && !IsRectEmpty(Area);
            for (int32_t X = 0; X < W; ++X)
                if (!RowInside || X < Area.Left || X >= Area.Right)
                    Row[X] = Combine(Row[X], uint8_t(0));
        }
    }
    if (IsRectEmpty(Area))
        return;
    for (int32_t Y = Area.Top; Y < Area.Bottom; ++Y) {
        // Region rows are addressed in the region's own, unmoved coordinates, hence Y - DY, and
        // begin at its left bound. With a left bound of -5 and DX of 3, Moved.Left is -2 and two
        // bytes are skipped to reach column 0.
        const uint8_t* In = R.Row(Y - DY) + (Area.Left - Moved.Left);
        uint8_t* Out = Mask_.data() + size_t(Y) * W + Area.Left;
        for (int32_t X = 0; X < Area.Width(); ++X)
            Out[X] = Combine(Out[X], In[X]);
    }
}

void TRevealMask::Add(const TTransitionRegion& R)
{
    Apply(R, 0, 0, [](uint8_t A, uint8_t B) { return uint8_t(A | B); }, false);
}

void TRevealMask::AddAt(const TTransitionRegion& R, int32_t DX, int32_t DY)
{
    Apply(R, DX, DY, [](uint8_t A, uint8_t B) { return uint8_t(A | B); }, false);
}

void TRevealMask::Toggle(const TTransitionRegion& R)
{
    // A covered pixel returns to 0 only where both bytes are equal, so mask and region need the
    // same value for covered; the rectangle operations here use 255.
    Apply(R, 0, 0, [](uint8_t A, uint8_t B) { return uint8_t(A ^ B); }, false);
}

void TRevealMask::Keep(const TTransitionRegion& R)
{
    Apply(R, 0, 0, [](uint8_t A, uint8_t B) { return uint8_t(A & B); }, true);
}

void TRevealMask::AddRect(const TRect& R)
{
    TRect Area;
    if (!IntersectRect(Area, R, Frame_))
        return;
    for (int32_t Y = Area.Top; Y < Area.Bottom; ++Y)
        std::memset(Mask_.data() + size_t(Y) * Frame_.Right + Area.Left, 255, size_t(Area.Width()));
}

void TRevealMask::ToggleRect(const TRect& R)
{
    TRect Area;
    if (!IntersectRect(Area, R, Frame_))
        return;
    for (int32_t Y = Area.Top; Y < Area.Bottom; ++Y) {
        uint8_t* Row = Mask_.data() + size_t(Y) * Frame_.Right;
        for (int32_t X = Area.Left; X < Area.Right; ++X)
            Row[X] ^= 255;
    }
}

bool TRevealMask::Empty() const
{
    return std::all_of(Mask_.begin(), Mask_.end(), [](uint8_t V) { return V == 0; });
}

bool TRevealMask::Covered(int32_t X, int32_t Y) const
{
    if (X < 0 || Y < 0 || X >= Frame_.Right || Y >= Frame_.Bottom)
        return false;
    return Mask_[size_t(Y) * Frame_.Right + X] != 0;
}

void TRevealMask::Reveal(TBitmap& Frame, TBitmap& Picture) const
{
    // The smallest of the three sizes is used, so that neither a row nor a pixel beyond the mask
    // or either bitmap is touched.
    const int32_t W = std::min({Frame_.Right, Frame.Width(), Picture.Width()});
    const int32_t H = std::min({Frame_.Bottom, Frame.Height(), Picture.Height()});
    if (W <= 0 || H <= 0)
        return;
    // Row addresses are taken on this thread: the bitmaps are not to be
    // asked from the workers.
    std::vector<uint8_t*> Out(static_cast<size_t>(H));
    std::vector<const uint8_t*> In(static_cast<size_t>(H));
    for (int32_t Y = 0; Y < H; ++Y) {
        Out[size_t(Y)] = Frame.ScanLine(Y);
        In[size_t(Y)] = Picture.ScanLine(Y);
    }
    ForEachRowBand(H, W, [&](int32_t First, int32_t Last) {
        for (int32_t Y = First; Y < Last; ++Y) {
            // The mask's row length is its own width, not W, which may be smaller.
            const uint8_t* M = Mask_.data() + size_t(Y) * Frame_.Right;
            uint8_t* O = Out[size_t(Y)];
            const uint8_t* I = In[size_t(Y)];
            int32_t X = 0;
            while (X < W) {
                // Runs of covered pixels go in one copy.
                while (X < W && M[X] == 0)
                    ++X;
                const int32_t Start = X;
                while (X < W && M[X] != 0)
                    ++X;
                if (X > Start)
                    std::memcpy(O + size_t(Start) * 3, I + size_t(Start) * 3, size_t(X - Start) * 3);
            }
        }
    });
}

TTransitionRegion RoundRectRegion(const TRect& R, int32_t CornerW, int32_t CornerH, const TRect& Limit)
{
    if (R.Right <= R.Left || R.Bottom <= R.Top)
        return {};
    // A corner as wide or high as the rectangle is the limit; a larger one would turn the bars
    // below inside out. For a 100 x 60 rectangle with 20 x 10 corners, the bars span 10 to 90
    // across and 5 to 55 down, and the ellipses fill the rest.
    const int32_t CW = std::clamp(CornerW, 0, R.Width());
    const int32_t CH = std::clamp(CornerH, 0, R.Height());
    TRect Cut;
    IntersectRect(Cut, R, Limit);
    if (IsRectEmpty(Cut))
        return {};
    // Two crossing bars and the four corner ellipses.
    TTransitionRegion Out = TTransitionRegion::FromRects(
        std::vector<TRect>{TRect{R.Left + CW / 2, R.Top, R.Right - CW / 2, R.Bottom},
                           TRect{R.Left, R.Top + CH / 2, R.Right, R.Bottom - CH / 2}},
        Cut);
    // With either corner size 0, one of the two bars is already the whole rectangle.
    if (CW == 0 || CH == 0)
        return Out;
    const TRect Corners[4] = {TRect{R.Left, R.Top, R.Left + CW, R.Top + CH},
                              TRect{R.Right - CW, R.Top, R.Right, R.Top + CH},
                              TRect{R.Left, R.Bottom - CH, R.Left + CW, R.Bottom},
                              TRect{R.Right - CW, R.Bottom - CH, R.Right, R.Bottom}};
    for (const TRect& C : Corners)
        Out = TTransitionRegion::Combine(Out, TTransitionRegion::FromEllipse(C, Cut), RGN_OR);
    return Out;
}
