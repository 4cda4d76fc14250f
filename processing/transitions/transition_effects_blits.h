#pragma once

// What the block-transfer transition effects draw with: plain copies and
// stretches of rectangles of the old picture, the new picture or the frame
// itself into the frame, and the page flip's edge line. The effects only
// compute rectangles; an implementation of this interface puts the pixels
// (TFrameBlits) or, in tests, writes down what was asked.
//
// Rectangles are right and bottom exclusive. A rectangle with no width or
// height (or a negative one) draws nothing; source rectangles are cut to
// their picture and destinations to the frame.

#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"

class TBitmap;

enum class TTransitionPicture : uint8_t { From, To, Frame };

class TTransitionBlits {
public:
    virtual ~TTransitionBlits() = default;
    // Source's SourceRect, unscaled, with its top-left corner at (DestX,
    // DestY) of the frame; the part of SourceRect outside its picture is
    // left out (the frame keeps those pixels).
    virtual void Copy(TTransitionPicture Source, const TRect& SourceRect, int32_t DestX, int32_t DestY) = 0;
    // Source's SourceRect (cut to its picture first) stretched into Dest:
    // averaged where it shrinks, repeated where it grows; mirrored left to
    // right and/or top to bottom as asked.
    virtual void Stretch(TTransitionPicture Source, const TRect& SourceRect, const TRect& Dest,
                         bool FlipVertical = false, bool FlipHorizontal = false) = 0;
    // A black one-pixel line down column X over the rows Top to Bottom - 1.
    virtual void VerticalLine(int32_t X, int32_t Top, int32_t Bottom) = 0;
};

// Draws straight into the rows of a 24-bit frame from 24-bit pictures. A
// copy or stretch whose source is the frame reads a copy of the source area
// taken first, so moving the frame's content onto itself never reads pixels
// it has already written. Large stretches split their rows over the work
// pool; the result is the same as on one core. Pictures that are not 24-bit
// are left alone (nothing is drawn from or into them).
class TFrameBlits final : public TTransitionBlits {
public:
    TFrameBlits(TBitmap& Frame, TBitmap& From, TBitmap& To);
    void Copy(TTransitionPicture Source, const TRect& SourceRect, int32_t DestX, int32_t DestY) override;
    void Stretch(TTransitionPicture Source, const TRect& SourceRect, const TRect& Dest, bool FlipVertical = false,
                 bool FlipHorizontal = false) override;
    void VerticalLine(int32_t X, int32_t Top, int32_t Bottom) override;

    // The rows of a 24-bit picture as the blits read them.
    struct TPixels {
        std::vector<uint8_t*> Rows;
        int32_t Width = 0;
        int32_t Height = 0;
        TRect Bounds() const { return {0, 0, Width, Height}; }
    };

private:
    // Source's rows, or for the frame a copy of its rows Area.Top to
    // Area.Bottom - 1 (kept in Snapshot) standing in for them.
    TPixels SourceRows(TTransitionPicture Source, const TRect& Area);

    TBitmap& FFrame;
    TBitmap& FFrom;
    TBitmap& FTo;
    TPixels FTarget;
    std::vector<uint8_t> FSnapshot;
};
