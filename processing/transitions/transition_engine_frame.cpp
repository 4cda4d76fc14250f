/*
 * Does the row-level work that the effects share: it keeps tables of row addresses, copies blocks
 * between pictures and splits rows among threads. TakeRows has to fill the tables before a copy,
 * and again after canvas drawing, since the copies write straight through those addresses. W and H
 * apply to the three pictures alike.
 */
#include "processing/transitions/transition_engine_frame.h"

#include <algorithm>
#include <cstring>

#include "core/parallel/work_pool.h"
#include "platform/graphics/bitmap.h"

void TEngineFrame::TakeRows()
{
    From.assign(size_t(H), nullptr);
    To.assign(size_t(H), nullptr);
    Frame.assign(size_t(H), nullptr);
    for (int32_t Y = 0; Y < H; ++Y) {
        From[size_t(Y)] = FromBitmap->ScanLine(Y);
        To[size_t(Y)] = ToBitmap->ScanLine(Y);
        Frame[size_t(Y)] = FrameBitmap->ScanLine(Y);
    }
}

void CopyBlock(TEngineFrame& F, const std::vector<const uint8_t*>& Src, int32_t DstX, int32_t DstY, int32_t SrcX,
               int32_t SrcY, int32_t w, int32_t h)
{
    // Cut the block to the source picture, then to the frame, moving the
    // other corner along.
    int64_t X0 = DstX, Y0 = DstY, SX = SrcX, SY = SrcY, CW = w, CH = h;
    auto Cut = [](int64_t& A, int64_t& B, int64_t& Len, int64_t Limit) {
        if (A < 0) {
            B -= A;
            Len += A;
            A = 0;
        }
        Len = std::min(Len, Limit - A);
    };
    // For a picture slid in at DstX = -480 with W = 640, the third cut sets X0 to 0, SX to 480 and
    // CW to 160.
    Cut(SX, X0, CW, F.W);
    Cut(SY, Y0, CH, F.H);
    Cut(X0, SX, CW, F.W);
    Cut(Y0, SY, CH, F.H);
    if (CW <= 0 || CH <= 0)
        return;
    for (int64_t Row = 0; Row < CH; ++Row)
        std::memcpy(F.Frame[size_t(Y0 + Row)] + X0 * 3, Src[size_t(SY + Row)] + SX * 3, size_t(CW) * 3);
}

void ForEachRowBand(int32_t Rows, int32_t Width, const std::function<void(int32_t, int32_t)>& Body)
{
    if (Rows <= 0)
        return;
    // Small frames are cheaper on the calling thread than handed out.
    if (int64_t(Rows) * Width < 64 * 1024) {
        Body(0, Rows);
        return;
    }
    // A band holds about 65536 pixels but at least 8 rows: a width of 640 gives 102 rows.
    const int64_t Grain = std::max<int64_t>(8, (64 * 1024) / std::max(Width, 1));
    TIEWorkPool::Shared().ParallelFor(Rows, Grain,
                                      [&](int64_t First, int64_t Last) { Body(int32_t(First), int32_t(Last)); });
}

void FrameFromPicture(TEngineFrame& F, const std::vector<const uint8_t*>& Src)
{
    for (int32_t Y = 0; Y < F.H; ++Y)
        std::memcpy(F.Frame[size_t(Y)], Src[size_t(Y)], size_t(F.W) * 3);
}
