// The progress bar's properties by name, for the frame controller and
// anything else that sets published properties generically.

#include "controls/progress/RzPrgres.h"

// Tries the names in turn and hands the value to the ordinary setter, so clamping, repainting and
// OnChange work as in a direct call: NumSegments 500 is stored as 100. A new property needs a line
// here and an entry in GetPublishedOrdinal.
bool TRzCustomProgressBar::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using B = TRzCustomProgressBar;
    if (SamePropertyName(Name, "BackColor")) return PutPublished(this, &B::SetBackColor, Value);
    if (SamePropertyName(Name, "BarColor")) return PutPublished(this, &B::SetBarColor, Value);
    if (SamePropertyName(Name, "BarStyle")) return PutPublished(this, &B::SetBarStyle, Value);
    if (SamePropertyName(Name, "BevelWidth")) return PutPublished(this, &B::SetBevelWidth, Value);
    if (SamePropertyName(Name, "BorderColor")) return PutPublished(this, &B::SetBorderColor, Value);
    if (SamePropertyName(Name, "BorderInner")) return PutPublished(this, &B::SetBorderInner, Value);
    if (SamePropertyName(Name, "BorderOuter")) return PutPublished(this, &B::SetBorderOuter, Value);
    if (SamePropertyName(Name, "BorderWidth")) return PutPublished(this, &B::SetBorderWidth, Value);
    if (SamePropertyName(Name, "FlatColor")) return PutPublished(this, &B::SetFlatColor, Value);
    if (SamePropertyName(Name, "FlatColorAdjustment")) return PutPublished(this, &B::SetFlatColorAdjustment, Value);
    if (SamePropertyName(Name, "InteriorOffset")) return PutPublished(this, &B::SetInteriorOffset, Value);
    if (SamePropertyName(Name, "NumSegments")) return PutPublished(this, &B::SetNumSegments, Value);
    if (SamePropertyName(Name, "Orientation")) return PutPublished(this, &B::SetOrientation, Value);
    // Capped at the current total, so a caller that sets several properties by name sends
    // TotalParts first.
    if (SamePropertyName(Name, "PartsComplete")) return PutPublished(this, &B::SetPartsComplete, Value);
    if (SamePropertyName(Name, "Percent")) return PutPublished(this, &B::SetPercent, Value);
    if (SamePropertyName(Name, "ShowPercent")) return PutPublished(this, &B::SetShowPercent, Value);
    // Outside loading this also puts PartsComplete and Percent back to 0, undoing values set by
    // name before it.
    if (SamePropertyName(Name, "TotalParts")) return PutPublished(this, &B::SetTotalParts, Value);
    if (SamePropertyName(Name, "ThemeAware")) return PutPublished(this, &B::SetThemeAware, Value);
    // This property is a set, not a single ordinal, so its number is first turned back into a set.
    if (SamePropertyName(Name, "FrameControllerNotifications")) {
        SetFrameControllerNotifications(NotificationsFromOrdinal(Value));
        return true;
    }
    // Names not matched above are left to the base class, whose result tells the caller whether
    // the property exists.
    return TGraphicControl::SetPublishedOrdinal(Name, Value);
}

// Reads the fields through a table built anew on each call, so the values are current. The
// gradient settings can be read here although this class has no setter for them; TRzProgressBar
// adds those.
bool TRzCustomProgressBar::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    const TPublishedOrdinals Published = {
        {"BackColor", FBackColor},
        {"BackColorStop", FBackColorStop},
        {"BarColor", FBarColor},
        {"BarColorStop", FBarColorStop},
        {"BarStyle", FBarStyle},
        {"BevelWidth", FBevelWidth},
        {"BorderColor", FBorderColor},
        {"BorderInner", FBorderInner},
        {"BorderOuter", FBorderOuter},
        {"BorderWidth", FBorderWidth},
        {"FlatColor", FFlatColor},
        {"FlatColorAdjustment", FFlatColorAdjustment},
        {"GradientDirection", FGradientDirection},
        {"InteriorOffset", FInteriorOffset},
        {"NumSegments", FNumSegments},
        {"Orientation", FOrientation},
        {"PartsComplete", FPartsComplete},
        {"Percent", FPercent},
        {"ShowPercent", FShowPercent},
        {"TotalParts", FTotalParts},
        {"ThemeAware", FThemeAware},
        {"FrameControllerNotifications", static_cast<int64_t>(FrameControllerNotifications().Mask())},
    };
    // The base class is asked only when the table has no such name.
    return FindPublished(Name, Published, Value) || TGraphicControl::GetPublishedOrdinal(Name, Value);
}

// Handles the three gradient settings, whose setters exist only in this class, and passes every
// other name up the chain.
bool TRzProgressBar::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using B = TRzProgressBar;
    if (SamePropertyName(Name, "BackColorStop")) return PutPublished(this, &B::SetBackColorStop, Value);
    if (SamePropertyName(Name, "BarColorStop")) return PutPublished(this, &B::SetBarColorStop, Value);
    if (SamePropertyName(Name, "GradientDirection")) return PutPublished(this, &B::SetGradientDirection, Value);
    return TRzCustomProgressBar::SetPublishedOrdinal(Name, Value);
}
