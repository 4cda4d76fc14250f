#pragma once

// A single-image view for the selection tests: a W x H grey picture shown
// at 100% in a client of the same size (client and layer pixels agree), and
// readers of what the selection holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/system/streams.h"
#include "views/imageview/vevuzizview.h"

class TSelView : public TVevuzIzView {
public:
    using TVevuzIzView::TVevuzIzView;
    TRect Box() { return FSelPolygons[0].Box; }
};

inline std::unique_ptr<TSelView> SelView(int32_t W, int32_t H, int32_t ClientW = 0, int32_t ClientH = 0)
{
    auto V = std::make_unique<TSelView>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, ClientW > 0 ? ClientW : W, ClientH > 0 ? ClientH : H);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    V->GetIEBitmap()->Fill(double(RGB(0x80, 0x80, 0x80)));
    V->UnlockUpdate();
    return V;
}

// Every mask pixel against Expected(x, y); the first few mismatches named.
inline ::testing::AssertionResult MaskIs(const TIEMask& M, const std::function<bool(int32_t, int32_t)>& Expected)
{
    int32_t Bad = 0;
    std::string First;
    for (int32_t Y = 0; Y < M.GetHeight(); ++Y)
        for (int32_t X = 0; X < M.GetWidth(); ++X)
            if ((M.GetPixel(X, Y) != 0) != Expected(X, Y)) {
                if (Bad++ < 4)
                    First += " (" + std::to_string(X) + "," + std::to_string(Y) + ")";
            }
    if (Bad == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Bad << " pixels differ, e.g." << First;
}

inline std::vector<uint8_t> Bytes(TMemoryStream& S)
{
    std::vector<uint8_t> B(size_t(S.GetSize()));
    S.SetPosition(0);
    if (!B.empty())
        S.ReadBuffer(B.data(), int64_t(B.size()));
    return B;
}

// What the selection is: the record it writes.
inline std::vector<uint8_t> Record(TVevuzIzView& V)
{
    TMemoryStream S;
    V.SaveSelectionToStream(S);
    return Bytes(S);
}

inline void Feed(TMemoryStream& S, const std::vector<uint8_t>& B)
{
    S.Clear();
    if (!B.empty())
        S.WriteBuffer(B.data(), int64_t(B.size()));
    S.SetPosition(0);
}
