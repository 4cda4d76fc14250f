// The toolkit's scaled drawing that benchmarks set beside ours: it must
// draw what it is given, where it is asked, in both target formats.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/graphics/painter_peer.h"

namespace {

TEST(PainterPeer, FastDrawingRepeatsPixelsAndClips)
{
    // 2 x 2: red, green / blue, white (bytes blue, green, red).
    const uint8_t Top[] = {0, 0, 255, 0, 255, 0};
    const uint8_t Bottom[] = {255, 0, 0, 255, 255, 255};
    for (auto Format : {TPainterPeer::ptBGR24, TPainterPeer::ptRGB32}) {
        TPainterPeer Peer(2, 2, false);
        Peer.SetSourceRow(0, Top, nullptr);
        Peer.SetSourceRow(1, Bottom, nullptr);
        Peer.SetSourceRow(7, Bottom, nullptr);  // outside: ignored
        Peer.SetTarget(5, 5, Format, 1, 2, 3);
        Peer.Draw(1, 1, 4, 4, false);  // 2x, the last row and column clipped
        EXPECT_EQ(Peer.TargetPixel(0, 0), 0x030201u);
        EXPECT_EQ(Peer.TargetPixel(1, 1), 0xFF0000u);
        EXPECT_EQ(Peer.TargetPixel(2, 2), 0xFF0000u);
        EXPECT_EQ(Peer.TargetPixel(3, 1), 0x00FF00u);
        EXPECT_EQ(Peer.TargetPixel(1, 3), 0x0000FFu);
        EXPECT_EQ(Peer.TargetPixel(4, 4), 0xFFFFFFu);
        EXPECT_EQ(Peer.TargetPixel(9, 9), 0u);
    }
}

TEST(PainterPeer, AlphaBlendsOverTheTarget)
{
    const uint8_t White[] = {255, 255, 255};
    const uint8_t Half[] = {128};
    TPainterPeer Peer(1, 1, true);
    Peer.SetSourceRow(0, White, Half);
    Peer.SetTarget(3, 3, TPainterPeer::ptBGR24, 0, 0, 0);
    Peer.Draw(0, 0, 3, 3, true);
    const uint32_t P = Peer.TargetPixel(1, 1);
    EXPECT_NEAR(int(P & 0xFF), 128, 2);
    EXPECT_EQ(P & 0xFF, (P >> 16) & 0xFF);
}

}  // namespace
