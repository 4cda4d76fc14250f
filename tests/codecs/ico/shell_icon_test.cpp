// The shell's icon of a file: the platform icon as a one-image icon stream,
// read back through the icon reader with its alpha channel.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/file_icons.h"
#include "tests/codecs/ico/ico_test_support.h"
#include "tests/platform/system/scratch_dir.h"
#include "tests/peer_tools.h"

using namespace icotest;

namespace {

// A 5 x 3 icon: colours by position, a transparent corner, a half-opaque
// pixel.
TShellIcon SmallIcon()
{
    TShellIcon Icon;
    Icon.Width = 5;
    Icon.Height = 3;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const uint8_t A = x == 0 && y == 0 ? 0 : x == 4 && y == 2 ? 128 : 255;
            Icon.Pixels.insert(Icon.Pixels.end(), {uint8_t(x * 50), uint8_t(y * 100), uint8_t(x + y), A});
        }
    return Icon;
}

}  // namespace

TEST(ShellIcon, IconStreamLayout)
{
    const TShellIcon Icon = SmallIcon();
    TMemoryStream S;
    ASSERT_TRUE(IconToIcoStream(&S, Icon));
    const auto* B = static_cast<const uint8_t*>(S.Memory());
    const TIcoHeader H = IcoParseHeader(B);
    EXPECT_EQ(H.Type, 1);
    EXPECT_EQ(H.Count, 1);
    const TIcoEntry E = IcoParseEntry(B + 6);
    EXPECT_EQ(E.Width, 5);
    EXPECT_EQ(E.Height, 3);
    EXPECT_EQ(E.ColorCount, 32);  // planes x bits over the colour-count and reserved bytes
    EXPECT_EQ(E.Offset, 22u);
    EXPECT_EQ(int64_t(E.Offset + E.Bytes), S.GetSize());
    EXPECT_EQ(int32_t(BmpGet32(B + 22 + 8)), 6);  // the colour header's height doubled
    EXPECT_EQ(BmpGet16(B + 22 + 14), 32);
    // Nothing to write for an empty icon.
    TMemoryStream Empty;
    EXPECT_FALSE(IconToIcoStream(&Empty, TShellIcon{}));
    EXPECT_EQ(Empty.GetSize(), 0);
}

TEST(ShellIcon, IconToBitmapKeepsColoursAndAlpha)
{
    const TShellIcon Icon = SmallIcon();
    TIEBitmap B(7, 7, ie8g);
    B.GetAlphaChannel();
    IconToBitmap(Icon, &B);
    ASSERT_EQ(B.GetWidth(), 5);
    ASSERT_EQ(B.GetHeight(), 3);
    ASSERT_TRUE(B.HasAlphaChannel());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const uint8_t* P = Icon.Pixels.data() + (size_t(y) * 5 + size_t(x)) * 4;
            EXPECT_EQ(B.GetPixelAsRGB(x, y), (TRGB{P[0], P[1], P[2]})) << x << ", " << y;
            EXPECT_EQ(B.GetAlpha(x, y), P[3]) << x << ", " << y;
        }
    // Wholly opaque: no alpha channel.
    TShellIcon Opaque = SmallIcon();
    for (size_t i = 3; i < Opaque.Pixels.size(); i += 4)
        Opaque.Pixels[i] = 255;
    IconToBitmap(Opaque, &B);
    EXPECT_FALSE(B.HasAlphaChannel());
    // No icon: no picture.
    IconToBitmap(TShellIcon{}, &B);
    EXPECT_TRUE(B.IsEmpty());
}

TEST(ShellIcon, ShellIconOfFileIsTheDesktopsIcon)
{
    ScratchDir Dir;
    const std::string File = Dir / "note.txt";
    ASSERT_TRUE(peer::WriteFileBytes(File, std::string("text")));
    std::vector<uint8_t> Pixels;
    int32_t W = 0, H = 0;
    const bool Have = FileTypeIcon(File, 32, Pixels, W, H);
    TIEBitmap B(3, 3, ie24RGB);
    ShellIconOfFile(File, &B);
    if (!Have || W > 256 || H > 256) {
        // A desktop without an icon theme has no icon to give.
        EXPECT_TRUE(B.IsEmpty());
        return;
    }
    ASSERT_EQ(B.GetWidth(), W);
    ASSERT_EQ(B.GetHeight(), H);
    size_t Wrong = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t* P = Pixels.data() + (size_t(y) * size_t(W) + size_t(x)) * 4;
            const uint8_t A = B.HasAlphaChannel() ? B.GetAlpha(x, y) : 255;
            Wrong += A != P[3] || (P[3] != 0 && !(B.GetPixelAsRGB(x, y) == TRGB{P[0], P[1], P[2]}));
        }
    EXPECT_EQ(Wrong, 0u);
}
