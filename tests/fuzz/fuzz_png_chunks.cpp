// The PNG picture class's chunk reader on arbitrary bytes. What it reads it
// must be able to write, and what it writes it must read back to the same
// pixels.

#include <cstdlib>
#include <cstring>

#include "controls/png/pngimage.h"
#include "platform/system/streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Pictures of a few megabytes find the same faults as big ones, faster.
    TChunkIHDR::MaxImageBytes = 16 << 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 64 * 1024)
        return 0;
    // The first byte: bit 0 writes the picture back, bit 1 with every filter
    // and interlaced, bit 2 sets a few pixels first.
    const uint8_t Options = Data[0];
    TMemoryStream In;
    In.WriteBuffer(Data + 1, int64_t(Size - 1));
    In.SetPosition(0);
    TPNGObject Picture;
    try {
        Picture.LoadFromStream(In);
    } catch (const Exception&) {
        if (!Picture.Empty())
            std::abort();
        return 0;
    }
    const int32_t W = Picture.Width(), H = Picture.Height();
    if (Options & 4)
        for (int32_t i = 0; i < 4; ++i)
            Picture.SetPixel(i * 7 % (W + 1), i * 5 % (H + 1), TColor(0x123456 * (i + 1)));
    for (int32_t y = 0; y < H && y < 4; ++y)
        (void)Picture.GetPixel(W - 1 - y, y);
    (void)Picture.TransparencyMode();
    (void)Picture.TransparentColor();
    if (!(Options & 1) || int64_t(W) * H > 128 * 128)
        return 0;
    if (Options & 2) {
        Picture.SetFilterSet({pfNone, pfSub, pfUp, pfAverage, pfPaeth});
        Picture.SetInterlacing(1);
    }
    TMemoryStream Out;
    Picture.SaveToStream(Out);
    Out.SetPosition(0);
    TPNGObject Back;
    Back.LoadFromStream(Out);  // raising here is a finding
    // Gamma maps many samples to one: after a gamma chunk only the reading
    // is compared, not the values.
    for (int i = 0; i < 256; ++i)
        if (Picture.GammaTable[size_t(i)] != i)
            return 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (Back.GetPixel(x, y) != Picture.GetPixel(x, y))
                std::abort();
    return 0;
}
