// Wipes (parts of the new picture copied in place), build-ups (the
// revealed part in place, the rest filled by a stretched strip next to it)
// and unrolls (the revealed part in place behind a mirrored curl).

#include <algorithm>

#include "processing/transitions/transition_effects_blocks.h"

namespace {

constexpr auto To = TTransitionPicture::To;

void CopyInPlace(TTransitionBlits& Blits, const TRect& Part)
{
    Blits.Copy(To, Part, Part.Left, Part.Top);
}

// Width of the unroll's curl when Revealed of Length is shown: half of what
// is revealed near the start, half of what is left near the end (the
// larger half when FarSide, so that the curl running from the far edge
// meets the edge exactly), a tenth of the length in between.
int32_t CurlWidth(int32_t Revealed, int32_t Length, bool FarSide)
{
    const int32_t Left = Length - Revealed;
    if (Revealed < Length / 5)
        return Revealed / 2;
    if (Left < Length / 5)
        return FarSide ? Left - Left / 2 : Left / 2;
    return Length / 10;
}

}  // namespace

bool DrawWipeEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& Frame, int32_t Percent)
{
    const auto [W, H, w, h] = EffectGeometry(Frame, Percent);
    // Pieces growing from two sides: Length div 2 and the rest, so that
    // they always make the whole length together.
    const int32_t a = w / 2, b = h / 2, ra = w - a, rb = h - b;
    switch (Entry) {
    case EffectEntryOf(iettWipeFromTopLeft):
        CopyInPlace(Blits, Bounds(0, 0, w, h));
        return true;
    case EffectEntryOf(iettWipeFromTopRight):
        CopyInPlace(Blits, Bounds(W - w, 0, w, h));
        return true;
    case EffectEntryOf(iettWipeFromBottomLeft):
        CopyInPlace(Blits, Bounds(0, H - h, w, h));
        return true;
    case EffectEntryOf(iettWipeFromBottomRight):
        CopyInPlace(Blits, Bounds(W - w, H - h, w, h));
        return true;
    case EffectEntryOf(iettWipeInFromTopAndBottom):
        CopyInPlace(Blits, Bounds(0, 0, W, b));
        CopyInPlace(Blits, Bounds(0, H - rb, W, rb));
        return true;
    case EffectEntryOf(iettWipeFromHorizon):
        CopyInPlace(Blits, Bounds(0, (H - h) / 2, W, h));
        return true;
    case EffectEntryOf(iettWipeInFromSides):
        CopyInPlace(Blits, Bounds(0, 0, a, H));
        CopyInPlace(Blits, Bounds(W - ra, 0, ra, H));
        return true;
    case EffectEntryOf(iettWipeOutFromVerticalCenter):
        CopyInPlace(Blits, Bounds((W - w) / 2, 0, w, H));
        return true;
    case EffectEntryOf(iettQuartersWipeInToCenter):
        CopyInPlace(Blits, Bounds(0, 0, a, b));
        CopyInPlace(Blits, Bounds(0, H - rb, a, rb));
        CopyInPlace(Blits, Bounds(W - ra, H - rb, ra, rb));
        CopyInPlace(Blits, Bounds(W - ra, 0, ra, b));
        return true;

    case EffectEntryOf(iettBuildUpFromLeft): {
        CopyInPlace(Blits, Bounds(W - w, 0, w, H));
        const int32_t X = std::max(W - w - W / 10, 0);
        Blits.Stretch(To, Bounds(X, 0, W - w - X, H), Bounds(0, 0, W - w, H));
        return true;
    }
    case EffectEntryOf(iettBuildUpFromRight):
        CopyInPlace(Blits, Bounds(0, 0, w, H));
        Blits.Stretch(To, Bounds(w, 0, std::min(W - w, W / 10), H), Bounds(w, 0, W - w, H));
        return true;
    case EffectEntryOf(iettBuildUpFromTop): {
        CopyInPlace(Blits, Bounds(0, H - h, W, h));
        const int32_t Y = std::max(H - h - H / 10, 0);
        Blits.Stretch(To, Bounds(0, Y, W, H - h - Y), Bounds(0, 0, W, H - h));
        return true;
    }
    case EffectEntryOf(iettBuildUpFromBottom):
        CopyInPlace(Blits, Bounds(0, 0, W, h));
        Blits.Stretch(To, Bounds(0, h, W, std::min(H - h, H / 10)), Bounds(0, h, W, H - h));
        return true;

    // The curl R1 next to the revealed part shows the strip R2 beyond it,
    // mirrored; then the revealed part goes in place.
    case EffectEntryOf(iettUnrollFromLeft): {
        const int32_t C = CurlWidth(w, W, false);
        Blits.Stretch(To, Rect(w + C, 0, w + 2 * C, H), Rect(w, 0, w + C, H), false, true);
        CopyInPlace(Blits, Bounds(0, 0, w, H));
        return true;
    }
    case EffectEntryOf(iettUnrollFromRight): {
        const int32_t C = CurlWidth(w, W, true);
        Blits.Stretch(To, Rect(W - w - 2 * C, 0, W - w - C, H), Rect(W - w - C, 0, W - w, H), false, true);
        CopyInPlace(Blits, Bounds(W - w, 0, w, H));
        return true;
    }
    case EffectEntryOf(iettUnrollFromTop): {
        const int32_t C = CurlWidth(h, H, false);
        Blits.Stretch(To, Rect(0, h + C, W, h + 2 * C), Rect(0, h, W, h + C), true, false);
        CopyInPlace(Blits, Bounds(0, 0, W, h));
        return true;
    }
    case EffectEntryOf(iettUnrollFromBottom): {
        const int32_t C = CurlWidth(h, H, true);
        Blits.Stretch(To, Rect(0, H - h - 2 * C, W, H - h - C), Rect(0, H - h - C, W, H - h), true, false);
        CopyInPlace(Blits, Bounds(0, H - h, W, h));
        return true;
    }
    default:
        return false;
    }
}
