// The bitmap button's properties by name.

#include <utility>

#include "controls/RzBmpBtn.h"

namespace {
// Casts the number to the setter's parameter type and calls it. T is spelled out at each call and
// has to match that parameter exactly, or the member pointer does not fit.
template <typename T>
bool Put(TRzBmpButton* Button, void (TRzBmpButton::*Setter)(T), int64_t Value)
{
    (Button->*Setter)(static_cast<T>(Value));
    // Constantly true, so a matched name can return in the same statement; it says the name was
    // known, not that the value changed anything.
    return true;
}
}  // namespace

// Each matched name goes through the button's setter rather than to the field, so whatever the
// setter does besides storing also happens here.
bool TRzBmpButton::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using B = TRzBmpButton;
    if (SamePropertyName(Name, "AllowAllUp")) return Put<bool>(this, &B::SetAllowAllUp, Value);
    if (SamePropertyName(Name, "ButtonBorder")) return Put<TButtonBorder>(this, &B::SetButtonBorder, Value);
    if (SamePropertyName(Name, "ButtonSize")) return Put<TBtnSize>(this, &B::SetButtonSize, Value);
    if (SamePropertyName(Name, "ButtonStyle")) return Put<TButtonStyle>(this, &B::SetButtonStyle, Value);
    if (SamePropertyName(Name, "CaptionDownOffset")) return Put<int32_t>(this, &B::SetCaptionDownOffset, Value);
    if (SamePropertyName(Name, "Down")) return Put<bool>(this, &B::SetDown, Value);
    if (SamePropertyName(Name, "GroupIndex")) return Put<int32_t>(this, &B::SetGroupIndex, Value);
    if (SamePropertyName(Name, "Layout")) return Put<TButtonLayout>(this, &B::SetLayout, Value);
    if (SamePropertyName(Name, "Margin")) return Put<int32_t>(this, &B::SetMargin, Value);
    if (SamePropertyName(Name, "ModalResult")) return Put<TModalResult>(this, &B::SetModalResult, Value);
    if (SamePropertyName(Name, "ShowDownPattern")) return Put<bool>(this, &B::SetShowDownPattern, Value);
    if (SamePropertyName(Name, "ShowFocus")) return Put<bool>(this, &B::SetShowFocus, Value);
    if (SamePropertyName(Name, "Spacing")) return Put<int32_t>(this, &B::SetSpacing, Value);
    // Names not matched above go to the base class.
    return TCustomControl::SetPublishedOrdinal(Name, Value);
}

bool TRzBmpButton::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // Holds the same names as the setter above; a property added to one belongs in the other too.
    // Flags and enumerations are widened to int64_t.
    const std::pair<const char*, int64_t> Published[] = {
        {"AllowAllUp", FAllowAllUp},
        {"ButtonBorder", FButtonBorder},
        {"ButtonSize", FButtonSize},
        {"ButtonStyle", FButtonStyle},
        {"CaptionDownOffset", FCaptionDownOffset},
        {"Down", FDown},
        {"GroupIndex", FGroupIndex},
        {"Layout", FLayout},
        {"Margin", FMargin},
        {"ModalResult", FModalResult},
        {"ShowDownPattern", FShowDownPattern},
        {"ShowFocus", FShowFocus},
        {"Spacing", FSpacing},
    };
    for (const auto& [Key, V] : Published) {
        if (SamePropertyName(Name, Key)) {
            // Value is written only on a match, so until then the caller's variable is untouched.
            Value = V;
            return true;
        }
    }
    return TCustomControl::GetPublishedOrdinal(Name, Value);
}
