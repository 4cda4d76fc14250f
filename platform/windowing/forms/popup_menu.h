#pragma once

// A context menu of captioned items and separators, each item with an
// optional icon, enabled or not, and a click handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/windowing/controls/components.h"

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

    std::string Caption;  // "-" makes a separator
    bool Enabled = true;
    // The icon drawn beside the caption (empty: none).
    TBitmap Bitmap;
    TNotifyEvent OnClick;

    bool IsSeparator() const { return Caption == "-"; }
    // Runs OnClick as the menu does.
    void Click()
    {
        if (OnClick)
            OnClick(this);
    }
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

    // Appends an item the menu owns.
    TMenuItem* Add(const std::string& Caption, TNotifyEvent OnClick = nullptr);
    int32_t Count() const { return int32_t(items_.size()); }
    TMenuItem* Items(int32_t Index) const { return items_.at(size_t(Index)); }

    // Shows the menu at (X, Y) on the screen and returns once it is closed;
    // the chosen item's OnClick runs after the menu has gone.
    void Popup(int32_t X, int32_t Y);

private:
    std::vector<TMenuItem*> items_;
};

// The test seam: while set, Popup shows nothing and asks the seam which item
// to choose (nullptr: none); a disabled item cannot be chosen.
using TPopupMenuSeam = std::function<TMenuItem*(TPopupMenu& Menu, int32_t X, int32_t Y)>;
void SetPopupMenuSeam(TPopupMenuSeam Seam);
