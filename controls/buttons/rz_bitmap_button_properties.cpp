// The bitmap button's properties by name.

#include "controls/buttons/RzBmpBtn.h"

// Values go through the setters, not into the fields, so their rules and repaints apply: a Margin
// of -2 leaves the old one in place. A name that matches nothing here is passed to the base class.
bool TRzBmpButton::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using B = TRzBmpButton;
    if (SamePropertyName(Name, "AllowAllUp")) return PutPublished(this, &B::SetAllowAllUp, Value);
    if (SamePropertyName(Name, "ButtonBorder")) return PutPublished(this, &B::SetButtonBorder, Value);
    if (SamePropertyName(Name, "ButtonSize")) return PutPublished(this, &B::SetButtonSize, Value);
    if (SamePropertyName(Name, "ButtonStyle")) return PutPublished(this, &B::SetButtonStyle, Value);
    if (SamePropertyName(Name, "CaptionDownOffset")) return PutPublished(this, &B::SetCaptionDownOffset, Value);
    // Depends on GroupIndex having been written first; with group 0 SetDown turns true into false.
    if (SamePropertyName(Name, "Down")) return PutPublished(this, &B::SetDown, Value);
    if (SamePropertyName(Name, "GroupIndex")) return PutPublished(this, &B::SetGroupIndex, Value);
    if (SamePropertyName(Name, "Layout")) return PutPublished(this, &B::SetLayout, Value);
    if (SamePropertyName(Name, "Margin")) return PutPublished(this, &B::SetMargin, Value);
    if (SamePropertyName(Name, "ModalResult")) return PutPublished(this, &B::SetModalResult, Value);
    if (SamePropertyName(Name, "ShowDownPattern")) return PutPublished(this, &B::SetShowDownPattern, Value);
    if (SamePropertyName(Name, "ShowFocus")) return PutPublished(this, &B::SetShowFocus, Value);
    if (SamePropertyName(Name, "Spacing")) return PutPublished(this, &B::SetSpacing, Value);
    return TCustomControl::SetPublishedOrdinal(Name, Value);
}

bool TRzBmpButton::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // Built afresh from the fields on each call, so it holds current values. Its names must match
    // those in SetPublishedOrdinal, or a property could be written but not read back.
    const TPublishedOrdinals Published = {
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
    // The button's own names are searched first, and the base class is asked only when none fits.
    return FindPublished(Name, Published, Value) || TCustomControl::GetPublishedOrdinal(Name, Value);
}
