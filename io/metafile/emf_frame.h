#pragma once

// Where an EMF's picture lies on its reference device, as the platform's
// player places it: the header's frame (hundredths of a millimetre, both
// ends included) turned into device units through the reference device's
// size in pixels and in whole millimetres; the bounds (device pixels, both
// ends included) where the frame tells nothing sound.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct TEmfPictureBox {
    // The rectangle of the reference device the picture shows, in its
    // units, fractions kept: the SVG's origin (X, Y) and size W x H.
    // W and H are 0 when the header tells no rectangle.
    double X = 0, Y = 0, W = 0, H = 0;
    // The picture's natural size in pixels at 96 an inch: the frame's, or
    // the bounds' when they stand in; 0 x 0 with neither.
    int64_t Width = 0, Height = 0;
};

// The box of the EMF whose header is at Data (Size bytes of it at least
// 88, else none). The frame stands unless it is empty or reversed, the
// reference device's size is not given, or it misses every pixel the
// bounds cover: the platform draws those unscaled, mirrored, not at all or
// blank, where the bounds show what the file draws.
inline TEmfPictureBox EmfPictureBox(const uint8_t* Data, size_t Size)
{
    TEmfPictureBox Box;
    if (Data == nullptr || Size < 88)
        return Box;
    auto Get = [&](size_t At) {
        uint32_t V;
        std::memcpy(&V, Data + At, 4);
        return int64_t(int32_t(V));
    };
    const int64_t BoundsL = Get(8), BoundsT = Get(12), BoundsW = Get(16) - BoundsL + 1,
                  BoundsH = Get(20) - BoundsT + 1;
    const int64_t FrameL = Get(24), FrameT = Get(28), FrameW = Get(32) - FrameL + 1, FrameH = Get(36) - FrameT + 1;
    const int64_t DevW = Get(72), DevH = Get(76), MmW = Get(80), MmH = Get(84);
    if (FrameW > 1 && FrameH > 1 && DevW > 0 && DevH > 0 && MmW > 0 && MmH > 0) {
        // Device units per hundredth of a millimetre.
        const double PerX = double(DevW) / (double(MmW) * 100), PerY = double(DevH) / (double(MmH) * 100);
        const double X = double(FrameL) * PerX, Y = double(FrameT) * PerY;
        // The platform's player lays the frame's far edges on the picture's
        // far edges (its width right - left): a line a producer drew on the
        // frame's last hundredth of a millimetre falls outside, as it falls
        // outside at the near edges.
        const double W = double(FrameW - 1) * PerX, H = double(FrameH - 1) * PerY;
        const bool Bounded = BoundsW > 0 && BoundsH > 0;
        const bool Meets = !Bounded || (X < double(BoundsL + BoundsW) && double(BoundsL) < X + W &&
                                        Y < double(BoundsT + BoundsH) && double(BoundsT) < Y + H);
        if (Meets && W > 0 && H > 0) {
            Box = TEmfPictureBox{X, Y, W, H, std::max<int64_t>(1, (FrameW * 96 + 1270) / 2540),
                                 std::max<int64_t>(1, (FrameH * 96 + 1270) / 2540)};
            return Box;
        }
    }
    if (BoundsW > 0 && BoundsH > 0)
        Box = TEmfPictureBox{double(BoundsL), double(BoundsT), double(BoundsW), double(BoundsH), BoundsW, BoundsH};
    return Box;
}
