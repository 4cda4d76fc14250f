// The labels' properties by name.

#include <utility>

#include "controls/RzLabel.h"

namespace {
// Serves both label classes. T is the setter's parameter type and C the class; naming C at the
// call lets a setter inherited from a base class convert to a member pointer of C, where deduction
// from the two arguments would conflict.
template <typename T, typename C>
bool Put(C* Control, void (C::*Setter)(T), int64_t Value)
{
    (Control->*Setter)(static_cast<T>(Value));
    // Reports that the name was known; the setter itself gives no result back.
    return true;
}

// Looks the name up in a list of name and value pairs and copies out the first match. The list is
// a temporary of the calling expression and lives until the call returns, which is long enough
// because nothing here keeps a reference to it.
bool Find(const std::string& Name, std::initializer_list<std::pair<const char*, int64_t>> Published, int64_t& Value)
{
    for (const auto& [Key, V] : Published) {
        if (SamePropertyName(Name, Key)) {
            Value = V;
            return true;
        }
    }
    // Value is left as it was, so the caller can still pass it on to the base class.
    return false;
}
}  // namespace

// Compares the name with each property in turn and calls the matching setter with the number cast
// to its type. The casts check no range, so limits are up to the setters.
bool TRzLabel::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using L = TRzLabel;
    if (SamePropertyName(Name, "Angle")) return Put<int32_t, L>(this, &L::SetAngle, Value);
    if (SamePropertyName(Name, "Rotation")) return Put<TRotation, L>(this, &L::SetRotation, Value);
    if (SamePropertyName(Name, "CenterPoint")) return Put<TCenterPoint, L>(this, &L::SetCenterPoint, Value);
    if (SamePropertyName(Name, "TextStyle")) return Put<TTextStyle, L>(this, &L::SetTextStyle, Value);
    // For the bool properties any number other than 0 becomes true.
    if (SamePropertyName(Name, "LightTextStyle")) return Put<bool, L>(this, &L::SetLightTextStyle, Value);
    if (SamePropertyName(Name, "HighlightColor")) return Put<TColor, L>(this, &L::SetHighlightColor, Value);
    if (SamePropertyName(Name, "ShadowColor")) return Put<TColor, L>(this, &L::SetShadowColor, Value);
    if (SamePropertyName(Name, "ShadowDepth")) return Put<int32_t, L>(this, &L::SetShadowDepth, Value);
    if (SamePropertyName(Name, "TextMargin")) return Put<int32_t, L>(this, &L::SetTextMargin, Value);
    if (SamePropertyName(Name, "Blinking")) return Put<bool, L>(this, &L::SetBlinking, Value);
    if (SamePropertyName(Name, "BlinkColor")) return Put<TColor, L>(this, &L::SetBlinkColor, Value);
    // The intervals are cast to 16 bits, so only 0 to 65535 arrives unchanged; 70000 would arrive
    // as 4464.
    if (SamePropertyName(Name, "BlinkIntervalOn")) return Put<uint16_t, L>(this, &L::SetBlinkIntervalOn, Value);
    if (SamePropertyName(Name, "BlinkIntervalOff")) return Put<uint16_t, L>(this, &L::SetBlinkIntervalOff, Value);
    if (SamePropertyName(Name, "FlyByEnabled")) return Put<bool, L>(this, &L::SetFlyByEnabled, Value);
    if (SamePropertyName(Name, "FlyByColor")) return Put<TColor, L>(this, &L::SetFlyByColor, Value);
    if (SamePropertyName(Name, "CondenseCaption"))
        return Put<TRzCondenseCaption, L>(this, &L::SetCondenseCaption, Value);
    if (SamePropertyName(Name, "BorderOuter")) return Put<TFrameStyleEx, L>(this, &L::SetBorderOuter, Value);
    if (SamePropertyName(Name, "BorderInner")) return Put<TFrameStyleEx, L>(this, &L::SetBorderInner, Value);
    if (SamePropertyName(Name, "BorderSides")) {
        // A set travels as a bit mask, one bit for each member. Only the lowest four bits are
        // taken, so 0x1F gives the same sides as 0xF.
        SetBorderSides(TSides::FromMask(static_cast<uint64_t>(Value) & 0xF));
        return true;
    }
    if (SamePropertyName(Name, "BorderWidth")) return Put<int32_t, L>(this, &L::SetBorderWidth, Value);
    if (SamePropertyName(Name, "BorderColor")) return Put<TColor, L>(this, &L::SetBorderColor, Value);
    if (SamePropertyName(Name, "BorderHighlight")) return Put<TColor, L>(this, &L::SetBorderHighlight, Value);
    if (SamePropertyName(Name, "BorderShadow")) return Put<TColor, L>(this, &L::SetBorderShadow, Value);
    if (SamePropertyName(Name, "BevelWidth")) return Put<int32_t, L>(this, &L::SetBevelWidth, Value);
    if (SamePropertyName(Name, "FlatColor")) return Put<TColor, L>(this, &L::SetFlatColor, Value);
    if (SamePropertyName(Name, "FlatColorAdjustment")) return Put<int32_t, L>(this, &L::SetFlatColorAdjustment, Value);
    if (SamePropertyName(Name, "FrameControllerNotifications")) {
        // Likewise a mask, here cut to its lowest 16 bits; -1 therefore gives 0xFFFF.
        SetFrameControllerNotifications(TRzFrameControllerNotifications::FromMask(static_cast<uint64_t>(Value) & 0xFFFF));
        return true;
    }
    // Reached only when no name above matched.
    return TLabel::SetPublishedOrdinal(Name, Value);
}

bool TRzLabel::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // All values are collected before the search, whichever name is asked for. The two blink
    // intervals come from their getters instead of fields, and the two sets are given as masks,
    // the form SetPublishedOrdinal takes, so a value read here can be passed back there.
    const bool Found = Find(Name,
                            {
                                {"Angle", FAngle},
                                {"Rotation", FRotation},
                                {"CenterPoint", FCenterPoint},
                                {"TextStyle", FTextStyle},
                                {"LightTextStyle", FLightTextStyle},
                                {"HighlightColor", FHighlightColor},
                                {"ShadowColor", FShadowColor},
                                {"ShadowDepth", FShadowDepth},
                                {"TextMargin", FTextMargin},
                                {"Blinking", FBlinking},
                                {"BlinkColor", FBlinkColor},
                                {"BlinkIntervalOn", GetBlinkIntervalOn()},
                                {"BlinkIntervalOff", GetBlinkIntervalOff()},
                                {"FlyByEnabled", FFlyByEnabled},
                                {"FlyByColor", FFlyByColor},
                                {"CondenseCaption", FCondenseCaption},
                                {"BorderOuter", FBorderOuter},
                                {"BorderInner", FBorderInner},
                                {"BorderSides", static_cast<int64_t>(FBorderSides.Mask())},
                                {"BorderWidth", FBorderWidth},
                                {"BorderColor", FBorderColor},
                                {"BorderHighlight", FBorderHighlight},
                                {"BorderShadow", FBorderShadow},
                                {"BevelWidth", FBevelWidth},
                                {"FlatColor", FFlatColor},
                                {"FlatColorAdjustment", FFlatColorAdjustment},
                                {"FrameControllerNotifications",
                                 static_cast<int64_t>(FFrameControllerNotifications.Mask())},
                            },
                            Value);
    // A match ends the search here; otherwise TLabel fills Value and decides the result.
    return Found || TLabel::GetPublishedOrdinal(Name, Value);
}

// Adds three names of its own and leaves the rest to TRzLabel, which in turn falls back to TLabel,
// so a URL label accepts the properties of all three levels.
bool TRzURLLabel::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using U = TRzURLLabel;
    if (SamePropertyName(Name, "Visited")) return Put<bool, U>(this, &U::SetVisited, Value);
    if (SamePropertyName(Name, "VisitedColor")) return Put<TColor, U>(this, &U::SetVisitedColor, Value);
    if (SamePropertyName(Name, "UnvisitedColor")) return Put<TColor, U>(this, &U::SetUnvisitedColor, Value);
    return TRzLabel::SetPublishedOrdinal(Name, Value);
}

bool TRzURLLabel::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // Evaluates only this class's three fields; the longer list in TRzLabel is built only if the
    // name is not among them.
    const bool Found = Find(Name,
                            {
                                {"Visited", FVisited},
                                {"VisitedColor", FVisitedColor},
                                {"UnvisitedColor", FUnvisitedColor},
                            },
                            Value);
    // Goes to TRzLabel rather than straight to TLabel; skipping that level would make names such
    // as Angle settable but not readable on a URL label.
    return Found || TRzLabel::GetPublishedOrdinal(Name, Value);
}
