// The shared blinking timer of the labels.

#include <algorithm>

#include "controls/labels/RzLabel.h"
#include "platform/windowing/loop/timer.h"

namespace {
TRzBlinkingControlsList* TheList = nullptr;
}  // namespace

TRzBlinkingControlsList::TRzBlinkingControlsList() : FTimer(std::make_unique<TTimer>(nullptr))
{
    FTimer->SetInterval(FIntervalOff);
    FTimer->SetEnabled(true);
    FTimer->SetOnTimer([this](TObject*) { Tick(); });
}

TRzBlinkingControlsList::~TRzBlinkingControlsList() = default;

TRzBlinkingControlsList* TRzBlinkingControlsList::Instance()
{
    return TheList;
}

void TRzBlinkingControlsList::Join(TControl* Control)
{
    if (TheList == nullptr)
        TheList = new TRzBlinkingControlsList;
    TheList->FControls.push_back(Control);
}

void TRzBlinkingControlsList::Leave(TControl* Control)
{
    if (TheList == nullptr)
        return;
    std::erase(TheList->FControls, Control);
    if (TheList->FControls.empty()) {
        delete TheList;
        TheList = nullptr;
    }
}

void TRzBlinkingControlsList::Tick()
{
    FPhase = FPhase == 1 ? 0 : 1;
    FTimer->SetInterval(FPhase == 1 ? FIntervalOn : FIntervalOff);
    // A control may leave while it is told (freed from an event), and the
    // last one to leave frees the list: tell a copy and stop if that happens.
    const std::vector<TControl*> Controls = FControls;
    for (TControl* Control : Controls) {
        if (TheList != this)
            return;
        if (std::find(FControls.begin(), FControls.end(), Control) == FControls.end())
            continue;
        if (Control->Perform(CM_BLINKINGQUERY) == 1)
            Control->Perform(CM_BLINKSTATE, FPhase);
    }
}
