#include "controls/labels/RzLabel.h"
#include "platform/system/shell.h"
#include "platform/windowing/loop/application.h"

namespace {
bool HasNonBlank(const std::string& S)
{
    return S.find_first_not_of(" \t\r\n") != std::string::npos;
}
}  // namespace

TRzURLLabel::TRzURLLabel(TComponent* AOwner) : TRzLabel(AOwner)
{
    // The system's hand cursor (the older Windows releases that lacked one
    // do not exist here) under the kit's cursor index.
    Screen->SetCursors(crRzHandCursor, LoadCursor(IDC_HAND));
    SetCursor(crRzHandCursor);
    SetTextStyle(tsNormal);
    Font()->SetColor(clHighlight);
    Font()->SetStyle(TFontStyles{fsUnderline});
}

void TRzURLLabel::ApplyVisitedColor()
{
    Font()->SetColor(FVisited ? FVisitedColor : FUnvisitedColor);
}

void TRzURLLabel::SetVisited(bool Value)
{
    if (Value == FVisited)
        return;
    FVisited = Value;
    ApplyVisitedColor();
    Invalidate();
}

void TRzURLLabel::SetVisitedColor(TColor Value)
{
    if (Value == FVisitedColor)
        return;
    FVisitedColor = Value;
    ApplyVisitedColor();
    Invalidate();
}

void TRzURLLabel::SetUnvisitedColor(TColor Value)
{
    if (Value == FUnvisitedColor)
        return;
    FUnvisitedColor = Value;
    ApplyVisitedColor();
    Invalidate();
}

void TRzURLLabel::Click()
{
    TRzLabel::Click();
    const std::string Target = HasNonBlank(FURL) ? FURL : Caption();
    if (!HasNonBlank(Target))
        return;
    // A target nothing can open leaves the label unvisited, silently. (The
    // system's open-with dialog for ".htm" targets has no counterpart here.)
    if (ShellOpen(Target))
        SetVisited(true);
}
