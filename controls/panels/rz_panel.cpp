// The panel: frames, face, grid, caption, child alignment inside the
// frames, its dock manager, and the enabled state of its children.

#include "controls/common/RzGrafx.h"
#include "controls/common/rz_border_frame_settings.h"
#include "controls/common/rz_old_props.h"
#include "controls/panels/RzPanel.h"
#include "platform/windowing/loop/application.h"

// Paints and manages a container panel with two frames, a band between them, a plain, gradient or
// transparent face, an optional grid and a caption. Setters ignore an unchanged value; a changed
// one repaints, and frame settings also realign the children, because the inner area is worked out
// from the frame widths. Paint goes from the outside in, handing the rectangle left inside the
// frames to the face, the grid and the caption. Disabling the panel disables its children and
// remembers their states until it is enabled again. The same settings can be read and written by
// property name.
TRzCustomPanel::TRzCustomPanel(TComponent* AOwner) : TCustomPanel(AOwner), TRzFrameControllerClient(this)
{
    // The panel draws its whole area and its own frames, and never shows its
    // name.
    SetBevelOuter(bvNone);
    TControlStyle Style = ControlStyle();
    Style.Exclude(csSetCaption);
    Style.Exclude(csParentBackground);
    Style.Include(csAcceptsControls);
    // Opaque matches the initial FTransparent of false; SetTransparent keeps the flag and the
    // field in step.
    Style.Include(csOpaque);
    SetControlStyle(Style);
}

TRzCustomPanel::~TRzCustomPanel() = default;

// ---- Setters ----------------------------------------------------------------

void TRzCustomPanel::SetAlignmentVertical(TAlignmentVertical Value) { Change(FAlignmentVertical, Value); }
void TRzCustomPanel::SetBorderColor(TColor Value) { Change(FBorderColor, Value); }

// Styles and sides decide how far FixClientRect shrinks the child area, so these three setters
// realign, while the border colours only repaint.
void TRzCustomPanel::SetBorderInner(TFrameStyleEx Value) { ChangeFrame(FBorderInner, Value); }
void TRzCustomPanel::SetBorderOuter(TFrameStyleEx Value) { ChangeFrame(FBorderOuter, Value); }
void TRzCustomPanel::SetBorderSides(TSides Value) { ChangeFrame(FBorderSides, Value); }

void TRzCustomPanel::SetBorderHighlight(TColor Value) { Change(FBorderHighlight, Value); }
void TRzCustomPanel::SetBorderShadow(TColor Value) { Change(FBorderShadow, Value); }
void TRzCustomPanel::SetFlatColor(TColor Value) { Change(FFlatColor, Value); }
void TRzCustomPanel::SetFlatColorAdjustment(int32_t Value) { Change(FFlatColorAdjustment, Value); }

void TRzCustomPanel::SetGradientColorStyle(TRzGradientColorStyle Value) { Change(FGradientColorStyle, Value); }

// The start and stop colours reach the face only with the gcsCustom gradient style, and the
// gradient itself only with vsGradient; other styles store them for later.
void TRzCustomPanel::SetGradientColorStart(TColor Value) { ChangeGradient(FGradientColorStart, Value); }
void TRzCustomPanel::SetGradientColorStop(TColor Value) { ChangeGradient(FGradientColorStop, Value); }
void TRzCustomPanel::SetGradientDirection(TGradientDirection Value) { ChangeGradient(FGradientDirection, Value); }

void TRzCustomPanel::SetGridColor(TColor Value) { Change(FGridColor, Value); }
void TRzCustomPanel::SetGridStyle(TRzGridStyle Value) { Change(FGridStyle, Value); }
// Zero is accepted as a grid size; DrawGrid then leaves out the divisions in that direction.
void TRzCustomPanel::SetGridXSize(uint16_t Value) { Change(FGridXSize, Value); }
void TRzCustomPanel::SetGridYSize(uint16_t Value) { Change(FGridYSize, Value); }
void TRzCustomPanel::SetShowGrid(bool Value) { Change(FShowGrid, Value); }

void TRzCustomPanel::SetTransparent(bool Value)
{
    if (!StoreChanged(FTransparent, Value))
        return;
    // The style flag changes before the repaint is requested, so the platform already knows
    // whether the panel covers what lies behind it.
    TControlStyle Style = ControlStyle();
    if (Value)
        Style.Exclude(csOpaque);
    else
        Style.Include(csOpaque);
    SetControlStyle(Style);
    Invalidate();
    // The children are repainted as well, since the panel's background may show through them.
    for (int32_t i = 0; i < ControlCount(); ++i)
        Controls(i)->Invalidate();
}

void TRzCustomPanel::SetTextMargin(int32_t Value) { Change(FTextMargin, Value); }
void TRzCustomPanel::SetWordWrap(bool Value) { Change(FWordWrap, Value); }
void TRzCustomPanel::SetVisualStyle(TRzVisualStyle Value) { Change(FVisualStyle, Value); }
void TRzCustomPanel::SetShowDockClientCaptions(bool Value) { Change(FShowDockClientCaptions, Value); }

// ---- Geometry ---------------------------------------------------------------

TPoint TRzCustomPanel::GetCursorPosition() const
{
    // This is the pointer's position at the moment of the call, so the result can be negative or
    // beyond the panel's size when the pointer is elsewhere.
    return ScreenToClient(Mouse->CursorPos());
}

void TRzCustomPanel::FixClientRect(TRect& Rect, bool ShrinkByBorder) const
{
    // BorderWidth is taken off all four sides, but the frame widths only off the sides in
    // FBorderSides. With BorderWidth 4, frames 2 wide in total and all sides shown, (0, 0, 100,
    // 50) becomes (4, 4, 96, 46) and then (6, 6, 94, 44).
    if (ShrinkByBorder)
        InflateRect(Rect, -BorderWidth(), -BorderWidth());
    const int32_t W = FrameWidthOfStyle(FBorderOuter, BevelWidth()) + FrameWidthOfStyle(FBorderInner, BevelWidth());
    Rect = ShrinkSides(Rect, W, FBorderSides);
}

TRect TRzCustomPanel::GetControlRect() const
{
    return Rect(0, 0, Width(), Height());
}

void TRzCustomPanel::AlignControls(TControl* AControl, TRect& Rect)
{
    // Aligned children stay inside the frames.
    FixClientRect(Rect, false);
    // The base class receives the rectangle already shrunk. Rect is a reference, so the caller
    // sees the smaller one too.
    TCustomPanel::AlignControls(AControl, Rect);
}

void TRzCustomPanel::AdjustClientRect(TRect& Rect)
{
    // The base class makes its own adjustment first, and the frames are then taken off what
    // remains.
    TCustomPanel::AdjustClientRect(Rect);
    if (DockSite())
        FixClientRect(Rect, false);
}

std::unique_ptr<TDockTree> TRzCustomPanel::CreateDockManager()
{
    // The manager is bound to this panel as its dock site, and ownership passes to the caller.
    auto Manager = std::make_unique<TRzPanelDockManager>(this);
    SetDoubleBuffered(true);
    return Manager;
}

void TRzCustomPanel::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    // A panel docked to the bottom or right grows and shrinks away from
    // that edge.
    if (Align() == alBottom && AHeight != Height())
        ATop = Top() + Height() - AHeight;
    // The requested ALeft is replaced only when the width changes. A panel at Left 200 with Width
    // 100 that is set to 120 wide moves to 180, so its right edge stays at 300. The bottom case
    // works the same way with top and height.
    if (Align() == alRight && AWidth != Width())
        ALeft = Left() + Width() - AWidth;
    TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TRzCustomPanel::WMWindowPosChanged(const TRect& OldBounds)
{
    TCustomPanel::WMWindowPosChanged(OldBounds);
    // The base class has already run, so Width and Height are the new size to compare with
    // OldBounds. Even without a change of size, FullRepaint or a caption is enough to cause a
    // repaint.
    const bool Resized = OldBounds.Width() != Width() || OldBounds.Height() != Height();
    // Without a full repaint only the old right and bottom frames would need
    // repainting; the platform repaints a control as a whole, so a resize
    // repaints it and a mere move does not.
    if (FullRepaint() || !Caption().empty() || Resized)
        Invalidate();
}

// ---- Painting ---------------------------------------------------------------

void TRzCustomPanel::GetGradientColors(TColor& StartColor, TColor& StopColor) const
{
    // Both output colours are the caller's to receive: the custom style copies the panel's own
    // pair, and other styles are looked up by GetXPFrameColors.
    if (FGradientColorStyle == gcsCustom) {
        StartColor = FGradientColorStart;
        StopColor = FGradientColorStop;
    } else {
        GetXPFrameColors(FGradientColorStyle, StartColor, StopColor);
    }
}

bool TRzCustomPanel::WMEraseBkgnd(TCanvas& Canvas)
{
    if (!FTransparent)
        return TCustomPanel::WMEraseBkgnd(Canvas);
    // A transparent panel draws its parent's image as its background here, and Paint later leaves
    // the face unfilled so that the image stays visible. Returning true reports the erase as done,
    // which stops a default fill from covering it.
    if (FullRepaint())
        PaintParentImage(this, Canvas);
    return true;
}

void TRzCustomPanel::Paint()
{
    TCanvas& C = *Canvas();
    // A panel that has no parent yet uses its own colour in the parent's place.
    const TColor ParentColor = Parent() != nullptr ? Parent()->Color() : Color();
    // PaintBorderPair draws both frames with the band and returns the area inside them; everything
    // below draws relative to R, so the frames must come first.
    TRect R = PaintBorderPair(C, GetControlRect(), FBorderOuter, FBorderInner, BorderWidth(), FBorderSides,
                              BevelWidth(), FBorderColor, FBorderHighlight, FBorderShadow, FFlatColor,
                              FFlatColorAdjustment, Color(), ParentColor, FTransparent, false);
    if (!FTransparent) {
        if (FVisualStyle == vsGradient) {
            TColor Start = 0, Stop = 0;
            GetGradientColors(Start, Stop);
            PaintGradientRect(C, R, FGradientDirection, Start, Stop, 1);
        } else {
            C.Brush()->SetStyle(bsSolid);
            C.Brush()->SetColor(Color());
            C.FillRect(R);
        }
    }
    if (FShowGrid)
        DrawGrid(C, R);
    // With a clear brush the caption's letters are drawn straight onto the face and grid, without
    // a filled box behind them.
    C.Brush()->SetStyle(bsClear);
    DrawCaption(C, R);
    if (OnPaint)
        OnPaint(this);
}

void TRzCustomPanel::DrawGrid(TCanvas& Canvas, const TRect& R)
{
    // The zero check avoids a division by zero. A width of 100 with a size of 8 gives 12 columns,
    // at offsets 7, 15 and so on up to 95; rounding down keeps the last one inside R.
    const int32_t Columns = FGridXSize == 0 ? 0 : R.Width() / FGridXSize;
    const int32_t Rows = FGridYSize == 0 ? 0 : R.Height() / FGridYSize;
    Canvas.Pen()->SetColor(FGridColor);
    if (FGridStyle == gsDots) {
        // One pixel is set at each grid crossing, so the cost grows with the area: 800 by 600 at a
        // size of 8 takes 100 * 75 = 7500 calls.
        for (int32_t i = 1; i <= Columns; ++i)
            for (int32_t j = 1; j <= Rows; ++j)
                Canvas.SetPixels(R.Left + i * FGridXSize - 1, R.Top + j * FGridYSize - 1, FGridColor);
        return;
    }
    const bool Dotted = FGridStyle == gsDottedLines;
    for (int32_t i = 1; i <= Columns; ++i) {
        const int32_t X = R.Left + i * FGridXSize - 1;
        if (Dotted) {
            // Every second pixel is set, beginning one below the top: in a 10-pixel height these
            // are offsets 1, 3, 5, 7 and 9.
            for (int32_t Y = R.Top + 1; Y < R.Bottom; Y += 2)
                Canvas.SetPixels(X, Y, FGridColor);
        } else {
            Canvas.MoveTo(X, R.Top);
            Canvas.LineTo(X, R.Bottom);
        }
    }
    for (int32_t j = 1; j <= Rows; ++j) {
        const int32_t Y = R.Top + j * FGridYSize - 1;
        if (Dotted) {
            for (int32_t X = R.Left + 1; X < R.Right; X += 2)
                Canvas.SetPixels(X, Y, FGridColor);
        } else {
            Canvas.MoveTo(R.Left, Y);
            Canvas.LineTo(R.Right, Y);
        }
    }
}

void TRzCustomPanel::DrawCaption(TCanvas& Canvas, TRect R)
{
    const std::string Text = Caption();
    if (Text.empty())
        return;
    Canvas.Font()->Assign(*Font());
    // The margin is taken off all four sides, so it also narrows the width at which words wrap.
    InflateRect(R, -FTextMargin, -FTextMargin);

    // In the Windows text API DT_VCENTER affects only single-line text, so the vertical position
    // is worked out below from the measured height.
    uint32_t Flags = DT_EXPANDTABS | DT_VCENTER;
    if (FWordWrap)
        Flags |= DT_WORDBREAK;
    switch (Alignment()) {
    case taLeftJustify: Flags |= DT_LEFT; break;
    case taRightJustify: Flags |= DT_RIGHT; break;
    case taCenter: Flags |= DT_CENTER; break;
    }

    // DT_CALCRECT writes its result into the rectangle it is given. Measuring a copy keeps R at
    // full width, which left, right and centred alignment need.
    TRect Measured = R;
    const int32_t H = Canvas.DrawText(Text, Measured, Flags | DT_CALCRECT);
    switch (FAlignmentVertical) {
    case avTop:
        // The bottom edge moves up only when the text fits; taller text keeps the whole area.
        if (R.Top + H < R.Bottom)
            R.Bottom = R.Top + H;
        break;
    case avCenter:
        // In an area from 0 to 100 with text 20 high, Top becomes 40 and Bottom 60.
        R.Top = (R.Top + R.Bottom - H) / 2;
        if (R.Top + H < R.Bottom)
            R.Bottom = R.Top + H;
        break;
    case avBottom:
        // One pixel stays free under the text: in an area from 0 to 100 with text 20 high, Top
        // becomes 79. If there is no room, Top stays and the start of the text remains in view.
        if (R.Bottom - H - 1 > R.Top)
            R.Top = R.Bottom - H - 1;
        break;
    }

    if (!Enabled()) {
        // Disabled text looks engraved: a light copy one pixel down and right goes first, and the
        // shadow-coloured text is drawn over it. In the other order the light copy would cover the
        // dark letters.
        const TColor Saved = Canvas.Font()->Color();
        TRect Light = R;
        OffsetRect(Light, 1, 1);
        Canvas.Font()->SetColor(clBtnHighlight);
        Canvas.DrawText(Text, Light, Flags);
        Canvas.Font()->SetColor(clBtnShadow);
        Canvas.DrawText(Text, R, Flags);
        Canvas.Font()->SetColor(Saved);
    } else {
        Canvas.DrawText(Text, R, Flags);
    }
}

// ---- Frame controller ---------------------------------------------------------

void TRzCustomPanel::FrameSettingsChanged()
{
    // With no visible frame controller the panel keeps the settings it has.
    if (const TRzFrameController* FC = VisibleFrameController())
        TakeBorderFrameSettings(*this, *FC);
}

void TRzCustomPanel::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomPanel::Notification(AComponent, Operation);
    // The map is keyed by pointer, so a removed control has to leave it. Otherwise a later control
    // at the same address could inherit the old state.
    if (Operation == opRemove) {
        if (auto* Control = dynamic_cast<TControl*>(AComponent))
            FEnabledChildren.erase(Control);
    }
}

// ---- Enabled state of the children --------------------------------------------

void TRzCustomPanel::CMEnabledChanged()
{
    TCustomPanel::CMEnabledChanged();
    if (!Enabled()) {
        // Remember who was enabled, so that enabling the panel again leaves
        // the children that were disabled before as they were.
        FEnabledChildren.clear();
        // Each state is recorded before the child is disabled, as it would otherwise always read
        // false. If A is enabled and B disabled beforehand, the map holds A true and B false, and
        // enabling the panel again brings back A alone.
        for (int32_t i = 0; i < ControlCount(); ++i) {
            TControl* Child = Controls(i);
            FEnabledChildren[Child] = Child->Enabled();
            Child->SetEnabled(false);
        }
    } else {
        for (int32_t i = 0; i < ControlCount(); ++i) {
            TControl* Child = Controls(i);
            const auto Found = FEnabledChildren.find(Child);
            // A child not in the map, such as one added while the panel was disabled, is enabled
            // along with the panel.
            if (Found == FEnabledChildren.end() || Found->second)
                Child->SetEnabled(true);
        }
        FEnabledChildren.clear();
    }
    Repaint();
}

// ---- Properties by name ---------------------------------------------------------

bool TRzCustomPanel::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using P = TRzCustomPanel;
    // Names are compared through SamePropertyName, and a match is written through the ordinary
    // setter, so the check for a changed value and the repaint apply here as well.
    auto Is = [&Name](const char* Published) { return SamePropertyName(Name, Published); };
    if (Is("AlignmentVertical")) return PutPublished(this, &P::SetAlignmentVertical, Value);
    if (Is("BorderColor")) return PutPublished(this, &P::SetBorderColor, Value);
    if (Is("BorderInner")) return PutPublished(this, &P::SetBorderInner, Value);
    if (Is("BorderOuter")) return PutPublished(this, &P::SetBorderOuter, Value);
    if (Is("BorderSides")) {
        // A set travels as a single number: GetPublishedOrdinal gives out its mask, and
        // SidesFromOrdinal turns such a number back into sides.
        SetBorderSides(SidesFromOrdinal(Value));
        return true;
    }
    if (Is("BorderHighlight")) return PutPublished(this, &P::SetBorderHighlight, Value);
    if (Is("BorderShadow")) return PutPublished(this, &P::SetBorderShadow, Value);
    if (Is("FlatColor")) return PutPublished(this, &P::SetFlatColor, Value);
    if (Is("FlatColorAdjustment")) return PutPublished(this, &P::SetFlatColorAdjustment, Value);
    if (Is("FrameControllerNotifications")) {
        SetFrameControllerNotifications(NotificationsFromOrdinal(Value));
        return true;
    }
    if (Is("VisualStyle")) return PutPublished(this, &P::SetVisualStyle, Value);
    if (Is("GradientColorStyle")) return PutPublished(this, &P::SetGradientColorStyle, Value);
    if (Is("GradientColorStart")) return PutPublished(this, &P::SetGradientColorStart, Value);
    if (Is("GradientColorStop")) return PutPublished(this, &P::SetGradientColorStop, Value);
    if (Is("GradientDirection")) return PutPublished(this, &P::SetGradientDirection, Value);
    if (Is("ShowGrid")) return PutPublished(this, &P::SetShowGrid, Value);
    if (Is("GridColor")) return PutPublished(this, &P::SetGridColor, Value);
    if (Is("GridStyle")) return PutPublished(this, &P::SetGridStyle, Value);
    if (Is("GridXSize")) return PutPublished(this, &P::SetGridXSize, Value);
    if (Is("GridYSize")) return PutPublished(this, &P::SetGridYSize, Value);
    if (Is("TextMargin")) return PutPublished(this, &P::SetTextMargin, Value);
    if (Is("Transparent")) return PutPublished(this, &P::SetTransparent, Value);
    if (Is("WordWrap")) return PutPublished(this, &P::SetWordWrap, Value);
    if (Is("ShowDockClientCaptions")) return PutPublished(this, &P::SetShowDockClientCaptions, Value);
    // Older forms: sides and theme awareness are gone; the gradient flag
    // became a visual style.
    if (Is("FrameSides")) return TRzOldPropReader::ReadOldSetProp(Value);
    if (Is("ThemeAware")) return TRzOldPropReader::ReadOldBooleanProp(Value);
    // Only a nonzero value switches to vsGradient; zero leaves the current visual style alone. The
    // name counts as handled either way, but it is missing from the table in GetPublishedOrdinal,
    // as it is accepted for writing only.
    if (Is("UseGradients")) {
        if (Value != 0)
            SetVisualStyle(vsGradient);
        return true;
    }
    // Names not matched above are left to the base class, whose result tells the caller whether
    // the property is known.
    return TCustomPanel::SetPublishedOrdinal(Name, Value);
}

bool TRzCustomPanel::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // The table is built from the current fields on each call. A newly published property needs an
    // entry here and a branch in SetPublishedOrdinal, or it can be used in one direction only.
    const TPublishedOrdinals Published = {
        {"AlignmentVertical", FAlignmentVertical},
        {"BorderColor", FBorderColor},
        {"BorderInner", FBorderInner},
        {"BorderOuter", FBorderOuter},
        {"BorderSides", static_cast<int64_t>(FBorderSides.Mask())},
        {"BorderHighlight", FBorderHighlight},
        {"BorderShadow", FBorderShadow},
        {"FlatColor", FFlatColor},
        {"FlatColorAdjustment", FFlatColorAdjustment},
        {"FrameControllerNotifications", static_cast<int64_t>(FrameControllerNotifications().Mask())},
        {"VisualStyle", FVisualStyle},
        {"GradientColorStyle", FGradientColorStyle},
        {"GradientColorStart", FGradientColorStart},
        {"GradientColorStop", FGradientColorStop},
        {"GradientDirection", FGradientDirection},
        {"ShowGrid", FShowGrid},
        {"GridColor", FGridColor},
        {"GridStyle", FGridStyle},
        {"GridXSize", FGridXSize},
        {"GridYSize", FGridYSize},
        {"TextMargin", FTextMargin},
        {"Transparent", FTransparent},
        {"WordWrap", FWordWrap},
        {"ShowDockClientCaptions", FShowDockClientCaptions},
    };
    // The base class is asked only when the table has no such name, so an entry here takes
    // precedence over a base property of the same name.
    return FindPublished(Name, Published, Value) || TCustomPanel::GetPublishedOrdinal(Name, Value);
}
