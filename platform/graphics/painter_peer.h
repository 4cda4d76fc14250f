#pragma once

// The toolkit's own scaled picture drawing (QPainter::drawImage), held
// beside ours so that benchmarks can time both on the same pixels. Nothing
// of the library draws through it.

#include <cstdint>
#include <memory>

class TPainterPeer {
public:
    // The target's pixels: 24-bit blue, green, red (the bytes our 24-bit
    // bitmaps hold) or 32-bit, the toolkit's own opaque format.
    enum TTarget { ptBGR24, ptRGB32 };

    // A source of Width x Height pixels, all black and opaque (with Alpha:
    // all transparent) until SetSourceRow fills them.
    TPainterPeer(int32_t Width, int32_t Height, bool Alpha);
    ~TPainterPeer();
    TPainterPeer(const TPainterPeer&) = delete;
    TPainterPeer& operator=(const TPainterPeer&) = delete;

    // Row Y of the source from Width pixels of blue, green, red and, when
    // the source has alpha, Width alpha bytes (0 transparent). Rows outside
    // the source are ignored.
    void SetSourceRow(int32_t Y, const uint8_t* BGR, const uint8_t* Alpha);
    // A target of Width x Height pixels filled with blue, green, red.
    void SetTarget(int32_t Width, int32_t Height, TTarget Format, uint8_t B, uint8_t G, uint8_t R);
    // The whole source scaled into the rectangle X, Y, W x H of the target,
    // clipped to it; Smooth interpolates (bilinear), otherwise nearest pixel.
    // Alpha sources are blended over the target.
    void Draw(int32_t X, int32_t Y, int32_t W, int32_t H, bool Smooth);
    // Target pixel as blue, green, red in bytes 0-2 of the result; 0 outside.
    uint32_t TargetPixel(int32_t X, int32_t Y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
