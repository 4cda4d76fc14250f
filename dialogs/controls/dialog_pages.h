#pragma once

// A page control: a row of tabs over a stack of pages, one page shown at a
// time. Pages whose tab is hidden cannot be chosen.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/windowing/controls/controls_base.h"

class TPageControl;

// One page: a plain container for the page's controls.
class TTabSheet : public TCustomControl {
public:
    explicit TTabSheet(TPageControl* Owner);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);

protected:
    void Paint() override;

private:
    TPageControl* FControl;
    bool FTabVisible = true;
};

class TPageControl : public TCustomControl {
public:
    explicit TPageControl(TComponent* AOwner);

    static constexpr int32_t TabHeight = 22;

    // A new page with its tab caption, at the end.
    TTabSheet* AddPage(const std::string& Caption);
    int32_t PageCount() const { return int32_t(FPages.size()); }
    TTabSheet* Pages(int32_t Index) const;
    int32_t ActivePageIndex() const { return FActive; }
    TTabSheet* ActivePage() const { return Pages(FActive); }
    // Shows page Index: OnChanging first (it may refuse by clearing
    // Allow), then OnChange. Nothing for a hidden tab or the page shown.
    void SetActivePageIndex(int32_t Index);
    // The tab under a client point (-1 when none).
    int32_t TabAt(int32_t X, int32_t Y);
    // Lays the tabs and pages out again (after a tab shows or hides).
    void Arrange();

    std::function<void(TObject* Sender, bool& Allow)> OnChanging;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void Resize() override;

private:
    std::vector<TTabSheet*> FPages;
    // Tab rectangles of the visible tabs, by page index (empty when hidden).
    std::vector<TRect> FTabs;
    int32_t FActive = -1;
};
