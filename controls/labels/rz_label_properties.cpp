// The labels' properties by name.

#include "controls/common/rz_old_props.h"
#include "controls/labels/RzLabel.h"

// Maps a property name and an integer to a typed setter call, and a name back to the stored value,
// so that label properties can be written and read without knowing their types. Each class tries
// its own names first and passes an unmatched one to its parent: TRzURLLabel to TRzLabel, TRzLabel
// to TLabel. The bool result travels back up the same chain. Writes go through the setters, so
// their side effects happen here too, while reads mostly take the fields directly. A property that
// should work both ways needs an entry in the setter chain and in the getter table.
bool TRzLabel::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using L = TRzLabel;
    if (SamePropertyName(Name, "Angle")) return PutPublished(this, &L::SetAngle, Value);
    if (SamePropertyName(Name, "Rotation")) return PutPublished(this, &L::SetRotation, Value);
    if (SamePropertyName(Name, "CenterPoint")) return PutPublished(this, &L::SetCenterPoint, Value);
    if (SamePropertyName(Name, "TextStyle")) return PutPublished(this, &L::SetTextStyle, Value);
    if (SamePropertyName(Name, "LightTextStyle")) return PutPublished(this, &L::SetLightTextStyle, Value);
    if (SamePropertyName(Name, "HighlightColor")) return PutPublished(this, &L::SetHighlightColor, Value);
    if (SamePropertyName(Name, "ShadowColor")) return PutPublished(this, &L::SetShadowColor, Value);
    if (SamePropertyName(Name, "ShadowDepth")) return PutPublished(this, &L::SetShadowDepth, Value);
    if (SamePropertyName(Name, "TextMargin")) return PutPublished(this, &L::SetTextMargin, Value);
    if (SamePropertyName(Name, "Blinking")) return PutPublished(this, &L::SetBlinking, Value);
    if (SamePropertyName(Name, "BlinkColor")) return PutPublished(this, &L::SetBlinkColor, Value);
    if (SamePropertyName(Name, "BlinkIntervalOn")) return PutPublished(this, &L::SetBlinkIntervalOn, Value);
    if (SamePropertyName(Name, "BlinkIntervalOff")) return PutPublished(this, &L::SetBlinkIntervalOff, Value);
    if (SamePropertyName(Name, "FlyByEnabled")) return PutPublished(this, &L::SetFlyByEnabled, Value);
    if (SamePropertyName(Name, "FlyByColor")) return PutPublished(this, &L::SetFlyByColor, Value);
    if (SamePropertyName(Name, "CondenseCaption")) return PutPublished(this, &L::SetCondenseCaption, Value);
    if (SamePropertyName(Name, "BorderOuter")) return PutPublished(this, &L::SetBorderOuter, Value);
    if (SamePropertyName(Name, "BorderInner")) return PutPublished(this, &L::SetBorderInner, Value);
    // The setter takes a set, not a number, so the ordinal is turned into sides first. The getter
    // does the reverse with Mask(), and the two must keep the same bit layout for a value to
    // survive a round trip.
    if (SamePropertyName(Name, "BorderSides")) {
        SetBorderSides(SidesFromOrdinal(Value));
        return true;
    }
    if (SamePropertyName(Name, "BorderWidth")) return PutPublished(this, &L::SetBorderWidth, Value);
    if (SamePropertyName(Name, "BorderColor")) return PutPublished(this, &L::SetBorderColor, Value);
    if (SamePropertyName(Name, "BorderHighlight")) return PutPublished(this, &L::SetBorderHighlight, Value);
    if (SamePropertyName(Name, "BorderShadow")) return PutPublished(this, &L::SetBorderShadow, Value);
    if (SamePropertyName(Name, "BevelWidth")) return PutPublished(this, &L::SetBevelWidth, Value);
    if (SamePropertyName(Name, "FlatColor")) return PutPublished(this, &L::SetFlatColor, Value);
    if (SamePropertyName(Name, "FlatColorAdjustment")) return PutPublished(this, &L::SetFlatColorAdjustment, Value);
    if (SamePropertyName(Name, "FrameControllerNotifications")) {
        SetFrameControllerNotifications(NotificationsFromOrdinal(Value));
        return true;
    }
    // No setter of the label runs for this name: the value goes to the reader for old set
    // properties, and its answer is final, so TLabel is not asked. The getter table has no such
    // entry either.
    if (SamePropertyName(Name, "FrameSides")) return TRzOldPropReader::ReadOldSetProp(Value);
    return TLabel::SetPublishedOrdinal(Name, Value);
}

bool TRzLabel::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // The table is built anew on each call, so all the values are read even when one is wanted.
    // Keep the entries cheap and free of side effects.
    const TPublishedOrdinals Published = {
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
        {"FrameControllerNotifications", static_cast<int64_t>(FrameControllerNotifications().Mask())},
    };
    // The || stops at the first hit, so TLabel is asked only for names missing from the table, and
    // an entry here hides one of the same name there.
    return FindPublished(Name, Published, Value) || TLabel::GetPublishedOrdinal(Name, Value);
}

bool TRzURLLabel::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using U = TRzURLLabel;
    // The three setters may run in any order. Each colour setter and SetVisited reapply the font
    // colour from the current flag, so Visited = 1 followed by a new VisitedColor ends in the same
    // colour as the reverse order.
    if (SamePropertyName(Name, "Visited")) return PutPublished(this, &U::SetVisited, Value);
    if (SamePropertyName(Name, "VisitedColor")) return PutPublished(this, &U::SetVisitedColor, Value);
    if (SamePropertyName(Name, "UnvisitedColor")) return PutPublished(this, &U::SetUnvisitedColor, Value);
    return TRzLabel::SetPublishedOrdinal(Name, Value);
}

bool TRzURLLabel::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    const TPublishedOrdinals Published = {
        {"Visited", FVisited},
        {"VisitedColor", FVisitedColor},
        {"UnvisitedColor", FUnvisitedColor},
    };
    // An unmatched name can pass through two more tables, TRzLabel's and then TLabel's, before the
    // result is false.
    return FindPublished(Name, Published, Value) || TRzLabel::GetPublishedOrdinal(Name, Value);
}
