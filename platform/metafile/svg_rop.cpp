/*
 * Reads the raster operation an SVG element asks for out of its start tag and combines the
 * element's pixels with those below, bit by bit. Parsing fills a TSvgRop and sets Active last, so
 * a value that fails part way leaves the operation off, though its code or pattern may already be
 * changed. The view's origin and units are not parsed: they keep their defaults of 0 and 1 unless
 * the caller sets them before SvgRopKeep and SvgApplyRop, which both place pixel middles by them.
 */
#include "platform/metafile/svg_rop.h"

#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

int RopHexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}


// A pattern's tile larger than this is not understood.
constexpr int64_t MostTilePixels = int64_t(1) << 22;

// The number at At, skipping the spaces before it; At moves past it. An
// infinite one only where Infinite allows it.
bool RopNumber(std::string_view Text, size_t& At, double& Out, bool Infinite = false)
{
    while (At < Text.size() && Text[At] == ' ')
        ++At;
    // from_chars ignores the locale, so the point stays the decimal mark, but it also accepts
    // "inf" and "nan"; hence the checks after it.
    const auto [End, Error] = std::from_chars(Text.data() + At, Text.data() + Text.size(), Out);
    if (Error != std::errc() || std::isnan(Out) || (!Infinite && std::isinf(Out)))
        return false;
    At = size_t(End - Text.data());
    return true;
}

// A read position in bytes it does not own; they must outlive the reading.
struct TPngRead {
    std::string_view Bytes;
    size_t At = 0;
};

// Cairo wants exactly Length bytes or an error, so a PNG cut short fails as a whole. At never
// passes the size, so the subtraction cannot wrap.
cairo_status_t ReadPng(void* Closure, unsigned char* Data, unsigned int Length)
{
    TPngRead& R = *static_cast<TPngRead*>(Closure);
    if (R.Bytes.size() - R.At < Length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(Data, R.Bytes.data() + R.At, Length);
    R.At += Length;
    return CAIRO_STATUS_SUCCESS;
}

// The tile of a PNG data address; null when it is not one.
std::shared_ptr<TSvgRopPattern> TileOf(std::string_view Address)
{
    constexpr std::string_view Head = "data:image/png;base64,";
    if (!Address.starts_with(Head))
        return nullptr;
    // The decoder needs a string ended by a null, which a view into the piece is not.
    const std::string Text(Address.substr(Head.size()));
    gsize Length = 0;
    guchar* Png = g_base64_decode(Text.c_str(), &Length);
    if (Png == nullptr)
        return nullptr;
    TPngRead Read{std::string_view(reinterpret_cast<const char*>(Png), Length)};
    // Cairo never returns null here but a surface in an error state, so it is destroyed on every
    // path. The stream is read to its end within the call, so the bytes can be freed right after.
    cairo_surface_t* Surface = cairo_image_surface_create_from_png_stream(ReadPng, &Read);
    g_free(Png);
    std::shared_ptr<TSvgRopPattern> Tile;
    if (cairo_surface_status(Surface) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(Surface) != CAIRO_FORMAT_INVALID) {
        const int32_t W = cairo_image_surface_get_width(Surface), H = cairo_image_surface_get_height(Surface);
        if (W > 0 && H > 0 && int64_t(W) * H <= MostTilePixels) {
            // Any format the PNG came as, drawn into premultiplied pixels
            // of 32 bits.
            cairo_surface_t* Plain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
            cairo_t* C = cairo_create(Plain);
            // Copies the alpha along with the colour instead of blending.
            cairo_set_operator(C, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(C, Surface, 0, 0);
            cairo_paint(C);
            cairo_destroy(C);
            // Cairo may hold drawing back; the pixels may be read directly only after a flush.
            cairo_surface_flush(Plain);
            if (cairo_surface_status(Plain) == CAIRO_STATUS_SUCCESS) {
                Tile = std::make_shared<TSvgRopPattern>();
                Tile->Width = W;
                Tile->Height = H;
                Tile->Bgra.resize(size_t(W) * size_t(H) * 4);
                const uint8_t* Data = cairo_image_surface_get_data(Plain);
                // Cairo's rows may be padded, while the tile's are packed at Width * 4 bytes.
                const int Stride = cairo_image_surface_get_stride(Plain);
                for (int32_t Y = 0; Y < H; ++Y)
                    for (int32_t X = 0; X < W; ++X) {
                        const uint8_t* P = Data + int64_t(Y) * Stride + X * 4;
                        uint8_t* Q = Tile->Bgra.data() + (size_t(Y) * size_t(W) + size_t(X)) * 4;
                        // Half covered or more is the pattern's colour.
                        const uint32_t A = P[3];
                        // Divides the alpha back out, rounding to nearest: 64 at alpha 128 gives
                        // (16320 + 64) / 128 = 128. Alpha 0 has no colour to recover and would
                        // divide by zero.
                        for (int I = 0; I < 3; ++I)
                            Q[I] = A == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (P[I] * 255 + A / 2) / A));
                        Q[3] = A >= 128 ? 255 : 0;
                    }
            }
            cairo_surface_destroy(Plain);
        }
    }
    cairo_surface_destroy(Surface);
    return Tile;
}

// The value of the attribute Name in the start tag around At, or nothing.
std::string_view TagAttribute(std::string_view Piece, size_t At, std::string_view Name)
{
    // At must lie inside the tag, since its two ends are sought backwards and forwards from there.
    const size_t Open = Piece.rfind('<', At), Close = Piece.find('>', At);
    if (Open == std::string_view::npos || Close == std::string_view::npos)
        return {};
    const std::string_view Tag = Piece.substr(Open, Close - Open);
    // The equals sign and quote in the key keep data-rop from matching data-rop-pattern; the white
    // space required before it rules out the tail of a longer name.
    const std::string Key = std::string(Name) + "=\"";
    for (size_t Found = Tag.find(Key); Found != std::string_view::npos; Found = Tag.find(Key, Found + 1)) {
        if (Found == 0 || (Tag[Found - 1] != ' ' && Tag[Found - 1] != '\n' && Tag[Found - 1] != '\t'))
            continue;
        const size_t Start = Found + Key.size(), End = Tag.find('"', Start);
        return End == std::string_view::npos ? std::string_view() : Tag.substr(Start, End - Start);
    }
    return {};
}

}  // namespace

bool SvgHexByte(std::string_view Text, size_t At, uint8_t& Out)
{
    if (At + 2 > Text.size())
        return false;
    const int H = RopHexDigit(Text[At]), L = RopHexDigit(Text[At + 1]);
    if (H < 0 || L < 0)
        return false;
    Out = uint8_t(H << 4 | L);
    return true;
}

uint8_t SvgRopByte(uint8_t Code, uint8_t Pattern, uint8_t Source, uint8_t Destination)
{
    // The union of the minterms the code sets.
    uint8_t R = 0;
    for (int I = 0; I < 8; ++I)
        if ((Code >> I) & 1)
            R |= uint8_t(((I & 4) ? Pattern : ~Pattern) & ((I & 2) ? Source : ~Source) &
                         ((I & 1) ? Destination : ~Destination));
    return R;
}

TSvgRop SvgRasterOperation(std::string_view Piece)
{
    TSvgRop Rop;
    const std::string Key = std::string(SvgRopAttribute) + "=\"";
    size_t At = Piece.find(Key);
    // A whole attribute name, not the end of another.
    while (At != std::string_view::npos && At > 0 && Piece[At - 1] != ' ' && Piece[At - 1] != '\n' &&
           Piece[At - 1] != '\t')
        At = Piece.find(Key, At + 1);
    if (At == std::string_view::npos)
        return Rop;
    At += Key.size();
    if (!SvgHexByte(Piece, At, Rop.Code))
        return Rop;
    // Kept because At moves on, while the tag's other attributes are looked up from a place inside
    // it.
    const size_t Start = At;
    At += 2;
    if (At + 8 <= Piece.size() && Piece[At] == ' ' && Piece[At + 1] == '#') {
        for (int I = 0; I < 3; ++I)
            if (!SvgHexByte(Piece, At + 2 + 2 * size_t(I), Rop.Pattern[I]))
                return Rop;
        At += 8;
    } else if (At < Piece.size() && Piece[At] == ' ') {
        // A pattern's origin, its picture in an attribute of its own.
        double X = 0, Y = 0;
        if (!RopNumber(Piece, At, X) || !RopNumber(Piece, At, Y))
            return Rop;
        std::shared_ptr<TSvgRopPattern> Tile = TileOf(TagAttribute(Piece, Start, SvgRopPatternAttribute));
        if (!Tile)
            return Rop;
        Tile->X = X;
        Tile->Y = Y;
        Rop.Tile = std::move(Tile);
    }
    // The value must end right here, so trailing text leaves the operation inactive. A bare code
    // arrives with At just past its two digits.
    if (At >= Piece.size() || Piece[At] != '"')
        return Rop;
    if (const std::string_view Within = TagAttribute(Piece, Start, SvgRopWithinAttribute); !Within.empty()) {
        size_t W = 0;
        for (double* Side : {&Rop.WithinL, &Rop.WithinT, &Rop.WithinR, &Rop.WithinB})
            if (!RopNumber(Within, W, *Side, true))
                return Rop;
        if (W != Within.size())
            return Rop;
    }
    Rop.Active = true;
    return Rop;
}

void SvgRopKeep(const TSvgRop& Rop, int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom)
{
    // The first pixel whose middle lies at or past V: the same for the
    // side two boxes share.
    auto First = [](double V, double View, double Units) {
        // Pixel P has its middle at View + (P + 0.5) * Units, solved here for P, with Units above
        // zero. With View 0 and Units 1, a side at 2.5 gives 2: the box ending there stops before
        // pixel 2, the one starting there takes it.
        const double P = std::ceil((V - View) / Units - 0.5);
        // An infinite side, the default, has no integer value; the clamp must come before the
        // conversion.
        return int32_t(std::clamp(P, double(INT32_MIN), double(INT32_MAX)));
    };
    Left = std::max(Left, First(Rop.WithinL, Rop.ViewX, Rop.UnitsX));
    Right = std::min(Right, First(Rop.WithinR, Rop.ViewX, Rop.UnitsX));
    Top = std::max(Top, First(Rop.WithinT, Rop.ViewY, Rop.UnitsY));
    Bottom = std::min(Bottom, First(Rop.WithinB, Rop.ViewY, Rop.UnitsY));
    // A box that misses the target gives an empty range, never a negative width.
    Right = std::max(Right, Left);
    Bottom = std::max(Bottom, Top);
}

void SvgApplyRop(const TSvgRop& Rop, const uint8_t* Drawn, int64_t DrawnStride, uint8_t* Band, int64_t BandStride,
                 int32_t Width, int32_t Rows, int32_t Left, int32_t Top)
{
    // Pattern bytes in the surface's order: blue, green, red.
    const uint8_t Solid[3] = {Rop.Pattern[2], Rop.Pattern[1], Rop.Pattern[0]};
    const TSvgRopPattern* Tile = Rop.Tile.get();
    // The tile's column or row under the middle of the target's pixel.
    auto Cell = [](double View, double Units, int64_t Pixel, double Origin, int32_t Size) {
        const double At = std::floor(View + (double(Pixel) + 0.5) * Units - Origin);
        // The floor, unlike a remainder, also wraps cells left of or above the origin: -3 in a
        // tile of 8 becomes -3 + 8 = 5.
        const double Wrapped = At - std::floor(At / Size) * Size;
        return std::clamp(int32_t(Wrapped), 0, Size - 1);
    };
    for (int32_t Y = 0; Y < Rows; ++Y) {
        const uint8_t* S = Drawn + Y * DrawnStride;
        uint8_t* D = Band + Y * BandStride;
        const uint8_t* TileRow =
            Tile ? Tile->Bgra.data() +
                       size_t(Cell(Rop.ViewY, Rop.UnitsY, int64_t(Top) + Y, Tile->Y, Tile->Height)) * size_t(Tile->Width) * 4
                 : nullptr;
        for (int32_t X = 0; X < Width; ++X, S += 4, D += 4) {
            const uint32_t SA = S[3];
            if (SA < 128)
                continue;
            const uint8_t* P = Solid;
            if (Tile) {
                P = TileRow + size_t(Cell(Rop.ViewX, Rop.UnitsX, int64_t(Left) + X, Tile->X, Tile->Width)) * 4;
                // The pattern's transparent pixels leave the destination.
                if (P[3] == 0)
                    continue;
            }
            uint8_t Result[3];
            bool Same = true;
            for (int C = 0; C < 3; ++C) {
                // The source's full colour, its alpha divided out: 100 at alpha 200 counts as 128.
                const uint8_t Source = uint8_t(std::min<uint32_t>(255, (S[C] * 255 + SA / 2) / SA));
                // The destination over the white of the device.
                const uint8_t Below = uint8_t(std::min<uint32_t>(255, D[C] + (255 - D[3])));
                Result[C] = SvgRopByte(Rop.Code, P[C], Source, Below);
                // Each result bit depends on the destination only through the same bit, so trying
                // 0 and 0xFF settles it for all 256 values.
                Same = Same && SvgRopByte(Rop.Code, P[C], Source, 0) == 0 &&
                       SvgRopByte(Rop.Code, P[C], Source, 0xFF) == 0xFF;
            }
            // An operation that leaves every destination as it is leaves
            // the pixel, its coverage included.
            if (Same)
                continue;
            D[0] = Result[0];
            D[1] = Result[1];
            D[2] = Result[2];
            // The result already includes the device's white, so it is opaque, and its
            // premultiplied bytes equal the plain ones.
            D[3] = 255;
        }
    }
}
