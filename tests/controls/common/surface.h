#pragma once

// A bitmap to draw on in tests, cleared to a colour no routine paints, and
// what the tests read back from it.

#include <algorithm>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

constexpr TColor kTestBackground = 0xFF00FF;  // magenta

class TSurface {
public:
    TSurface(int32_t Width, int32_t Height, TColor Background = kTestBackground)
    {
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(Width, Height);
        Canvas().Brush()->SetColor(Background);
        Canvas().Brush()->SetStyle(bsSolid);
        Canvas().FillRect(Rect(0, 0, Width, Height));
    }
    TCanvas& Canvas() { return *Bitmap.Canvas(); }
    // The plain RGB colour of a pixel.
    TColor At(int32_t X, int32_t Y) { return Bitmap.Canvas()->Pixels(X, Y); }

    TBitmap Bitmap;
};

inline TColor Rgb(TColor Color) { return ColorToRGB(Color); }

// The box of pixels of Color (exclusive right/bottom); empty when none.
inline TRect BoxOf(TSurface& S, TColor Color)
{
    const int32_t W = S.Bitmap.Width();
    const int32_t H = S.Bitmap.Height();
    TRect Box{W, H, 0, 0};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (S.At(x, y) == Rgb(Color)) {
                Box.Left = std::min(Box.Left, x);
                Box.Top = std::min(Box.Top, y);
                Box.Right = std::max(Box.Right, x + 1);
                Box.Bottom = std::max(Box.Bottom, y + 1);
            }
    return IsRectEmpty(Box) ? TRect{} : Box;
}
