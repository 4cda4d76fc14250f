/*
 * Draws and drives the dialogs' input controls: a track bar, a pair of up and down arrows tied to
 * an edit, a group frame and a colour swatch. The first two turn mouse and key input into a
 * number, which SetPosition holds within the range. The track bar reports a change through
 * OnChange, while the arrows write the number into the edit and read it back before each step, so
 * typed text counts. The last two only paint.
 */
#include "dialogs/controls/dialog_inputs.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphics.h"
#include "platform/windowing/loop/messages.h"

// ---- TTrackBar

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 150, 25);
    SetTabStop(true);
}

void TTrackBar::SetRange(int32_t Min, int32_t Max)
{
    FMin = Min;
    // A maximum below Min is raised to Min, which std::clamp in SetPosition needs.
    FMax = std::max(Min, Max);
    // Pulls the position into the new range, and fires OnChange if that moves it.
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetPosition(int32_t Value)
{
    Value = std::clamp(Value, FMin, FMax);
    // OnChange fires only for a real change, so a handler that sets the same value again does not
    // loop.
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
    CallEvent(OnChange, this);
}

// Turns a pixel into a position, the reverse of the thumb placement in Paint. The track has a
// 6-pixel margin at both ends, and X beyond them counts as the end. Adding Span / 2 rounds to the
// nearest position: at width 150 and range 0..100, Span is 138 and X = 75 gives (69 * 100 + 69) /
// 138 = 50.
int32_t TTrackBar::PositionAt(int32_t X) const
{
    const int32_t Span = std::max(Width() - 12, 1);
    const int64_t Range = int64_t(FMax) - FMin;
    return FMin + int32_t((int64_t(std::clamp(X - 6, 0, Span)) * Range + Span / 2) / Span);
}

void TTrackBar::Paint()
{
    TCanvas& C = *Canvas();
    const TRect R = ClientRect();
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    const int32_t Mid = R.Height() / 2;
    C.Pen()->SetColor(clBtnShadow);
    C.MoveTo(6, Mid - 1);
    C.LineTo(R.Width() - 6, Mid - 1);
    C.Pen()->SetColor(clBtnHighlight);
    C.MoveTo(6, Mid);
    C.LineTo(R.Width() - 6, Mid);
    const int32_t Span = std::max(R.Width() - 12, 1);
    // At least 1, so a range of a single value does not divide by zero; the thumb then sits at the
    // left end.
    const int64_t Range = std::max<int64_t>(int64_t(FMax) - FMin, 1);
    const int32_t X = 6 + int32_t(int64_t(FPosition - FMin) * Span / Range);
    // The thumb stays at least 8 pixels high, however small ThumbLength is.
    const int32_t Half = std::max(ThumbLength, 8) / 2;
    C.Brush()->SetColor(Enabled() ? clBtnFace : clBtnShadow);
    C.Pen()->SetColor(clWindowText);
    C.Rectangle(X - 4, Mid - Half, X + 5, Mid + Half);
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    FDragging = true;
    // The thumb jumps to the pointer at once, and MouseMove then follows it until the button is
    // released.
    SetPosition(PositionAt(X));
}

void TTrackBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (FDragging)
        SetPosition(PositionAt(X));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    FDragging = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TTrackBar::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_LEFT || Key == VK_DOWN) {
        // SetPosition holds the value at the ends, so a key press there changes nothing but is
        // still used up.
        SetPosition(FPosition - 1);
        Key = 0;
    } else if (Key == VK_RIGHT || Key == VK_UP) {
        SetPosition(FPosition + 1);
        Key = 0;
    }
    TCustomControl::KeyDown(Key, Shift);
}

// ---- TUpDown

namespace {

constexpr int32_t UpDownWidth = 16;

// The whole text as a number (surrounding blanks allowed), else Fallback.
int32_t EditNumber(const std::string& Text, int32_t Fallback)
{
    const size_t First = Text.find_first_not_of(' ');
    const size_t Last = Text.find_last_not_of(' ');
    // Text of blanks only leaves both First and Last at npos, so it must be caught before they are
    // used as offsets.
    if (First == std::string::npos)
        return Fallback;
    int64_t Value = 0;
    const char* Begin = Text.data() + First;
    const char* End = Text.data() + Last + 1;
    const auto [Stop, Error] = std::from_chars(Begin, End, Value);
    // Stop short of End means trailing characters, so "12a" gives Fallback, as does a number too
    // big for 64 bits. One that fits 64 bits but not 32 is clamped: 5000000000 becomes 2147483647.
    if (Error != std::errc() || Stop != End)
        return Fallback;
    return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

}  // namespace

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, UpDownWidth, 21);
}

// Places the arrows inside the space the edit had: an edit 80 pixels wide shrinks to 64 and the
// arrows take the other 16. Each call narrows the edit passed in and wraps its key handler once
// more. The handler holds this, so the object must live as long as the edit can receive keys.
void TUpDown::SetAssociate(TCustomEdit* Edit)
{
    FAssociate = Edit;
    if (!Edit)
        return;
    SetParent(Edit->Parent());
    const int32_t EditWidth = std::max(Edit->Width() - UpDownWidth, UpDownWidth);
    Edit->SetWidth(EditWidth);
    SetBounds(Edit->Left() + EditWidth, Edit->Top(), UpDownWidth, Edit->Height());
    // The arrow keys in the edit step as the arrows do; whatever handled
    // the edit's keys before still sees the others.
    Edit->OnKeyDown = [this, Before = Edit->OnKeyDown](TObject* Sender, uint16_t& Key, TShiftState Shift) {
        if (Key == VK_UP || Key == VK_DOWN) {
            if (Enabled())
                Step(Key == VK_UP);
            // Used up even when the arrows are disabled, so the earlier handler never sees these
            // two keys.
            Key = 0;
            return;
        }
        if (Before)
            Before(Sender, Key, Shift);
    };
}

void TUpDown::SetRange(int32_t Min, int32_t Max)
{
    FMin = Min;
    FMax = std::max(Min, Max);
    // Only the stored position is clamped; the edit's text stays as it is until the next
    // SetPosition.
    FPosition = std::clamp(FPosition, FMin, FMax);
}

void TUpDown::SetPosition(int32_t Value)
{
    FPosition = std::clamp(Value, FMin, FMax);
    // An edit that already shows the number is not rewritten; text such as " 7" differs from "7"
    // and is normalised.
    if (FAssociate && FAssociate->Text() != std::to_string(FPosition))
        FAssociate->SetText(std::to_string(FPosition));
}

void TUpDown::Step(bool Up)
{
    // Starts from what the user typed, not from the last stored position, which serves only when
    // the text is no number.
    const int32_t Current = FAssociate ? EditNumber(FAssociate->Text(), FPosition) : FPosition;
    // 64 bits keep the sum from overflowing near the 32-bit limits. With "250" typed, a range of
    // 0..100 and Increment 1, a step up gives 251 and is stored as 100.
    const int64_t Next = int64_t(Current) + (Up ? Increment : -int64_t(Increment));
    SetPosition(int32_t(std::clamp<int64_t>(Next, FMin, FMax)));
}

void TUpDown::Paint()
{
    TCanvas& C = *Canvas();
    const TRect R = ClientRect();
    // With an odd height the lower arrow gets the extra row: 21 splits into 10 and 11.
    const int32_t Half = R.Height() / 2;
    for (int32_t Arrow = 0; Arrow < 2; ++Arrow) {
        TRect Face{0, Arrow == 0 ? 0 : Half, R.Width(), Arrow == 0 ? Half : R.Height()};
        // FPressed is 1 for the upper arrow, -1 for the lower and 0 for neither.
        const bool Sunken = FPressed == (Arrow == 0 ? 1 : -1);
        C.Brush()->SetColor(clBtnFace);
        C.FillRect(Face);
        DrawEdge(C, Face, Sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // A small triangle pointing up or down in the middle of the face.
        const int32_t Cx = (Face.Left + Face.Right) / 2, Cy = (Face.Top + Face.Bottom) / 2;
        const int32_t Dy = Arrow == 0 ? -1 : 1;
        C.Brush()->SetColor(Enabled() ? clWindowText : clGrayText);
        C.Pen()->SetColor(Enabled() ? clWindowText : clGrayText);
        // Dy points towards the tip: for the upper arrow the base lies at Cy + 1 and the tip at Cy
        // - 2.
        C.Polygon({{Cx - 3, Cy - Dy}, {Cx + 3, Cy - Dy}, {Cx, Cy + 2 * Dy}});
    }
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    // Splits at the same height as Paint, so the half that is hit is the half drawn sunken. A
    // press makes one step.
    FPressed = Y < Height() / 2 ? 1 : -1;
    Invalidate();
    Step(FPressed > 0);
}

void TUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    FPressed = 0;
    Invalidate();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::Paint()
{
    TCanvas& C = *Canvas();
    C.SetFont(*Font());
    const TRect R = ClientRect();
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    // The frame's top line runs through the middle of the caption's height.
    const int32_t Top = C.TextHeight("Xg") / 2;
    C.Brush()->SetStyle(bsClear);
    C.Pen()->SetColor(clBtnShadow);
    // The two outlines, one pixel apart, give an etched line. The clear brush matters here: a
    // solid one would fill the inside with each rectangle.
    C.Rectangle(0, Top, R.Width() - 1, R.Height() - 1);
    C.Pen()->SetColor(clBtnHighlight);
    C.Rectangle(1, Top + 1, R.Width(), R.Height());
    C.Brush()->SetStyle(bsSolid);
    if (!Caption().empty()) {
        // The solid background behind the text wipes out the piece of frame the caption covers.
        C.Brush()->SetColor(Color());
        C.Font()->SetColor(Enabled() ? clWindowText : clGrayText);
        C.TextOut(8, 0, Caption());
    }
}

// ---- TColorPanel

TColorPanel::TColorPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 41, 21);
}

void TColorPanel::Paint()
{
    TCanvas& C = *Canvas();
    const TRect R = ClientRect();
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    // Shadow at the top and left with highlight at the bottom and right makes the swatch look
    // sunken.
    C.Pen()->SetColor(clBtnShadow);
    C.MoveTo(0, R.Bottom - 1);
    C.LineTo(0, 0);
    C.LineTo(R.Right - 1, 0);
    C.Pen()->SetColor(clBtnHighlight);
    C.LineTo(R.Right - 1, R.Bottom - 1);
    C.LineTo(0, R.Bottom - 1);
}
