// The separator line.

#include "controls/RzBckgnd.h"
#include "controls/RzGrafx.h"
#include "platform/bitmap.h"

TRzSeparator::TRzSeparator(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 200, 2);
    SetColor(clBtnFace);
    // Needs the Color set one line earlier, because the gradient takes one of its two end colours
    // from Color().
    UpdateGradient();
}

// Derives FDirection, FStartColor and FStopColor from the orientation, the highlight location,
// FHighlightColor and Color(). Paint uses the three as stored, so a change to one of these inputs
// must be followed by a call here before the next repaint.
void TRzSeparator::UpdateGradient()
{
    // A horizontal line varies along its length (columns), a vertical one
    // along its rows.
    const bool Horizontal = FOrientation == orHorizontal;
    switch (FHighlightLocation) {
    case hlCenter:
        FDirection = Horizontal ? gdVerticalCenter : gdHorizontalCenter;
        FStartColor = Color();
        FStopColor = FHighlightColor;
        break;
    // The two end cases share a direction and differ only in which colour comes first: here
    // FHighlightColor starts the run at the left or top, and hlLowerRight puts it at the other
    // end.
    case hlUpperLeft:
        FDirection = Horizontal ? gdVerticalEnd : gdHorizontalEnd;
        FStartColor = FHighlightColor;
        FStopColor = Color();
        break;
    case hlLowerRight:
        FDirection = Horizontal ? gdVerticalEnd : gdHorizontalEnd;
        FStartColor = Color();
        FStopColor = FHighlightColor;
        break;
    }
}

void TRzSeparator::SetHighlightColor(TColor Value)
{
    if (Value == FHighlightColor)
        return;
    FHighlightColor = Value;
    UpdateGradient();
    Invalidate();
}

void TRzSeparator::SetHighlightLocation(TRzHighlightLocation Value)
{
    if (Value == FHighlightLocation)
        return;
    FHighlightLocation = Value;
    UpdateGradient();
    Invalidate();
}

// The derived gradient does not depend on this flag, so a repaint is enough.
void TRzSeparator::SetShowGradient(bool Value)
{
    if (Value == FShowGradient)
        return;
    FShowGradient = Value;
    Invalidate();
}

void TRzSeparator::SetOrientation(TOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    if (ComponentState().Contains(csLoading))
        return;  // the stored size already fits; Loaded derives the gradient
    // Height goes in as the new width and Width as the new height: 200 by 2 becomes 2 by 200, with
    // the top left corner kept.
    SetBounds(Left(), Top(), Height(), Width());
    UpdateGradient();
    Invalidate();
}

void TRzSeparator::Loaded()
{
    TGraphicControl::Loaded();
    UpdateGradient();
}

void TRzSeparator::CMColorChanged()
{
    TGraphicControl::CMColorChanged();
    UpdateGradient();
    Invalidate();
}

void TRzSeparator::Paint()
{
    TCanvas& C = *Canvas();
    const TRect Client = ClientRect();
    // One flat fill covers two cases: with the gradient switched off it uses Color(), and with it
    // on but no full colour display it uses FStopColor, which is FHighlightColor for hlCenter.
    if (!FShowGradient || !HasFullColorDisplay()) {
        C.Brush()->SetStyle(bsSolid);
        C.Brush()->SetColor(FShowGradient ? FStopColor : Color());
        C.FillRect(Client);
        return;
    }
    // A control of zero width or height still gets a bitmap of at least 1 by 1.
    const int32_t W = Width() > 0 ? Width() : 1;
    const int32_t H = Height() > 0 ? Height() : 1;
    TBitmap Work;
    Work.SetPixelFormat(pf24bit);
    Work.SetSize(W, H);
    TCanvas& B = *Work.Canvas();
    if (ComponentState().Contains(csDesigning)) {
        B.Pen()->SetStyle(psDash);
        B.Brush()->SetStyle(bsClear);
        B.Rectangle(0, 0, W, H);
        B.Pen()->SetStyle(psSolid);
    }
    PaintGradientRect(B, Rect(0, 0, W, H), FDirection, FStartColor, FStopColor, 1);
    C.Draw(0, 0, Work);
}

bool TRzSeparator::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "HighlightColor")) {
        SetHighlightColor(static_cast<TColor>(Value));
        return true;
    }
    if (SamePropertyName(Name, "HighlightLocation")) {
        SetHighlightLocation(static_cast<TRzHighlightLocation>(Value));
        return true;
    }
    if (SamePropertyName(Name, "Orientation")) {
        SetOrientation(static_cast<TOrientation>(Value));
        return true;
    }
    if (SamePropertyName(Name, "ShowGradient")) {
        SetShowGradient(Value != 0);
        return true;
    }
    return TGraphicControl::SetPublishedOrdinal(Name, Value);
}

bool TRzSeparator::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "HighlightColor"))
        Value = FHighlightColor;
    else if (SamePropertyName(Name, "HighlightLocation"))
        Value = FHighlightLocation;
    else if (SamePropertyName(Name, "Orientation"))
        Value = FOrientation;
    else if (SamePropertyName(Name, "ShowGradient"))
        Value = FShowGradient;
    else
        return TGraphicControl::GetPublishedOrdinal(Name, Value);
    // Reached only after a branch above has set Value; an unknown name has already returned the
    // base class's answer.
    return true;
}
