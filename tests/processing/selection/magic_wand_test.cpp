/*
 * Checks the magic wand's flood fill, global colour selection and outline, first against OpenCV
 * and numpy, then on small pictures whose answers can be counted by hand. For the peer comparison
 * a seeded picture is built, written to a temporary directory and given to a Python script, whose
 * masks, boxes and areas are read back. The wand then runs on the same picture from the same
 * point. Masks are compared as 0/1 bytes whatever their depth, outlines by corner rule, area and
 * bounding box, so the peer's contour points need not agree one by one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "peer_tools.h"
#include "processing/selection/magic_wand.h"

using namespace peer;

namespace {

constexpr uint32_t Flat = 0x6496C8;  // (100, 150, 200)

// Noise with a flat rectangle holding a hole of noise, a flat pixel that
// touches the rectangle only at a corner, and a flat strip joined to it.
std::unique_ptr<TIEBitmap> TestPicture(int32_t W = 61, int32_t H = 47, uint32_t Seed = 7)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    // The standard fixes the output of mt19937, so a given seed yields the same noise on every
    // run, provided the pixels are drawn in this order.
    std::mt19937 Rng(Seed);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            B->SetPixelRGB(X, Y, Rng() & 0xFFFFFF);
    // The flat area overwrites the noise, so it must come after it. It spans 36 x 27 = 972 pixels,
    // of which the skipped 6 x 5 = 30 keep their noise as the hole.
    for (int32_t Y = 4; Y <= 30; ++Y)
        for (int32_t X = 5; X <= 40; ++X)
            if (!(X >= 15 && X <= 20 && Y >= 10 && Y <= 14))
                B->SetPixelRGB(X, Y, Flat);
    // (41, 31) meets the rectangle's last pixel (40, 30) only at a corner, and (42, 32) meets (41,
    // 31) the same way, so a fill that steps across sides cannot pass between them through these
    // touches.
    B->SetPixelRGB(41, 31, Flat);  // diagonal touch only
    B->SetPixelRGB(42, 32, Flat);
    // The strip starts right under the rectangle's bottom row 30. Each channel is 3 higher, (103,
    // 153, 203), so tolerance 0 stops at it and tolerance 3 takes it in.
    for (int32_t Y = 31; Y <= 40; ++Y)
        B->SetPixelRGB(10, Y, Flat + 0x030303);  // close at tolerance >= 3
    return B;
}

// Reducing set pixels to 1 lets a mask filled with 255 and one filled with 1 be compared with the
// same peer bytes.
std::vector<uint8_t> MaskBytes(TIEMask& M)
{
    std::vector<uint8_t> Out;
    for (int32_t Y = 0; Y < M.GetHeight(); ++Y)
        for (int32_t X = 0; X < M.GetWidth(); ++X)
            Out.push_back(M.GetPixel(X, Y) ? 1 : 0);
    return Out;
}

// A P5 file as 0/1 bytes.
std::vector<uint8_t> ReadPgm(const std::string& File, int32_t W, int32_t H)
{
    std::ifstream In(File, std::ios::binary);
    std::string Magic;
    int MW = 0, MH = 0, Max = 0;
    In >> Magic >> MW >> MH >> Max;
    // Exactly one whitespace byte separates the maximum value from the pixels. Left unread, it
    // would become the first pixel and shift all the others by one.
    In.get();
    std::vector<uint8_t> Out(size_t(W) * size_t(H));
    if (Magic != "P5" || MW != W || MH != H)
        return {};
    In.read(reinterpret_cast<char*>(Out.data()), std::streamsize(Out.size()));
    for (uint8_t& V : Out)
        V = V ? 1 : 0;
    return Out;
}

// The fill joins pixels across sides only (the 4) and measures each against the seed, not against
// its neighbour (FIXED_RANGE). OpenCV wants a mask one pixel larger on each side, hence the
// slicing. Channel order does not matter, since all three share one tolerance. The script prints
// one line for the plain fill, then one for the dilated one; right and bottom are one past the
// last pixel, as in a polygon of pixel corners. Padding guarantees that label [0, 0] is the
// outside.
const char* PeerScript = R"(
import sys, cv2, numpy as np
ppm, x, y, t, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
t = max(t, 0)  # the wand takes a negative tolerance as 0
img = cv2.imread(ppm, cv2.IMREAD_COLOR)
h, w = img.shape[:2]
mask = np.zeros((h + 2, w + 2), np.uint8)
flags = 4 | cv2.FLOODFILL_FIXED_RANGE | cv2.FLOODFILL_MASK_ONLY | (255 << 8)
cv2.floodFill(img.copy(), mask, (x, y), 0, (t, t, t), (t, t, t), flags)
fill = mask[1:-1, 1:-1].copy()
seed = img[y, x].astype(int)
glob = ((np.abs(img.astype(int) - seed) <= t).all(axis=2) * 255).astype(np.uint8)
dil = cv2.dilate(fill, np.ones((3, 3), np.uint8))
cv2.imwrite(out + '/fill.pgm', fill)
cv2.imwrite(out + '/global.pgm', glob)
cv2.imwrite(out + '/dilated.pgm', dil)
for m in (fill, dil):
    cnts, _ = cv2.findContours(m, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_SIMPLE)
    bx, by, bw, bh = cv2.boundingRect(np.concatenate(cnts))
    # The outline's inside: the region and the background it encloses
    # (background joined through corners counts as outside).
    pad = np.pad(m, 1)
    n, lab = cv2.connectedComponents((pad == 0).astype(np.uint8), connectivity=8)
    area = pad.size - int((lab == lab[0, 0]).sum())
    print(bx, by, bx + bw, by + bh, area)
)";

// Index 0 of Box and Area is the plain fill, index 1 the grown one. A box holds left, top, right,
// bottom, the last two exclusive. Ok stays false unless the script succeeded and its answer was
// read.
struct TPeerAnswer {
    bool Ok = false;
    std::vector<uint8_t> Fill, Global, Dilated;
    int64_t Box[2][4]{};
    int64_t Area[2]{};
};

TPeerAnswer AskOpenCv(TIEBitmap& B, int32_t X, int32_t Y, int32_t Tolerance)
{
    TPeerAnswer A;
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char Dir[] = "/tmp/quire-wand-XXXXXX";
    if (!mkdtemp(Dir))
        return A;
    const std::string Base = Dir;
    // The temporary stream is closed at the end of this statement, so the script is completely
    // written before Python starts.
    std::ofstream(Base + "/peer.py") << PeerScript;
    if (!WritePnm(B, Base + "/in.ppm"))
        return A;
    int Status = -1;
    const std::string Out = RunCapture("/usr/bin/python3 " + Base + "/peer.py " + Base + "/in.ppm " +
                                           std::to_string(X) + " " + std::to_string(Y) + " " +
                                           std::to_string(Tolerance) + " " + Base,
                                       &Status);
    if (Status == 0) {
        std::istringstream In(Out);
        for (int K = 0; K < 2; ++K)
            In >> A.Box[K][0] >> A.Box[K][1] >> A.Box[K][2] >> A.Box[K][3] >> A.Area[K];
        A.Fill = ReadPgm(Base + "/fill.pgm", B.GetWidth(), B.GetHeight());
        A.Global = ReadPgm(Base + "/global.pgm", B.GetWidth(), B.GetHeight());
        A.Dilated = ReadPgm(Base + "/dilated.pgm", B.GetWidth(), B.GetHeight());
        // A missing or malformed number leaves the stream failed, which turns the whole answer
        // down.
        A.Ok = bool(In) && !A.Fill.empty();
    }
    // rmdir removes only an empty directory, so the files have to go first.
    for (const char* F : {"/peer.py", "/in.ppm", "/fill.pgm", "/global.pgm", "/dilated.pgm"})
        std::remove((Base + F).c_str());
    rmdir(Dir);
    return A;
}

// Shoelace area and bounding box of a polygon of pixel corners.
void Measure(const std::vector<TPoint>& P, int64_t& Area, int64_t (&Box)[4])
{
    int64_t Twice = 0;
    Box[0] = Box[1] = INT64_MAX;
    Box[2] = Box[3] = INT64_MIN;
    for (size_t I = 0; I < P.size(); ++I) {
        const TPoint& A = P[I];
        const TPoint& B = P[(I + 1) % P.size()];
        // Widening before the multiplication keeps the products out of 32-bit overflow. The sign
        // of the sum depends on the direction of travel, hence the absolute value below. For the
        // square (2,2), (3,2), (3,3), (2,3) the terms are -2, 3, 3, -2: twice the area is 2, the
        // area 1.
        Twice += int64_t(A.X) * B.Y - int64_t(B.X) * A.Y;
        Box[0] = std::min<int64_t>(Box[0], A.X);
        Box[1] = std::min<int64_t>(Box[1], A.Y);
        Box[2] = std::max<int64_t>(Box[2], A.X);
        Box[3] = std::max<int64_t>(Box[3], A.Y);
    }
    Area = std::abs(Twice) / 2;
}

// Every edge of the polygon is horizontal or vertical and consecutive
// edges turn (one point per corner).
void ExpectRectilinearCorners(const std::vector<TPoint>& P)
{
    // A fatal assertion leaves only this helper; the calling test carries on with its own checks.
    ASSERT_GE(P.size(), 4u);
    for (size_t I = 0; I < P.size(); ++I) {
        const TPoint& A = P[I];
        const TPoint& B = P[(I + 1) % P.size()];
        const TPoint& C = P[(I + 2) % P.size()];
        // Exactly one coordinate may stay the same: if both did, the point would be repeated, and
        // if neither did, the edge would be slanted.
        EXPECT_TRUE((A.X == B.X) != (A.Y == B.Y)) << "edge " << I;
        const bool FirstHorizontal = A.Y == B.Y, SecondHorizontal = B.Y == C.Y;
        EXPECT_NE(FirstHorizontal, SecondHorizontal) << "corner " << I + 1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Against OpenCV and numpy

struct TWandCase {
    int32_t X, Y, Tolerance;
};

class MagicWandPeer : public ::testing::TestWithParam<TWandCase> {};

TEST_P(MagicWandPeer, MasksAndOutlineMatchOpenCv)
{
    REQUIRE_PEER_TOOL("python3:cv2", "python3:numpy");
    const TWandCase C = GetParam();
    auto B = TestPicture();
    const TPeerAnswer Peer = AskOpenCv(*B, C.X, C.Y, C.Tolerance);
    ASSERT_TRUE(Peer.Ok);

    TIEMask Fill, Grown, Global;
    // The masks mix 8-bit and 1-bit depth, so the fill is exercised on both, each with a fitting
    // value.
    Fill.Allocate(B->GetWidth(), B->GetHeight(), 8);
    Grown.Allocate(B->GetWidth(), B->GetHeight(), 1);
    Global.Allocate(B->GetWidth(), B->GetHeight(), 8);
    MagicWandFill(B.get(), C.X, C.Y, false, C.Tolerance, &Fill, 255);
    MagicWandFill(B.get(), C.X, C.Y, true, C.Tolerance, &Grown, 1);
    MagicWandGlobal(B.get(), C.X, C.Y, C.Tolerance, &Global, 255);
    EXPECT_EQ(MaskBytes(Fill), Peer.Fill);
    EXPECT_EQ(MaskBytes(Grown), Peer.Dilated);
    EXPECT_EQ(MaskBytes(Global), Peer.Global);
    // The masks' boxes follow what was set.
    Fill.SyncBoundingBox();

    for (int K = 0; K < 2; ++K) {
        SCOPED_TRACE(K == 0 ? "plain" : "grown");
        const std::vector<TPoint> P = MagicWandContour(B.get(), C.X, C.Y, K == 1, C.Tolerance);
        ExpectRectilinearCorners(P);
        int64_t Area = 0, Box[4];
        Measure(P, Area, Box);
        // The outline encloses holes, so its area can exceed the count of set mask pixels: the
        // flat rectangle contributes all 972, including the 30 of its hole.
        EXPECT_EQ(Area, Peer.Area[K]);
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(Box[I], Peer.Box[K][I]) << I;
    }
}

// The picture is 61 x 47, so (60, 46) is its last pixel, and no 8-bit channel can differ by more
// than 255.
INSTANTIATE_TEST_SUITE_P(Cases, MagicWandPeer,
                         ::testing::Values(TWandCase{7, 6, 0},      // flat rectangle round a hole
                                           TWandCase{7, 6, 3},      // with the joined strip
                                           TWandCase{7, 6, 40},     // into the noise
                                           TWandCase{0, 0, 90},     // noise from a corner
                                           TWandCase{42, 32, 0},    // the corner-touching pixels
                                           TWandCase{60, 46, 255},  // everything
                                           TWandCase{30, 20, -5}));  // a negative tolerance is 0

// ---------------------------------------------------------------------------
// On their own

TEST(MagicWand, CheckerboardJoinsNothingButTheGlobalModeFindsEveryBlack)
{
    // Pixels of one colour meet only at corners here. A fill that also stepped diagonally would
    // collect all 24 black pixels of the 48 instead of just the seed.
    TIEBitmap B(8, 6, ie24RGB);
    for (int32_t Y = 0; Y < 6; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            B.SetPixelRGB(X, Y, (X + Y) % 2 ? 0xFFFFFF : 0);
    TIEMask Fill, Global;
    Fill.Allocate(8, 6, 1);
    Global.Allocate(8, 6, 1);
    MagicWandFill(&B, 2, 2, false, 0, &Fill, 1);
    MagicWandGlobal(&B, 2, 2, 0, &Global, 1);
    int FillCount = 0, GlobalCount = 0;
    for (int32_t Y = 0; Y < 6; ++Y)
        for (int32_t X = 0; X < 8; ++X) {
            FillCount += Fill.GetPixel(X, Y);
            GlobalCount += Global.GetPixel(X, Y);
            EXPECT_EQ(Global.GetPixel(X, Y), (X + Y) % 2 ? 0 : 1);
        }
    EXPECT_EQ(FillCount, 1);
    EXPECT_EQ(Fill.GetPixel(2, 2), 1);
    EXPECT_EQ(GlobalCount, 24);
    // One pixel's outline is its square.
    const std::vector<TPoint> P = MagicWandContour(&B, 2, 2, false, 0);
    // Points are pixel corners, not pixel centres: the outline of (2, 2) starts at its top-left
    // corner and has (3, 3) opposite.
    ASSERT_EQ(P.size(), 4u);
    EXPECT_EQ(P[0].X, 2);
    EXPECT_EQ(P[0].Y, 2);
    EXPECT_EQ(P[2].X, 3);
    EXPECT_EQ(P[2].Y, 3);
}

TEST(MagicWand, GrownSinglePixelIsCutByTheBitmapEdge)
{
    TIEBitmap B(5, 5, ie24RGB);
    B.Fill(0);
    B.SetPixelRGB(0, 0, 0xFFFFFF);
    B.SetPixelRGB(2, 2, 0xFFFFFF);
    // Growing adds the eight surrounding pixels whatever their colour, 9 in all at (2, 2). At the
    // corner (0, 0) only a 2 x 2 block lies inside the bitmap, so 4 remain.
    for (const auto& [X, Y, Expected] : {std::tuple{0, 0, 4}, std::tuple{2, 2, 9}}) {
        TIEMask M;
        M.Allocate(5, 5, 8);
        MagicWandFill(&B, X, Y, true, 0, &M, 200);
        int Count = 0;
        for (int32_t RY = 0; RY < 5; ++RY)
            for (int32_t RX = 0; RX < 5; ++RX)
                if (M.GetPixel(RX, RY)) {
                    // The added ring must carry the same value as the seed pixel, not a different
                    // mark.
                    EXPECT_EQ(M.GetPixel(RX, RY), 200);
                    ++Count;
                }
        EXPECT_EQ(Count, Expected) << X;
        EXPECT_FALSE(M.IsEmpty());
    }
}

TEST(MagicWand, FlatPictureIsSelectedWholeWhateverItsFormat)
{
    for (TIEPixelFormat Format : {ie24RGB, ie8g, ie1g, ie32RGB, ieRGB48}) {
        TIEBitmap B(13, 9, Format);
        B.Fill(0);
        TIEMask M;
        M.Allocate(13, 9, 1);
        MagicWandFill(&B, 6, 4, false, 0, &M, 1);
        M.SyncFull();
        EXPECT_TRUE(M.Full) << int(Format);
        const std::vector<TPoint> P = MagicWandContour(&B, 6, 4, false, 0);
        ASSERT_EQ(P.size(), 4u) << int(Format);
        EXPECT_EQ(P[0].X, 0);
        EXPECT_EQ(P[0].Y, 0);
        // The second point is at the right edge, so the outline runs along the top first. 13 and 9
        // are the width and height, one past the last column and row.
        EXPECT_EQ(P[1].X, 13);
        EXPECT_EQ(P[2].Y, 9);
    }
}

TEST(MagicWand, PointOutsideTheBitmapChangesNothing)
{
    auto B = TestPicture();
    TIEMask M;
    M.Allocate(B->GetWidth(), B->GetHeight(), 8);
    // One point lies just beyond each side: 61 and 47 are the width and height, so the last valid
    // column and row are 60 and 46. The mask is shared by all rounds and must still be empty after
    // each.
    for (const auto& [X, Y] : {std::pair{-1, 3}, std::pair{3, -1}, std::pair{61, 0}, std::pair{0, 47}}) {
        EXPECT_TRUE(MagicWandContour(B.get(), X, Y, true, 10).empty());
        MagicWandFill(B.get(), X, Y, true, 10, &M, 255);
        MagicWandGlobal(B.get(), X, Y, 10, &M, 255);
        EXPECT_TRUE(M.IsEmpty());
    }
    TIEBitmap Empty;
    EXPECT_TRUE(MagicWandContour(&Empty, 0, 0, false, 0).empty());
}
