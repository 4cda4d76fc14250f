// TVevuzIzMView: painting. Everything is drawn into the back buffer from
// paintEvent and shown from there; the cells' pictures come from their
// display copies, made once at the size their cells show them.

#include <algorithm>
#include <cstring>
#include <new>

#include "core/bitmap/iebitmap.h"
#include "core/imagelist/virtual_image_list.h"
#include "core/resample/resample_filtered.h"
#include "core/util/math_helpers.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/loop/timer.h"
#include "processing/filters/filters.h"
#include "views/canvas/iegdiplus.h"
#include "views/geometry/view_drawing.h"
#include "views/grid/iemview.h"
#include "views/imageview/view_background.h"

namespace {

// The characters of a UTF-8 text, each as its own byte string.
std::vector<std::string> Characters(const std::string& Text)
{
    // The length of each character is read from its first byte alone, so the bytes 61 C3 A9 give
    // two entries, one of one byte and one of two. A stray continuation byte (80 to BF) passes as
    // a character of its own.
    std::vector<std::string> Out;
    for (size_t I = 0; I < Text.size();) {
        size_t N = 1;
        const auto Lead = static_cast<unsigned char>(Text[I]);
        if (Lead >= 0xF0)
            N = 4;
        else if (Lead >= 0xE0)
            N = 3;
        else if (Lead >= 0xC0)
            N = 2;
        N = std::min(N, Text.size() - I);
        Out.push_back(Text.substr(I, N));
        I += N;
    }
    return Out;
}

std::string Join(const std::vector<std::string>& Chars, size_t From, size_t Count)
{
    // A range that runs past the last character is cut there, so Count may be larger than what is
    // left.
    std::string S;
    for (size_t I = From; I < From + Count && I < Chars.size(); ++I)
        S += Chars[I];
    return S;
}

}  // namespace

// One character fewer at each step until the text fits, has fewer than
// two characters, or no character would remain.
std::string TVevuzIzMView::ShortenCaption(TCanvas& Canvas, const std::string& Caption, uint8_t Side, int32_t Width)
{
    // Side 0 cuts at the end and side 1 at the start. With another value the caption comes back
    // whole, however wide it is.
    if ((Side != 0 && Side != 1) || Canvas.TextWidth(Caption) <= Width)
        return Caption;
    const std::vector<std::string> Chars = Characters(Caption);
    std::string Text = Caption;
    // Side 0 starts by keeping all but two characters, side 1 all but one.
    for (size_t Keep = Chars.size() >= size_t(Side == 0 ? 2 : 1) ? Chars.size() - (Side == 0 ? 2 : 1) : 0;;
         --Keep) {
        // Keep is zero here when the caption was too short to cut, such as two characters on side
        // 0, and the caption then comes back unshortened. The test also keeps the unsigned Keep
        // from being stepped below zero.
        if (Keep == 0)
            break;
        // "abcdef" becomes "abcd..." and then "abc..." on side 0, and "...bcdef" and then
        // "...cdef" on side 1. Cutting by whole characters keeps a multi-byte one from being
        // split.
        Text = Side == 0 ? Join(Chars, 0, Keep) + "..." : "..." + Join(Chars, Chars.size() - Keep, Keep);
        if (Canvas.TextWidth(Text) <= Width || Keep < 2)
            break;
    }
    return Text;
}

// ---------------------------------------------------------------------------
// The window

void TVevuzIzMView::Paint()
{
    const int32_t W = ClientWidth();
    const int32_t H = ClientHeight();
    // While painting is locked, nothing is drawn, and the buffer keeps the size it had. An empty
    // window is left out because it would ask for a bitmap without pixels.
    if (FLockPaint > 0 || W <= 0 || H <= 0)
        return;
    // The buffer is 32-bit, which the platform draws on directly, unless a
    // background style writes the rows of a 24-bit bitmap itself.
    const auto WritesRows = [](TIEBackgroundStyle S) {
        return S == iebsChessboard || S == iebsCropShadow || S == iebsSoftShadow || S == iebsPhotoLike;
    };
    const TIEPixelFormat Format =
        WritesRows(FBackgroundStyle) || WritesRows(FThumbnailsBackgroundStyle) ? ie24RGB : ie32RGB;
    // A failure of the program's own (no memory for the buffer or a
    // picture, a thread that could not start) leaves no grid to show: its
    // reason is shown in the grid's place, never a blank area.
    try {
        // The buffer is reused between paints and made anew when the window size, the pixel format
        // or the kind of storage differs from what this paint needs.
        if (FBackBuffer->GetWidth() != W || FBackBuffer->GetHeight() != H ||
            FBackBuffer->GetPixelFormat() != Format || FBackBuffer->GetLocation() != ieTBitmap) {
            if (!FBackBuffer->Allocate(W, H, Format))
                throw std::bad_alloc();
            FBackBuffer->SetLocation(ieTBitmap);
        }
        // A missing or empty bitmap is reported as lack of memory, so it takes the same way out as
        // a failed Allocate.
        TBitmap* Buffer = FBackBuffer->GetLocation() == ieTBitmap ? FBackBuffer->GetVclBitmap() : nullptr;
        if (Buffer == nullptr || Buffer->Empty())
            throw std::bad_alloc();
        // The grid is finished in the buffer before the window's canvas is touched. If PaintTo
        // throws, no half-drawn grid reaches the window.
        PaintTo(Buffer);
        Canvas()->Draw(0, 0, *Buffer);
        FDrawFailure.clear();
        return;
    } catch (...) {
        // What IsProgramFailure does not recognise goes on to the caller. The rest is kept as text
        // in FDrawFailure, which the next successful paint clears.
        if (!IsProgramFailure(std::current_exception()))
            throw;
        FDrawFailure = FailureReason(std::current_exception());
    }
    // The buffer is let go: its memory may be what the next paint lacks.
    FBackBuffer->FreeImage(true);
    PaintWhyBlank(FDrawFailure);
}

void TVevuzIzMView::PaintWhyBlank(const std::string& Reason)
{
    // This draws straight on the window's canvas, without the back buffer, because Paint has just
    // freed that buffer.
    TCanvas& C = *Canvas();
    const TRect Place{0, 0, ClientWidth(), ClientHeight()};
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(Background());
    C.FillRect(Place);
    TRect Text{Place.Left + 8, Place.Top + 8, Place.Right - 8, Place.Bottom - 8};
    // The text is white on a plain black background and black on any other. ColorToRGB resolves
    // both colours first, so that they are compared as real colour values.
    C.Font()->SetColor(ColorToRGB(Background()) == ColorToRGB(clBlack) ? clWhite : clBlack);
    C.DrawText(Reason, Text, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
}

bool TVevuzIzMView::WMEraseBkgnd(TCanvas&)
{
    // Every pixel comes from the back buffer: erasing first would flicker.
    return false;
}

void TVevuzIzMView::WMSetFocus()
{
    TIEView::WMSetFocus();
    Invalidate();  // the selection frame is wider while focused
}

void TVevuzIzMView::WMKillFocus()
{
    TIEView::WMKillFocus();
    Invalidate();
}

// ---------------------------------------------------------------------------
// PaintTo

void TVevuzIzMView::PaintTo(TBitmap* Dest)
{
    if (Dest == nullptr || Dest->Empty())
        return;
    TCanvas& C = *Dest->Canvas();
    const int32_t W = ClientWidth();
    const int32_t H = ClientHeight();
    // Rows is set only for a 24-bit destination, the format Paint picks when a background style
    // writes rows itself. For a 32-bit one it stays null.
    TBitmap* Rows = Dest->PixelFormat() == pf24bit ? Dest : nullptr;
    TGraphic* Paper = FWallPaper ? FWallPaper->Graphic() : nullptr;
    PaintBackgroundArea(ComponentState().Contains(csDesigning), C, Rows, FWallPaperStyle, Paper, FGradientEndColor,
                        FChessboardBrushStyle, FChessboardSize, TRect{}, W, H, 0, 0, Background(),
                        FBackgroundStyle);

    // The state of the last paint is kept so that OnAllDisplayed fires on the change to a complete
    // view and not at every repaint. A visible cell found without a picture also resets it, so a
    // picture loaded within this very paint counts as a change.
    bool PreviousAll = FAllDisplayed;
    int32_t Cells = 0;
    int32_t Restarts = 0;
    // A pass begins again from the first cell when a picture was removed, because the later
    // indices and cell positions have moved by then. All the results of the pass are therefore
    // reset at its top.
    do {
        FPaintRestart = false;
        const int32_t Count = GetImageCount();
        Cells = FDisplayMode == mdSingle && Count > 0 ? 1 : Count;
        // Single mode and playback start at the current frame, clamped because the list may have
        // shrunk since FFrame was set. The grid otherwise starts at cell 0.
        const int32_t First = (FDisplayMode == mdSingle || FPlaying) && Count > 0 ? std::clamp(FFrame, 0, Count - 1) : 0;
        FAllDisplayed = true;
        FFirstVisible = -1;
        FLastVisible = -1;
        bool LastFound = false;
        int32_t Drawn = 0;
        for (int32_t N = 0; N < Cells; ++N) {
            const int32_t Index = (First + N) % Count;
            // The percentage is worked out in 64 bits, since N * 100 could overflow 32 bits in a
            // very long list. Cell 50 of 200 reports 25.
            if (OnDrawProgress && Cells > 1)
                OnDrawProgress(this, int32_t(int64_t(N) * 100 / Cells), Index);
            if (Index >= GetImageCount())
                break;  // the handler took images away
            TVevuzIzMViewImage& Record = *FImageList[size_t(Index)];
            // The position in the window is the cell's layout position less the scroll offset, in
            // 64 bits so that far-off cells cannot wrap round into view.
            const int64_t L = int64_t(Record.X) - FViewX;
            const int64_t T = int64_t(Record.Y) - FViewY;
            // A cell is visible when its overlap with the window is not empty. With L = -50 and a
            // width of 100 the overlap begins at 0 and ends at 50; with L = -100 it would end at
            // 0, and the cell is skipped.
            const bool Visible = std::max<int64_t>(L, 0) < std::min<int64_t>(L + FThumbWidth, Width() - 1) &&
                                 std::max<int64_t>(T, 0) < std::min<int64_t>(T + FThumbHeight, Height() - 1);
            if (!Visible) {
                // The first hidden cell after a visible one closes the range, so the last visible
                // cell is the one before it.
                if (FFirstVisible >= 0 && !LastFound) {
                    FLastVisible = Index - 1;
                    LastFound = true;
                }
                continue;
            }
            if (FFirstVisible < 0)
                FFirstVisible = Index;
            if (Record.Image == nullptr && Record.CacheImage == nullptr) {
                PreviousAll = false;
                bool Queued = false;
                // The current image is not queued but loaded at once through RequestImage, as is
                // every cell when there are no worker threads or the queue does not take it.
                if (Index != FCurrentImage && ThreadPoolSize() > 0)
                    Queued = QueueImageLoad(Index, Drawn);
                // A picture that cannot be loaded is deleted when FRemoveCorrupted is set.
                // DeleteImage does not lay the grid out, so PlaceCells must run before the next
                // pass reads X and Y. The limit on restarts keeps a paint from looping without
                // end.
                if (!Queued && !RequestImage(Index) && FRemoveCorrupted && Restarts < 1000000) {
                    DeleteImage(Index);
                    PlaceCells();
                    FPaintRestart = true;
                    ++Restarts;
                    break;
                }
            }
            if (Index >= GetImageCount())
                break;
            // The record is fetched afresh after the load, and the index checked again before
            // that, so nothing here depends on the reference taken before it.
            TVevuzIzMViewImage& Now = *FImageList[size_t(Index)];
            const bool Selected = (Index == FCurrentImage || (FEnableMultiSelect && IsSelected(Index))) &&
                                  FVisibleSelection && FDisplayMode == mdGrid;
            // A cell whose load is merely queued is still drawn, without its picture, and keeps
            // the view from counting as complete.
            if (Now.Image == nullptr && Now.CacheImage == nullptr)
                FAllDisplayed = false;
            DrawCell(Dest, Index, Selected);
            ++Drawn;
        }
        // With no hidden cell after the visible ones, the range ends at the last cell of the pass.
        // In single mode with First = 4 that is (4 + 1 - 1) % Count = 4. A first visible cell
        // implies that Count is above zero, so the remainder is defined.
        if (!FPaintRestart && FFirstVisible >= 0 && !LastFound)
            FLastVisible = (First + Cells - 1) % Count;
    } while (FPaintRestart);

    // A draw or progress handler may have taken images away after the cells
    // were counted, the whole list even: the visible range keeps to what is
    // left.
    const int32_t Remaining = GetImageCount();
    if (Remaining == 0) {
        FFirstVisible = -1;
        FLastVisible = -1;
    } else {
        FFirstVisible = std::min(FFirstVisible, Remaining - 1);
        FLastVisible = std::min(FLastVisible, Remaining - 1);
    }

    // The display copies of one screenful stay in memory, so a repaint or
    // a scroll step reads none of them back from the store's file.
    if (FCacheStore && Cells > 0 && FFirstVisible >= 0) {
        // Adding Remaining before the remainder handles a range that wraps past the end of the
        // list. Cells 10 to 21 give 12 shown and so 24 wanted. The limit is only ever raised here,
        // and by this code to no more than 8192.
        const int64_t Shown = (int64_t(FLastVisible) - FFirstVisible + Remaining) % Remaining + 1;
        const int64_t Wanted = std::min<int64_t>(Shown * 2, 8192);
        if (FCacheStore->MaxMapped < Wanted)
            FCacheStore->MaxMapped = int32_t(Wanted);
    }
    // This comes after the range was cut down to the remaining images, so the indices passed on
    // exist.
    if (FFirstVisible >= 0)
        ReleaseFarImages(FFirstVisible, FLastVisible);
    if (OnDrawProgress && Cells > 1)
        OnDrawProgress(this, 100, 0);
    if (FAllDisplayed && !PreviousAll && OnAllDisplayed)
        OnAllDisplayed(this);
}

// ---------------------------------------------------------------------------
// Display copies

TIEVirtualImage* TVevuzIzMView::DisplayCopyOf(TVevuzIzMViewImage& Record, int32_t AreaWidth, int32_t AreaHeight)
{
    // An existing copy is returned whatever area is asked for. After a change of cell size the old
    // copy must be dropped first, or the cell goes on showing it at its former size.
    if (Record.CacheImage != nullptr)
        return Record.CacheImage;
    if (Record.Image == nullptr)
        return nullptr;
    const int32_t SW = FImageStore->GetImageWidth(Record.Image);
    const int32_t SH = FImageStore->GetImageHeight(Record.Image);
    int32_t w = AreaWidth;
    int32_t h = AreaHeight;
    FitKeepingAspect(SW, SH, AreaWidth, AreaHeight, w, h);
    if (SW <= 0 || SH <= 0 || w <= 0 || h <= 0)
        return nullptr;
    TIEBitmap* Stored = FImageStore->GetBitmap(Record.Image);
    if (Stored == nullptr)
        return nullptr;
    const TIEPixelFormat Format = Stored->GetPixelFormat();
    // One bit per pixel cannot hold the grey shades that smooth shrinking produces, so a shrunken
    // bilevel picture is resampled into 24-bit colour. At full size or larger it keeps its format
    // for the resampling.
    const bool BilevelShrunk = Format == ie1g && (w < SW || h < SH);
    auto Copy = std::make_unique<TIEBitmap>();
    bool Made = Copy->Allocate(w, h, BilevelShrunk ? ie24RGB : Format) &&
                ResampleBitmap(Stored, Copy.get(), BilevelShrunk ? rfFastLinear : rfNone, {}, nullptr, 1);
    // The bitmap is handed back to the store before the result is looked at, so a failed
    // resampling gives it back too.
    FImageStore->ReleaseBitmap(Stored, false);
    if (!Made)
        return nullptr;
    // The copies are drawn as 24-bit colour with their alpha alongside.
    if (Copy->GetPixelFormat() != ie24RGB && !Copy->SetPixelFormat(ie24RGB))
        return nullptr;
    if (!FEnableAlphaChannel && Copy->HasAlphaChannel())
        Copy->RemoveAlphaChannel(false, clBlack);
    // ImageRect is where the picture itself lies within the copy. Without a shadow that is the
    // whole copy; DrawCell puts the internal border around it.
    Record.ImageRect = TRect{0, 0, w, h};
    // The shadow is added to a duplicate, which is then scaled back to w by h, so that picture and
    // shadow together still fit the cell. If a step reports failure, the plain copy and its full
    // ImageRect stay in use.
    if (FSoftShadow->Enabled) {
        auto Shadowed = std::make_unique<TIEBitmap>();
        Shadowed->Assign(Copy.get());
        AddSoftShadow(Shadowed.get(), FSoftShadow->OffsetX, FSoftShadow->OffsetY, nullptr, {}, FSoftShadow->Color,
                      true, FSoftShadow->Intensity, FSoftShadow->Radius);
        const int32_t FW = Shadowed->GetWidth();
        const int32_t FH = Shadowed->GetHeight();
        auto Back = std::make_unique<TIEBitmap>();
        if (FW > 0 && FH > 0 && Back->Allocate(w, h, Shadowed->GetPixelFormat()) &&
            ResampleBitmap(Shadowed.get(), Back.get(), rfTriangle, {}, nullptr, 1)) {
            // The picture's place is worked out as if centred in the enlarged bitmap and then
            // scaled down. For w = 100 and FW = 120, DX is 10 and SX about 0.833, so Left is 8 and
            // Right is 91 + 1 = 92.
            const double SX = double(w) / FW;
            const double SY = double(h) / FH;
            const int32_t DX = (FW - w) / 2;
            const int32_t DY = (FH - h) / 2;
            Record.ImageRect = TRect{int32_t(DX * SX), int32_t(DY * SY), int32_t((w + DX) * SX) + 1,
                                     int32_t((h + DY) * SY) + 1};
            Copy = std::move(Back);
        }
    }
    // The store may return null, in which case the cell is drawn without a picture and the next
    // paint tries again, as CacheImage is still null.
    Record.CacheImage = FCacheStore->AddBitmap(Copy.get());
    if (Record.CacheImage != nullptr) {
        FCacheStore->SetOriginalWidth(Record.CacheImage, FImageStore->GetOriginalWidth(Record.Image));
        FCacheStore->SetOriginalHeight(Record.CacheImage, FImageStore->GetOriginalHeight(Record.Image));
    }
    return Record.CacheImage;
}

// ---------------------------------------------------------------------------
// One cell

namespace {

// The display copy at (X, Y) of Canvas: its rows go into a tile (32-bit with
// alpha when it has some) that the canvas draws, so the destination keeps
// its drawing session.
void DrawDisplayCopy(TIEVirtualImageList& Store, TIEVirtualImage* Copy, TBitmap& Tile, TCanvas& Canvas, int32_t X,
                     int32_t Y)
{
    const int32_t w = Store.GetImageWidth(Copy);
    const int32_t h = Store.GetImageHeight(Copy);
    // The loops below read three bytes per pixel, so a copy in another format is not drawn at all.
    if (w <= 0 || h <= 0 || Store.GetImagePixelFormat(Copy) != ie24RGB)
        return;
    const uint8_t* Alpha = Store.GetImageAlphaBits(Copy);
    const uint8_t* Bits = Store.GetImageBits(Copy);
    if (Bits == nullptr)
        return;
    // Rows are padded to a multiple of four bytes. With w = 5 a colour row of 15 bytes takes 16,
    // and an alpha row of 5 bytes takes 8.
    const int64_t RowLen = ((int64_t(w) * 24 + 31) / 32) * 4;
    const int64_t AlphaLen = ((int64_t(w) * 8 + 31) / 32) * 4;
    // 32-bit tiles are drawn as they are; the alpha byte counts only when
    // the copy has alpha.
    if (Tile.PixelFormat() != pf32bit)
        Tile.SetPixelFormat(pf32bit);
    const TAlphaFormat AlphaFormat = Alpha ? afDefined : afIgnored;
    if (Tile.AlphaFormat() != AlphaFormat)
        Tile.SetAlphaFormat(AlphaFormat);
    // The tile is shared by all cells, and neighbours often have the same size, so it is resized
    // only when the size differs. Every pixel is overwritten below, and nothing of the previous
    // cell remains.
    if (Tile.Width() != w || Tile.Height() != h)
        Tile.SetSize(w, h);
    for (int32_t Row = 0; Row < h; ++Row) {
        // Stored rows run bottom row first.
        const uint8_t* Src = Bits + int64_t(h - 1 - Row) * RowLen;
        const uint8_t* A = Alpha ? Alpha + int64_t(h - 1 - Row) * AlphaLen : nullptr;
        uint32_t* Out = reinterpret_cast<uint32_t*>(Tile.ScanLine(Row));
        // The three colour bytes keep their order and alpha goes on top: bytes 10 20 30 with alpha
        // 80, all in hexadecimal, make 80302010. Without alpha the top byte is set to FF, fully
        // opaque.
        if (A != nullptr) {
            for (int32_t Col = 0; Col < w; ++Col)
                Out[Col] = uint32_t(Src[Col * 3]) | uint32_t(Src[Col * 3 + 1]) << 8 |
                           uint32_t(Src[Col * 3 + 2]) << 16 | uint32_t(A[Col]) << 24;
        } else {
            for (int32_t Col = 0; Col < w; ++Col)
                Out[Col] = uint32_t(Src[Col * 3]) | uint32_t(Src[Col * 3 + 1]) << 8 |
                           uint32_t(Src[Col * 3 + 2]) << 16 | 0xFF000000u;
        }
    }
    Canvas.Draw(X, Y, Tile);
}

}  // namespace

void TVevuzIzMView::DrawCell(TBitmap* Dest, int32_t Index, bool Selected)
{
    TCanvas& C = *Dest->Canvas();
    // This reference is good only until the handlers below have run, as they may delete or insert
    // images. X, Y and the background colour are read from it before that.
    const TVevuzIzMViewImage& Before = *FImageList[size_t(Index)];
    int32_t L = Before.X - FViewX;
    int32_t T = Before.Y - FViewY;
    int32_t W = FThumbWidth;
    int32_t H = FThumbHeight;
    const int32_t UG = UpperGap();
    const int32_t BG = BottomGap();
    const bool ACDSelected = Selected && FSelectionStyle == iessACD;
    // The selection colour of the ACD style comes first, then the image's own background if
    // FDrawImageBackground is set, then the common one.
    const TColor K = ACDSelected ? FSelectionACDBackground
                                 : (FDrawImageBackground ? Before.Background : FThumbnailsBackground);

    if (OnBeforeImageDraw)
        OnBeforeImageDraw(this, Index, L, T, &C);
    if (OnBeforeImageDrawEx) {
        // The rectangle is relative to the cell, and the handler can shrink or move the drawing
        // area through it. If it returns 4, 4, 96, 96 for a cell of 100 by 100, the rest is drawn
        // 92 by 92, starting 4 pixels further in.
        TRect ThumbRect{0, 0, W, H};
        OnBeforeImageDrawEx(this, Index, L, T, Dest, ThumbRect);
        W = ThumbRect.Width();
        H = ThumbRect.Height();
        L += ThumbRect.Left;
        T += ThumbRect.Top;
    }
    // The handlers may have changed the list: the record is looked up again.
    TVevuzIzMViewImage* Current = ImageRecord(Index);
    if (Current == nullptr)
        return;
    TVevuzIzMViewImage& Record = *Current;

    // The info caption takes its height from the picture's area, so it must be measured, in its
    // own font, before that area is known.
    TIEMText* Info = Record.InfoText.get();
    int32_t IH = 0;
    if (FShowText && Info != nullptr && !Info->Caption().empty()) {
        C.Font()->Assign(*Info->Font());
        IH = C.TextHeight(Info->Caption());
    }
    // With H = 150, a bottom gap of 20, an upper gap of 10 and an info line of 15, the picture
    // gets 105. The result can be zero or negative in a low cell, which is why it is tested before
    // use.
    const int32_t A = H - BG - UG - IH;

    if (FFillThumbnail) {
        if (FThumbnailsBackgroundStyle == iebsSolid) {
            C.Brush()->SetStyle(bsSolid);
            C.Brush()->SetColor(K);
            C.FillRect(TRect{L, T, L + W, T + H});
        } else {
            PaintBackgroundArea(false, C, Dest->PixelFormat() == pf24bit ? Dest : nullptr, iewoNormal, nullptr,
                                FGradientEndColor, FChessboardBrushStyle, FChessboardSize, TRect{}, W, H, L, T, K,
                                FThumbnailsBackgroundStyle);
        }
    }

    // The picture, centred in its area; an area of no height shows none.
    // A picture the program itself could not read is told in its place by
    // its reason, never by a placeholder that passes for a damaged file.
    bool HasPicture = false;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!Record.Unread.empty() && A > 0 && W > 0) {
        C.Brush()->SetStyle(bsClear);
        C.Font()->Assign(*Font());
        C.Font()->SetColor(ColorToRGB(K) == ColorToRGB(clBlack) ? clWhite : clBlack);
        TRect Why{L + 2, T + UG, L + W - 2, T + UG + A};
        const int32_t Line = std::max(C.TextHeight("M"), 1);
        // DT_CALCRECT changes the rectangle it is given and draws nothing, so the measuring is
        // done on a copy and Why stays intact for the real drawing.
        TRect Needed = Why;
        const int32_t TextHeight = C.DrawText(Record.Unread, Needed, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
        // Text 40 high in an area of 100 moves down by 30. Text too tall for an area of 50 with
        // lines of 16 is cut at 48, which is three whole lines.
        if (TextHeight < A)
            Why.Top += (A - TextHeight) / 2;
        else  // whole lines only: the rest is cut, never half a line shown
            Why.Bottom = Why.Top + std::max(A / Line, 1) * Line;
        C.DrawText(Record.Unread, Why, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    } else if ((Record.Image != nullptr || Record.CacheImage != nullptr) && A > 0 && W > 0) {
        if (TIEVirtualImage* Copy = DisplayCopyOf(Record, W, A)) {
            w = FCacheStore->GetImageWidth(Copy);
            h = FCacheStore->GetImageHeight(Copy);
            x = L + (W - w) / 2;
            y = T + UG + (A - h) / 2;
            // The tile is created at the first picture drawn and then kept for later cells and
            // paints.
            if (!FTile)
                FTile = std::make_unique<TBitmap>();
            DrawDisplayCopy(*FCacheStore, Copy, *FTile, C, x, y);
            HasPicture = true;
        }
    }
    if (HasPicture) {
        if (FThumbnailsInternalBorder) {
            C.Pen()->SetStyle(psSolid);
            C.Pen()->SetWidth(1);
            C.Pen()->SetColor(FThumbnailsInternalBorderColor);
            C.Brush()->SetStyle(bsClear);
            C.Rectangle(x + Record.ImageRect.Left, y + Record.ImageRect.Top, x + Record.ImageRect.Right,
                        y + Record.ImageRect.Bottom);
        }
        // Four strips to the left, right, top and bottom paint everything but the picture's
        // rectangle in K. A patterned cell background therefore remains only beneath the picture,
        // where alpha can let it show.
        if (FFillThumbnail) {
            C.Brush()->SetStyle(bsSolid);
            C.Brush()->SetColor(K);
            C.FillRect(TRect{L, T, x, T + H});
            C.FillRect(TRect{x + w, T, L + W, T + H});
            C.FillRect(TRect{x, T, x + w, y});
            C.FillRect(TRect{x, y + h, x + w, T + H});
        }
    }

    // Captions: top, info, bottom.
    int32_t B = 0;
    bool InfoDrawn = false;
    if (FShowText) {
        // The caption's font and brush on the canvas; the text as it fits
        // the cell, with its width and height (kept between paints for as
        // long as caption, font and width stay the same).
        const auto Prepare = [&](TIEMText& Text) -> const TCaptionFit& {
            C.Font()->Assign(*Text.Font());
            C.Brush()->SetStyle(Text.BackgroundStyle);
            if (ACDSelected) {
                C.Font()->SetColor(FSelectionACDText);
                if (Text.BackgroundStyle != bsClear)
                    C.Brush()->SetColor(FSelectionACDBackground);
            } else if (Text.BackgroundStyle != bsClear) {
                C.Brush()->SetColor(Text.Background);
            }
            // The entry is found by the address of the text object, but all that the fit depends
            // on is compared as well. Another text that later occupies the same address thus gets
            // a new fit rather than a stale one.
            TCaptionFit& Fit = FCaptionFits[&Text];
            if (Fit.Width != W || Fit.Side != Text.TruncSide || Fit.Caption != Text.Caption() ||
                !Fit.Font.SameAs(*C.Font())) {
                Fit.Caption = Text.Caption();
                Fit.Width = W;
                Fit.Side = Text.TruncSide;
                Fit.Font.Assign(*C.Font());
                Fit.Text = ShortenCaption(C, Text.Caption(), Text.TruncSide, W);
                Fit.TextWidth = C.TextWidth(Fit.Text);
                Fit.TextHeight = C.TextHeight(Fit.Text);
            }
            return Fit;
        };
        // Emptying the map happens before any fit of this cell is fetched, because Prepare returns
        // references into it.
        if (FCaptionFits.size() > 65536)
            FCaptionFits.clear();
        if (TIEMText* Top = Record.TopText.get(); Top && !Top->Caption().empty()) {
            const TCaptionFit& F = Prepare(*Top);
            C.TextOut(L + (W - F.TextWidth) / 2, T, F.Text);
        }
        if (Info && !Info->Caption().empty()) {
            const TCaptionFit& F = Prepare(*Info);
            if (FStyle == iemsFlat && Info->BackgroundStyle == bsSolid)
                C.FillRect(TRect{L, T + H - BG - IH, L + W, T + H - BG});
            C.TextOut(L + (W - F.TextWidth) / 2, T + H - BG - IH, F.Text);
            InfoDrawn = true;
        }
        if (TIEMText* Bottom = Record.BottomText.get(); Bottom && !Bottom->Caption().empty()) {
            const TCaptionFit& F = Prepare(*Bottom);
            const int32_t BH = F.TextHeight;
            if (Bottom->BackgroundStyle == bsSolid)
                C.FillRect(TRect{L, T + H - BH - 1, L + W, T + H});
            C.TextOut(L + (W - F.TextWidth - 2) / 2 + 1, T + H - BH - 1, F.Text);
            // Three pixels beyond the caption's height leave room for the gap between the two ACD
            // frames. With BH = 14, B is 17: the upper frame ends at T + H - 18 and the lower one
            // starts at T + H - 15, the top of the caption's band.
            B = BH + 3;
        }
    }

    if (FStyle == iemsACD) {
        if (HasPicture)
            DrawFrame3D(C, x, y, x + w - 1, y + h - 1, TColor(8421504), clWhite);
        if (BG + UG > 0 || InfoDrawn)
            DrawFrame3D(C, L, T, L + W - 1, T + H - B - 1, clWhite, clBlack);
        if (B > 0)
            DrawFrame3D(C, L, T + H - B + 2, L + W - 1, T + H - 1, TColor(8421504), clWhite);
    }

    if (OnImageDraw)
        OnImageDraw(this, Index, L, T, &C);
    // The handler receives the rectangle of the whole display copy, shadow included, or an empty
    // one when no picture was drawn.
    if (OnImageDraw2)
        OnImageDraw2(this, Index, L, T, HasPicture ? TRect{x, y, x + w, y + h} : TRect{}, &C);

    if (FThumbnailsBorderWidth > 0) {
        C.Pen()->SetStyle(psSolid);
        C.Pen()->SetWidth(1);
        C.Pen()->SetColor(FThumbnailsBorderColor);
        C.Brush()->SetStyle(bsClear);
        // The border is built from one-pixel rectangles that grow outwards, so it lies outside the
        // cell and covers nothing of its content.
        for (int32_t I = 1; I <= FThumbnailsBorderWidth; ++I)
            C.Rectangle(L - I, T - I, L + W + I, T + H + I);
    }

    // The application that draws through OnBeforeImageDrawEx marks the
    // selection itself.
    if (Selected && FSelectionStyle != iessACD && !OnBeforeImageDrawEx) {
        TIECanvas IC(C, true, true);
        // The frame is centred on the cell's edge. With a width of 3, H2 is 1, and the outline
        // starts one pixel left of and above the cell.
        const int32_t N = Focused() ? FSelectionWidth : 1;
        IC.Pen().SetColor(FSelectionColor);
        IC.Pen().SetWidth(N);
        IC.Pen().SetStyle(psSolid);
        IC.Brush().SetStyle(bsClear);
        const int32_t H2 = N / 2;
        IC.RoundRect(L - H2, T - H2, L + W + H2 - 1, T + H + H2 - 1, 4, 4);
    }
}

// ---------------------------------------------------------------------------
// Playback

void TVevuzIzMView::SetPlaying(bool Value)
{
    if (Value == FPlaying)
        return;
    if (Value) {
        // Display mode and current image are saved before DeselectAll and the switch to single
        // mode, since stopping puts both back.
        FSaveDisplayMode = FDisplayMode;
        FSaveSelected = FCurrentImage;
        DeselectAll();
        FPlaying = true;
        PlayStep();
    } else {
        // With FPlaying already false, PlayStep does no more than switch the timer off. The saved
        // mode is restored and laid out before the image is selected again.
        FPlaying = false;
        PlayStep();
        FDisplayMode = FSaveDisplayMode;
        Update();
        SetSelectedImage(FSaveSelected);
    }
}

void TVevuzIzMView::PlayStep()
{
    // Handlers and Repaint run within a step and may lead back here; the flag makes such a nested
    // call return at once.
    if (FPlayStepping || FDestroying)
        return;
    FPlayStepping = true;
    if (FPlayTimer)
        FPlayTimer->SetEnabled(false);
    if (FPlaying) {
        if (FDisplayMode != mdSingle) {
            FDisplayMode = mdSingle;
            Update();
        }
        const int32_t Count = GetImageCount();
        // An empty list makes FFrame -1, which leads to the branch that sets it back to 0 and
        // leaves the timer off.
        FFrame = std::min(FFrame, Count - 1);
        if (Count > 0 && FFrame >= 0) {
            // FFrame moves on before the delay is read, so the index of the frame on screen is
            // kept to look up its own delay.
            const int32_t Shown = FFrame;
            if (OnPlayFrame)
                OnPlayFrame(this, Shown);
            Repaint();
            ++FFrame;
            if (FFrame >= GetImageCount()) {
                FFrame = 0;
                CallBitmapChangeHandlers();
            }
            if (!FPlayTimer) {
                FPlayTimer = std::make_unique<TTimer>(nullptr);
                FPlayTimer->SetOnTimer([this](TObject*) { PlayStep(); });
            }
            // The delay is at least 10 milliseconds. New records have a delay of 0 and would
            // otherwise ask for a timer without any pause.
            FPlayTimer->SetInterval(uint32_t(std::max(GetImageDelayTime(Shown), 10)));
            FPlayTimer->SetEnabled(true);
        } else {
            FFrame = 0;
        }
    }
    FPlayStepping = false;
}
