// The panel's dock manager: grabber geometry, the captioned dock frames and
// the repaint hook on the panel's window procedure.

#include <algorithm>

#include "controls/common/RzCommon.h"
#include "controls/panels/RzPanel.h"
#include "platform/windowing/loop/application.h"

namespace {

constexpr int32_t kGrabberSize = 14;

// The Marlett face draws a close mark as its letter "r".
bool MarlettInstalled()
{
    const std::vector<std::string> Fonts = Screen->Fonts();
    return std::find(Fonts.begin(), Fonts.end(), "Marlett") != Fonts.end();
}

}  // namespace

TRzPanelDockManager::TRzPanelDockManager(TWinControl* DockSite) : TDockTree(DockSite)
{
    FGrabberSize = kGrabberSize;
    FFont.SetName("Verdana");
    FFont.SetSize(8);
    FCloseFont.SetName("Marlett");
    FCloseFont.SetSize(8);
    if (!DockSite->ComponentState().Contains(csDesigning))
        HookSiteWindowProc();
}

TRzPanelDockManager::~TRzPanelDockManager()
{
    UnhookSiteWindowProc();
}

void TRzPanelDockManager::WindowProcHook(TMessage& Message)
{
    // A child's command or a click that activates the panel may move the
    // focus between docked clients: their caption bars change colour.
    if (Message.Msg == WM_COMMAND || Message.Msg == WM_MOUSEACTIVATE)
        DockSite()->Invalidate();
    TDockTree::WindowProcHook(Message);
}

bool TRzPanelDockManager::GrabberAtLeft() const
{
    const TAlign A = DockSite()->Align();
    return A == alTop || A == alBottom;
}

void TRzPanelDockManager::AdjustDockRect(TControl* Control, TRect& ARect)
{
    (void)Control;
    if (GrabberAtLeft())
        ARect.Left += GrabberSize();
    else
        ARect.Top += GrabberSize();
}

TRect TRzPanelDockManager::CloseBox(const TRect& ARect) const
{
    if (GrabberAtLeft())
        return Rect(ARect.Left + 1, ARect.Top + 1, ARect.Left + 12, ARect.Top + 12);
    return Rect(ARect.Right - 15, ARect.Top + 1, ARect.Right - 2, ARect.Top + 12);
}

void TRzPanelDockManager::PaintDockFrame(TCanvas& Canvas, TControl* Control, const TRect& ARect)
{
    const auto* Panel = dynamic_cast<const TRzCustomPanel*>(DockSite());
    if (Panel != nullptr && Panel->ShowDockClientCaptions())
        PaintCaptionBar(Canvas, Control, ARect);
    else
        TDockTree::PaintDockFrame(Canvas, Control, ARect);
}

void TRzPanelDockManager::PaintCaptionBar(TCanvas& Canvas, TControl* Control, const TRect& ARect)
{
    const auto* Windowed = dynamic_cast<const TWinControl*>(Control);
    const bool Active = Windowed == nullptr || Windowed->Focused();
    const TColor TextColor = Active ? clCaptionText : clInactiveCaptionText;
    const std::string Caption = Control->Text();

    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Active ? clActiveCaption : clInactiveCaption);
    Canvas.Font()->Assign(FFont);
    Canvas.Font()->SetColor(TextColor);
    if (GrabberAtLeft()) {
        const TRect Bar = Rect(ARect.Left, ARect.Top, ARect.Left + GrabberSize(), ARect.Bottom);
        Canvas.FillRect(Bar);
        // The turned caption reads upwards, standing on the bar's right
        // edge; it is always in the active caption's text colour.
        const std::unique_ptr<TFont> Turned = CreateAngledFont(FFont, 90);
        Turned->SetColor(clCaptionText);
        Canvas.Font()->Assign(*Turned);
        Canvas.Brush()->SetStyle(bsClear);
        const uint32_t SavedAlign = Canvas.TextAlign();
        Canvas.SetTextAlign(TA_LEFT | TA_BASELINE);
        Canvas.TextOut(Bar.Right - 2, Bar.Bottom - 3, Caption);
        Canvas.SetTextAlign(SavedAlign);
    } else {
        Canvas.FillRect(Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + GrabberSize()));
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.TextOut(ARect.Left + 2, ARect.Top, Caption);
    }
    PaintCloseMark(Canvas, CloseBox(ARect), TextColor);
}

void TRzPanelDockManager::PaintCloseMark(TCanvas& Canvas, const TRect& Box, TColor Color)
{
    if (!MarlettInstalled()) {
        // Without the face its "r" would be a plain letter: draw the cross.
        DrawCloseMark(Canvas, Box, Color);
        return;
    }
    Canvas.Font()->Assign(FCloseFont);
    Canvas.Font()->SetColor(Color);
    Canvas.Brush()->SetStyle(bsClear);
    TRect R = Box;
    Canvas.DrawText("r", R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
