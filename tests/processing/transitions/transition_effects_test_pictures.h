#pragma once

// Pictures for the transition effect tests: 24-bit bitmaps whose pixels
// tell where they came from (blue = column, green = row, red = a tag per
// picture), and a recorder of what an effect asks its blits to do.

#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "processing/transitions/transition_effects_blits.h"

inline constexpr uint8_t FromTag = 0x20;
inline constexpr uint8_t ToTag = 0xE0;

// W x H, pixel (x, y) = blue x, green y (both modulo 256), red Tag.
inline std::unique_ptr<TBitmap> CodedPicture(int32_t W, int32_t H, uint8_t Tag)
{
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(W, H);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->ScanLine(Y);
        for (int32_t X = 0; X < W; ++X) {
            Row[3 * X] = uint8_t(X);
            Row[3 * X + 1] = uint8_t(Y);
            Row[3 * X + 2] = Tag;
        }
    }
    return B;
}

// The three pictures of a transition, the frame starting as the old one.
struct TTransitionPictures {
    std::unique_ptr<TBitmap> From, To, Frame;
    TTransitionPictures(int32_t W, int32_t H)
        : From(CodedPicture(W, H, FromTag)), To(CodedPicture(W, H, ToTag)), Frame(CodedPicture(W, H, FromTag))
    {
    }
};

struct TPixel {
    uint8_t B, G, R;
    bool operator==(const TPixel&) const = default;
};
inline std::ostream& operator<<(std::ostream& Out, const TPixel& P)
{
    return Out << "(b " << int(P.B) << ", g " << int(P.G) << ", r " << int(P.R) << ")";
}

inline TPixel PixelAt(TBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* P = B.ScanLine(Y) + 3 * X;
    return {P[0], P[1], P[2]};
}

// The first pixel where A and B differ, as "(x, y): a vs b"; empty when the
// pictures are equal.
inline std::string FirstDifference(TBitmap& A, TBitmap& B)
{
    for (int32_t Y = 0; Y < A.Height(); ++Y)
        for (int32_t X = 0; X < A.Width(); ++X)
            if (!(PixelAt(A, X, Y) == PixelAt(B, X, Y))) {
                std::ostringstream S;
                S << "(" << X << ", " << Y << "): " << PixelAt(A, X, Y) << " vs " << PixelAt(B, X, Y);
                return S.str();
            }
    return {};
}

// One request an effect made: a copy (Dest is the source rectangle moved to
// its destination), a stretch, or the edge line (Dest.Left the column,
// Dest.Top and Dest.Bottom the rows).
struct TBlitRecord {
    enum TKind { Copy, Stretch, Line } Kind;
    TTransitionPicture Source;
    TRect From;
    TRect Dest;
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    bool operator==(const TBlitRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TRect& R)
{
    return Out << "(" << R.Left << ", " << R.Top << ")-(" << R.Right << ", " << R.Bottom << ")";
}
inline std::ostream& operator<<(std::ostream& Out, const TBlitRecord& R)
{
    static const char* Kinds[] = {"copy", "stretch", "line"};
    static const char* Pictures[] = {"from", "to", "frame"};
    Out << Kinds[R.Kind];
    if (R.Kind == TBlitRecord::Line)
        return Out << " x " << R.Dest.Left << " rows " << R.Dest.Top << ".." << R.Dest.Bottom;
    Out << " " << Pictures[int(R.Source)] << " " << R.From << " -> " << R.Dest;
    if (R.FlipVertical)
        Out << " flipped vertically";
    if (R.FlipHorizontal)
        Out << " flipped horizontally";
    return Out;
}

class TRecordingBlits final : public TTransitionBlits {
public:
    std::vector<TBlitRecord> Records;
    void Copy(TTransitionPicture Source, const TRect& SourceRect, int32_t DestX, int32_t DestY) override
    {
        Records.push_back({TBlitRecord::Copy, Source, SourceRect,
                           Bounds(DestX, DestY, SourceRect.Width(), SourceRect.Height())});
    }
    void Stretch(TTransitionPicture Source, const TRect& SourceRect, const TRect& Dest, bool FlipVertical,
                 bool FlipHorizontal) override
    {
        Records.push_back({TBlitRecord::Stretch, Source, SourceRect, Dest, FlipVertical, FlipHorizontal});
    }
    void VerticalLine(int32_t X, int32_t Top, int32_t Bottom) override
    {
        Records.push_back({TBlitRecord::Line, TTransitionPicture::Frame, {}, Rect(X, Top, X, Bottom)});
    }
};
