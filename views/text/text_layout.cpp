// The text editor control's layout and drawing: lines measured and wrapped,
// aligned, drawn character by character at their baselines, the caret
// placed; the paint shows the back buffer and draws the caret over it.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/system/rounding.h"
#include "views/canvas/iegdiplus.h"
#include "views/text/ietextc.h"

namespace {

// Drops the fraction toward zero, so -2.7 gives -2. Converting a double outside the int32_t range
// is undefined in C++, hence the clamp; infinities and NaN give 0.
int32_t TruncTo(double V)
{
    if (!std::isfinite(V))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(V), -2147483648.0, 2147483647.0));
}

// Negative sizes become 0 and large ones stop at 32767, the most an int16_t holds.
int16_t Clamp16(int32_t V)
{
    return static_cast<int16_t>(std::clamp(V, 0, 32767));
}

// Measuring and drawing both use this text, so a tab, for example, is as wide on screen as in the
// layout.
std::string CharText(char32_t Ch)
{
    // Control characters and DEL take a space's room.
    if (Ch <= 30 || Ch == 127)
        Ch = U' ';
    return U32ToUtf8(std::u32string(1, Ch));
}

}  // namespace

// Loads font and brush for one character. Uniform format or an index outside the text selects the
// defaults, and KeepColors leaves the canvas colours as they are.
void TIETextControl::SelectCharFont(TIECanvas& Canvas, int32_t Index)
{
    TFont& Font = *Canvas.Font();
    TBrush& Brush = *Canvas.Handle().Brush();
    if (FUniformFormat || Index < 0 || Index >= Length()) {
        Font.SetName(FDefaultFont.Name());
        Font.SetHeight(FDefaultFont.Height());
        Font.SetStyle(FDefaultFont.Style());
        if (!KeepColors) {
            Font.SetColor(FDefaultFont.Color());
            Brush.SetColor(FTextBrush.Color());
        }
        Brush.SetStyle(FTextBrush.Style());
        return;
    }
    const TIECharFormat& F = CharFormat(Index);
    Font.SetName(F.FontName);
    Font.SetHeight(F.FontHeight);
    Font.SetStyle(TFontStyles::FromMask(F.FontStyle));
    if (!KeepColors) {
        Font.SetColor(F.FontColor);
        Brush.SetColor(F.BackColor);
    }
    Brush.SetStyle(static_cast<TBrushStyle>(F.BackStyle));
}

// Fills the size part of one FLayout entry. Widths are remembered per format and character and
// metrics per format, so repeated characters need no new font selection or measurement.
void TIETextControl::MeasureChar(TIECanvas& Canvas, int32_t Index)
{
    TCharLayout& L = FLayout[static_cast<size_t>(Index)];
    // Any nonzero size means already measured. The minimum height of 1 set at the end makes this
    // hold for characters without width too.
    if (L.Height != 0 || L.Width != 0)
        return;
    const int32_t Format = FUniformFormat ? -1 : FIndices[static_cast<size_t>(Index)];
    const char32_t Ch = FText[static_cast<size_t>(Index)];
    // Format in the upper half, character in the lower: format 2 with 'A' gives 2 * 2^32 + 65.
    // Uniform text uses format -1 throughout.
    const uint64_t WidthKey = (static_cast<uint64_t>(static_cast<uint32_t>(Format)) << 32) | Ch;
    auto Width = FWidthMemo.find(WidthKey);
    auto Metric = FMetricMemo.find(Format);
    if (Width == FWidthMemo.end() || Metric == FMetricMemo.end())
        SelectCharFont(Canvas, Index);
    if (Width == FWidthMemo.end())
        Width = FWidthMemo.emplace(WidthKey, Clamp16(Canvas.TextWidth(CharText(Ch)))).first;
    if (Metric == FMetricMemo.end()) {
        const TTextMetric Tm = Canvas.Handle().TextMetrics();
        Metric = FMetricMemo
                     .emplace(Format, TMetricMemo{Clamp16(Tm.tmHeight),
                                                  static_cast<uint8_t>(std::clamp(Tm.tmInternalLeading, 0, 255)),
                                                  static_cast<uint8_t>(std::clamp(Tm.tmDescent, 0, 255))})
                     .first;
    }
    L.Width = Width->second;
    // A fixed height replaces the font's metrics but not the width. With Descent 0 the baseline
    // falls on the bottom of the line.
    if (FixedLineHeight != 0) {
        L.Height = Clamp16(FixedLineHeight);
        L.Leading = 0;
        L.Descent = 0;
    } else {
        L.Height = Metric->second.Height;
        L.Leading = Metric->second.Leading;
        L.Descent = Metric->second.Descent;
    }
    if (L.Height == 0)
        L.Height = 1;
}

// Works line by line in unzoomed units: measure up to the wrap, align, then store positions and
// draw. W and H are unzoomed as well. Zoom enters only when something is drawn and, at the very
// end, when the stored positions and the caret are scaled.
void TIETextControl::LayoutAndDraw(TIECanvas& Canvas, int32_t X, int32_t Y, int32_t W, int32_t H)
{
    if (W <= 1 || H <= 1)
        return;
    TCanvas& Cv = Canvas.Handle();
    const int32_t N = Length();
    // The extra entry is the place of a caret standing after the last character.
    FLayout.resize(FText.size() + 1);
    // Formats may have changed since the last layout.
    FMetricMemo.clear();
    // The keys hold format numbers, not contents, so a changed format would otherwise keep its old
    // widths. Characters that still have a size in FLayout are not measured again.
    FWidthMemo.clear();
    // Frame and fill of the area.
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetColor(FDefaultFont.Color());
    Canvas.Pen().SetStyle(FBorderPen.Style());
    if (!KeepColors)
        Canvas.Pen().SetColor(FBorderPen.Color());
    Canvas.Pen().SetMode(pmCopy);
    Canvas.Brush().SetColor(FBackBrush.Color());
    Canvas.Brush().SetStyle(FBackBrush.Style());
    Canvas.Rectangle(X, Y, X + Round(W * FZoom), Y + Round(H * FZoom));
    Canvas.Pen().SetStyle(psSolid);

    const double Wd = W, Hd = H;
    // Margins are percentages in the order left, top, right, bottom. With W 400 and 5 on both
    // sides, 400 - 20 - 20 - 2 leaves 358, and the text starts at offset 21.
    const int32_t UsableW = TruncTo(Wd - Wd * Margins[2] / 100 - Wd * Margins[0] / 100) - 2;
    const int32_t UsableH = TruncTo(Hd - Hd * Margins[3] / 100 - Hd * Margins[1] / 100) - 2;
    const int32_t LeftOff = TruncTo(Wd * Margins[0] / 100) + 1;
    const int32_t TopOff = TruncTo(Hd * Margins[1] / 100) + 1;
    const TRect Clip{X + LeftOff, Y + TopOff, X + LeftOff + TruncTo(UsableW * FZoom),
                     Y + TopOff + TruncTo(UsableH * FZoom)};
    const uint32_t SavedAlign = Cv.TextAlign();
    // Text is placed by its baseline, so characters of different sizes on one line stand level.
    Cv.SetTextAlign(TA_BASELINE);
    if (CollectText)
        FCollected.clear();

    const bool Zoomed = FZoom != 1.0;
    // Scales the distance from the area's origin, not the coordinate itself: with X 10 and zoom 2,
    // 35 becomes 10 + 50 = 60.
    const auto ZoomX = [&](int32_t Px) { return Zoomed ? X + TruncTo((Px - X) * FZoom) : Px; };
    const auto ZoomY = [&](int32_t Py) { return Zoomed ? Y + TruncTo((Py - Y) * FZoom) : Py; };

    int32_t LineTop = 0;
    int32_t Start = 0;
    bool Stop = UsableW <= 2 || UsableH <= 0;
    while (!Stop && Start < N) {
        // Measuring pass: where the line ends and how high it is.
        int32_t Width = 0, LineH = 0, MaxLead = 0, MaxDesc = 0;
        int32_t End = Start;
        // Stays -1 unless a line break or a wrap decides where the next line starts.
        int32_t Next = -1;
        while (End < N) {
            MeasureChar(Canvas, End);
            const TCharLayout& L = FLayout[static_cast<size_t>(End)];
            if (FText[static_cast<size_t>(End)] == U'\n') {
                // The break's own height counts, which gives an empty line its height; its width
                // is never added.
                LineH = std::max<int32_t>(LineH, L.Height);
                MaxLead = std::max<int32_t>(MaxLead, L.Leading);
                MaxDesc = std::max<int32_t>(MaxDesc, L.Descent);
                Next = End + 1;
                ++End;  // the line break is placed at the line's end
                break;
            }
            // Two units stay free at the right: with UsableW 100 and Width 90, a character 8 wide
            // already wraps.
            if (Width + L.Width + 2 >= UsableW) {
                // Goes back to the last space and breaks after it. In "one two three", if the 'h'
                // at 9 does not fit, the space at 7 makes End 8, so "three" moves down whole. A
                // line without a space breaks right before the character that did not fit.
                int32_t K = End - 1;
                while (K >= Start && FText[static_cast<size_t>(K)] != U' ')
                    --K;
                if (K >= Start)
                    End = K + 1;
                Next = End;
                break;
            }
            Width += L.Width;
            LineH = std::max<int32_t>(LineH, L.Height);
            MaxLead = std::max<int32_t>(MaxLead, L.Leading);
            MaxDesc = std::max<int32_t>(MaxDesc, L.Descent);
            ++End;
        }
        if (Next < 0)
            Next = End;
        // Without this exit Start would never advance and the loop would not end.
        if (End == Start) {
            // Not even the first character fits: the rest is not shown.
            break;
        }
        // Heights of the characters kept when a wrap moved the end back.
        if (LineH == 0)
            for (int32_t K = Start; K < End; ++K) {
                const TCharLayout& L = FLayout[static_cast<size_t>(K)];
                LineH = std::max<int32_t>(LineH, L.Height);
                MaxLead = std::max<int32_t>(MaxLead, L.Leading);
                MaxDesc = std::max<int32_t>(MaxDesc, L.Descent);
            }
        // Alignment of the line, from its last character (a closing line
        // break or trailing space left aside).
        int32_t Last = End - 1;
        // Last never drops below Start, so a line holding only a break still has a character to
        // take the alignment from.
        if (Last > Start && (FText[static_cast<size_t>(Last)] == U'\n' || FText[static_cast<size_t>(Last)] == U' '))
            --Last;
        int32_t LineWidth = 0;
        for (int32_t K = Start; K <= Last; ++K)
            if (FText[static_cast<size_t>(K)] != U'\n')
                LineWidth += FLayout[static_cast<size_t>(K)].Width;
        const uint8_t Align = FUniformFormat ? FAlignment : CharFormat(Last).Alignment;
        int32_t Offset = 0;
        double Factor = 1.0;
        // With UsableW 300 and LineWidth 120, right alignment shifts by 179 and centring by 90. A
        // line that is too wide stays at 0 and does not start left of the margin.
        if (Align == ietaRight)
            Offset = std::max(UsableW - LineWidth - 1, 0);
        else if (Align == ietaCenter)
            Offset = std::max((UsableW - LineWidth) / 2, 0);
        else if (Align == ietaJustify) {
            // The last line of a paragraph is not stretched.
            const bool ParagraphEnd = End >= N || FText[static_cast<size_t>(End - 1)] == U'\n';
            if (!ParagraphEnd && LineWidth > 0)
                Factor = static_cast<double>(UsableW) / (LineWidth + 1);
        }

        // Drawing pass.
        const int32_t Baseline = Y + TopOff + LineTop + LineH - MaxDesc;
        // Collected text covers visible lines only. Otherwise the loop goes on below the area
        // without drawing, because the caret and AutoHeight need those positions.
        if (LineTop >= UsableH && CollectText)
            break;
        int32_t Run = 0;
        for (int32_t K = Start; K < End; ++K) {
            TCharLayout& L = FLayout[static_cast<size_t>(K)];
            const int32_t Px = Factor != 1.0 ? TruncTo(Run * Factor) : Run;
            // Stored relative to the area, without X and Y, and L.Y is the top of the line, not
            // the baseline. PlaceCaret relies on both.
            L.X = Px + Offset + LeftOff;
            L.Y = LineTop + TopOff;
            L.LineHeight = Clamp16(LineH);
            const char32_t Ch = FText[static_cast<size_t>(K)];
            if (LineTop < UsableH && Ch != U'\n') {
                // Must come before the selection colours and the zoomed height, which alter the
                // same font and brush; each character thus starts from its own format.
                SelectCharFont(Canvas, K);
                TBrush& Brush = *Cv.Brush();
                const bool Selected = HasSelection() && K >= FSelStart && K < FSelEnd;
                if (Selected) {
                    // The XOR inverts each colour channel, so black text turns white. ColorToRGB
                    // comes first because a system colour is not a plain RGB value.
                    Canvas.Font()->SetColor(ColorToRGB(Canvas.Font()->Color()) ^ 0xFFFFFF);
                    Brush.SetColor(ColorToRGB(Brush.Color()) ^ 0xFFFFFF);
                    Brush.SetStyle(bsSolid);
                }
                // Scales the size but keeps the sign, since a negative font height measures
                // characters and a positive one cells: -12 at zoom 1.5 becomes -18. The size never
                // falls below 1.
                if (Zoomed)
                    Canvas.Font()->SetHeight(std::max(std::abs(TruncTo(Canvas.Font()->Height() * FZoom)), 1) *
                                             (Canvas.Font()->Height() < 0 ? -1 : 1));
                const int32_t Dx = X + L.X;
                Cv.SetTextAlign(TA_BASELINE);
                Canvas.ClippedTextOut(Clip, ZoomX(Dx), ZoomY(Baseline), CharText(Ch));
                // The gap a justified line opens after the character takes
                // the character's background.
                if (Factor != 1.0 && Brush.Style() == bsSolid && K + 1 < End) {
                    // With Factor 1.5, Run 100 and width 10, the character covers 150 to 160 and
                    // the next starts at 165, so 5 units are filled.
                    const int32_t NextX = TruncTo((Run + L.Width) * Factor);
                    if (NextX > Px + L.Width) {
                        // The narrower clip region is meant for this fill alone, so the device
                        // context is saved and restored around it.
                        const int32_t Saved = Cv.SaveDC();
                        Cv.IntersectClipRect(Clip);
                        Cv.FillRect(TRect{ZoomX(Dx + L.Width), ZoomY(Y + TopOff + LineTop),
                                          ZoomX(Dx + (NextX - Px)), ZoomY(Y + TopOff + LineTop + LineH)});
                        Cv.RestoreDC(Saved);
                    }
                }
                if (CollectText)
                    FCollected += CharText(Ch);
            }
            Run += Ch == U'\n' ? 0 : L.Width;
        }
        // Wrapped lines get a line end too, so the collected text shows the lines as laid out, not
        // the paragraphs.
        if (CollectText)
            FCollected += '\n';
        LineTop += LineH + LineSpacing;
        Start = Next;
        // A closing line break opens an empty last line.
        if (Start == N && N > 0 && FText[static_cast<size_t>(N - 1)] == U'\n') {
            TCharLayout& E = FLayout[static_cast<size_t>(N)];
            E.X = LeftOff;
            E.Y = LineTop + TopOff;
            E.LineHeight = Clamp16(LineH);
        }
        // AutoHeight: the control grows to show the text.
        if (AutoHeight && Visible() && Parent() != nullptr && LineTop > UsableH) {
            // Adds the top offset, the bottom margin and the two units taken off UsableH, then
            // converts to pixels. The height is only set when the text overflows, so this code
            // does not shrink the control.
            const int32_t Bottom = TopOff + LineTop + TruncTo(Hd * Margins[3] / 100) + 2;
            SetHeight(TruncTo(Bottom * FZoom));
        }
    }
    Cv.SetTextAlign(SavedAlign);
    // Must run before the scaling below, since it reads unzoomed positions and its results are
    // scaled with them.
    PlaceCaret(LeftOff, TopOff);
    if (Zoomed) {
        for (TCharLayout& L : FLayout) {
            // Negative positions mark characters that were not placed; they stay unscaled so that
            // the mark survives.
            if (L.X >= 0)
                L.X = TruncTo(L.X * FZoom);
            if (L.Y >= 0)
                L.Y = TruncTo(L.Y * FZoom);
        }
        FCaretX = TruncTo(FCaretX * FZoom);
        FCaretY = TruncTo(FCaretY * FZoom);
        FCaretHeight = TruncTo(FCaretHeight * FZoom);
    }
}

// Takes the caret's position from FLayout, so it must follow the layout loop.
void TIETextControl::PlaceCaret(int32_t LeftOffset, int32_t TopOffset)
{
    const int32_t N = Length();
    const int32_t C = std::clamp(FCaret, 0, N);
    const TCharLayout& At = FLayout[static_cast<size_t>(C)];
    // The entry at N is filled only after a closing line break, so a caret at the very end uses it
    // only in that case.
    if (At.Y >= 0 && (C < N || (N > 0 && FText.back() == U'\n'))) {
        FCaretX = At.X;
        FCaretY = At.Y;
        FCaretHeight = At.LineHeight;
        return;
    }
    // After the last character the caret stands at its right edge: X 50 and width 8 give 58.
    if (C == N && N > 0 && FLayout[static_cast<size_t>(N - 1)].Y >= 0) {
        const TCharLayout& L = FLayout[static_cast<size_t>(N - 1)];
        FCaretX = L.X + L.Width;
        FCaretY = L.Y;
        FCaretHeight = L.LineHeight;
        return;
    }
    // Reached with empty text, or when the characters around the caret were not placed. The caret
    // then goes to the top left corner, as high as the fixed line or the default font.
    FCaretX = LeftOffset;
    FCaretY = TopOffset;
    TCanvas Measure;
    Measure.SetFont(FDefaultFont);
    FCaretHeight = FixedLineHeight != 0 ? FixedLineHeight : Measure.TextMetrics().tmHeight;
}

void TIETextControl::PaintBackground()
{
    const int32_t W = std::max(ClientWidth(), 1), H = std::max(ClientHeight(), 1);
    if (FBackBuffer->Width() != W || FBackBuffer->Height() != H)
        FBackBuffer->SetSize(W, H);
    TCanvas& Cv = *FBackBuffer->Canvas();
    // The bitmap is read at the control's own Left and Top, so the piece shown matches the
    // control's place. A patterned brush is then painted over it.
    if (FBackBrush.Style() != bsSolid && BackgroundBitmap != nullptr)
        Cv.CopyRect(TRect{0, 0, W, H}, *BackgroundBitmap->Canvas(), TRect{Left(), Top(), Left() + W, Top() + H});
    if (FBackBrush.Style() != bsClear) {
        Cv.Brush()->Assign(FBackBrush);
        Cv.FillRect(TRect{0, 0, W, H});
    }
}

// Divides the client size by the zoom, so 600 pixels at zoom 2 are laid out as 300 units.
void TIETextControl::RenderBackBuffer()
{
    PaintBackground();
    TIECanvas Canvas(*FBackBuffer->Canvas(), true, false);
    LayoutAndDraw(Canvas, 0, 0, TruncTo(ClientWidth() / FZoom), TruncTo(ClientHeight() / FZoom));
}

// Lets code that needs positions have them before the next paint. A wrong entry count or an
// unplaced first character means the layout is stale; for empty text the caret height tells
// whether one was made.
void TIETextControl::EnsureLayout()
{
    if (FLayout.size() != FText.size() + 1 || (!FText.empty() && FLayout[0].Y < 0) ||
        (FText.empty() && FLayout[0].Y < 0 && FCaretHeight == 0))
        RenderBackBuffer();
}

// Renders anew each time and copies the finished image in one step. The caret inverts screen
// pixels only and never enters the back buffer.
void TIETextControl::Paint()
{
    if (!Visible() || Parent() == nullptr)
        return;
    RenderBackBuffer();
    TCanvas& Cv = *Canvas();
    Cv.Draw(0, 0, *FBackBuffer);
    // The caret is part of the paint, over the text.
    if (FFocused && FCaretHeight > 0)
        PatBlt(Cv, FCaretX, FCaretY, 2, FCaretHeight, DSTINVERT);
}

// Only discards the layout and asks for a repaint; the work is done by the next Paint or
// EnsureLayout, so several calls in a row stay cheap.
void TIETextControl::Update()
{
    ClearLayoutFrom(0);
    Invalidate();
}

// Wrapping and alignment depend on the client size, so a new size needs a new layout.
void TIETextControl::WMSize()
{
    TCustomControl::WMSize();
    Update();
}

// True tells Windows that the background is dealt with, which avoids a flash of background before
// each paint.
bool TIETextControl::WMEraseBkgnd(TCanvas& Canvas)
{
    (void)Canvas;
    return true;  // the paint covers every pixel
}
