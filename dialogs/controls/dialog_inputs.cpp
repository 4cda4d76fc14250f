#include "dialogs/controls/dialog_inputs.h"

#include <algorithm>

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
    FMax = std::max(Min, Max);
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetPosition(int32_t Value)
{
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
    CallEvent(OnChange, this);
}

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
    const int64_t Range = std::max<int64_t>(int64_t(FMax) - FMin, 1);
    const int32_t X = 6 + int32_t(int64_t(FPosition - FMin) * Span / Range);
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
        SetPosition(FPosition - 1);
        Key = 0;
    } else if (Key == VK_RIGHT || Key == VK_UP) {
        SetPosition(FPosition + 1);
        Key = 0;
    }
    TCustomControl::KeyDown(Key, Shift);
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
    const int32_t Top = C.TextHeight("Xg") / 2;
    C.Brush()->SetStyle(bsClear);
    C.Pen()->SetColor(clBtnShadow);
    C.Rectangle(0, Top, R.Width() - 1, R.Height() - 1);
    C.Pen()->SetColor(clBtnHighlight);
    C.Rectangle(1, Top + 1, R.Width(), R.Height());
    C.Brush()->SetStyle(bsSolid);
    if (!Caption().empty()) {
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
    C.Pen()->SetColor(clBtnShadow);
    C.MoveTo(0, R.Bottom - 1);
    C.LineTo(0, 0);
    C.LineTo(R.Right - 1, 0);
    C.Pen()->SetColor(clBtnHighlight);
    C.LineTo(R.Right - 1, R.Bottom - 1);
    C.LineTo(0, R.Bottom - 1);
}
