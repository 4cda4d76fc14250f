#include "platform/metafile/svg_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/metafile/svg_flood.h"
#include "platform/metafile/svg_pieces.h"
#include "platform/metafile/svg_region.h"
#include "platform/metafile/svg_rop.h"
#include "platform/metafile/svg_work.h"

namespace {

// A band holds at most this many bytes of pixels: every band is drawn with
// every piece, so fewer bands cost less time, and this is their memory.
constexpr int64_t DefaultBandBytes = int64_t(32) << 20;
// The pieces held parsed at once: some 4 MB of their text.
constexpr int64_t DefaultPassBytes = int64_t(80) << 20;
// The most work (SvgDrawWork) one piece may take: a few tenths of a second
// of the renderer. A stop or the time limit is seen between pieces, never
// inside one, so this bounds how long either waits.
constexpr int64_t MostPieceWork = 6000000;

struct THandleFree {
    void operator()(RsvgHandle* H) const { g_object_unref(H); }
};
using THandle = std::unique_ptr<RsvgHandle, THandleFree>;

struct TSurfaceFree {
    void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
struct TContextFree {
    void operator()(cairo_t* C) const { cairo_destroy(C); }
};
using TContext = std::unique_ptr<cairo_t, TContextFree>;

// A piece parsed, and the raster operation or the flood fill it is drawn
// by, and the clip region it is laid inside, if any.
struct TPiece {
    THandle Handle;
    TSvgRop Rop;
    TSvgFlood Flood;
    std::shared_ptr<const TSvgRegion> Region;
    // For a flood fill, the piece that draws where it may reach.
    THandle Area;
    // For a piece drawn alone (by a raster operation, or inside a region),
    // the target's pixels its ink may reach: columns Left to Right and rows
    // Top to Bottom, past the end.
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Where the user space's (ViewX, ViewY) lies on the target, and its units
// there.
struct TView {
    double X = 0, Y = 0, ScaleX = 1, ScaleY = 1;
};

THandle Parse(const std::string& Text);

// The piece, and for one drawn alone where its ink lies on the Width x
// Height target (nothing when it draws nothing), within its region and
// the box a raster operation is kept to.
TPiece MakePiece(THandle Handle, const std::string& Text, std::shared_ptr<const TSvgRegion> Region, int32_t Width,
                 int32_t Height, const TView& View)
{
    TPiece Piece;
    Piece.Handle = std::move(Handle);
    Piece.Region = std::move(Region);
    Piece.Rop = SvgRasterOperation(Text);
    // A pattern's pixels and the box are found in user units.
    Piece.Rop.ViewX = View.X;
    Piece.Rop.ViewY = View.Y;
    Piece.Rop.UnitsX = 1 / View.ScaleX;
    Piece.Rop.UnitsY = 1 / View.ScaleY;
    if (!Piece.Rop.Active) {
        Piece.Flood = SvgFloodFill(Text);
        if (Piece.Flood.Active)
            Piece.Area = Parse(SvgFloodAreaPiece(Text));
        if (Piece.Flood.Active || !Piece.Region)
            return Piece;
    }
    Piece.Right = Width;
    Piece.Bottom = Height;
    // A box closed on every side bounds what the piece may change: its
    // ink is not measured, which costs as much as drawing it.
    const TSvgRop& R = Piece.Rop;
    if (std::isfinite(R.WithinL) && std::isfinite(R.WithinT) && std::isfinite(R.WithinR) && std::isfinite(R.WithinB)) {
        SvgRopKeep(R, Piece.Left, Piece.Top, Piece.Right, Piece.Bottom);
        return Piece;
    }
    const RsvgRectangle Viewport{0, 0, double(Width), double(Height)};
    RsvgRectangle Ink{}, Logical{};
    GError* Error = nullptr;
    // The renderer tells no ink for some elements (pictures): their
    // logical box then, or the whole target when it tells neither.
    if (rsvg_handle_get_geometry_for_layer(Piece.Handle.get(), nullptr, &Viewport, &Ink, &Logical, &Error)) {
        const RsvgRectangle& Box = Ink.width > 0 && Ink.height > 0 ? Ink : Logical;
        if (Box.width > 0 && Box.height > 0) {
            // A pixel beyond each side, for the edges the renderer rounds.
            auto Clamp = [](double V, int32_t Most) { return int32_t(std::clamp(V, 0.0, double(Most))); };
            Piece.Left = Clamp(std::floor(Box.x) - 1, Width);
            Piece.Top = Clamp(std::floor(Box.y) - 1, Height);
            Piece.Right = Clamp(std::ceil(Box.x + Box.width) + 1, Width);
            Piece.Bottom = Clamp(std::ceil(Box.y + Box.height) + 1, Height);
        }
    }
    if (Error != nullptr)
        g_error_free(Error);
    if (Piece.Region) {
        Piece.Left = std::max(Piece.Left, Piece.Region->Left());
        Piece.Top = std::max(Piece.Top, Piece.Region->Top());
        Piece.Right = std::min(Piece.Right, Piece.Region->Right());
        Piece.Bottom = std::min(Piece.Bottom, Piece.Region->Bottom());
    }
    SvgRopKeep(Piece.Rop, Piece.Left, Piece.Top, Piece.Right, Piece.Bottom);
    return Piece;
}

bool Stopped(const std::atomic<bool>* Stop)
{
    return Stop != nullptr && Stop->load(std::memory_order_relaxed);
}

int64_t ThreadCpuMs()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

THandle Parse(const std::string& Text)
{
    GError* Error = nullptr;
    // No base: nothing outside the document (a file, an address) is read.
    RsvgHandle* H = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(Text.data()), gsize(Text.size()), &Error);
    if (Error != nullptr)
        g_error_free(Error);
    return THandle(H);
}

std::string Number(double V)
{
    char Text[64];
    const auto End = std::to_chars(Text, Text + sizeof Text, V);
    return std::string(Text, End.ptr);
}

// The root's start tag that puts the view on the Width x Height target,
// stretched: the document's own size and box give way to it.
bool ViewRoot(const char* Svg, size_t Size, double ViewX, double ViewY, double ViewW, double ViewH, int32_t Width,
              int32_t Height, std::string& Tag)
{
    const std::string Added = "width=\"" + std::to_string(Width) + "\" height=\"" + std::to_string(Height) +
                              "\" viewBox=\"" + Number(ViewX) + " " + Number(ViewY) + " " + Number(ViewW) + " " +
                              Number(ViewH) + "\" preserveAspectRatio=\"none\"";
    return SvgRootTagReplacing(Svg, Size, {"x", "y", "width", "height", "viewBox", "preserveAspectRatio"}, Added,
                               Tag);
}

class TBandDrawing {
public:
    // WithRop: the document draws pieces alone (by raster operations,
    // inside clip regions), and a quarter of a band more is held while it
    // does (DrawAlone), within the band's measure. WithFlood: it floods, and its one band is the whole
    // picture (SvgFloodBytes).
    TBandDrawing(int32_t Width, int32_t Height, const TSvgBandSink& Sink, const TSvgDrawOptions& Options,
                 bool WithRop, bool WithFlood, const TView& View)
        : FWidth(Width), FHeight(Height), FSink(Sink), FOptions(Options), FView(View)
    {
        const int64_t Stride = int64_t(Width) * 4;
        int64_t BandBytes = Options.BandBytes > 0 ? Options.BandBytes : DefaultBandBytes;
        if (WithRop)
            BandBytes = BandBytes * 4 / 5;
        FBandRows = WithFlood ? Height : int32_t(std::clamp<int64_t>(BandBytes / Stride, 1, Height));
        FSurface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, FBandRows));
        FStartMs = ThreadCpuMs();
    }

    bool Ready() const { return cairo_surface_status(FSurface.get()) == CAIRO_STATUS_SUCCESS; }

    // Looked at between any two pieces parsed or drawn.
    TSvgDrawn Check() const
    {
        if (Stopped(FOptions.Stop))
            return TSvgDrawn::Stopped;
        if (FOptions.CpuLimitMs > 0 && ThreadCpuMs() - FStartMs - FCallerMs > FOptions.CpuLimitMs)
            return TSvgDrawn::OverLimit;
        return TSvgDrawn::Drawn;
    }

    // Draws the pieces onto every band, over what the earlier passes drew.
    TSvgDrawn Pass(const std::vector<TPiece>& Pieces, bool Final)
    {
        cairo_surface_t* Surface = FSurface.get();
        const int64_t Stride = cairo_image_surface_get_stride(Surface);
        for (int32_t Y = 0; Y < FHeight; Y += FBandRows) {
            const int32_t Rows = std::min(FBandRows, FHeight - Y);
            if (const TSvgDrawn C = Check(); C != TSvgDrawn::Drawn)
                return C;
            cairo_surface_flush(Surface);
            uint8_t* Pixels = cairo_image_surface_get_data(Surface);
            if (FPasses > 0)
                Caller([&] { FOptions.Reload(Y, Rows, Pixels, Stride); });
            else
                std::memset(Pixels, 0, size_t(Stride) * size_t(FBandRows));
            cairo_surface_mark_dirty(Surface);
            TContext Context;
            const RsvgRectangle Viewport{0, 0, double(FWidth), double(FHeight)};
            for (const TPiece& Piece : Pieces) {
                if (const TSvgDrawn C = Check(); C != TSvgDrawn::Drawn)
                    return C;
                if (Piece.Flood.Active) {
                    Context.reset();
                    if (!DrawFlood(Piece))
                        return TSvgDrawn::OverLimit;
                    continue;
                }
                if (Piece.Rop.Active || Piece.Region) {
                    Context.reset();
                    DrawAlone(Piece, Y, Rows);
                    continue;
                }
                if (!Context) {
                    Context.reset(cairo_create(Surface));
                    // Only the band's rows are on the surface: what lies
                    // outside them is clipped away before it is filled.
                    cairo_translate(Context.get(), 0, -double(Y));
                }
                GError* Error = nullptr;
                // A piece that cannot be drawn (a reference that leads
                // nowhere, a context left unusable) is passed by, as a
                // renderer passes by an element it cannot draw.
                if (!rsvg_handle_render_document(Piece.Handle.get(), Context.get(), &Viewport, &Error) ||
                    cairo_status(Context.get()) != CAIRO_STATUS_SUCCESS)
                    Context.reset();
                if (Error != nullptr)
                    g_error_free(Error);
            }
            Context.reset();
            cairo_surface_flush(Surface);
            Caller([&] { FSink(Y, Rows, cairo_image_surface_get_data(Surface), Stride, Final); });
        }
        ++FPasses;
        return TSvgDrawn::Drawn;
    }

private:
    // The piece drawn alone on a surface of its own, then combined with
    // the band's pixels: by its raster operation, or laid over them, and
    // only inside its region. That surface holds the bytes of a quarter of
    // a band, laid out as wide as the columns the piece may change, the
    // piece drawn once for each part of its rows that fits, so that the
    // memory the drawing takes stays within a band and a quarter, and a
    // narrow piece is drawn once.
    void DrawAlone(const TPiece& Piece, int32_t Y, int32_t Rows)
    {
        const int32_t ScratchRows = std::max(1, (FBandRows + 3) / 4);
        if (!FScratch) {
            FScratch.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, ScratchRows));
            if (cairo_surface_status(FScratch.get()) != CAIRO_STATUS_SUCCESS)
                throw std::bad_alloc();
        }
        cairo_surface_t* Scratch = FScratch.get();
        cairo_surface_t* Surface = FSurface.get();
        const int64_t Stride = cairo_image_surface_get_stride(Surface);
        // Only the rows and columns its ink reaches.
        const int32_t First = std::max(0, Piece.Top - Y), End = std::min(Rows, Piece.Bottom - Y);
        const int32_t Left = std::max(Piece.Left, 0), Across = std::min(Piece.Right, FWidth) - Left;
        if (Across <= 0)
            return;
        const int32_t PartStride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, Across);
        const int64_t Room = int64_t(cairo_image_surface_get_stride(Scratch)) * ScratchRows;
        if (PartStride <= 0 || PartStride > Room)
            return;
        const int32_t PartRows = int32_t(std::min<int64_t>(Room / PartStride, Rows));
        cairo_surface_flush(Scratch);
        uint8_t* Bytes = cairo_image_surface_get_data(Scratch);
        for (int32_t Top = First; Top < End; Top += PartRows) {
            if (Check() != TSvgDrawn::Drawn)
                return;
            const int32_t Part = std::min(PartRows, End - Top);
            std::memset(Bytes, 0, size_t(PartStride) * size_t(Part));
            {
                std::unique_ptr<cairo_surface_t, TSurfaceFree> View(
                    cairo_image_surface_create_for_data(Bytes, CAIRO_FORMAT_ARGB32, Across, Part, PartStride));
                TContext Context(cairo_create(View.get()));
                cairo_translate(Context.get(), -double(Left), -double(Y + Top));
                const RsvgRectangle Viewport{0, 0, double(FWidth), double(FHeight)};
                GError* Error = nullptr;
                const bool Done = rsvg_handle_render_document(Piece.Handle.get(), Context.get(), &Viewport, &Error);
                if (Error != nullptr)
                    g_error_free(Error);
                if (!Done || cairo_status(Context.get()) != CAIRO_STATUS_SUCCESS)
                    return;
                Context.reset();
                cairo_surface_finish(View.get());
            }
            cairo_surface_flush(Surface);
            uint8_t* Band = cairo_image_surface_get_data(Surface) + int64_t(Top) * Stride;
            for (int32_t R = 0; R < Part; ++R) {
                const uint8_t* From = Bytes + int64_t(R) * PartStride;
                uint8_t* To = Band + int64_t(R) * Stride;
                if (!Piece.Region) {
                    Combine(Piece, From, To, Left, Left, Left + Across, Y + Top + R);
                    continue;
                }
                size_t Count = 0;
                const int32_t* Runs = Piece.Region->Row(Y + Top + R, Count);
                // The runs from the first that ends past the ink's left
                // edge, up to its right.
                size_t K = 0;
                for (size_t Past = Count; K < Past;) {
                    const size_t Mid = (K + Past) / 2;
                    if (Runs[2 * Mid + 1] <= Left)
                        K = Mid + 1;
                    else
                        Past = Mid;
                }
                for (; K < Count && Runs[2 * K] < Left + Across; ++K)
                    Combine(Piece, From, To, Left, std::max(Runs[2 * K], Left),
                            std::min(Runs[2 * K + 1], Left + Across), Y + Top + R);
            }
            cairo_surface_mark_dirty(Surface);
        }
    }

    // The columns From to To of one row of the piece drawn alone (Drawn,
    // whose first pixel is column DrawnLeft) combined with the band's row
    // (Band), row Row of the target.
    static void Combine(const TPiece& Piece, const uint8_t* Drawn, uint8_t* Band, int32_t DrawnLeft, int32_t From,
                        int32_t To, int32_t Row)
    {
        if (From >= To)
            return;
        Drawn += int64_t(From - DrawnLeft) * 4;
        if (Piece.Rop.Active) {
            SvgApplyRop(Piece.Rop, Drawn, 0, Band + int64_t(From) * 4, 0, To - From, 1, From, Row);
            return;
        }
        const uint8_t* S = Drawn;
        uint8_t* D = Band + int64_t(From) * 4;
        for (int32_t C = From; C < To; ++C, S += 4, D += 4) {
            const uint32_t Rest = 255u - S[3];
            if (Rest == 255)
                continue;
            for (int I = 0; I < 4; ++I)
                D[I] = uint8_t(std::min<uint32_t>(255, S[I] + (D[I] * Rest + 127) / 255));
        }
    }

    // The handle drawn alone on the part-band surface, its rows From to To
    // of the target a part at a time, each part handed to Use with its
    // first row; false when a stop, the limit or the renderer ended it.
    template <typename F>
    bool EachPart(RsvgHandle* Handle, int32_t From, int32_t To, F&& Use)
    {
        const int32_t PartRows = std::max(1, (FBandRows + 3) / 4);
        if (!FScratch) {
            FScratch.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, PartRows));
            if (cairo_surface_status(FScratch.get()) != CAIRO_STATUS_SUCCESS)
                throw std::bad_alloc();
        }
        cairo_surface_t* Scratch = FScratch.get();
        const int64_t Stride = cairo_image_surface_get_stride(Scratch);
        for (int32_t Top = From; Top < To; Top += PartRows) {
            if (Check() != TSvgDrawn::Drawn)
                return false;
            cairo_surface_flush(Scratch);
            std::memset(cairo_image_surface_get_data(Scratch), 0, size_t(Stride) * size_t(PartRows));
            cairo_surface_mark_dirty(Scratch);
            {
                TContext Context(cairo_create(Scratch));
                cairo_translate(Context.get(), 0, -double(Top));
                const RsvgRectangle Viewport{0, 0, double(FWidth), double(FHeight)};
                GError* Error = nullptr;
                const bool Drawn = rsvg_handle_render_document(Handle, Context.get(), &Viewport, &Error);
                if (Error != nullptr)
                    g_error_free(Error);
                if (!Drawn)
                    return false;
            }
            cairo_surface_flush(Scratch);
            Use(cairo_image_surface_get_data(Scratch), Stride, Top, std::min(PartRows, To - Top));
        }
        return true;
    }

    // A flood fill on the band that holds the whole picture: where it may
    // reach drawn first, then its walk from the seed over the pixels drawn
    // so far, then its paint over the pixels it took. False when the walk
    // would pass its room.
    bool DrawFlood(const TPiece& Piece)
    {
        const double X = std::floor((Piece.Flood.X - FView.X) * FView.ScaleX);
        const double Y = std::floor((Piece.Flood.Y - FView.Y) * FView.ScaleY);
        if (!(X >= 0 && X < FWidth && Y >= 0 && Y < FHeight) || !Piece.Area || FBandRows != FHeight)
            return true;
        TSvgPixelBits Inside;
        Inside.Reset(FWidth, FHeight);
        const bool Reached =
            EachPart(Piece.Area.get(), 0, FHeight, [&](const uint8_t* Drawn, int64_t Stride, int32_t Top, int32_t Rows) {
                for (int32_t R = 0; R < Rows; ++R) {
                    // Within its region, when it has one.
                    const int32_t Whole[2] = {0, FWidth};
                    size_t Count = 1;
                    const int32_t* Runs = Piece.Region ? Piece.Region->Row(Top + R, Count) : Whole;
                    for (size_t K = 0; K < Count; ++K) {
                        const int32_t From = std::max(Runs[2 * K], 0), To = std::min(Runs[2 * K + 1], FWidth);
                        const uint8_t* P = Drawn + int64_t(R) * Stride + int64_t(From) * 4 + 3;
                        for (int32_t C = From; C < To; ++C, P += 4)
                            if (*P >= 128)
                                Inside.Set(C, Top + R);
                    }
                }
            });
        if (!Reached)
            return true;
        cairo_surface_t* Surface = FSurface.get();
        cairo_surface_flush(Surface);
        uint8_t* Pixels = cairo_image_surface_get_data(Surface);
        const int64_t Stride = cairo_image_surface_get_stride(Surface);
        TSvgPixelBits Filled;
        int32_t First = 0, Last = -1;
        if (!SvgFloodWalk(Piece.Flood, Pixels, Stride, Inside, int32_t(X), int32_t(Y), Filled, First, Last))
            return false;
        Inside = TSvgPixelBits{};
        // The brush over the pixels taken, as any paint is laid over them:
        // a hatch's gaps in the transparent mode leave them as they are.
        EachPart(Piece.Handle.get(), First, Last + 1, [&](const uint8_t* Drawn, int64_t Across, int32_t Top, int32_t Rows) {
            for (int32_t R = 0; R < Rows; ++R) {
                const uint8_t* S = Drawn + int64_t(R) * Across;
                uint8_t* D = Pixels + int64_t(Top + R) * Stride;
                for (int32_t C = 0; C < FWidth; ++C, S += 4, D += 4) {
                    if (!Filled.Get(C, Top + R))
                        continue;
                    const uint32_t Rest = 255u - S[3];
                    for (int I = 0; I < 4; ++I)
                        D[I] = uint8_t(std::min<uint32_t>(255, S[I] + (D[I] * Rest + 127) / 255));
                }
            }
        });
        cairo_surface_mark_dirty(Surface);
        return true;
    }

    // What the caller does with the bands (its own bitmap, perhaps in a
    // file) follows the pixels and is the caller's: it is not counted
    // against the drawing's limit.
    template <typename F>
    void Caller(F&& Work)
    {
        const int64_t Before = ThreadCpuMs();
        Work();
        FCallerMs += ThreadCpuMs() - Before;
    }

    int32_t FWidth, FHeight;
    const TSvgBandSink& FSink;
    const TSvgDrawOptions& FOptions;
    TView FView;
    int32_t FBandRows = 1;
    std::unique_ptr<cairo_surface_t, TSurfaceFree> FSurface;
    // Where a piece drawn by a raster operation is drawn first.
    std::unique_ptr<cairo_surface_t, TSurfaceFree> FScratch;
    int64_t FStartMs = 0, FCallerMs = 0;
    int FPasses = 0;
};

}  // namespace

int64_t SvgParsedBytes(const std::string& Piece)
{
    size_t Characters = 0, Data = 0;
    SvgPieceContent(Piece, Characters, Data);
    // librsvg keeps some one and a half kilobytes for each element,
    // whatever its text (its node, attributes and the values worked out of
    // them: a small box written in forty bytes takes as much as one in
    // eighty), and up to twenty times the text of path data (a command of
    // a few characters is a command and its numbers); a picture's data is
    // kept with its pixels; a glyph laid out (its item, cluster and
    // position in the text's layout, its path on the way to the surface)
    // takes some hundreds of bytes.
    int64_t Elements = 0;
    for (size_t I = 0; I + 1 < Piece.size(); ++I)
        Elements += Piece[I] == '<' && std::isalpha(static_cast<unsigned char>(Piece[I + 1])) ? 1 : 0;
    const int64_t Markup = int64_t(Piece.size() - Data - std::min(Characters, Piece.size() - Data));
    // Its pictures are held decoded, and a raster operation's pattern
    // beside it: a million pixels may be written in a few kilobytes.
    return Elements * 1536 + Markup * 20 + int64_t(Data) * 4 + int64_t(Characters) * 512 +
           SvgPiecePictureBytes(Piece);
}

TSvgDrawn RenderSvgBands(const char* Svg, size_t Size, double ViewX, double ViewY, double ViewW, double ViewH,
                         int32_t Width, int32_t Height, const TSvgBandSink& Sink, const TSvgDrawOptions& Options)
{
    if (Svg == nullptr || Size == 0 || Width < 1 || Height < 1 || !(ViewW > 0) || !(ViewH > 0))
        return TSvgDrawn::Failed;
    if (Stopped(Options.Stop))
        return TSvgDrawn::Stopped;
    std::string Root;
    if (!ViewRoot(Svg, Size, ViewX, ViewY, ViewW, ViewH, Width, Height, Root))
        return TSvgDrawn::Failed;
    const std::string_view Whole(Svg, Size);
    // A document that floods is drawn on one band of the whole picture:
    // one too large for the band's room is refused.
    const bool Floods = SvgFloods(Whole);
    if (Floods && SvgFloodBytes(Width, Height) > (Options.BandBytes > 0 ? Options.BandBytes : DefaultBandBytes))
        return TSvgDrawn::OverLimit;
    const TView View{ViewX, ViewY, double(Width) / ViewW, double(Height) / ViewH};
    const bool Alone = Whole.find(std::string(SvgRopAttribute) + "=") != std::string_view::npos ||
                       Whole.find(std::string(SvgClipRegionAttribute) + "=") != std::string_view::npos;
    TBandDrawing Drawing(Width, Height, Sink, Options, Alone, Floods, View);
    // A band is a few tens of megabytes at most: not having one is the
    // program's own failure, not the drawing's.
    if (!Drawing.Ready())
        throw std::bad_alloc();
    // The pieces parsed one by one; a pass is drawn whenever those held
    // reach their measure, when the caller can give the bands back.
    std::vector<TPiece> Held;
    const double ScaleX = double(Width) / ViewW, ScaleY = double(Height) / ViewH;
    const int64_t PassBytes = Options.PassBytes > 0 ? Options.PassBytes : DefaultPassBytes;
    int64_t HeldBytes = 0;
    bool Any = false;
    TSvgRegionCache Regions;
    TSvgDrawn Ended = TSvgDrawn::Drawn;
    // A piece whose drawing alone would keep a stop waiting is cut again
    // into pieces of fewer elements, as many as its work asks; one of a
    // single element still past it is refused.
    std::function<bool(const std::string&, int)> Take = [&](const std::string& Text, int Elements) {
        if ((Ended = Drawing.Check()) != TSvgDrawn::Drawn)
            return false;
        // The clip region the piece is laid inside is the raster's, kept
        // as runs of pixels: its definitions are not the renderer's to
        // parse.
        std::string Own;
        std::shared_ptr<const TSvgRegion> Region;
        if (Text.find(SvgClipRegionAttribute) != std::string::npos) {
            Own = Text;
            Region = SvgTakeClipRegion(Own, ViewX, ViewY, ScaleX, ScaleY, Regions);
        }
        const std::string& Piece = Own.empty() ? Text : Own;
        // A piece the renderer would hold beyond the room of a whole
        // pass (a text of hundreds of thousands of glyphs, a path of
        // as many points, pictures of many pixels) is cut again into
        // pieces of fewer elements, and one of a single element is
        // refused before it takes it.
        // A flood fill's piece is parsed twice: its paint and its area.
        // Its region's runs are held beside it.
        const int64_t RegionBytes = Region ? Region->Bytes() : 0;
        const int64_t Cost = SvgParsedBytes(Piece) * (Floods && SvgFloods(Piece) ? 2 : 1) + RegionBytes;
        // So is one whose drawing alone would keep a stop waiting for
        // seconds: edges that each cross the whole picture by the
        // thousand, a stroke of millions of dashes, a clip of thousands
        // of edges for each of many groups.
        const int64_t Work = SvgDrawWork(Text, ScaleX, ScaleY, int64_t(Width) * Height);
        if (Cost > PassBytes || Work > MostPieceWork) {
            if (Elements <= 1) {
                Ended = TSvgDrawn::OverLimit;
                return false;
            }
            // Past the pass, an element each: which of them takes the
            // room is not known, and one that alone would is refused.
            const int Fewer = Cost > PassBytes
                                  ? 1
                                  : int(std::clamp<int64_t>(int64_t(Elements) * MostPieceWork / Work, 1, Elements / 2));
            return SplitSvgDocument(
                Text.data(), Text.size(), Options.Stop,
                [&](const std::string& Part) { return Take(Part, Fewer); }, nullptr, Fewer);
        }
        // The pieces held are drawn first when this one would take them
        // past the pass's room; a region held for the piece before is held
        // once for both.
        const auto Adds = [&] {
            return Region && !Held.empty() && Held.back().Region == Region ? Cost - RegionBytes : Cost;
        };
        if (Options.Reload && !Held.empty() && HeldBytes + Adds() > PassBytes) {
            if ((Ended = Drawing.Pass(Held, false)) != TSvgDrawn::Drawn)
                return false;
            Held.clear();
            HeldBytes = 0;
        }
        const int64_t Added = Adds();
        // A piece that does not parse is passed by, as a renderer
        // passes by an element it cannot draw: the rest of the
        // document is drawn.
        THandle Handle = Parse(Piece);
        if (!Handle)
            return (Ended = Drawing.Check()) == TSvgDrawn::Drawn;
        Held.push_back(MakePiece(std::move(Handle), Piece, std::move(Region), Width, Height, View));
        Any = true;
        HeldBytes += Added;
        return (Ended = Drawing.Check()) == TSvgDrawn::Drawn;
    };
    const bool Parsed = SplitSvgDocument(
        Svg, Size, Options.Stop, [&](const std::string& Piece) { return Take(Piece, SvgPieceElements); }, &Root);
    if (!Parsed) {
        if (Ended != TSvgDrawn::Drawn)
            return Ended;
        return Stopped(Options.Stop) ? TSvgDrawn::Stopped : TSvgDrawn::Failed;
    }
    if (!Any)
        return TSvgDrawn::Failed;
    return Drawing.Pass(Held, true);
}

bool SvgViewBox(const char* Svg, size_t Size, double& ViewX, double& ViewY, double& ViewW, double& ViewH)
{
    // The root alone tells the box: the rest is not parsed for it.
    std::string Root;
    if (!SvgRootAlone(Svg, Size, Root))
        return false;
    THandle Handle = Parse(Root);
    if (!Handle)
        return false;
    gboolean HasWidth = FALSE, HasHeight = FALSE, HasBox = FALSE;
    RsvgLength W{}, H{};
    RsvgRectangle Box{};
    rsvg_handle_get_intrinsic_dimensions(Handle.get(), &HasWidth, &W, &HasHeight, &H, &HasBox, &Box);
    if (HasBox) {
        ViewX = Box.x;
        ViewY = Box.y;
        ViewW = Box.width;
        ViewH = Box.height;
    } else {
        double PixelsW = 0, PixelsH = 0;
        if (!rsvg_handle_get_intrinsic_size_in_pixels(Handle.get(), &PixelsW, &PixelsH))
            return false;
        ViewX = ViewY = 0;
        ViewW = PixelsW;
        ViewH = PixelsH;
    }
    return ViewW > 0 && ViewH > 0;
}
