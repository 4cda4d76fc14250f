// The progress bar's properties by name, for the frame controller and
// anything else that sets published properties generically.

#include <utility>

#include "controls/RzPrgres.h"

namespace {
// Converts Value to the setter's parameter type T and calls the setter on Control. The cast does
// no range check, so a uint8_t setter given 300 receives 300 - 256 = 44. The result is true
// whatever the value, which lets each property line return it directly.
template <typename T, typename C>
bool Put(C* Control, void (C::*Setter)(T), int64_t Value)
{
    (Control->*Setter)(static_cast<T>(Value));
    return true;
}
}  // namespace

// True means that the name was known, not that the value changed anything.
bool TRzCustomProgressBar::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using B = TRzCustomProgressBar;
    if (SamePropertyName(Name, "BackColor")) return Put<TColor, B>(this, &B::SetBackColor, Value);
    if (SamePropertyName(Name, "BarColor")) return Put<TColor, B>(this, &B::SetBarColor, Value);
    if (SamePropertyName(Name, "BarStyle")) return Put<TBarStyle, B>(this, &B::SetBarStyle, Value);
    if (SamePropertyName(Name, "BevelWidth")) return Put<int32_t, B>(this, &B::SetBevelWidth, Value);
    if (SamePropertyName(Name, "BorderColor")) return Put<TColor, B>(this, &B::SetBorderColor, Value);
    if (SamePropertyName(Name, "BorderInner")) return Put<TFrameStyleEx, B>(this, &B::SetBorderInner, Value);
    if (SamePropertyName(Name, "BorderOuter")) return Put<TFrameStyleEx, B>(this, &B::SetBorderOuter, Value);
    if (SamePropertyName(Name, "BorderWidth")) return Put<int32_t, B>(this, &B::SetBorderWidth, Value);
    if (SamePropertyName(Name, "FlatColor")) return Put<TColor, B>(this, &B::SetFlatColor, Value);
    if (SamePropertyName(Name, "FlatColorAdjustment")) return Put<int32_t, B>(this, &B::SetFlatColorAdjustment, Value);
    if (SamePropertyName(Name, "InteriorOffset")) return Put<uint8_t, B>(this, &B::SetInteriorOffset, Value);
    if (SamePropertyName(Name, "NumSegments")) return Put<int32_t, B>(this, &B::SetNumSegments, Value);
    if (SamePropertyName(Name, "Orientation")) return Put<TOrientation, B>(this, &B::SetOrientation, Value);
    if (SamePropertyName(Name, "PartsComplete")) return Put<uint32_t, B>(this, &B::SetPartsComplete, Value);
    // Percent passes through uint16_t, so 65636 arrives at the setter as 100 and -1 as 65535.
    if (SamePropertyName(Name, "Percent")) return Put<uint16_t, B>(this, &B::SetPercent, Value);
    // A cast to bool turns every nonzero value into true, so 2 and -1 act like 1.
    if (SamePropertyName(Name, "ShowPercent")) return Put<bool, B>(this, &B::SetShowPercent, Value);
    if (SamePropertyName(Name, "TotalParts")) return Put<uint32_t, B>(this, &B::SetTotalParts, Value);
    if (SamePropertyName(Name, "ThemeAware")) return Put<bool, B>(this, &B::SetThemeAware, Value);
    if (SamePropertyName(Name, "FrameControllerNotifications")) {
        // The mask keeps the low 16 bits before the set is built: 0x12345 becomes 0x2345, and -1
        // becomes 0xFFFF.
        SetFrameControllerNotifications(TRzFrameControllerNotifications::FromMask(static_cast<uint64_t>(Value) & 0xFFFF));
        return true;
    }
    return TGraphicControl::SetPublishedOrdinal(Name, Value);
}

bool TRzCustomProgressBar::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // The table is built from the fields on each call, so it holds their current values. It also
    // lists BackColorStop, BarColorStop and GradientDirection, whose names the setter above passes
    // on to TGraphicControl; TRzProgressBar handles them in its own override.
    const std::pair<const char*, int64_t> Published[] = {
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
        {"FrameControllerNotifications", static_cast<int64_t>(FFrameControllerNotifications.Mask())},
    };
    // Value is written only on a match; for an unknown name it reaches TGraphicControl as the
    // caller left it.
    for (const auto& [Key, V] : Published) {
        if (SamePropertyName(Name, Key)) {
            Value = V;
            return true;
        }
    }
    return TGraphicControl::GetPublishedOrdinal(Name, Value);
}

// Tries the three gradient names first and leaves the rest to the parent class: BarColor, for
// example, fails three comparisons here and is matched in TRzCustomProgressBar. Reading these
// three by name already works through the parent's table.
bool TRzProgressBar::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "BackColorStop")) return Put<TColor, TRzProgressBar>(this, &TRzProgressBar::SetBackColorStop, Value);
    if (SamePropertyName(Name, "BarColorStop")) return Put<TColor, TRzProgressBar>(this, &TRzProgressBar::SetBarColorStop, Value);
    if (SamePropertyName(Name, "GradientDirection"))
        return Put<TGradientDirection, TRzProgressBar>(this, &TRzProgressBar::SetGradientDirection, Value);
    return TRzCustomProgressBar::SetPublishedOrdinal(Name, Value);
}
