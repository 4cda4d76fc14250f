// The EMF player's blits beyond the plain ones: MaskBlt (a monochrome mask
// choosing between two raster operations), PlgBlt (a parallelogram),
// TransparentBlt (a colour key), AlphaBlend (a constant alpha and the
// source's own), GradientFill (rectangles and triangles of shaded
// colours), and the logical palettes that DIB_PAL_COLORS bitmaps and
// PALETTEINDEX colours index: selected, changed, and realized (a change
// to the palette selected is drawn once it is realized).

#include <algorithm>
#include <cmath>
#include <memory>

#include "io/metafile/emf_player_impl.h"
#include "io/metafile/emf_rop.h"

namespace {

constexpr uint32_t StockObject = 0x80000000, DefaultPalette = 15;
// A shaded fill or a mask made here holds at most this many pixels.
constexpr int64_t MostMadePixels = int64_t(1) << 22;

// The default palette's twenty colours (COLORREFs), the one selected until
// a record selects another.
const std::vector<uint32_t>& SystemPalette()
{
    static const std::vector<uint32_t> Colours{
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
        0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return Colours;
}

// A monochrome DIB's bits, 1 where set, rows from the top: its palette
// put aside.
bool ReadMask(const TEmfRecord& R, uint32_t InfoAt, uint32_t InfoBytes, uint32_t BitsAt, uint32_t BitsBytes,
              TEmfPixels& Out)
{
    if (!R.Has(InfoAt, InfoBytes) || !R.Has(BitsAt, BitsBytes) || InfoBytes < 40)
        return false;
    std::vector<uint8_t> Info(R.Data + InfoAt, R.Data + InfoAt + InfoBytes);
    const uint32_t HeaderBytes = R.U32(InfoAt);
    if (HeaderBytes < 40 || HeaderBytes > InfoBytes || R.I16(InfoAt + 14) != 1 || InfoBytes - HeaderBytes < 8)
        return false;
    std::fill_n(Info.begin() + 32, 4, uint8_t(0));
    std::fill_n(Info.begin() + HeaderBytes, 4, uint8_t(0));
    std::fill_n(Info.begin() + HeaderBytes + 4, 3, uint8_t(255));
    return EmfReadDib(Info.data(), Info.size(), R.Data + BitsAt, BitsBytes, Out);
}

// The part (X, Y, W, H) of Source, rows from the top, with alpha 255
// where the mask's part (MX, MY) is Set and 0 elsewhere (and outside
// either).
TEmfPixels Masked(const TEmfPixels& Source, int64_t X, int64_t Y, int64_t W, int64_t H, const TEmfPixels& Mask,
                  int64_t MX, int64_t MY, bool Set)
{
    TEmfPixels Out;
    Out.Width = int32_t(W);
    Out.Height = int32_t(H);
    Out.Rgb.assign(size_t(W * H * 3), 0);
    Out.Alpha.assign(size_t(W * H), 0);
    for (int64_t Row = 0; Row < H; ++Row)
        for (int64_t Col = 0; Col < W; ++Col) {
            const int64_t SX = X + Col, SY = Y + Row, KX = MX + Col, KY = MY + Row;
            if (SX < 0 || SY < 0 || SX >= Source.Width || SY >= Source.Height || KX < 0 || KY < 0 ||
                KX >= Mask.Width || KY >= Mask.Height)
                continue;
            const size_t O = size_t(Row * W + Col);
            std::copy_n(&Source.Rgb[size_t(SY * Source.Width + SX) * 3], 3, &Out.Rgb[O * 3]);
            const bool Bit = Mask.Rgb[size_t(KY * Mask.Width + KX) * 3] != 0;
            const bool Opaque = Source.Alpha.empty() || Source.Alpha[size_t(SY * Source.Width + SX)] != 0;
            Out.Alpha[O] = Bit == Set && Opaque ? 255 : 0;
        }
    return Out;
}

struct TVertex {
    double X, Y;
    double C[3];  // red, green, blue, 0 to 65535
};

}  // namespace

void TEmfPlayer::BlendRecord(const TEmfRecord& R)
{
    if (FInPath)
        return;
    switch (R.Type) {
    case 78:
        MaskBltRecord(R);
        break;
    case 79:
        PlgBltRecord(R);
        break;
    case 114:
    case 116: {  // AlphaBlend, TransparentBlt: StretchBlt's layout
        const double X = R.I32(24), Y = R.I32(28), W = R.I32(32), H = R.I32(36);
        const uint32_t Extra = R.U32(40);
        TEmfPixels Source;
        // AlphaBlend fails on a size below zero (its mirror), as the
        // platform documents.
        if (W == 0 || H == 0 || (R.Type == 114 && (W < 0 || H < 0 || R.I32(100) < 0 || R.I32(104) < 0)))
            return;
        const bool SourceAlpha = R.Type == 114 && (Extra >> 24 & 1) != 0;
        if (!ReadRecordDib(R, R.U32(80), R.U32(84), R.U32(88), R.U32(92), R.U32(96), Source, SourceAlpha))
            return;
        std::string Attributes = " image-rendering=\"optimizeSpeed\"";
        if (R.Type == 116) {
            // The key colour's pixels are left out.
            const uint32_t Key = Extra & 0xFFFFFF;
            Source.Alpha.resize(size_t(Source.Width) * size_t(Source.Height), 255);
            for (size_t I = 0; I < Source.Alpha.size(); ++I) {
                const uint8_t* P = &Source.Rgb[I * 3];
                if ((uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16) == Key)
                    Source.Alpha[I] = 0;
            }
        } else {
            // The source's colours are premultiplied by its alpha; the
            // constant alpha applies to the whole.
            for (size_t I = 0; I < Source.Alpha.size(); ++I)
                for (int C = 0; C < 3 && Source.Alpha[I] > 0; ++C) {
                    uint8_t& V = Source.Rgb[I * 3 + size_t(C)];
                    V = uint8_t(std::min<uint32_t>(255, (V * 255u + Source.Alpha[I] / 2) / Source.Alpha[I]));
                }
            const uint32_t Constant = (Extra >> 16) & 0xFF;
            if (Constant == 0)
                return;
            if (Constant < 255) {
                Attributes += " opacity=\"";
                EmfAppendNumber(Attributes, Constant / 255.0);
                Attributes += '"';
            }
        }
        PlaceBitmap(Source, X, Y, W, H, R.I32(44), R.I32(48), R.I32(100), R.I32(104), Attributes);
        break;
    }
    case 118:
        GradientRecord(R);
        break;
    default:
        break;
    }
}

void TEmfPlayer::MaskBltRecord(const TEmfRecord& R)
{
    const int64_t X = R.I32(24), Y = R.I32(28), W = R.I32(32), H = R.I32(36);
    if (W <= 0 || H <= 0 || W * H > MostMadePixels)
        return;
    const uint32_t Rop = R.U32(40);
    // A set mask bit takes the foreground operation, a clear one the
    // background's (the code's high byte).
    const uint8_t Fore = uint8_t(Rop >> 16), Back = uint8_t(Rop >> 24);
    TEmfPixels Mask;
    if (R.U32(116) == 0 || !ReadMask(R, R.U32(112), R.U32(116), R.U32(120), R.U32(124), Mask)) {
        // No mask: a BitBlt by the foreground operation.
        TEmfRecord Blit = R;
        Blit.Type = 76;
        BitmapRecord(Blit);
        return;
    }
    TEmfPixels Source;
    const bool HasSource = R.U32(88) != 0;
    if (HasSource && !ReadRecordDib(R, R.U32(80), R.U32(84), R.U32(88), R.U32(92), R.U32(96), Source))
        return;
    if (!HasSource) {
        // The brush as the source, solid.
        Source.Width = int32_t(W);
        Source.Height = int32_t(H);
        Source.Rgb.resize(size_t(W * H * 3));
        for (size_t I = 0; I < size_t(W * H); ++I) {
            Source.Rgb[I * 3] = uint8_t(FDc.Brush.Colour);
            Source.Rgb[I * 3 + 1] = uint8_t(FDc.Brush.Colour >> 8);
            Source.Rgb[I * 3 + 2] = uint8_t(FDc.Brush.Colour >> 16);
        }
    }
    const int64_t SrcX = HasSource ? R.I32(44) : 0, SrcY = HasSource ? R.I32(48) : 0;
    for (const bool Set : {true, false}) {
        uint8_t Code = Set ? Fore : Back;
        if (!HasSource)
            Code = EmfRopPatternAsSource(Code);
        // The destination's own operation leaves it.
        if (Code == EmfRopDestination)
            continue;
        const TEmfPixels Part = Masked(Source, SrcX, SrcY, W, H, Mask, R.I32(100), R.I32(104), Set);
        PlaceBitmap(Part, double(X), double(Y), double(W), double(H), 0, 0, W, H, RopAttributes(Code));
    }
}

void TEmfPlayer::PlgBltRecord(const TEmfRecord& R)
{
    const int64_t SrcX = R.I32(48), SrcY = R.I32(52), SrcW = R.I32(56), SrcH = R.I32(60);
    if (SrcW <= 0 || SrcH <= 0 || SrcW * SrcH > MostMadePixels)
        return;
    TEmfPixels Source;
    if (!ReadRecordDib(R, R.U32(92), R.U32(96), R.U32(100), R.U32(104), R.U32(108), Source))
        return;
    TEmfPixels Mask;
    TEmfPixels Part;
    if (R.U32(128) != 0 && ReadMask(R, R.U32(124), R.U32(128), R.U32(132), R.U32(136), Mask)) {
        Part = Masked(Source, SrcX, SrcY, SrcW, SrcH, Mask, R.I32(112), R.I32(116), true);
    } else if (!EmfCutAndScale(Source, SrcX, SrcY, SrcW, SrcH, 1, 1, false, false, Part)) {
        return;
    }
    // The source's top left corner to the first point, its top right to
    // the second, its bottom left to the third.
    const TEmfPoint P0{double(R.I32(24)), double(R.I32(28))}, P1{double(R.I32(32)), double(R.I32(36))},
        P2{double(R.I32(40)), double(R.I32(44))};
    TEmfMatrix Plane;
    Plane.M11 = (P1.X - P0.X) / double(Part.Width);
    Plane.M12 = (P1.Y - P0.Y) / double(Part.Width);
    Plane.M21 = (P2.X - P0.X) / double(Part.Height);
    Plane.M22 = (P2.Y - P0.Y) / double(Part.Height);
    Plane.Dx = P0.X;
    Plane.Dy = P0.Y;
    if (std::abs(Plane.M11 * Plane.M22 - Plane.M12 * Plane.M21) < 1e-12 || !Plane.Finite())
        return;
    const TEmfMatrix World = FDc.World;
    FDc.World = Plane.Then(World);
    PlaceBitmap(Part, 0, 0, Part.Width, Part.Height, 0, 0, Part.Width, Part.Height,
                " image-rendering=\"optimizeSpeed\"");
    FDc.World = World;
}

void TEmfPlayer::GradientRecord(const TEmfRecord& R)
{
    const uint32_t Vertices = R.U32(24), Objects = R.U32(28), Mode = R.U32(32);
    constexpr size_t VertexBytes = 16;
    const size_t ObjectBytes = Mode == 2 ? 12 : 8;
    if (Mode > 2 || !R.Has(36, size_t(Vertices) * VertexBytes) ||
        !R.Has(36 + size_t(Vertices) * VertexBytes, size_t(Objects) * ObjectBytes))
        return;
    // The vertices are taken to the device, whose whole pixels are shaded:
    // a rectangle turned by the transform is shaded as the box upright
    // on the device between its corners, as the platform shades it.
    const TEmfMatrix M = Full();
    if (!M.Finite())
        return;
    const TEmfMatrix Device{FPixel, 0, 0, FPixel, 0, 0};
    auto Vertex = [&](uint32_t I) {
        const size_t At = 36 + size_t(I) * VertexBytes;
        TVertex V{double(R.I32(At)),
                  double(R.I32(At + 4)),
                  {double(uint16_t(R.I16(At + 8))), double(uint16_t(R.I16(At + 10))),
                   double(uint16_t(R.I16(At + 12)))}};
        const TEmfPoint P = M.Apply(V.X, V.Y);
        V.X = std::round(P.X / FPixel);
        V.Y = std::round(P.Y / FPixel);
        return V;
    };
    // A colour of sixteen-bit components as the platform's eight: their
    // high bytes.
    auto Put = [](uint8_t* Out, const double* C) {
        for (int K = 0; K < 3; ++K)
            Out[K] = uint8_t(std::clamp(std::floor(C[K] / 256), 0.0, 255.0));
    };
    const size_t ObjectsAt = 36 + size_t(Vertices) * VertexBytes;
    const std::string Attributes = " image-rendering=\"optimizeSpeed\"";
    // The pixels shaded for one record are bounded: past a few times a
    // large shade, the rest of its objects are left out.
    int64_t Shaded = 0;
    for (uint32_t O = 0; O < Objects && Shaded <= 4 * MostMadePixels; ++O) {
        const size_t At = ObjectsAt + size_t(O) * ObjectBytes;
        const uint32_t A = R.U32(At), B = R.U32(At + 4), C = Mode == 2 ? R.U32(At + 8) : 0;
        if (A >= Vertices || B >= Vertices || C >= Vertices)
            continue;
        TEmfPixels Shade;
        if (Mode < 2) {
            // A rectangle from one corner to the other, shaded across (H)
            // or down (V) from the colour of the corner at the left or top
            // to that of the other: each colour where its vertex is. The
            // pixel at I of Steps takes I / Steps of the way, the box's
            // right and bottom edges left out.
            TVertex P = Vertex(A), Q = Vertex(B);
            if (Mode == 0 ? P.X > Q.X : P.Y > Q.Y)
                std::swap(P, Q);
            const double L = std::min(P.X, Q.X), T = std::min(P.Y, Q.Y), W = std::abs(Q.X - P.X),
                         H = std::abs(Q.Y - P.Y);
            if (!(W > 0) || !(H > 0) || !((Mode == 0 ? W : H) <= double(MostMadePixels)))
                continue;
            const int64_t Steps = int64_t(Mode == 0 ? W : H);
            Shaded += Steps;
            Shade.Width = int32_t(Mode == 0 ? Steps : 1);
            Shade.Height = int32_t(Mode == 0 ? 1 : Steps);
            Shade.Rgb.resize(size_t(Steps) * 3);
            for (int64_t I = 0; I < Steps; ++I) {
                double Colour[3];
                for (int K = 0; K < 3; ++K)
                    Colour[K] = P.C[K] + (Q.C[K] - P.C[K]) * double(I) / double(Steps);
                Put(&Shade.Rgb[size_t(I) * 3], Colour);
            }
            PlaceBitmap(Shade, L, T, W, H, 0, 0, Shade.Width, Shade.Height, Attributes, &Device);
            continue;
        }
        // A triangle: each pixel whose corner lies inside it (on an edge
        // at its left or top, not at its right or bottom, so that
        // triangles sharing an edge meet without a gap or a pixel shaded
        // twice), its colour the vertices' weighed by that corner's place.
        const TVertex V[3] = {Vertex(A), Vertex(B), Vertex(C)};
        const double L = std::min({V[0].X, V[1].X, V[2].X}), T = std::min({V[0].Y, V[1].Y, V[2].Y});
        const double Across = std::max({V[0].X, V[1].X, V[2].X}) - L, Down = std::max({V[0].Y, V[1].Y, V[2].Y}) - T;
        // Bounded first: the vertices may lie billions of pixels apart.
        if (!(Across < double(MostMadePixels)) || !(Down < double(MostMadePixels)))
            continue;
        const int64_t W = int64_t(Across), H = int64_t(Down);
        const double Area = (V[1].X - V[0].X) * (V[2].Y - V[0].Y) - (V[2].X - V[0].X) * (V[1].Y - V[0].Y);
        // Vertices far apart both ways would overflow the product: its
        // bound is asked by a division.
        if (W <= 0 || H <= 0 || W > MostMadePixels / H || Area == 0 || !std::isfinite(Area))
            continue;
        Shaded += W * H;
        Shade.Width = int32_t(W);
        Shade.Height = int32_t(H);
        Shade.Rgb.assign(size_t(W * H) * 3, 0);
        Shade.Alpha.assign(size_t(W * H), 0);
        // The weights of the vertices at a point, and whether the point
        // moved a hair right and a finer hair down lies inside: what the
        // rule of left and top edges keeps.
        auto Weights = [&](double PX, double PY, double* Out) {
            Out[0] = ((V[2].X - V[1].X) * (PY - V[1].Y) - (PX - V[1].X) * (V[2].Y - V[1].Y)) / Area;
            Out[1] = ((V[0].X - V[2].X) * (PY - V[2].Y) - (PX - V[2].X) * (V[0].Y - V[2].Y)) / Area;
            Out[2] = 1 - Out[0] - Out[1];
        };
        const double Hair = 1e-7 * std::max(1.0, std::max(std::abs(L), std::abs(T)) + Across + Down);
        for (int64_t Y = 0; Y < H; ++Y)
            for (int64_t X = 0; X < W; ++X) {
                const double PX = L + double(X), PY = T + double(Y);
                double Near[3], At[3];
                Weights(PX + Hair, PY + Hair * 1e-3, Near);
                if (Near[0] < 0 || Near[1] < 0 || Near[2] < 0)
                    continue;
                Weights(PX, PY, At);
                double Colour[3];
                for (int K = 0; K < 3; ++K)
                    Colour[K] = std::max(0.0, At[0]) * V[0].C[K] + std::max(0.0, At[1]) * V[1].C[K] +
                                std::max(0.0, At[2]) * V[2].C[K];
                const size_t I = size_t(Y * W + X);
                Shade.Alpha[I] = 255;
                Put(&Shade.Rgb[I * 3], Colour);
            }
        PlaceBitmap(Shade, L, T, Across, Down, 0, 0, W, H, Attributes, &Device);
    }
}

void TEmfPlayer::PaletteRecord(const TEmfRecord& R)
{
    const uint32_t Index = R.U32(8);
    if (R.Type == 48) {  // SelectPalette
        if (Index == (StockObject | DefaultPalette)) {
            FDc.Palette.reset();
            FDc.PaletteObject = 0;
        } else if (Index < FObjects.size() && FObjects[Index].Kind == TEmfObjectKind::Palette) {
            FDc.Palette = FObjects[Index].Palette;
            FDc.PaletteObject = Index;
        }
        return;
    }
    if (R.Type == 52) {  // RealizePalette: the selected palette's entries as they are now
        if (FDc.PaletteObject != 0 && FDc.PaletteObject < FObjects.size() &&
            FObjects[FDc.PaletteObject].Kind == TEmfObjectKind::Palette)
            FDc.Palette = FObjects[FDc.PaletteObject].Palette;
        return;
    }
    TEmfObject* Slot = ObjectSlot(Index);
    if (Slot == nullptr)
        return;
    TEmfObject& O = *Slot;
    if (R.Type == 49) {  // CreatePalette: its entries red, green, blue, flags
        O = TEmfObject{};
        O.Kind = TEmfObjectKind::Palette;
        auto Entries = std::make_shared<std::vector<uint32_t>>();
        const uint32_t Count = uint16_t(R.I16(14));
        for (uint32_t I = 0; I < Count && R.Has(16 + 4 * size_t(I), 4); ++I)
            Entries->push_back(R.U32(16 + 4 * size_t(I)));
        O.Palette = std::move(Entries);
        return;
    }
    if (O.Kind != TEmfObjectKind::Palette || !O.Palette)
        return;
    // SetPaletteEntries and ResizePalette change the palette; where it is
    // selected, what is drawn takes the change once it is realized.
    auto Entries = std::make_shared<std::vector<uint32_t>>(*O.Palette);
    if (R.Type == 50) {
        const uint32_t Start = R.U32(12), Count = R.U32(16);
        for (uint32_t I = 0; I < Count && Start + I < Entries->size() && R.Has(20 + 4 * size_t(I), 4); ++I)
            (*Entries)[Start + I] = R.U32(20 + 4 * size_t(I));
    } else {
        // The entries a palette grows by are black.
        Entries->resize(std::min<uint32_t>(R.U32(12), 1024), 0);
    }
    O.Palette = std::move(Entries);
}

uint32_t TEmfPlayer::Colour(uint32_t Ref) const
{
    // PALETTEINDEX: an entry of the palette selected; PALETTERGB and a
    // plain colour: their colour, the device having every colour.
    return Ref >> 24 == 1 ? PaletteColour(Ref & 0xFFFF) : Ref & 0xFFFFFF;
}

uint32_t TEmfPlayer::PaletteColour(uint32_t Index) const
{
    const std::vector<uint32_t>& Palette = FDc.Palette ? *FDc.Palette : SystemPalette();
    return Index < Palette.size() ? Palette[Index] & 0xFFFFFF : 0;
}

bool TEmfPlayer::ReadRecordDib(const TEmfRecord& R, uint32_t Usage, uint32_t InfoAt, uint32_t InfoBytes,
                               uint32_t BitsAt, uint32_t BitsBytes, TEmfPixels& Out, bool KeepAlpha) const
{
    if (!R.Has(InfoAt, InfoBytes) || !R.Has(BitsAt, BitsBytes))
        return false;
    if (Usage == 0)
        return EmfReadDib(R.Data + InfoAt, InfoBytes, R.Data + BitsAt, BitsBytes, Out, KeepAlpha);
    if (Usage != 1 || InfoBytes < 12)
        return false;
    // DIB_PAL_COLORS: the colour table holds sixteen-bit indexes into the
    // palette selected; the DIB read again with their colours in it.
    const uint32_t HeaderBytes = R.U32(InfoAt);
    const bool Core = HeaderBytes == 12;
    if (!Core && (HeaderBytes < 40 || InfoBytes < 40 || HeaderBytes > InfoBytes))
        return false;
    const uint32_t Depth = uint16_t(R.I16(InfoAt + (Core ? 10 : 14)));
    if (Depth > 8)
        return EmfReadDib(R.Data + InfoAt, InfoBytes, R.Data + BitsAt, BitsBytes, Out, KeepAlpha);
    const uint32_t Used = Core ? 0 : R.U32(InfoAt + 32);
    const size_t Count = Used != 0 && Used < (1u << Depth) ? Used : size_t(1) << Depth;
    const size_t Entry = Core ? 3 : 4;
    std::vector<uint8_t> Info(R.Data + InfoAt, R.Data + InfoAt + HeaderBytes);
    for (size_t I = 0; I < Count; ++I) {
        const size_t At = InfoAt + HeaderBytes + 2 * I;
        const uint32_t C = PaletteColour(R.Has(At, 2) ? uint16_t(R.I16(At)) : 0);
        Info.insert(Info.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)});
        if (Entry == 4)
            Info.push_back(0);
    }
    return EmfReadDib(Info.data(), Info.size(), R.Data + BitsAt, BitsBytes, Out, KeepAlpha);
}
