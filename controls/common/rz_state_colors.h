#pragma once

// The colour rules of the kit's entry controls (edit, combo box, list box):
// which of the state colours the control shows, and how a colour set from
// outside becomes the normal colour. Each control keeps its own fields and
// its own guard against hearing its own colour changes.

#include "platform/graphics/colors.h"

struct TRzStateColors {
    TColor Normal;
    TColor Disabled;
    TColor Focus;
    TColor ReadOnly;
    // A focused read-only control shows the read-only colour, not the focus one.
    bool ReadOnlyOnFocus;
};

// The colour for the control's state; disabled wins over focus, focus over
// read-only.
inline TColor RzStateColor(const TRzStateColors& Colors, bool Enabled, bool Focused, bool ReadOnly)
{
    if (!Enabled)
        return Colors.Disabled;
    if (Focused)
        return ReadOnly && Colors.ReadOnlyOnFocus ? Colors.ReadOnly : Colors.Focus;
    if (ReadOnly)
        return Colors.ReadOnly;
    return Colors.Normal;
}

// A colour set by the user becomes the normal colour; the focus colour
// follows when it was the same.
inline void RzAdoptUserColor(TColor NewColor, TColor& Normal, TColor& Focus)
{
    if (Focus == Normal)
        Focus = NewColor;
    Normal = NewColor;
}
