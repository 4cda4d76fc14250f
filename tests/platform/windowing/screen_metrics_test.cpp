// The screen measures the views read at start-up: sane on the headless
// screen the tests run on, and never nonsense whatever a screen reports.

#include "platform/windowing/loop/screen_metrics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "platform/windowing/controls/scroll_bars.h"

TEST(ScreenMetrics, ReportedResolutionsBecomeUsableOnes)
{
    const struct {
        double Reported;
        int32_t Want;
    } Cases[] = {
        {96.0, 96},
        {143.6, 144},
        {72.0, 72},
        {24.0, 24},
        {2400.0, 2400},
        {0.0, 96},      // a screen without a physical size
        {-96.0, 96},
        {23.9, 96},
        {1e12, 96},
        {std::numeric_limits<double>::quiet_NaN(), 96},
        {std::numeric_limits<double>::infinity(), 96},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(UsablePixelsPerInch(C.Reported), C.Want) << C.Reported;
}

TEST(ScreenMetrics, TheHeadlessScreenReadsAsAnOrdinaryDesktop)
{
    const TScreenMetrics M = ReadScreenMetrics();
    const char* Platform = std::getenv("QT_QPA_PLATFORM");
    if (Platform && std::string(Platform) == "offscreen") {
        EXPECT_EQ(M.PixelsPerInchX, 96);
        EXPECT_EQ(M.PixelsPerInchY, 96);
    }
    EXPECT_GE(M.PixelsPerInchX, 24);
    EXPECT_LE(M.PixelsPerInchX, 2400);
    EXPECT_GE(M.PixelsPerInchY, 24);
    EXPECT_GE(M.ColorDepth, 8);
    EXPECT_LE(M.ColorDepth, 48);
    // The frames are those this platform's windows draw.
    EXPECT_EQ(M.VertScrollBarWidth, WindowScrollBarSize);
    EXPECT_EQ(M.HorzScrollBarHeight, WindowScrollBarSize);
    EXPECT_EQ(M.EdgeX, 2);
    EXPECT_EQ(M.BorderY, 1);
}
