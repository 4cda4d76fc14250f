/*
 * Lays out, paints and switches a stack of pages behind a row of tabs. Arrange measures the
 * captions into FTabs, and both hit testing and painting read those rectangles, so a change of
 * page list, tab visibility, size or active index runs through Arrange before it shows. A left
 * click goes from TabAt to SetActivePageIndex, which asks OnChanging, rearranges and then reports
 * through OnChange.
 */
#include "dialogs/controls/dialog_pages.h"

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphics.h"

TTabSheet::TTabSheet(TPageControl* Owner) : TCustomControl(Owner), FControl(Owner) {}

void TTabSheet::SetTabVisible(bool Value)
{
    if (Value == FTabVisible)
        return;
    FTabVisible = Value;
    FControl->Arrange();
}

void TTabSheet::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 289, 193);
}

TTabSheet* TPageControl::AddPage(const std::string& Caption)
{
    auto* Page = new TTabSheet(this);
    Page->SetParent(this);
    // The caption is set before Arrange runs, because the tab's width is measured from it.
    Page->SetCaption(Caption);
    Page->SetVisible(false);
    FPages.push_back(Page);
    // The first page becomes active by itself, without OnChanging or OnChange.
    if (FActive < 0)
        FActive = 0;
    Arrange();
    return Page;
}

TTabSheet* TPageControl::Pages(int32_t Index) const
{
    return Index >= 0 && Index < PageCount() ? FPages[size_t(Index)] : nullptr;
}

void TPageControl::SetActivePageIndex(int32_t Index)
{
    TTabSheet* Page = Pages(Index);
    if (!Page || !Page->TabVisible() || Index == FActive)
        return;
    bool Allow = true;
    if (OnChanging)
        OnChanging(this, Allow);
    if (!Allow)
        return;
    // The new page is already active and laid out when OnChange runs, so a handler reads the new
    // state.
    FActive = Index;
    Arrange();
    CallEvent(OnChange, this);
}

void TPageControl::Arrange()
{
    // FTabs runs parallel to FPages. A hidden tab keeps its zero rectangle, which TabAt and Paint
    // recognise by its zero width.
    FTabs.assign(FPages.size(), TRect{0, 0, 0, 0});
    int32_t X = 2;
    TCanvas& C = *Canvas();
    C.SetFont(*Font());
    for (size_t I = 0; I < FPages.size(); ++I) {
        if (!FPages[I]->TabVisible())
            continue;
        // A caption 40 pixels wide gives a tab of 56, from 2 to 58, and the next tab starts at 58.
        const int32_t W = C.TextWidth(FPages[I]->Caption()) + 16;
        FTabs[I] = TRect{X, 2, X + W, TabHeight};
        X += W;
    }
    for (size_t I = 0; I < FPages.size(); ++I) {
        // Hiding the active tab leaves FActive alone, so no page shows until another is chosen or
        // the tab returns.
        const bool Shown = int32_t(I) == FActive && FPages[I]->TabVisible();
        FPages[I]->SetBounds(2, TabHeight + 2, std::max(Width() - 4, 0), std::max(Height() - TabHeight - 4, 0));
        FPages[I]->SetVisible(Shown);
    }
    Invalidate();
}

void TPageControl::Resize()
{
    TCustomControl::Resize();
    Arrange();
}

int32_t TPageControl::TabAt(int32_t X, int32_t Y)
{
    for (size_t I = 0; I < FTabs.size(); ++I) {
        const TRect& R = FTabs[I];
        // Right and bottom are exclusive, so the edge shared by two tabs belongs to the right one
        // only.
        if (R.Width() > 0 && X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom)
            return int32_t(I);
    }
    return -1;
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) {
        const int32_t Tab = TabAt(X, Y);
        if (Tab >= 0)
            SetActivePageIndex(Tab);
    }
}

void TPageControl::Paint()
{
    TCanvas& C = *Canvas();
    C.SetFont(*Font());
    const TRect R = ClientRect();
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    // The page's frame, open under the active tab.
    C.Pen()->SetColor(clBtnHighlight);
    C.MoveTo(0, R.Bottom - 1);
    C.LineTo(0, TabHeight);
    C.LineTo(R.Right - 1, TabHeight);
    C.Pen()->SetColor(clBtnShadow);
    C.LineTo(R.Right - 1, R.Bottom - 1);
    C.LineTo(0, R.Bottom - 1);
    for (size_t I = 0; I < FTabs.size(); ++I) {
        TRect T = FTabs[I];
        if (T.Width() <= 0)
            continue;
        const bool Active = int32_t(I) == FActive;
        // The active tab grows over its neighbours and one row down, so its fill covers the frame
        // line at TabHeight and the tab joins its page.
        if (Active)
            T = TRect{T.Left - 2, T.Top - 2, T.Right + 2, T.Bottom + 1};
        C.Brush()->SetColor(Color());
        C.FillRect(T);
        C.Pen()->SetColor(clBtnHighlight);
        C.MoveTo(T.Left, T.Bottom - 1);
        C.LineTo(T.Left, T.Top);
        C.LineTo(T.Right - 1, T.Top);
        C.Pen()->SetColor(clBtnShadow);
        C.LineTo(T.Right - 1, T.Bottom);
        C.Brush()->SetStyle(bsClear);
        C.Font()->SetColor(clWindowText);
        TRect Text = T;
        C.DrawText(FPages[I]->Caption(), Text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The next tab's FillRect needs a solid brush again.
        C.Brush()->SetStyle(bsSolid);
    }
}
