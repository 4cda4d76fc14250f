// Slides (the new picture or its quarters copied to a moving place),
// pushes and squeezes (the frame's own content moved or squeezed aside,
// the new picture entering at the freed side) and page flips (one half of
// the new picture in place, the other half or the old picture's half
// narrowing like a turning page).

#include "processing/transitions/transition_effects_blocks.h"
#include "processing/transitions/transition_regions.h"

namespace {

constexpr auto From = TTransitionPicture::From;
constexpr auto To = TTransitionPicture::To;
constexpr auto Frame = TTransitionPicture::Frame;

// One frame of a page flip over W x H at Percent; Reverse turns the page
// the other way, Edge draws the page's edge as a black line.
void PageFlip(TTransitionBlits& Blits, int32_t W, int32_t H, int32_t Percent, bool Reverse, bool Edge)
{
    // The halves are W div 2 and the rest, so that on an odd width the
    // last column is part of the right half and ends up showing the new
    // picture too.
    const int32_t Half = W / 2, Rest = W - Half;
    int32_t EdgeX;
    if (!Reverse) {
        Blits.Copy(To, Bounds(Half, 0, Rest, H), Half, 0);
        if (Percent > 50) {
            const int32_t Width = MulDiv(W, Percent - 50, 50) / 2;
            Blits.Stretch(To, Bounds(0, 0, Half, H), Bounds(Half - Width, 0, Width, H));
            EdgeX = Half - Width;
        } else {
            const int32_t Width = MulDiv(W, 50 - Percent, 100);
            Blits.Stretch(From, Bounds(Half, 0, Rest, H), Bounds(Half, 0, Width, H));
            EdgeX = Half + Width;
        }
    } else {
        Blits.Copy(To, Bounds(0, 0, Half, H), 0, 0);
        if (Percent > 50) {
            const int32_t Width = MulDiv(2 * Rest, Percent - 50, 50) / 2;
            Blits.Stretch(To, Bounds(Half, 0, Rest, H), Bounds(Half, 0, Width, H));
            EdgeX = Half + Width;
        } else {
            const int32_t X = MulDiv(W, Percent, 100);
            Blits.Stretch(From, Bounds(0, 0, Half, H), Bounds(X, 0, Half - X, H));
            EdgeX = X;
        }
    }
    if (Edge)
        Blits.VerticalLine(EdgeX, 0, H);
}

}  // namespace

bool DrawSlideEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& FrameRect, int32_t Percent)
{
    const auto [W, H, w, h] = EffectGeometry(FrameRect, Percent);
    const TRect Whole{0, 0, W, H};
    switch (Entry) {
    case EffectEntryOf(iettSlideInFromLeft):
        Blits.Copy(To, Whole, w - W, 0);
        return true;
    case EffectEntryOf(iettSlideInFromRight):
        Blits.Copy(To, Whole, W - w, 0);
        return true;
    case EffectEntryOf(iettSlideInFromTop):
        Blits.Copy(To, Whole, 0, h - H);
        return true;
    case EffectEntryOf(iettSlideInFromBottom):
        Blits.Copy(To, Whole, 0, H - h);
        return true;
    case EffectEntryOf(iettQuartersSlideInToCenter): {
        // Quarters of W div 2 and the rest, each sliding in from its own
        // side until it reaches its place.
        const int32_t A = W / 2, B = H / 2, RestA = W - A, RestB = H - B;
        const int32_t a = w / 2, b = h / 2, ra = w - a, rb = h - b;
        Blits.Copy(To, Bounds(0, 0, A, B), a - A, 0);
        Blits.Copy(To, Bounds(A, 0, RestA, B), A, b - B);
        Blits.Copy(To, Bounds(A, B, RestA, RestB), W - ra, B);
        Blits.Copy(To, Bounds(0, B, A, RestB), 0, H - rb);
        return true;
    }

    // The frame's content moves by the whole distance of this percent on
    // what earlier frames already moved, so the old picture leaves faster
    // than the new one comes in.
    case EffectEntryOf(iettPushLeftAndSlideOut):
        Blits.Copy(Frame, Bounds(w, 0, W - w, H), 0, 0);
        Blits.Copy(To, Bounds(0, 0, w, H), W - w, 0);
        return true;
    case EffectEntryOf(iettPushRightAndSlideOut):
        Blits.Copy(Frame, Bounds(0, 0, W - w, H), w, 0);
        Blits.Copy(To, Bounds(W - w, 0, w, H), 0, 0);
        return true;
    case EffectEntryOf(iettPushUpAndSlideOut):
        Blits.Copy(Frame, Bounds(0, h, W, H - h), 0, 0);
        Blits.Copy(To, Bounds(0, 0, W, h), 0, H - h);
        return true;
    case EffectEntryOf(iettPushDownAndSlideOut):
        Blits.Copy(Frame, Bounds(0, 0, W, H - h), 0, h);
        Blits.Copy(To, Bounds(0, H - h, W, h), 0, 0);
        return true;
    case EffectEntryOf(iettPushAndSqueezeLeft):
        Blits.Stretch(Frame, Whole, Bounds(0, 0, W - w, H));
        Blits.Copy(To, Bounds(0, 0, w, H), W - w, 0);
        return true;
    case EffectEntryOf(iettPushAndSqueezeRight):
        Blits.Stretch(Frame, Whole, Bounds(w, 0, W - w, H));
        Blits.Copy(To, Bounds(W - w, 0, w, H), 0, 0);
        return true;
    case EffectEntryOf(iettPushAndSqueezeUp):
        Blits.Stretch(Frame, Whole, Bounds(0, 0, W, H - h));
        Blits.Copy(To, Bounds(0, 0, W, h), 0, H - h);
        return true;
    case EffectEntryOf(iettPushAndSqueezeDown):
        Blits.Stretch(Frame, Whole, Bounds(0, h, W, H - h));
        Blits.Copy(To, Bounds(0, H - h, W, h), 0, 0);
        return true;

    case EffectEntryOf(iettPageFlipEffect):
        PageFlip(Blits, W, H, Percent, false, false);
        return true;
    case EffectEntryOf(iettPageFlipEffect2):
        PageFlip(Blits, W, H, Percent, false, true);
        return true;
    case ReversePageFlipEntry:
        PageFlip(Blits, W, H, Percent, true, false);
        return true;
    case ReversePageFlip2Entry:
        PageFlip(Blits, W, H, Percent, true, true);
        return true;
    default:
        return false;
    }
}
