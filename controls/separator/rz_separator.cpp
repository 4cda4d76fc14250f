// The separator line.

#include "controls/common/RzGrafx.h"
#include "controls/common/rz_published.h"
#include "controls/separator/RzBckgnd.h"
#include "platform/graphics/bitmap.h"

TRzSeparator::TRzSeparator(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 200, 2);
    SetColor(clBtnFace);
    UpdateGradient();
}

// Turns the properties into what Paint hands to PaintGradientRect. A vertical line with
// hlLowerRight, for example, gets gdHorizontalEnd from Color() to FHighlightColor, so the
// highlight lies at the bottom.
void TRzSeparator::UpdateGradient()
{
    // A horizontal line varies along its length (columns), a vertical one
    // along its rows.
    const bool Horizontal = FOrientation == orHorizontal;
    switch (FHighlightLocation) {
    // With the centre directions FStartColor belongs to the two ends and FStopColor to the middle,
    // so the highlight goes into FStopColor.
    case hlCenter:
        FDirection = Horizontal ? gdVerticalCenter : gdHorizontalCenter;
        FStartColor = Color();
        FStopColor = FHighlightColor;
        break;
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
    // FHighlightColor must already hold the new value when UpdateGradient runs, since that reads
    // the field. An unchanged value ends the call with no repaint.
    if (!StoreChanged(FHighlightColor, Value))
        return;
    UpdateGradient();
    Invalidate();
}

void TRzSeparator::SetHighlightLocation(TRzHighlightLocation Value)
{
    if (!StoreChanged(FHighlightLocation, Value))
        return;
    UpdateGradient();
    Invalidate();
}

void TRzSeparator::SetShowGradient(bool Value)
{
    if (!StoreChanged(FShowGradient, Value))
        return;
    Invalidate();
}

// Swapping the size during loading would turn a stored 2 by 200 vertical line into 200 by 2, so
// the steps after the csLoading test are for later changes only.
void TRzSeparator::SetOrientation(TOrientation Value)
{
    if (!StoreChanged(FOrientation, Value))
        return;
    if (ComponentState().Contains(csLoading))
        return;  // the stored size already fits; Loaded derives the gradient
    SetBounds(Left(), Top(), Height(), Width());
    UpdateGradient();
    Invalidate();
}

void TRzSeparator::Loaded()
{
    TGraphicControl::Loaded();
    // Needed because SetOrientation leaves the gradient of the old orientation in place while
    // csLoading is set.
    UpdateGradient();
}

// Color is one end of the gradient, so FStartColor or FStopColor goes stale when it changes; they
// are renewed before the repaint is requested.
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
    if (!FShowGradient || !HasFullColorDisplay()) {
        C.Brush()->SetStyle(bsSolid);
        C.Brush()->SetColor(FShowGradient ? FStopColor : Color());
        C.FillRect(Client);
        return;
    }
    const int32_t W = Width() > 0 ? Width() : 1;
    const int32_t H = Height() > 0 ? Height() : 1;
    // The gradient is built in an off-screen bitmap and copied in a single Draw, so its bands do
    // not appear one by one on screen.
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
    using S = TRzSeparator;
    if (SamePropertyName(Name, "HighlightColor")) return PutPublished(this, &S::SetHighlightColor, Value);
    if (SamePropertyName(Name, "HighlightLocation")) return PutPublished(this, &S::SetHighlightLocation, Value);
    if (SamePropertyName(Name, "Orientation")) return PutPublished(this, &S::SetOrientation, Value);
    if (SamePropertyName(Name, "ShowGradient")) return PutPublished(this, &S::SetShowGradient, Value);
    return TGraphicControl::SetPublishedOrdinal(Name, Value);
}

bool TRzSeparator::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // A property added to the setter needs its row here as well to be readable by name.
    const TPublishedOrdinals Published = {
        {"HighlightColor", FHighlightColor},
        {"HighlightLocation", FHighlightLocation},
        {"Orientation", FOrientation},
        {"ShowGradient", FShowGradient},
    };
    // The base class is asked only when the table lacks the name.
    return FindPublished(Name, Published, Value) || TGraphicControl::GetPublishedOrdinal(Name, Value);
}
