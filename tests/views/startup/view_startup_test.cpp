// The image view module's start-up and clean-up: what it reads of the
// screen, the defaults it sets and the shared pen it makes and frees. The
// test program has already run the library start-up once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/util/platform_helpers.h"
#include "platform/graphics/graphics.h"
#include "platform/windowing/controls/scroll_bars.h"
#include "core/defaults/view_defaults.h"
#include "views/startup/view_startup.h"

TEST(ImageViewStartup, ReadsTheScreenAndSetsTheDefaults)
{
    // Scribble over everything the start-up sets, then run it again.
    DefaultDpiX = DefaultDpiY = 1;
    ScreenPixelsPerInchX = ScreenPixelsPerInchY = 1;
    ScreenColorDepth = 1;
    SystemEdgeX = SystemEdgeY = SystemBorderX = SystemBorderY = -1;
    SystemVertScrollBarWidth = SystemHorzScrollBarHeight = -1;
    ScreenIsRemoteSession = !IsRemoteSession();
    InitImageView();

    EXPECT_EQ(DefaultDpiX, 300);
    EXPECT_EQ(DefaultDpiY, 300);
    // The tests' headless screen is an ordinary 96 dpi desktop; any other
    // screen still gives a usable resolution.
    const char* Platform = std::getenv("QT_QPA_PLATFORM");
    if (Platform && std::string(Platform) == "offscreen") {
        EXPECT_EQ(ScreenPixelsPerInchX, 96);
        EXPECT_EQ(ScreenPixelsPerInchY, 96);
    }
    EXPECT_GE(ScreenPixelsPerInchX, 24);
    EXPECT_GE(ScreenPixelsPerInchY, 24);
    EXPECT_GE(ScreenColorDepth, 8);
    EXPECT_EQ(ScreenIsRemoteSession, IsRemoteSession());
    EXPECT_EQ(SystemEdgeX, 2);
    EXPECT_EQ(SystemEdgeY, 2);
    EXPECT_EQ(SystemBorderX, 1);
    EXPECT_EQ(SystemBorderY, 1);
    EXPECT_EQ(SystemVertScrollBarWidth, WindowScrollBarSize);
    EXPECT_EQ(SystemHorzScrollBarHeight, WindowScrollBarSize);
}

TEST(ImageViewStartup, TheDottedPenLivesFromStartUpToCleanUp)
{
    InitImageView();
    ASSERT_NE(ViewDottedPen, nullptr);
    EXPECT_EQ(ViewDottedPen->Style(), psDot);
    EXPECT_EQ(ViewDottedPen->Mode(), pmNot);
    EXPECT_EQ(ViewDottedPen->Width(), 1);
    // A second start-up keeps the pen it has (no second pen, no leak).
    TPen* First = ViewDottedPen;
    InitImageView();
    EXPECT_EQ(ViewDottedPen, First);

    DoneImageView();
    EXPECT_EQ(ViewDottedPen, nullptr);
    DoneImageView();  // nothing left to free: no harm
    EXPECT_EQ(ViewDottedPen, nullptr);

    // Back as the library start-up left it for the other tests.
    InitImageView();
    EXPECT_NE(ViewDottedPen, nullptr);
}
