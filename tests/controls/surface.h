#pragma once

// A bitmap to draw on in tests, cleared to a colour no routine paints.

#include "platform/bitmap.h"
#include "platform/canvas.h"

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
