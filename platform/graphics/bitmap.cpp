/*
 * Keeps a bitmap's pixels in a QImage laid out as its pixel format asks, and lets a QPainter draw
 * on them, through a 32-bit work copy where the storage is not painted directly. BeginPaint opens
 * such a session and Flush ends it by writing the drawing back, so code that reads the pixels or
 * replaces picture or palette has to call Flush first. Rebuild handles size changes and
 * SetPixelFormat format changes; the width and height are kept even while there is no picture.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/graphics/canvas.h"
#include "platform/graphics/image_memory.h"
#include "platform/graphics/image_strips.h"
#include "platform/windowing/qt_bridge.h"

namespace {
bool IsIndexed(QImage::Format f)
{
    return f == QImage::Format_Mono || f == QImage::Format_Indexed8;
}

// Nearest palette entry by squared RGB distance; the first of equals wins.
int NearestIndex(const std::vector<QRgb>& palette, QRgb c)
{
    // An empty palette gives 0. The distance is at most 3 * 255 * 255 = 195075, so int is wide
    // enough, and an exact match ends the search because nothing can beat it.
    int best = 0;
    int bestDist = INT32_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(c);
        const int dg = qGreen(palette[i]) - qGreen(c);
        const int db = qBlue(palette[i]) - qBlue(c);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

void SetIndex(QImage& img, int x, int y, int index)
{
    if (img.format() == QImage::Format_Indexed8) {
        img.scanLine(y)[x] = static_cast<uchar>(index);
    } else {
        uchar* line = img.scanLine(y);
        // The leftmost pixel sits in the highest bit: x = 10 is byte 1 with mask 0x20.
        const uchar bit = static_cast<uchar>(0x80 >> (x & 7));
        if (index)
            line[x >> 3] |= bit;
        else
            line[x >> 3] &= static_cast<uchar>(~bit);
    }
}

// Row padding (and the unused low bits of a one-bit row) set to zero, so no
// stale bytes ever reach a file written from the scan lines.
void ClearRowPadding(QImage& img)
{
    if (img.isNull())
        return;
    const int64_t bits = static_cast<int64_t>(img.width()) * img.depth();
    const int64_t used = bits / 8;
    const int rest = static_cast<int>(bits % 8);
    const int64_t bpl = img.bytesPerLine();
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        if (rest) {
            // A one-bit row of 10 pixels has used = 1 and rest = 2: byte 1 is masked with 0xC0,
            // and bytes 2 and 3 are cleared.
            line[used] &= static_cast<uchar>(0xFF << (8 - rest));
            std::memset(line + used + 1, 0, static_cast<size_t>(bpl - used - 1));
        } else {
            std::memset(line + used, 0, static_cast<size_t>(bpl - used));
        }
    }
}

// Indexed pixels to 32-bit colour without Qt's colour-table range checks
// (a zero palette is legal here).
QImage IndexedToRgb32(const QImage& img, const std::vector<QRgb>& palette)
{
    QImage out = Allocated(QImage(img.size(), QImage::Format_RGB32));
    for (int y = 0; y < img.height(); ++y) {
        const uchar* src = img.constScanLine(y);
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int idx = img.format() == QImage::Format_Indexed8 ? src[x] : ((src[x >> 3] >> (7 - (x & 7))) & 1);
            // An index beyond the palette reads as black instead of running past its end. The
            // alpha byte is forced on because zero-filled palette entries carry none.
            dst[x] = static_cast<size_t>(idx) < palette.size() ? (palette[static_cast<size_t>(idx)] | 0xFF000000u)
                                                               : 0xFF000000u;
        }
    }
    return out;
}
}  // namespace

// The alpha format counts only for pf32bit. pf4bit is stored with a whole byte per pixel, and
// formats not named here, pfDevice among them, as opaque 32-bit.
QImage::Format TBitmap::Impl::StorageFormat() const
{
    switch (format) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf4bit:
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        // Blue comes first in memory, the byte order that Flush and PrepareArea copy by hand.
        return QImage::Format_BGR888;
    case pf32bit:
        if (alpha == afDefined)
            return QImage::Format_ARGB32;
        if (alpha == afPremultiplied)
            return QImage::Format_ARGB32_Premultiplied;
        return QImage::Format_RGB32;
    default:
        return QImage::Format_RGB32;
    }
}

// Goes by the storage and not by the format's name: pf4bit counts 8 bits and pf15bit 16.
int TBitmap::Impl::BitsPerPixel() const
{
    switch (StorageFormat()) {
    case QImage::Format_Mono:
        return 1;
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_RGB555:
    case QImage::Format_RGB16:
        return 16;
    case QImage::Format_BGR888:
        return 24;
    default:
        return 32;
    }
}

void TBitmap::Impl::Changed()
{
    owner->OnChange ? owner->OnChange(owner) : void();
}

// Resizes the picture and keeps the top left part that fits, as long as the storage format is
// unchanged; new pixels are zero, which is index 0 in a palette picture.
void TBitmap::Impl::Rebuild(int32_t w, int32_t h)
{
    // Drawing must be written back first, as the painter and the work copy belong to the old size.
    Flush();
    w = std::max(w, 0);
    h = std::max(h, 0);
    QImage next;
    if (w > 0 && h > 0) {
        // Memory refused leaves the bitmap as it was.
        next = Allocated(QImage(w, h, StorageFormat()));
        {
            std::memset(next.bits(), 0, static_cast<size_t>(next.sizeInBytes()));
            if (IsIndexed(next.format()))
                next.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
            if (!image.isNull() && image.format() == next.format()) {
                const int rows = std::min(image.height(), next.height());
                const int64_t bits = static_cast<int64_t>(std::min(image.width(), next.width())) * BitsPerPixel();
                const size_t fullBytes = static_cast<size_t>(bits / 8);
                const int restBits = static_cast<int>(bits % 8);
                for (int y = 0; y < rows; ++y) {
                    std::memcpy(next.scanLine(y), image.constScanLine(y), fullBytes);
                    if (restBits) {
                        // Cutting a one-bit row to 10 pixels copies one whole byte and the top 2
                        // bits of the next, so the pixels cut off do not linger in the padding.
                        const uchar mask = static_cast<uchar>(0xFF << (8 - restBits));
                        next.scanLine(y)[fullBytes] = image.constScanLine(y)[fullBytes] & mask;
                    }
                }
            }
        }
    }
    // With one side 0 the picture is null but both sizes are still recorded: SetWidth(100) and
    // then SetHeight(50) on an empty bitmap build 100 x 50 at the second call.
    image = next;
    width = w;
    height = h;
}

// Ends the drawing session and brings its pixels back into the storage, in a way that depends on
// the format. Without an open session it returns at once, so callers may use it freely.
void TBitmap::Impl::Flush()
{
    if (!session)
        return;
    // The painter must end before the picture it paints on is read, replaced or freed.
    painter.reset();
    session = false;
    if (direct)
        return;
    if (IsIndexed(image.format())) {
        // Only the pixels that drawing changed take a new palette index, so
        // duplicate palette colours keep their indexes.
        std::unordered_map<QRgb, int> cache;
        for (int y = 0; y < work.height(); ++y) {
            const QRgb* now = reinterpret_cast<const QRgb*>(work.constScanLine(y));
            const QRgb* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            for (int x = 0; x < work.width(); ++x) {
                // The top byte is left out of the comparison, as it holds no colour.
                if (((now[x] ^ was[x]) & 0xFFFFFF) == 0)
                    continue;
                const QRgb c = now[x] & 0xFFFFFF;
                // NearestIndex may scan 256 entries, so each distinct colour is looked up just
                // once per flush.
                auto it = cache.find(c);
                int idx = 0;
                if (it == cache.end()) {
                    idx = NearestIndex(palette, c);
                    cache.emplace(c, idx);
                } else {
                    idx = it->second;
                }
                SetIndex(image, x, y, idx);
            }
        }
    } else if (image.format() == QImage::Format_ARGB32) {
        // The premultiplied round trip would change every pixel that is not
        // opaque (and blank the colour of the fully transparent ones): only
        // the pixels that drawing changed are written back.
        for (int y = 0; y < work.height(); ++y) {
            const QRgb* now = reinterpret_cast<const QRgb*>(work.constScanLine(y));
            const QRgb* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < work.width(); ++x)
                if (now[x] != was[x])
                    out[x] = qUnpremultiply(now[x]);
        }
    } else if (image.format() == QImage::Format_BGR888 && work.size() == image.size()) {
        // Back into the rows in place: no new picture to allocate, and the
        // row addresses that callers keep stay valid. Only the box that
        // drawing could reach was taken, so only it comes back (and only its
        // rows' padding can have been touched).
        const int left = workLeft, right = workRight;
        // Outside the box the work copy was never filled, and writing it back would destroy good
        // pixels.
        for (int y = workTop; y < workBottom; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(work.constScanLine(y));
            uchar* out = image.scanLine(y) + int64_t(left) * 3;
            for (int x = left; x < right; ++x, out += 3) {
                // A QRgb is 0xAARRGGBB, so its low byte is blue, the first byte of a stored pixel.
                out[0] = static_cast<uchar>(in[x]);
                out[1] = static_cast<uchar>(in[x] >> 8);
                out[2] = static_cast<uchar>(in[x] >> 16);
            }
        }
        const int64_t used = int64_t(image.width()) * 3;
        const int64_t padding = image.bytesPerLine() - used;
        if (padding > 0)
            for (int y = workTop; y < workBottom; ++y)
                std::memset(image.scanLine(y) + used, 0, static_cast<size_t>(padding));
    } else {
        // The 15-bit and 16-bit pictures are converted whole into a new one, so row addresses
        // taken before the drawing no longer hold.
        image = ConvertHere(work, image.format());
        ClearRowPadding(image);
    }
    work = QImage();
    before = QImage();
    // Top equal to bottom marks the box as empty, which PrepareArea tests for.
    workLeft = workTop = workRight = workBottom = 0;
}

void TBitmap::Impl::PrepareRows(int top, int bottom)
{
    PrepareArea(0, top, width, bottom);
}

// Loads a box of a 24-bit picture into the work copy, which BeginPaint leaves unfilled; right and
// bottom are exclusive. It has to run before drawing reaches those pixels, or Flush would write
// back unfilled ones around the drawing. Pixels already in the box are not loaded again, since
// that would wipe out what was drawn on them. Other formats need no call, and get no effect from
// one.
void TBitmap::Impl::PrepareArea(int left, int top, int right, int bottom)
{
    if (!session || direct || image.format() != QImage::Format_BGR888 || work.size() != image.size())
        return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width());
    bottom = std::min(bottom, image.height());
    if (left >= right || top >= bottom)
        return;
    auto take = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* in = image.constScanLine(y) + int64_t(x0) * 3;
            QRgb* out = reinterpret_cast<QRgb*>(work.scanLine(y));
            for (int x = x0; x < x1; ++x, in += 3)
                out[x] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
        }
    };
    // No box yet in this session: the request becomes the box.
    if (workTop == workBottom) {
        take(left, right, top, bottom);
        workLeft = left;
        workTop = top;
        workRight = right;
        workBottom = bottom;
        return;
    }
    // One box: whatever lies between it and the new pixels comes too. The
    // box grows to the union; the strips of the union outside the old box
    // are taken (rows above and below across the union's width, and the
    // columns beside the old box within its rows).
    const int newLeft = std::min(left, workLeft), newRight = std::max(right, workRight);
    const int newTop = std::min(top, workTop), newBottom = std::max(bottom, workBottom);
    // With an old box of columns 10 to 19 and rows 10 to 19, a request for columns 15 to 29 and
    // rows 5 to 11 takes rows 5 to 9 across columns 10 to 29, then columns 20 to 29 in rows 10 to
    // 19. The other two strips are empty.
    take(newLeft, newRight, newTop, workTop);
    take(newLeft, newRight, workBottom, newBottom);
    take(newLeft, workLeft, workTop, workBottom);
    take(workRight, newRight, workTop, workBottom);
    workLeft = newLeft;
    workTop = newTop;
    workRight = newRight;
    workBottom = newBottom;
}

// For code that writes pixels without a painter. The whole picture is loaded, as nothing tells
// which part will be written, and the session stays open until Flush brings the result back. The
// pointer must not be used after that.
QImage* TBitmap::Impl::DrawingSurface()
{
    if (!BeginPaint())
        return nullptr;
    // Two writers on one picture would clash. The next BeginPaint makes a fresh painter, so pen,
    // clip and other settings of this one are lost.
    painter.reset();
    PrepareRows(0, height);
    return direct ? &image : &work;
}

// Returns the session's painter and opens the session if there is none; null when the bitmap has
// no pixels. The painter stays owned here and dies with the next Flush or DrawingSurface. On
// 24-bit storage the caller also has to announce the area through PrepareArea.
QPainter* TBitmap::Impl::BeginPaint()
{
    if (painter)
        return painter.get();
    if (image.isNull())
        return nullptr;
    // A session can be open without a painter after DrawingSurface; its work copy then holds
    // unsaved drawing and must not be loaded anew.
    if (!session) {
        const QImage::Format f = image.format();
        // These two storages are painted in place, so Flush has nothing to copy back for them.
        direct = (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied);
        if (!direct) {
            if (IsIndexed(f)) {
                work = IndexedToRgb32(image, palette);
                // The state before drawing, against which Flush finds the changed pixels.
                before = Allocated(work.copy());
            } else if (f == QImage::Format_ARGB32) {
                work = ConvertHere(image, QImage::Format_ARGB32_Premultiplied);
                before = Allocated(work.copy());
            } else if (f == QImage::Format_BGR888) {
                // Taken box by box as drawing reaches the pixels
                // (PrepareArea): a drawing held to a small clip neither
                // converts nor writes back the whole picture.
                work = Allocated(QImage(image.size(), QImage::Format_RGB32));
                workLeft = workTop = workRight = workBottom = 0;
            } else {
                work = ConvertHere(image, QImage::Format_RGB32);
            }
        }
        session = true;
    }
    painter = std::make_unique<QPainter>(direct ? &image : &work);
    // With smoothing off, edges keep the exact pen colour; blended shades would each be forced to
    // the nearest entry of a palette picture.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    return painter.get();
}

namespace {
// Pixels of the bitmap's storage as 32-bit colour: opaque, or premultiplied
// for the alpha formats.
QImage AsRgb32(const QImage& pixels, const std::vector<QRgb>& palette)
{
    if (pixels.isNull())
        return QImage();
    if (IsIndexed(pixels.format()))
        return IndexedToRgb32(pixels, palette);
    // The result shares the storage's pixels. While it lives, the next write to either side makes
    // Qt give the writer a buffer of its own.
    if (pixels.format() == QImage::Format_RGB32)
        return pixels;
    if (pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_ARGB32_Premultiplied)
        return ConvertHere(pixels, QImage::Format_ARGB32_Premultiplied);
    return ConvertHere(pixels, QImage::Format_RGB32);
}
}  // namespace

QImage TBitmap::Impl::ToRgb32()
{
    Flush();
    return AsRgb32(image, palette);
}

QImage TBitmap::Impl::ToRgb32(const QRect& part)
{
    Flush();
    if (image.isNull())
        return QImage();
    // Clipped first, because QImage::copy fills whatever lies outside the picture with zero
    // pixels.
    const QRect inside = part.intersected(image.rect());
    if (inside.isEmpty())
        return QImage();
    return AsRgb32(Allocated(image.copy(inside)), palette);
}

TBitmap::TBitmap() : d_(std::make_unique<Impl>())
{
    d_->owner = this;
}

TBitmap::~TBitmap()
{
    // The canvas may hold the painter session; end it before the pixels go.
    // Pixels that go need no memory to be written back into.
    try {
        // An exception that leaves a destructor ends the program, so refused memory is swallowed
        // here.
        d_->Flush();
    } catch (const std::bad_alloc&) {
    }
}

int32_t TBitmap::Width() const
{
    return d_->width;
}

int32_t TBitmap::Height() const
{
    return d_->height;
}

void TBitmap::SetWidth(int32_t width)
{
    SetSize(width, d_->height);
}

void TBitmap::SetHeight(int32_t height)
{
    SetSize(d_->width, height);
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    // Clamped before the comparison, so SetSize(-5, 0) on an empty bitmap counts as no change and
    // raises no OnChange.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == d_->width && height == d_->height)
        return;
    d_->Rebuild(width, height);
    d_->Changed();
}

bool TBitmap::Empty() const
{
    return d_->width == 0 || d_->height == 0;
}

TPixelFormat TBitmap::GetPixelFormat() const
{
    return d_->format == pf4bit ? pf8bit : d_->format;
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    // Replaced before the comparison, so asking an 8-bit bitmap for pf4bit changes nothing.
    if (format == pf4bit)
        format = pf8bit;
    if (format == d_->format)
        return;
    Impl& d = *d_;
    d.Flush();
    const bool toIndexed = format == pf1bit || format == pf8bit;
    if (format == pf1bit)
        d.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    QImage rgb;
    if (!d.image.isNull())
        rgb = d.ToRgb32();
    if (format == pf8bit) {
        if (d.format == pf1bit) {
            // Black and white take entries 0 and 1 and the rest are zero. NearestIndex prefers the
            // first of equals, so black pixels land on 0 and not on one of the zero entries.
            d.palette.assign(256, 0);
            d.palette[0] = qRgb(0, 0, 0);
            d.palette[1] = qRgb(255, 255, 255);
        } else if (rgb.isNull()) {
            d.palette.assign(256, 0);
        } else {
            // The colour table Qt would choose for the existing pixels.
            const QList<QRgb> table = ChosenColorTable(rgb);
            // Entries that the chosen table does not fill stay zero, so the palette has 256
            // entries whatever its length.
            d.palette.assign(256, 0);
            for (int i = 0; i < table.size() && i < 256; ++i)
                d.palette[static_cast<size_t>(i)] = table[i] | 0xFF000000u;
        }
    }
    // An empty palette makes PaletteSize 0, so the palette calls refuse a bitmap that has no
    // indexes.
    if (!toIndexed)
        d.palette.clear();
    // Must be set before the code below, as Rebuild and StorageFormat take the new layout from it.
    d.format = format;
    if (rgb.isNull()) {
        d.image = QImage();
        d.Rebuild(d.width, d.height);
    } else if (toIndexed) {
        QImage out = Allocated(QImage(rgb.size(), d.StorageFormat()));
        // SetIndex writes pixels only, so the row padding gets its zeros here.
        std::memset(out.bits(), 0, static_cast<size_t>(out.sizeInBytes()));
        out.setColorTable(QList<QRgb>(d.palette.begin(), d.palette.end()));
        std::unordered_map<QRgb, int> cache;
        for (int y = 0; y < rgb.height(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb c = src[x] & 0xFFFFFF;
                auto it = cache.find(c);
                const int i = it != cache.end() ? it->second : cache.emplace(c, NearestIndex(d.palette, c)).first->second;
                SetIndex(out, x, y, i);
            }
        }
        d.image = out;
    } else {
        d.image = ConvertHere(rgb, d.StorageFormat());
        ClearRowPadding(d.image);
    }
    d.Changed();
}

bool TBitmap::Monochrome() const
{
    // One bit per pixel is not enough: the palette has to be black, then white. The top byte of
    // the entries is ignored.
    return d_->format == pf1bit && d_->palette.size() == 2 && (d_->palette[0] & 0xFFFFFF) == 0 &&
           (d_->palette[1] & 0xFFFFFF) == 0xFFFFFF;
}

void TBitmap::SetMonochrome(bool value)
{
    if (value == Monochrome())
        return;
    if (value) {
        SetPixelFormat(pf1bit);
        const TPaletteEntry bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        // SetPixelFormat returns early on a bitmap that is one-bit already, so a palette of other
        // colours is replaced here; the pixels keep their indexes.
        SetPaletteEntries(0, 2, bw);
    } else {
        SetPixelFormat(pfDevice);
    }
}

TAlphaFormat TBitmap::AlphaFormat() const
{
    return d_->alpha;
}

void TBitmap::SetAlphaFormat(TAlphaFormat format)
{
    if (format == d_->alpha)
        return;
    // The open session was set up for the old reading of the bytes and has to be written back
    // under it.
    d_->Flush();
    d_->alpha = format;
    // The bytes stay as they are; only their reading changes.
    if (d_->format == pf32bit && !d_->image.isNull())
        d_->image.reinterpretAsFormat(d_->StorageFormat());
    d_->Changed();
}

// Null for a row outside the picture. Writing through the address raises no OnChange, and the
// address holds only until the picture is rebuilt, converted or replaced.
uint8_t* TBitmap::ScanLine(int32_t row)
{
    d_->Flush();
    if (row < 0 || row >= d_->height || d_->image.isNull())
        return nullptr;
    return d_->image.scanLine(row);
}

// Reading must not make Qt separate shared pixels, hence constScanLine. Flush still works on a
// const bitmap, because constness does not reach through the pointer to Impl.
const uint8_t* TBitmap::ScanLine(int32_t row) const
{
    d_->Flush();
    if (row < 0 || row >= d_->height || d_->image.isNull())
        return nullptr;
    return d_->image.constScanLine(row);
}

int64_t TBitmap::BytesPerLine() const
{
    // Rows are padded to 32 bits: 5 pixels of 24 bits give 16 bytes, 10 pixels of one bit give 4.
    // It comes from the width alone, so it has a value even while the height is 0.
    return (static_cast<int64_t>(d_->width) * d_->BitsPerPixel() + 31) / 32 * 4;
}

int32_t TBitmap::PaletteSize() const
{
    return static_cast<int32_t>(d_->palette.size());
}

int32_t TBitmap::GetPaletteEntries(int32_t start, int32_t count, TPaletteEntry* entries) const
{
    const int32_t size = PaletteSize();
    if (start < 0 || count <= 0 || start >= size || entries == nullptr)
        return 0;
    // Compares against what is left after start; start + count could overflow for a large count.
    const int32_t n = std::min(count, size - start);
    for (int32_t i = 0; i < n; ++i) {
        const QRgb c = d_->palette[static_cast<size_t>(start + i)];
        entries[i] = {static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)), 0};
    }
    return n;
}

// Overwrites existing entries and returns how many; the palette never grows here. Pixels keep
// their indexes and so change colour with their entries.
int32_t TBitmap::SetPaletteEntries(int32_t start, int32_t count, const TPaletteEntry* entries)
{
    const int32_t size = PaletteSize();
    if (start < 0 || count <= 0 || start >= size || entries == nullptr)
        return 0;
    // Pending drawing must find its indexes in the palette it was drawn with, before the entries
    // change.
    d_->Flush();
    const int32_t n = std::min(count, size - start);
    for (int32_t i = 0; i < n; ++i)
        d_->palette[static_cast<size_t>(start + i)] = qRgb(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    // Qt keeps a colour table of its own in the picture, which has to follow the palette.
    if (!d_->image.isNull())
        d_->image.setColorTable(QList<QRgb>(d_->palette.begin(), d_->palette.end()));
    d_->Changed();
    return n;
}

TColor TBitmap::TransparentColor() const
{
    // With no colour set, the bottom left pixel decides, so the answer changes when that pixel
    // does.
    if (d_->transparentColor != clDefault)
        return d_->transparentColor;
    if (Empty())
        return clDefault;
    // That one pixel alone: the whole picture converted to read it would
    // cost its size in memory and time.
    return FromQRgb(d_->ToRgb32(QRect(0, d_->height - 1, 1, 1)).pixel(0, 0));
}

void TBitmap::SetTransparentColor(TColor color)
{
    if (color == d_->transparentColor)
        return;
    d_->transparentColor = color;
    Changed();
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this)
        return;
    // The source's pending drawing has to be in the pixels copied. This bitmap's session must end
    // as well, or a later Flush would write the old drawing over the new picture.
    source.d_->Flush();
    d_->Flush();
    // Deep: scan lines are never shared. Made first, so memory refused
    // leaves this bitmap as it was.
    QImage pixels = source.d_->image.isNull() ? QImage() : Allocated(source.d_->image.copy());
    // Size, format, alpha reading, palette and transparency come along; the canvas and the
    // OnChange handler stay this bitmap's own.
    d_->width = source.d_->width;
    d_->height = source.d_->height;
    d_->format = source.d_->format;
    d_->alpha = source.d_->alpha;
    d_->palette = source.d_->palette;
    d_->image = std::move(pixels);
    d_->transparentColor = source.d_->transparentColor;
    transparent_ = source.transparent_;
    d_->Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect)
{
    canvas.StretchDraw(rect, *this);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const
{
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*this);
    return copy;
}

// Made on first use and owned by the Impl that it points back to, so a caller must not keep the
// canvas beyond the bitmap's life.
TCanvas* TBitmap::Canvas()
{
    if (!d_->canvas) {
        d_->canvas = std::make_unique<TCanvas>();
        d_->canvas->impl().bitmap = d_.get();
    }
    return d_->canvas.get();
}
