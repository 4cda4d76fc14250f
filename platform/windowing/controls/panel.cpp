/*
 * Draws a panel and lays out its children: nested frames around a filled area with a caption.
 * Setters that change the geometry store the value, realign the children and repaint. Paint and
 * AdjustClientRect read the same bevel and border fields, so the children start where the
 * innermost frame ends. Frame3D draws ring by ring and hands back the rectangle that is left.
 */
#include "platform/windowing/controls/panel.h"

// Right and Bottom lie just outside the rectangle, so they are pulled in by one for drawing and
// put back at the end. With (0,0,10,10) and Width 1 the lines run along 0 and 9, and Rect returns
// as (1,1,9,9). A Width of 0 or less leaves Rect as it was.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width)
{
    Canvas.Pen()->SetWidth(1);
    --Rect.Bottom;
    --Rect.Right;
    while (Width-- > 0) {
        const TPoint topRight{Rect.Right, Rect.Top};
        TPoint bottomLeft{Rect.Left, Rect.Bottom};
        Canvas.Pen()->SetColor(TopColor);
        Canvas.Polyline({bottomLeft, Rect.TopLeft(), topRight});
        Canvas.Pen()->SetColor(BottomColor);
        // Ends the line one pixel beyond the corner, so that a polyline which leaves out its last
        // point still covers the corner pixel.
        --bottomLeft.X;
        Canvas.Polyline({topRight, Rect.BottomRight(), bottomLeft});
        InflateRect(Rect, -1, -1);
    }
    ++Rect.Bottom;
    ++Rect.Right;
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    // csOpaque relies on Paint covering the whole client rectangle with its rings and the final
    // fill.
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                     csReplicatable});
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
    // A panel made a dock site gets a dock manager.
    SetUseDockManager(true);
}

void TCustomPanel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value)
{
    if (value == bevelInner_)
        return;
    bevelInner_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value)
{
    if (value == bevelOuter_)
        return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth value)
{
    // A width below 1 is ignored, not clamped; a bevel is taken away with bvNone instead.
    if (value == bevelWidth_ || value < 1)
        return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int32_t value)
{
    if (value == borderWidth_ || value < 0)
        return;
    borderWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& Rect)
{
    TCustomControl::AdjustClientRect(Rect);
    // Must add up to the rings Paint draws: border 3, bevel width 2 and both bevels give 3 + 2 + 2
    // = 7 pixels a side.
    int32_t size = borderWidth_;
    if (bevelOuter_ != bvNone)
        size += bevelWidth_;
    if (bevelInner_ != bvNone)
        size += bevelWidth_;
    InflateRect(Rect, -size, -size);
}

namespace {
void BevelColors(TBevelCut bevel, TColor& top, TColor& bottom)
{
    top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
}
}  // namespace

void TCustomPanel::Paint()
{
    // Indexed by alignment_, so the order must follow the ordinals of TAlignment.
    static constexpr uint32_t kAlignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    TColor top = clBtnHighlight, bottom = clBtnShadow;
    if (bevelOuter_ != bvNone) {
        BevelColors(bevelOuter_, top, bottom);
        Frame3D(*c, r, top, bottom, bevelWidth_);
    }
    // The border is rings in the panel's own colour; drawing them also moves r in to where the
    // inner bevel starts.
    Frame3D(*c, r, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) {
        BevelColors(bevelInner_, top, bottom);
        Frame3D(*c, r, top, bottom, bevelWidth_);
    }
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    c->Brush()->SetStyle(bsClear);
    c->SetFont(*Font());
    const int32_t h = c->TextHeight("W");
    // Centres one line of text: with Top 1, Bottom 40 and a height of 13 it runs from 14 to 27.
    r.Top = (r.Bottom + r.Top - h) / 2;
    r.Bottom = r.Top + h;
    c->DrawText(Caption(), r, DrawTextBiDiModeFlags(DT_EXPANDTABS | DT_VCENTER | kAlignments[alignment_]));
}

void TCustomPanel::CMTextChanged()
{
    Invalidate();
}

// True means the name is known here, even when a width setter ignores the value. For the enums,
// SetEnumOrdinal gets the last valid ordinal and decides the result.
bool TCustomPanel::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    const auto v = static_cast<int32_t>(Value);
    if (SamePropertyName(Name, "Alignment"))
        return SetEnumOrdinal(Value, taCenter, [this](TAlignment a) { SetAlignment(a); });
    if (SamePropertyName(Name, "BevelInner"))
        return SetEnumOrdinal(Value, bvSpace, [this](TBevelCut b) { SetBevelInner(b); });
    if (SamePropertyName(Name, "BevelOuter"))
        return SetEnumOrdinal(Value, bvSpace, [this](TBevelCut b) { SetBevelOuter(b); });
    if (SamePropertyName(Name, "BevelWidth"))
        SetBevelWidth(v);
    else if (SamePropertyName(Name, "BorderWidth"))
        SetBorderWidth(v);
    else if (SamePropertyName(Name, "FullRepaint"))
        SetFullRepaint(v != 0);
    else if (SamePropertyName(Name, "Locked"))
        SetLocked(v != 0);
    else
        return TCustomControl::SetPublishedOrdinal(Name, Value);
    return true;
}

bool TCustomPanel::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "Alignment"))
        Value = alignment_;
    else if (SamePropertyName(Name, "BevelInner"))
        Value = bevelInner_;
    else if (SamePropertyName(Name, "BevelOuter"))
        Value = bevelOuter_;
    else if (SamePropertyName(Name, "BevelWidth"))
        Value = bevelWidth_;
    else if (SamePropertyName(Name, "BorderWidth"))
        Value = borderWidth_;
    else if (SamePropertyName(Name, "FullRepaint"))
        Value = fullRepaint_;
    else if (SamePropertyName(Name, "Locked"))
        Value = locked_;
    else
        return TCustomControl::GetPublishedOrdinal(Name, Value);
    return true;
}
