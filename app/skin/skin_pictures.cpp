/*
 * Paints the program's skin in code: the window background, the button pictures, the progress
 * panel and the menu icons. Each public function calls Prepare to give the bitmap its size and
 * fill, then draws from back to front with small helpers for gradients, cards, pages and text.
 * Canvas settings carry over from one drawing step to the next, so the helpers set the pen and
 * brush they depend on. Button pictures stand on clOlive, which the disabled variant uses to tell
 * background from drawing.
 */
#include "app/skin/skin_pictures.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphics.h"

namespace {

constexpr TColor kFrame = RGB(2, 127, 186);
constexpr TColor kBandTop = RGB(12, 86, 140);
constexpr TColor kBandBottom = RGB(40, 152, 206);
constexpr TColor kBody = RGB(236, 242, 248);
constexpr TColor kEdge = RGB(4, 70, 115);

TColor Mix(TColor A, TColor B, int32_t T, int32_t Span)
{
    if (Span <= 0)
        return A;
    // T = 0 gives A and T = Span gives B, with integer division between. From 12 to 40 at 65 of
    // 129 the result is 12 + 1820 / 129 = 26. The signed operands let a channel fall as well as
    // rise.
    auto c = [&](int32_t a, int32_t b) { return uint8_t(a + (b - a) * T / Span); };
    return RGB(c(GetRValue(A), GetRValue(B)), c(GetGValue(A), GetGValue(B)), c(GetBValue(A), GetBValue(B)));
}

void Prepare(TBitmap& Bitmap, int32_t W, int32_t H, TColor Fill)
{
    // Every drawing starts as 24-bit; DrawSkinGlyphDisabled relies on this when it steps three
    // bytes per pixel.
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(W, H);
    TCanvas& c = *Bitmap.Canvas();
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(Fill);
    c.FillRect(TRect{0, 0, W, H});
}

// Rows Top..Bottom-1 from colour A to colour B.
void VerticalGradient(TCanvas& C, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor A, TColor B)
{
    for (int32_t y = Top; y < Bottom; ++y) {
        // The span is one less than the row count, so the last row is exactly B: 130 rows use a
        // span of 129. Only the pen's colour is set, so its width and style must already suit
        // one-pixel lines.
        C.Pen()->SetColor(Mix(A, B, y - Top, std::max(1, Bottom - Top - 1)));
        C.MoveTo(Left, y);
        C.LineTo(Right, y);
    }
}

void Shape(TCanvas& C, TColor PenColour, TColor BrushColour, int32_t PenWidth = 1)
{
    // All five settings are made each time, because an earlier step may have left a thick pen or a
    // clear brush.
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetColor(PenColour);
    C.Pen()->SetWidth(PenWidth);
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(BrushColour);
}

void Text(TCanvas& C, int32_t X, int32_t Y, const char* S, int32_t Size, TColor Colour, bool Bold)
{
    // A clear brush keeps the text from painting a box behind itself; it is set back to solid at
    // the end for the shapes that follow.
    C.Brush()->SetStyle(bsClear);
    C.Font()->SetName("Tahoma");
    C.Font()->SetSize(Size);
    C.Font()->SetColor(Colour);
    C.Font()->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{});
    C.TextOut(X, Y, S);
    C.Brush()->SetStyle(bsSolid);
}

// A picture card: white frame, sky, a hill and a sun.
void PictureCard(TCanvas& C, int32_t L, int32_t T, int32_t W, int32_t H)
{
    Shape(C, RGB(90, 110, 130), clWhite);
    C.Rectangle(L, T, L + W, T + H);
    // The inset of 3 leaves the white rectangle visible as the card's frame.
    VerticalGradient(C, L + 3, T + 3, L + W - 3, T + H - 3, RGB(120, 190, 240), RGB(210, 236, 252));
    Shape(C, RGB(60, 150, 70), RGB(80, 170, 80));
    // The hill scales with the card: for L = 28, T = 10, W = 34, H = 27 the peaks lie at (39, 23)
    // and (50, 21), with the dip between them at (45, 27).
    C.Polygon({{L + 3, T + H - 4}, {L + W / 3, T + H / 2}, {L + W / 2, T + H - 10}, {L + 2 * W / 3, T + H / 2 - 2},
               {L + W - 4, T + H - 4}});
    Shape(C, RGB(240, 180, 40), RGB(250, 205, 60));
    C.Ellipse(L + W - 14, T + 6, L + W - 6, T + 14);
}

void PdfPage(TCanvas& C, int32_t L, int32_t T, int32_t W, int32_t H)
{
    Shape(C, RGB(120, 120, 130), clWhite);
    // The top right corner is cut off by 10 pixels, and the next polygon fills the cut with the
    // folded flap.
    C.Polygon({{L, T}, {L + W - 10, T}, {L + W, T + 10}, {L + W, T + H}, {L, T + H}});
    Shape(C, RGB(120, 120, 130), RGB(220, 220, 226));
    C.Polygon({{L + W - 10, T}, {L + W - 10, T + 10}, {L + W, T + 10}});
    Shape(C, RGB(170, 30, 30), RGB(210, 45, 40));
    // The label sticks out 4 pixels to the left of the page, so callers must leave that room.
    C.Rectangle(L - 4, T + H - 18, L + W - 6, T + H - 5);
    Text(C, L - 1, T + H - 19, "PDF", 7, clWhite, true);
    C.Pen()->SetColor(RGB(160, 170, 185));
    // Text lines stop above the label. A page with T = 9 and H = 42 gets three, at y = 17, 22 and
    // 27.
    for (int32_t y = T + 8; y < T + H - 22; y += 5) {
        C.MoveTo(L + 5, y);
        C.LineTo(L + W - 6, y);
    }
}

void HotBackdrop(TCanvas& C, int32_t W, int32_t H, TColor Colour)
{
    // The outline is halfway between the fill and white: a red of 52 becomes 52 + 203 / 2 = 153.
    Shape(C, Mix(Colour, clWhite, 1, 2), Colour);
    C.RoundRect(0, 0, W, H, 10, 10);
}

}  // namespace

void DrawSkinTemplate(TBitmap& Bitmap)
{
    const int32_t W = 300, H = 200;
    Prepare(Bitmap, W, H, kBody);
    TCanvas& c = *Bitmap.Canvas();
    VerticalGradient(c, 0, 0, W, 130, kBandTop, kBandBottom);
    // The lower band runs the same two colours the other way round, so the dark ends meet the
    // window's outer edges.
    VerticalGradient(c, 0, H - 30, W, H, kBandBottom, kBandTop);
    // A light line under the title band and over the status band.
    c.Pen()->SetColor(RGB(120, 196, 232));
    // Row 129 is the last row of the title band, and H - 30 = 170 the first of the status band;
    // the lines replace those gradient rows.
    c.MoveTo(0, 129);
    c.LineTo(W, 129);
    c.MoveTo(0, H - 30);
    c.LineTo(W, H - 30);
    // The frame line on the outer edges.
    c.Pen()->SetColor(kEdge);
    c.MoveTo(0, 0);
    c.LineTo(0, H);
    c.MoveTo(W - 1, 0);
    c.LineTo(W - 1, H);
    c.MoveTo(0, 0);
    c.LineTo(W, 0);
    c.MoveTo(0, H - 1);
    c.LineTo(W, H - 1);
    // The logo: a bound stack of pages and the product's name.
    Shape(c, RGB(200, 220, 235), RGB(225, 238, 248));
    // The back page comes first, the front page is shifted by 5 pixels over it, and the spine is
    // drawn last so that it covers their left edges.
    c.Rectangle(26, 20, 66, 72);
    Shape(c, RGB(200, 220, 235), RGB(240, 246, 252));
    c.Rectangle(21, 25, 61, 77);
    PictureCard(c, 25, 31, 32, 26);
    Shape(c, RGB(10, 60, 100), RGB(230, 120, 40));
    c.Rectangle(17, 25, 23, 77);
    Text(c, 74, 24, "Quirebind", 20, clWhite, true);
    Text(c, 76, 60, "Pictures → PDF", 9, RGB(210, 232, 248), false);
}

void DrawSkinGlyph(TBitmap& Bitmap, TSkinGlyph Glyph, bool Hot)
{
    switch (Glyph) {
    case TSkinGlyph::OpenFiles:
    case TSkinGlyph::OpenFolder:
    case TSkinGlyph::Convert: {
        // The whole 100 x 82 face: the picture in its upper part, the
        // caption goes below it.
        Prepare(Bitmap, 100, 82, clOlive);
        TCanvas& c = *Bitmap.Canvas();
        // The backdrop must come before the picture, which would otherwise be painted over.
        if (Hot)
            HotBackdrop(c, 100, 82, Glyph == TSkinGlyph::Convert ? RGB(200, 226, 244) : RGB(52, 150, 205));
        // Shared origin of the three pictures; their coordinates below are relative to it.
        const int32_t L = 22, T = 6;
        if (Glyph == TSkinGlyph::OpenFiles) {
            PictureCard(c, L + 6, T + 4, 34, 27);
            PictureCard(c, L + 16, T + 14, 34, 27);
        } else if (Glyph == TSkinGlyph::OpenFolder) {
            Shape(c, RGB(170, 120, 20), RGB(232, 176, 50));
            c.Polygon({{L + 7, T + 8}, {L + 22, T + 8}, {L + 26, T + 13}, {L + 49, T + 13}, {L + 49, T + 40},
                       {L + 7, T + 40}});
            PictureCard(c, L + 14, T + 11, 28, 20);
            // The front flap is drawn after the card, so the card looks tucked into the folder.
            Shape(c, RGB(170, 120, 20), RGB(250, 205, 90));
            c.Polygon({{L + 7, T + 40}, {L + 12, T + 20}, {L + 53, T + 20}, {L + 49, T + 40}});
        } else {
            PictureCard(c, L + 1, T + 14, 22, 18);
            Shape(c, kFrame, kFrame);
            c.Polygon({{L + 25, T + 20}, {L + 30, T + 20}, {L + 30, T + 16}, {L + 36, T + 23}, {L + 30, T + 30},
                       {L + 30, T + 26}, {L + 25, T + 26}});
            PdfPage(c, L + 38, T + 3, 24, 42);
        }
        break;
    }
    case TSkinGlyph::ClearAll: {
        Prepare(Bitmap, 27, 27, clOlive);
        TCanvas& c = *Bitmap.Canvas();
        Shape(c, clWhite, Hot ? RGB(215, 70, 55) : RGB(30, 130, 190), 2);
        c.Ellipse(2, 2, 25, 25);
        c.Pen()->SetColor(clWhite);
        c.Pen()->SetWidth(2);
        c.MoveTo(9, 9);
        c.LineTo(18, 18);
        c.MoveTo(18, 9);
        c.LineTo(9, 18);
        break;
    }
    case TSkinGlyph::Minimize: {
        Prepare(Bitmap, 33, 20, clOlive);
        TCanvas& c = *Bitmap.Canvas();
        if (Hot) {
            Shape(c, RGB(70, 170, 220), RGB(70, 170, 220));
            c.Rectangle(0, 0, 33, 20);
        }
        Shape(c, clWhite, clWhite);
        c.Rectangle(11, 12, 22, 14);
        break;
    }
    case TSkinGlyph::Close: {
        Prepare(Bitmap, 47, 20, clOlive);
        TCanvas& c = *Bitmap.Canvas();
        if (Hot) {
            Shape(c, RGB(215, 60, 50), RGB(215, 60, 50));
            c.Rectangle(0, 0, 47, 20);
        }
        c.Pen()->SetColor(clWhite);
        // Set here for both states, because the hot background leaves the pen at width 1.
        c.Pen()->SetWidth(2);
        c.MoveTo(19, 5);
        c.LineTo(28, 14);
        c.MoveTo(28, 5);
        c.LineTo(19, 14);
        break;
    }
    }
}

void DrawSkinGlyphDisabled(TBitmap& Bitmap, TSkinGlyph Glyph)
{
    // Starts from the normal picture and recolours it in place, so a change to a glyph carries
    // over to its disabled form.
    DrawSkinGlyph(Bitmap, Glyph, false);
    const uint8_t ob = GetBValue(clOlive), og = GetGValue(clOlive), orr = GetRValue(clOlive);
    for (int32_t y = 0; y < Bitmap.Height(); ++y) {
        uint8_t* row = Bitmap.ScanLine(y);
        for (int32_t x = 0; x < Bitmap.Width(); ++x) {
            uint8_t* p = row + x * 3;  // blue, green, red
            // Pixels of exactly the background colour stay olive; everything else becomes grey.
            if (p[0] == ob && p[1] == og && p[2] == orr)
                continue;
            // The weights add up to 100, giving a brightness of 0 to 255 that is squeezed into 150
            // to 240. Black becomes 150, white 240, and the arrow's colour (2, 127, 186) has
            // brightness 95 and becomes 183.
            const uint8_t grey = uint8_t(150 + (p[0] * 11 + p[1] * 59 + p[2] * 30) / 100 * 90 / 255);
            p[0] = p[1] = p[2] = grey;
        }
    }
}

void DrawProgressPanel(TBitmap& Bitmap)
{
    Prepare(Bitmap, 271, 52, RGB(247, 245, 248));
    TCanvas& c = *Bitmap.Canvas();
    Shape(c, kEdge, kBandTop);
    c.RoundRect(0, 0, 271, 52, 12, 12);
    VerticalGradient(c, 3, 3, 268, 49, RGB(30, 120, 180), kBandTop);
    Shape(c, RGB(120, 196, 232), RGB(120, 196, 232));
    c.Pen()->SetStyle(psSolid);
    // The second outline needs a clear brush, or its fill would cover the gradient.
    c.Brush()->SetStyle(bsClear);
    c.RoundRect(1, 1, 270, 51, 12, 12);
}

void DrawMenuIcon(TBitmap& Bitmap, TMenuIcon Icon)
{
    Prepare(Bitmap, 16, 16, clWhite);
    TCanvas& c = *Bitmap.Canvas();
    switch (Icon) {
    case TMenuIcon::Open:
        PictureCard(c, 0, 2, 16, 12);
        break;
    case TMenuIcon::Properties:
        Shape(c, RGB(20, 100, 170), kFrame);
        c.Ellipse(0, 0, 16, 16);
        Shape(c, clWhite, clWhite);
        c.Rectangle(7, 3, 9, 5);
        c.Rectangle(7, 7, 9, 13);
        break;
    case TMenuIcon::Clear:
        c.Pen()->SetColor(RGB(200, 50, 40));
        c.Pen()->SetWidth(3);
        c.MoveTo(3, 3);
        c.LineTo(13, 13);
        c.MoveTo(13, 3);
        c.LineTo(3, 13);
        break;
    }
    // The white laid down by Prepare becomes the transparent colour; whatever an icon draws in
    // pure white has that colour too.
    Bitmap.SetTransparentColor(clWhite);
}
