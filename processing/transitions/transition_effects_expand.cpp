// Expanding pictures (the whole new picture stretched into a growing
// rectangle) and magnified parts (a growing part of the new picture
// stretched over more than the frame, shrinking to the frame at the end).

#include "processing/transitions/transition_effects_blocks.h"

namespace {

// Turns an entry and a percent into one, two or four Stretch calls that read only the new picture.
// One group fits a fixed source into a destination that grows to the frame; the other takes a
// growing source part and a destination that shrinks to the frame. Both end with source and
// destination in their final places when w = W and h = H. Pixels outside a destination keep what
// earlier frames left, and an empty rectangle, as at w = 0, draws nothing.
constexpr auto To = TTransitionPicture::To;

}  // namespace

bool DrawExpandingEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& Frame, int32_t Percent)
{
    // Effects along one axis use only w or only h; the corner, centre and quarter effects use
    // both.
    const auto [W, H, w, h] = EffectGeometry(Frame, Percent);
    const TRect Whole{0, 0, W, H};
    // Halves split as Length div 2 and the rest, so that two halves always
    // make the whole length and the last frame leaves no seam of the old
    // picture on an odd size.
    const int32_t HalfW = W / 2, HalfH = H / 2;
    // These are halved the same way as W and H, so at full size a equals HalfW and b equals HalfH
    // and the parts meet exactly.
    const int32_t a = w / 2, b = h / 2;
    switch (Entry) {
    case EffectEntryOf(iettExpandFromLeft):
        Blits.Stretch(To, Whole, Bounds(0, 0, w, H));
        return true;
    case EffectEntryOf(iettExpandFromRight):
        Blits.Stretch(To, Whole, Bounds(W - w, 0, w, H));
        return true;
    case EffectEntryOf(iettExpandFromTop):
        Blits.Stretch(To, Whole, Bounds(0, 0, W, h));
        return true;
    case EffectEntryOf(iettExpandFromBottom):
        Blits.Stretch(To, Whole, Bounds(0, H - h, W, h));
        return true;
    case EffectEntryOf(iettExpandFromTopLeft):
        Blits.Stretch(To, Whole, Bounds(0, 0, w, h));
        return true;
    case EffectEntryOf(iettExpandFromTopRight):
        Blits.Stretch(To, Whole, Bounds(W - w, 0, w, h));
        return true;
    case EffectEntryOf(iettExpandFromBottomLeft):
        Blits.Stretch(To, Whole, Bounds(0, H - h, w, h));
        return true;
    case EffectEntryOf(iettExpandFromBottomRight):
        Blits.Stretch(To, Whole, Bounds(W - w, H - h, w, h));
        return true;
    case EffectEntryOf(iettExpandOutFromHorizon):
        // An odd difference rounds the top gap down: H = 100 and h = 41 leave 29 rows above and 30
        // below.
        Blits.Stretch(To, Whole, Bounds(0, (H - h) / 2, W, h));
        return true;
    case EffectEntryOf(iettExpandOutFromVerticalCenter):
        Blits.Stretch(To, Whole, Bounds((W - w) / 2, 0, w, H));
        return true;

    case EffectEntryOf(iettExpandInFromLeft):
        // The destination's right edge stays at W while its left edge overhangs the frame by W -
        // w. With W = 800 and w = 200, columns 600 to 800 are stretched over -600 to 800, seven
        // times their width, and the frame shows only the part from 0 on.
        Blits.Stretch(To, Bounds(W - w, 0, w, H), Bounds(w - W, 0, 2 * W - w, H));
        return true;
    case EffectEntryOf(iettExpandInFromRight):
        Blits.Stretch(To, Bounds(0, 0, w, H), Bounds(0, 0, 2 * W - w, H));
        return true;
    case EffectEntryOf(iettExpandInFromTop):
        Blits.Stretch(To, Bounds(0, H - h, W, h), Bounds(0, h - H, W, 2 * H - h));
        return true;
    case EffectEntryOf(iettExpandInFromBottom):
        Blits.Stretch(To, Bounds(0, 0, W, h), Bounds(0, 0, W, 2 * H - h));
        return true;
    case EffectEntryOf(iettExpandInToVerticalCenter):
        // The overhang is W - w on both sides, which keeps the centre fixed: W = 800 and w = 200
        // stretch columns 300 to 500 over -600 to 1400.
        Blits.Stretch(To, Bounds((W - w) / 2, 0, w, H), Bounds(w - W, 0, 3 * W - 2 * w, H));
        return true;
    case EffectEntryOf(iettExpandInToHorizon):
        Blits.Stretch(To, Bounds(0, (H - h) / 2, W, h), Bounds(0, h - H, W, 3 * H - 2 * h));
        return true;
    case EffectEntryOf(iettExpandInFromSides):
        // Each half is squeezed whole rather than cropped. W = 801 and w = 401 put the left half
        // in 0 to 200 and the right half in 600 to 801; at w = 1 the left part is empty and only
        // the right one draws.
        Blits.Stretch(To, Bounds(0, 0, HalfW, H), Bounds(0, 0, a, H));
        Blits.Stretch(To, Bounds(HalfW, 0, W - HalfW, H), Bounds(W - (w - a), 0, w - a, H));
        return true;
    case EffectEntryOf(iettExpandInFromTopAndBottom):
        Blits.Stretch(To, Bounds(0, 0, W, HalfH), Bounds(0, 0, W, b));
        Blits.Stretch(To, Bounds(0, HalfH, W, H - HalfH), Bounds(0, H - (h - b), W, h - b));
        return true;
    case EffectEntryOf(iettShrinkToTopLeft):
        // The named corner is the one held in place: the destination starts at (0, 0) and its
        // excess runs off the right and bottom. The next three cases shift it by w - W or h - H to
        // hold their own corner.
        Blits.Stretch(To, Bounds(0, 0, w, h), Bounds(0, 0, 2 * W - w, 2 * H - h));
        return true;
    case EffectEntryOf(iettShrinkToTopRight):
        Blits.Stretch(To, Bounds(W - w, 0, w, h), Bounds(w - W, 0, 2 * W - w, 2 * H - h));
        return true;
    case EffectEntryOf(iettShrinkToBottomLeft):
        Blits.Stretch(To, Bounds(0, H - h, w, h), Bounds(0, h - H, 2 * W - w, 2 * H - h));
        return true;
    case EffectEntryOf(iettShrinkToBottomRight):
        Blits.Stretch(To, Bounds(W - w, H - h, w, h), Bounds(w - W, h - H, 2 * W - w, 2 * H - h));
        return true;
    case EffectEntryOf(iettShrinkToCenter):
        // At half size in an 800 by 600 frame, the middle 400 by 300 pixels are stretched to 1600
        // by 1200, starting at (-400, -300).
        Blits.Stretch(To, Bounds((W - w) / 2, (H - h) / 2, w, h), Bounds(w - W, h - H, 3 * W - 2 * w, 3 * H - 2 * h));
        return true;
    case EffectEntryOf(iettQuartersExpandToCenter): {
        // Each quarter of the new picture grows from its own corner.
        const int32_t RestW = W - HalfW, RestH = H - HalfH, ra = w - a, rb = h - b;
        // The four destinations cannot overlap while w and h stay within the frame, because a + ra
        // = w and b + rb = h, so the order of these calls does not matter.
        Blits.Stretch(To, Bounds(0, 0, HalfW, HalfH), Bounds(0, 0, a, b));
        Blits.Stretch(To, Bounds(0, HalfH, HalfW, RestH), Bounds(0, H - rb, a, rb));
        Blits.Stretch(To, Bounds(HalfW, HalfH, RestW, RestH), Bounds(W - ra, H - rb, ra, rb));
        Blits.Stretch(To, Bounds(HalfW, 0, RestW, HalfH), Bounds(W - ra, 0, ra, b));
        return true;
    }
    default:
        return false;
    }
}
