// The engine's own effects: blends, wipes, slides, pushes, random points
// and boxes and the centre wipes and zooms. They work on the rows with
// integer weights out of 1024, so a frame costs one pass over the pixels.

#include <cmath>
#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "processing/transitions/transition_engine.h"
#include "processing/transitions/transition_engine_frame.h"

namespace {

// Half to even, as the frame geometry is defined.
int32_t RoundEven(double V)
{
    // nearbyint follows the current rounding mode, which by default goes to the nearest even
    // number: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(V));
}

int32_t Shr10(int64_t V)
{
    // The shift rounds down, so 512 * 333 = 170496 becomes 166 and not 166.5. The 64-bit argument
    // leaves room for a step times a picture side.
    return int32_t(V >> 10);
}

// Each byte = (A * (1024 - s) + B * s) shr 10; a null row table stands for
// the Solid colour (blue, green, red) everywhere.
void Blend(TEngineFrame& F, const std::vector<const uint8_t*>* A, const std::vector<const uint8_t*>* B, int32_t S,
           const uint8_t Solid[3])
{
    // One row of the solid colour is enough, as the bands only read it and use it in place of the
    // missing picture. When both tables are given it stays empty and Solid is not read, so the
    // cross dissolve can pass null for it.
    std::vector<uint8_t> SolidRow;
    if (A == nullptr || B == nullptr) {
        SolidRow.resize(size_t(F.W) * 3);
        for (size_t I = 0; I < SolidRow.size(); ++I)
            SolidRow[I] = Solid[I % 3];
    }
    ForEachRowBand(F.H, F.W, [&, S](int32_t First, int32_t Last) {
        // Locals, not captures: the byte stores could otherwise alias the
        // weights and keep the loop from being vectorised.
        const uint32_t WA = uint32_t(1024 - S), WB = uint32_t(S);
        const size_t Bytes = size_t(F.W) * 3;
        for (int32_t Y = First; Y < Last; ++Y) {
            const uint8_t* RA = A ? (*A)[size_t(Y)] : SolidRow.data();
            const uint8_t* RB = B ? (*B)[size_t(Y)] : SolidRow.data();
            uint8_t* Out = F.Frame[size_t(Y)];
            // The weights add up to 1024, so the largest sum is 255 * 1024, which fits 32 bits and
            // shifts back to 255. With A = 200, B = 100 and S = 256 the byte is (200 * 768 + 100 *
            // 256) >> 10 = 175. S = 0 copies A exactly and S = 1024 copies B.
            for (size_t I = 0; I < Bytes; ++I)
                Out[I] = uint8_t((RA[I] * WA + RB[I] * WB) >> 10);
        }
    });
}

void BackgroundBytes(const TEngineFrame& F, uint8_t Out[3])
{
    Out[0] = GetBValue(F.Background);
    Out[1] = GetGValue(F.Background);
    Out[2] = GetRValue(F.Background);
}

// With the B table null, Blend gives the background the weight S, so step 1024 leaves a plain
// background.
void FadeOut(TEngineFrame& F, int32_t S)
{
    uint8_t B[3];
    BackgroundBytes(F, B);
    Blend(F, &F.From, nullptr, S, B);
}

void FadeIn(TEngineFrame& F, int32_t S)
{
    uint8_t B[3];
    BackgroundBytes(F, B);
    Blend(F, nullptr, &F.To, S, B);
}

void RedColumn(TEngineFrame& F, int32_t X)
{
    // A wipe from the left passes X = W at step 1024. The marker is then left out instead of being
    // written past the end of the row.
    if (X < 0 || X >= F.W)
        return;
    for (int32_t Y = 0; Y < F.H; ++Y) {
        uint8_t* P = F.Frame[size_t(Y)] + size_t(X) * 3;
        P[0] = 0;
        P[1] = 0;
        P[2] = 255;
    }
}

void RedRow(TEngineFrame& F, int32_t Y)
{
    if (Y < 0 || Y >= F.H)
        return;
    uint8_t* P = F.Frame[size_t(Y)];
    for (int32_t X = 0; X < F.W; ++X, P += 3) {
        P[0] = 0;
        P[1] = 0;
        P[2] = 255;
    }
}

// Per row: frame pixels [0, C) from A starting at column AX, pixels [C, W)
// from B starting at column BX.
void SplitColumns(TEngineFrame& F, const std::vector<const uint8_t*>& A, int32_t AX,
                  const std::vector<const uint8_t*>& B, int32_t BX, int32_t C)
{
    ForEachRowBand(F.H, F.W, [&](int32_t First, int32_t Last) {
        for (int32_t Y = First; Y < Last; ++Y) {
            uint8_t* Out = F.Frame[size_t(Y)];
            // Nothing is cut here, so the caller keeps C within 0..W, and AX + C and BX + W - C no
            // larger than W.
            std::memcpy(Out, A[size_t(Y)] + size_t(AX) * 3, size_t(C) * 3);
            std::memcpy(Out + size_t(C) * 3, B[size_t(Y)] + size_t(BX) * 3, size_t(F.W - C) * 3);
        }
    });
}

// Frame rows [0, N) from A starting at row AY, rows [N, H) from B starting
// at row BY.
void SplitRows(TEngineFrame& F, const std::vector<const uint8_t*>& A, int32_t AY,
               const std::vector<const uint8_t*>& B, int32_t BY, int32_t N)
{
    const size_t Bytes = size_t(F.W) * 3;
    for (int32_t Y = 0; Y < N; ++Y)
        std::memcpy(F.Frame[size_t(Y)], A[size_t(AY + Y)], Bytes);
    for (int32_t Y = N; Y < F.H; ++Y)
        std::memcpy(F.Frame[size_t(Y)], B[size_t(BY + Y - N)], Bytes);
}

void Slide(TEngineFrame& F, int32_t S, int32_t SignX, int32_t SignY)
{
    // From is laid down at step 0 only, and later steps draw over what the frame already holds.
    // This works because the visible part of To grows with S: at W = 640, DX falls from 640 at S =
    // 0 to 480 at S = 256, which shows 160 columns.
    if (S == 0)
        FrameFromPicture(F, F.From);
    const int32_t DX = Shr10(int64_t(1024 - S) * F.W), DY = Shr10(int64_t(1024 - S) * F.H);
    CopyBlock(F, F.To, SignX * DX, SignY * DY, 0, 0, F.W, F.H);
}

void RandomPoints(TEngineFrame& F, int32_t S)
{
    if (S == 0) {
        FrameFromPicture(F, F.From);
        return;
    }
    // Only the points added since the previous frame are drawn.
    const int32_t Target = RoundEven(double(F.W) * S * (S / 180.0) / 1024.0);
    // RandomCount carries the number of draws per row from one call to the next. Target grows with
    // the square of S, so few points come early and many late: W = 640 gives 910 at S = 512 and
    // 3641 at S = 1024.
    const int32_t Delta = Target - *F.RandomCount;
    *F.RandomCount = Target;
    for (int32_t Y = 0; Y < F.H; ++Y) {
        uint8_t* Out = F.Frame[size_t(Y)];
        const uint8_t* In = F.To[size_t(Y)];
        for (int32_t K = 0; K < Delta; ++K) {
            // A column can come up again, as hits are not remembered, so some of From may still
            // show after the last step.
            const size_t X = size_t(F.Random->Random(F.W)) * 3;
            Out[X] = In[X];
            Out[X + 1] = In[X + 1];
            Out[X + 2] = In[X + 2];
        }
    }
}

void RandomBoxes(TEngineFrame& F, int32_t S)
{
    if (S == 0) {
        FrameFromPicture(F, F.From);
        return;
    }
    // This counts whole 64-pixel boxes: 640 x 480 gives 4800, and S = 512 then asks for 6827 draws
    // in total.
    const double Cells = double((int64_t(F.W) * F.H) / 64);
    const int32_t Target = RoundEven(S * Cells * (S / 180.0) / 1024.0);
    const int32_t Delta = Target - *F.RandomCount;
    *F.RandomCount = Target;
    for (int32_t K = 0; K < Delta; ++K) {
        // Clearing the low three bits snaps the corner to a grid of 8, so 637 becomes 632. X is
        // drawn before Y; exchanging them would change the pattern a seed produces.
        const int32_t X = F.Random->Random(F.W) & ~7;
        const int32_t Y = F.Random->Random(F.H) & ~7;
        // Boxes at the right and bottom edges are cut to the frame.
        CopyBlock(F, F.To, X, Y, X, Y, 8, 8);
    }
}

// The centred rectangle of the centre wipes at weight R (0..1024).
TRect CenterRect(const TEngineFrame& F, int32_t R)
{
    // The corner comes from the halved side and the size from the full one, so an odd side is
    // still covered at R = 1024: W = 641 gives X = 320 - 320 = 0 and a right edge of 641. R = 0
    // gives an empty rectangle.
    const int32_t X = F.W / 2 - Shr10(int64_t(R) * (F.W / 2));
    const int32_t Y = F.H / 2 - Shr10(int64_t(R) * (F.H / 2));
    return TRect{X, Y, X + Shr10(int64_t(R) * F.W), Y + Shr10(int64_t(R) * F.H)};
}

// Stretches the whole of Picture into Box of the frame through the frame's
// canvas, then takes the rows again (canvas drawing may move them).
void StretchInto(TEngineFrame& F, TBitmap& Picture, const TRect& Box)
{
    if (Box.Width() <= 0 || Box.Height() <= 0)
        return;
    F.FrameBitmap->Canvas()->StretchDraw(Box, Picture);
    F.TakeRows();
}

}  // namespace

// Blends, pushes, iettCenter2 and iettCenterZoom2 rebuild the whole frame from S. The wipes,
// slides, random effects, iettCenter1 and iettCenterZoom1 add to the frame left by the previous
// call, so they need a call with step 0 first and the same frame kept between steps.
void DrawBasicEffect(int32_t Type, int32_t S, TEngineFrame& F)
{
    const int32_t W = F.W, H = F.H;
    switch (Type) {
    case iettCrossDissolve:
        Blend(F, &F.From, &F.To, S, nullptr);
        break;
    case iettFadeOut:
        FadeOut(F, S);
        break;
    case iettFadeIn:
        FadeIn(F, S);
        break;
    case iettFadeOutIn:
        // Each half runs through the full weight range: S = 256 fades out at 512, and S = 512
        // starts the fade in at 0, which is plain background.
        if (S < 512)
            FadeOut(F, 2 * S);
        else
            FadeIn(F, 2 * S - 1024);
        break;
    case iettLeftRight1:
    case iettLeftRight2: {
        if (S == 0)
            FrameFromPicture(F, F.From);
        const int32_t X = Shr10(int64_t(S) * W);
        CopyBlock(F, F.To, 0, 0, 0, 0, X, H);
        if (Type == iettLeftRight2)
            RedColumn(F, X);
        break;
    }
    case iettRightLeft1:
    case iettRightLeft2: {
        if (S == 0)
            FrameFromPicture(F, F.From);
        const int32_t X = RoundEven(W * (1024.0 - S) / 1024.0);
        // Position and width are rounded separately. W = 3 at S = 512 gives X = 2 and a width of
        // 2, and CopyBlock cuts the extra column.
        CopyBlock(F, F.To, X, 0, X, 0, RoundEven(double(S) * W / 1024.0), H);
        if (Type == iettRightLeft2)
            RedColumn(F, X);
        break;
    }
    case iettUpDown1:
    case iettUpDown2: {
        if (S == 0)
            FrameFromPicture(F, F.From);
        const int32_t Y = RoundEven(double(S) * H / 1024.0);
        CopyBlock(F, F.To, 0, 0, 0, 0, W, Y);
        if (Type == iettUpDown2)
            RedRow(F, Y);
        break;
    }
    case iettDownUp1:
    case iettDownUp2: {
        if (S == 0)
            FrameFromPicture(F, F.From);
        const int32_t Y = RoundEven(H * (1024.0 - S) / 1024.0);
        CopyBlock(F, F.To, 0, Y, 0, Y, W, RoundEven(double(S) * H / 1024.0));
        if (Type == iettDownUp2)
            RedRow(F, Y);
        break;
    }
    case iettFromUpLeft:
        Slide(F, S, -1, -1);
        break;
    case iettFromUpRight:
        Slide(F, S, 1, -1);
        break;
    case iettFromBottomLeft:
        Slide(F, S, -1, 1);
        break;
    case iettFromBottomRight:
        Slide(F, S, 1, 1);
        break;
    case iettMoveLeftRight1: {
        // Both pictures move here: the last C columns of To enter on the left and push From to the
        // right. The second variant reads To from column 0, so To stays in place and is uncovered.
        const int32_t C = Shr10(int64_t(S) * W);
        SplitColumns(F, F.To, W - C, F.From, 0, C);
        break;
    }
    case iettMoveLeftRight2: {
        const int32_t C = Shr10(int64_t(S) * W);
        SplitColumns(F, F.To, 0, F.From, 0, C);
        break;
    }
    case iettMoveRightLeft1: {
        const int32_t C = Shr10(int64_t(1024 - S) * W);
        SplitColumns(F, F.From, W - C, F.To, 0, C);
        break;
    }
    case iettMoveRightLeft2: {
        const int32_t C = Shr10(int64_t(1024 - S) * W);
        // From stays in place and To slides over it from the right, its left edge at column C.
        SplitColumns(F, F.From, 0, F.To, 0, C);
        break;
    }
    case iettMoveUpDown1: {
        const int32_t N = Shr10(int64_t(S) * H);
        SplitRows(F, F.To, H - N, F.From, 0, N);
        break;
    }
    case iettMoveUpDown2: {
        const int32_t N = Shr10(int64_t(S) * H);
        SplitRows(F, F.To, 0, F.From, 0, N);
        break;
    }
    case iettMoveDownUp1: {
        const int32_t N = Shr10(int64_t(1024 - S) * H);
        SplitRows(F, F.From, H - N, F.To, 0, N);
        break;
    }
    case iettMoveDownUp2: {
        const int32_t N = Shr10(int64_t(1024 - S) * H);
        // To is read from row N into row N, so it stands still while From moves up and off.
        SplitRows(F, F.From, H - N, F.To, N, N);
        break;
    }
    case iettRandomPoints:
        RandomPoints(F, S);
        break;
    case iettRandomBoxes:
        RandomBoxes(F, S);
        break;
    case iettCenter1: {
        if (S == 0)
            FrameFromPicture(F, F.From);
        const TRect R = CenterRect(F, S);
        CopyBlock(F, F.To, R.Left, R.Top, R.Left, R.Top, R.Width(), R.Height());
        break;
    }
    case iettCenter2: {
        // From shrinks here, so To has to be put back around it at each step.
        FrameFromPicture(F, F.To);
        const TRect R = CenterRect(F, 1024 - S);
        CopyBlock(F, F.From, R.Left, R.Top, R.Left, R.Top, R.Width(), R.Height());
        break;
    }
    case iettCenterZoom1:
        if (S == 0)
            FrameFromPicture(F, F.From);
        StretchInto(F, *F.ToBitmap, CenterRect(F, S));
        break;
    case iettCenterZoom2:
        FrameFromPicture(F, F.To);
        StretchInto(F, *F.FromBitmap, CenterRect(F, 1024 - S));
        break;
    // An unknown type leaves the frame as it was.
    default:
        break;
    }
}
