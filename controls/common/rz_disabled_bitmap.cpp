// The embossed picture of a disabled bitmap button.

#include "controls/buttons/RzBmpBtn.h"
#include "platform/graphics/canvas.h"

std::unique_ptr<TBitmap> CreateDisabledBitmap(TBitmap& Up)
{
    const int32_t W = Up.Width();
    const int32_t H = Up.Height();

    // The mask: 1 where the picture is white (a colour-to-monochrome copy
    // turns the source's background colour into 1 and all else into 0).
    TBitmap Source;
    Source.Assign(Up);
    Source.Canvas()->Brush()->SetColor(clWhite);
    TBitmap Mask;
    Mask.SetMonochrome(true);
    Mask.SetSize(W, H);
    BitBlt(*Mask.Canvas(), 0, 0, W, H, Source.Canvas(), 0, 0, SRCCOPY);

    // A monochrome source is coloured with the text colour (0 bits) and the
    // brush colour (1 bits): first a white copy of the shape one pixel
    // down-right, then the shape itself black, then the black turned into
    // the shadow colour.
    auto Result = std::make_unique<TBitmap>();
    Result->SetPixelFormat(pf24bit);
    Result->SetSize(W, H);
    TCanvas& C = *Result->Canvas();
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(clBtnFace);
    C.FillRect(Rect(0, 0, W, H));
    C.Brush()->SetColor(clBlack);
    C.Font()->SetColor(clWhite);
    BitBlt(C, 1, 1, W, H, Mask.Canvas(), 0, 0, MERGEPAINT);
    BitBlt(C, 0, 0, W, H, Mask.Canvas(), 0, 0, SRCAND);
    C.Brush()->SetColor(clBtnShadow);
    C.Font()->SetColor(clBlack);
    BitBlt(C, 0, 0, W, H, Mask.Canvas(), 0, 0, SRCPAINT);
    return Result;
}
