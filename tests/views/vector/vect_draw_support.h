#pragma once

// A vector-object view laid out off screen, objects made by the tests, and
// the ink of pictures: what the drawing tests compare with each other and
// with ImageMagick's -draw.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "peer_tools.h"
#include "views/vector/ievect.h"

// Named apart from the other vector-view tests of the same program.
namespace vect_draw_test {

// The view with its drawing state open to the tests.
class TVectProbe : public TVevuzIzVect {
public:
    using TVevuzIzVect::TVevuzIzVect;
    using TVevuzIzVect::FBand;
    using TVevuzIzVect::FCurrentPoint;
    using TVevuzIzVect::FPressImage;
    using TVevuzIzVect::Paint;
    TIEBitmap* ComposeBuffer() const { return FComposeBuffer.get(); }
};

// A view of ClientW x ClientH pixels, drawn off screen, with a W x H white
// ie24RGB picture and no frame.
inline std::unique_ptr<TVectProbe> OffscreenVect(int32_t ClientW, int32_t ClientH, int32_t W, int32_t H)
{
    auto V = std::make_unique<TVectProbe>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, ClientW, ClientH);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    V->GetIEBitmap()->Fill(double(clWhite));
    V->UnlockUpdate();
    return V;
}

// An object of Kind with the corners given, black outline of Width, no fill.
inline TVectObject MakeObj(uint8_t Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width = 1)
{
    TVectObject O;
    O.Kind = Kind;
    O.X1 = X1;
    O.Y1 = Y1;
    O.X2 = X2;
    O.Y2 = Y2;
    O.PenColor = clBlack;
    O.PenWidth = Width;
    O.BrushStyle = bsClear;
    return O;
}

// Darkness of every pixel (255 minus the mean of the channels).
struct TInk {
    int32_t W = 0, H = 0;
    std::vector<double> V;
    double At(int32_t X, int32_t Y) const { return V[size_t(Y) * W + X]; }
    double Total() const
    {
        double S = 0;
        for (double D : V)
            S += D;
        return S;
    }
};

inline TInk InkOf(TIEBitmap& B)
{
    TInk I{B.GetWidth(), B.GetHeight(), {}};
    for (int32_t Y = 0; Y < I.H; ++Y)
        for (int32_t X = 0; X < I.W; ++X) {
            const TRGB P = B.GetPixelAsRGB(X, Y);
            I.V.push_back(255.0 - (P.r + P.g + P.b) / 3.0);
        }
    return I;
}

// ImageMagick's drawing by Args (settings and -draw primitives) on a white
// W x H canvas; nothing when the tool fails.
inline std::optional<TInk> MagickInk(int32_t W, int32_t H, const std::string& Args)
{
    const std::string Cmd =
        "convert -size " + std::to_string(W) + "x" + std::to_string(H) + " xc:white " + Args + " -depth 8 gray:-";
    int Status = -1;
    const std::string Out = peer::RunCapture(Cmd + " 2>/dev/null", &Status);
    if (Status != 0 || Out.size() != size_t(W) * H)
        return std::nullopt;
    TInk I{W, H, {}};
    for (unsigned char C : Out)
        I.V.push_back(255.0 - C);
    return I;
}

// Two drawings of one shape agree when they put about as much ink down,
// centred at the same place, and every well-inked pixel of each lies
// within a pixel of ink of the other.
inline ::testing::AssertionResult SameShape(const TInk& Ours, const TInk& Peer, double InkTolerance = 0.25)
{
    const double A = Ours.Total(), B = Peer.Total();
    if (B <= 0 || std::abs(A - B) > InkTolerance * B)
        return ::testing::AssertionFailure() << "ink " << A << " against " << B;
    auto Centre = [](const TInk& I) {
        double SX = 0, SY = 0, S = 0;
        for (int32_t Y = 0; Y < I.H; ++Y)
            for (int32_t X = 0; X < I.W; ++X) {
                SX += X * I.At(X, Y);
                SY += Y * I.At(X, Y);
                S += I.At(X, Y);
            }
        return std::pair<double, double>{SX / S, SY / S};
    };
    const auto [AX, AY] = Centre(Ours);
    const auto [BX, BY] = Centre(Peer);
    if (std::hypot(AX - BX, AY - BY) > 0.75)
        return ::testing::AssertionFailure() << "centre (" << AX << ", " << AY << ") against (" << BX << ", " << BY
                                             << ")";
    auto Covered = [](const TInk& Strong, const TInk& Weak, int32_t& MissX, int32_t& MissY) {
        for (int32_t Y = 0; Y < Strong.H; ++Y)
            for (int32_t X = 0; X < Strong.W; ++X) {
                if (Strong.At(X, Y) < 128)
                    continue;
                bool Near = false;
                for (int32_t DY = -1; DY <= 1 && !Near; ++DY)
                    for (int32_t DX = -1; DX <= 1 && !Near; ++DX) {
                        const int32_t NX = X + DX, NY = Y + DY;
                        Near = NX >= 0 && NY >= 0 && NX < Weak.W && NY < Weak.H && Weak.At(NX, NY) >= 32;
                    }
                if (!Near) {
                    MissX = X;
                    MissY = Y;
                    return false;
                }
            }
        return true;
    };
    int32_t MX = 0, MY = 0;
    if (!Covered(Ours, Peer, MX, MY))
        return ::testing::AssertionFailure() << "our ink at (" << MX << ", " << MY << ") is not the peer's";
    if (!Covered(Peer, Ours, MX, MY))
        return ::testing::AssertionFailure() << "the peer's ink at (" << MX << ", " << MY << ") is missing";
    return ::testing::AssertionSuccess();
}

}  // namespace vect_draw_test
