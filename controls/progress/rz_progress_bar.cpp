/*
 * Keeps the progress bar's state and paints it. A setter stores its value through StoreChanged and
 * redraws only on a change; part counts are turned into a percent and end in SetPercent, which
 * notifies before it repaints. Paint reads the stored fields, draws frame, inner ring and bar into
 * a bitmap, then copies that to the control. Outside loading, TotalParts has to be set before
 * PartsComplete or Percent, because it caps the first and resets both.
 */
#include <algorithm>
#include <memory>

#include "controls/progress/RzPrgres.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/themes.h"

TRzCustomProgressBar::TRzCustomProgressBar(TComponent* AOwner)
    : TGraphicControl(AOwner), TRzFrameControllerClient(this)
{
    // Paint covers the whole client area, so the parent need not be drawn behind the bar.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    // In a constructor this reaches this class's own SetBounds, so 200 by 24 also settles the
    // orientation as horizontal.
    SetBounds(Left(), Top(), 200, 24);
}

TRzCustomProgressBar::~TRzCustomProgressBar() = default;

void TRzCustomProgressBar::SetBackColor(TColor Value) { ChangeAndRepaint(FBackColor, Value); }

void TRzCustomProgressBar::SetBarColor(TColor Value)
{
    if (!StoreChanged(FBarColor, Value))
        return;
    Font()->SetColor(Value);
    Repaint();
}

void TRzCustomProgressBar::SetBarStyle(TBarStyle Value)
{
    if (!StoreChanged(FBarStyle, Value))
        return;
    // Both settings are overwritten on a change of style, so a caller who wants other values sets
    // them after BarStyle. Writing the fields directly keeps it to one repaint.
    FShowPercent = Value == bsTraditional || Value == bsGradient;
    FInteriorOffset = Value == bsLED ? 1 : 0;
    Repaint();
}

void TRzCustomProgressBar::SetBevelWidth(int32_t Value) { ChangeAndRepaint(FBevelWidth, std::max(Value, 1)); }
void TRzCustomProgressBar::SetBorderColor(TColor Value) { ChangeAndRepaint(FBorderColor, Value); }
void TRzCustomProgressBar::SetBorderInner(TFrameStyleEx Value) { ChangeAndRepaint(FBorderInner, Value); }
void TRzCustomProgressBar::SetBorderOuter(TFrameStyleEx Value) { ChangeAndRepaint(FBorderOuter, Value); }
void TRzCustomProgressBar::SetBorderWidth(int32_t Value) { ChangeAndRepaint(FBorderWidth, std::max(Value, 0)); }

void TRzCustomProgressBar::SetFlatColor(TColor Value) { ChangeAndInvalidate(FFlatColor, Value); }
void TRzCustomProgressBar::SetFlatColorAdjustment(int32_t Value) { ChangeAndInvalidate(FFlatColorAdjustment, Value); }

void TRzCustomProgressBar::SetInteriorOffset(uint8_t Value) { ChangeAndRepaint(FInteriorOffset, Value); }
void TRzCustomProgressBar::SetNumSegments(int32_t Value) { ChangeAndRepaint(FNumSegments, std::clamp(Value, 1, 100)); }
void TRzCustomProgressBar::SetOrientation(TOrientation Value) { ChangeAndRepaint(FOrientation, Value); }

void TRzCustomProgressBar::SetPartsComplete(uint32_t Value)
{
    if (Value == FPartsComplete)
        return;
    // The cap uses the total as it stands now: with TotalParts still 0 any value is stored as 0.
    FPartsComplete = std::min(Value, FTotalParts);
    // The zero test keeps PercentOfParts from dividing by 0. While loading, Percent stays as it
    // is.
    if (!Loading() && FTotalParts != 0)
        SetPercent(PercentOfParts(FPartsComplete, FTotalParts));
}

void TRzCustomProgressBar::SetPercent(uint16_t Value)
{
    if (!StoreChanged(FPercent, Value))
        return;
    // The field already holds the new value, so a handler that reads Percent sees it, and whatever
    // the handler changes is included in the repaint that follows.
    PercentChanged();
    Repaint();
}

void TRzCustomProgressBar::PercentChanged()
{
    // Calling an empty std::function would throw.
    if (OnChange)
        OnChange(this, FPercent);
}

void TRzCustomProgressBar::SetShowPercent(bool Value) { ChangeAndRepaint(FShowPercent, Value); }

void TRzCustomProgressBar::SetTotalParts(uint32_t Value)
{
    // A new total starts a new run, even when it equals the old one.
    FTotalParts = Value;
    // While loading only the total is stored, so PartsComplete and Percent values already read are
    // kept.
    if (!Loading()) {
        FPartsComplete = 0;
        // OnChange fires here only if the bar was not already at 0.
        SetPercent(0);
    }
}

void TRzCustomProgressBar::SetThemeAware(bool Value) { ChangeAndInvalidate(FThemeAware, Value); }

void TRzCustomProgressBar::FrameSettingsChanged()
{
    // The bar has no sides or bevel colours to take, takes the frame style
    // and colour without repainting, and shows the colour as its BackColor.
    const TRzFrameController* FC = VisibleFrameController();
    if (FC == nullptr)
        return;
    const TRzFrameControllerNotifications N = FrameControllerNotifications();
    if (N.Contains(fcpFrameStyle))
        FBorderOuter = FC->FrameStyle();
    if (N.Contains(fcpFrameColor)) {
        FFlatColor = FC->FrameColor();
        // The control's own adjustment, 30 by default, must not carry over to the controller's
        // colour.
        FFlatColorAdjustment = 0;
    }
    // This setter can repaint at once, so the frame fields are stored before it.
    if (N.Contains(fcpColor))
        SetBackColor(FC->Color());
    if (N.Contains(fcpParentColor))
        SetParentColor(FC->ParentColor());
    Invalidate();
}

void TRzCustomProgressBar::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Read back after the base class has applied the size. A square bar counts as horizontal, and
    // an Orientation set by hand lasts only until the next call.
    SetOrientation(Height() > Width() ? orVertical : orHorizontal);
}

void TRzCustomProgressBar::Paint()
{
    // Drawn off screen and copied in one piece, so the bar never flickers.
    TBitmap buffer;
    buffer.SetSize(Width(), Height());
    TCanvas& C = *buffer.Canvas();
    C.SetFont(*Font());
    TRect R = ClientRect();

    // Visual styles never apply here (ThemeServicesEnabled is false), so
    // the bar always takes the classic drawing.
    C.Brush()->SetColor(FBorderColor);
    C.FillRect(R);
    const TColor parentColor = Parent() != nullptr ? Parent()->Color() : clBtnFace;
    // The returned rectangle is what the frame leaves free; everything below draws inside it.
    R = PaintBorderPair(C, R, FBorderOuter, FBorderInner, FBorderWidth, sdAllSides, FBevelWidth, FBorderColor,
                        clBtnHighlight, clBtnShadow, FFlatColor, FFlatColorAdjustment, FBackColor, parentColor,
                        false, true);
    // A ring as wide as the offset, in BackColor, separates frame and bar; psInsideFrame keeps a
    // wide pen within R.
    if (FInteriorOffset > 0) {
        C.Pen()->SetColor(FBackColor);
        C.Pen()->SetStyle(psInsideFrame);
        C.Pen()->SetWidth(FInteriorOffset);
        C.Brush()->SetStyle(bsClear);
        C.Rectangle(R);
        // DrawLEDBar sets the pen's style and colour but not its width, so the width must be back
        // at 1 here.
        C.Pen()->SetWidth(1);
        C.Pen()->SetStyle(psSolid);
        C.Brush()->SetStyle(bsSolid);
    }
    // The uint8_t is promoted to int before the minus, so an offset of 1 gives -1 and shrinks R by
    // one pixel on each side.
    InflateRect(R, -FInteriorOffset, -FInteriorOffset);

    switch (FBarStyle) {
    case bsTraditional:
        DrawTraditionalBar(C, R, FPercent, FOrientation, FBackColor, FBarColor, FShowPercent);
        break;
    case bsLED:
        DrawLEDBar(C, R, FPercent, FOrientation, FBackColor, FBarColor, FNumSegments);
        break;
    case bsGradient:
        DrawGradientBar(C, R, FPercent, FOrientation, FBackColor, FBackColorStop, FBarColor, FBarColorStop,
                        FGradientDirection, FShowPercent);
        break;
    }
    Canvas()->Draw(0, 0, buffer);
}

// Paint uses the stop colours and the direction only for bsGradient; under another style a change
// repaints the same picture.
void TRzProgressBar::SetBackColorStop(TColor Value) { ChangeAndRepaint(FBackColorStop, Value); }
void TRzProgressBar::SetBarColorStop(TColor Value) { ChangeAndRepaint(FBarColorStop, Value); }
void TRzProgressBar::SetGradientDirection(TGradientDirection Value) { ChangeAndRepaint(FGradientDirection, Value); }
