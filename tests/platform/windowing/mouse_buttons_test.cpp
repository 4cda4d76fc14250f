/*
 * Checks that, with no mouse input made, no button reads as held or the buttons as swapped.
 */
#include <gtest/gtest.h>

#include "platform/windowing/input/mouse_buttons.h"

TEST(MouseButtons, NoneHeldAndNotSwappedWhenNobodyTouchesTheMouse)
{
    EXPECT_FALSE(MouseButtonIsDown(mbLeft));
    EXPECT_FALSE(MouseButtonIsDown(mbRight));
    EXPECT_FALSE(MouseButtonIsDown(mbMiddle));
    EXPECT_FALSE(MouseButtonsSwapped());
}
