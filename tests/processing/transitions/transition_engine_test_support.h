#pragma once

// A bare view for the engine tests (counts paint locks, has a background)
// and pictures made by the test.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "views/base/ieview.h"

namespace enginetest {

class TBareView : public TIEView {
public:
    TBareView() : TIEView(nullptr) {}
    TIEBitmap* GetAlphaChannel() override { return nullptr; }
    bool HasAlphaChannel() override { return false; }
    void RemoveAlphaChannel(bool) override {}
    void LockPaint() override { ++Locks; }
    int32_t UnlockPaint() override { return --Locks; }
    int32_t DecPaintLock() override
    {
        Calls.push_back("DecPaintLock");
        return --Locks;
    }
    void Update() override { Calls.push_back("Update"); }

    int32_t Locks = 0;
    std::vector<std::string> Calls;
};

// W x H, 24-bit, every byte from a fixed sequence of Seed.
inline std::unique_ptr<TBitmap> NoisePicture(int32_t W, int32_t H, uint32_t Seed)
{
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(W, H);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->ScanLine(Y);
        for (int32_t X = 0; X < 3 * W; ++X) {
            Seed = Seed * 1103515245u + 12345u;
            Row[X] = uint8_t(Seed >> 24);
        }
    }
    return B;
}

// W x H, 24-bit, one colour (blue, green, red bytes).
inline std::unique_ptr<TBitmap> SolidPicture(int32_t W, int32_t H, uint8_t B, uint8_t G, uint8_t R)
{
    auto P = std::make_unique<TBitmap>();
    P->SetPixelFormat(pf24bit);
    P->SetSize(W, H);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = P->ScanLine(Y);
        for (int32_t X = 0; X < W; ++X) {
            Row[3 * X] = B;
            Row[3 * X + 1] = G;
            Row[3 * X + 2] = R;
        }
    }
    return P;
}

// The pixels without row padding.
inline std::vector<uint8_t> Packed(TBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t Y = 0; Y < B.Height(); ++Y) {
        const uint8_t* Row = B.ScanLine(Y);
        Out.insert(Out.end(), Row, Row + 3 * B.Width());
    }
    return Out;
}

}  // namespace enginetest
