// The EMF player's text: ExtTextOutW and ExtTextOutA at their reference
// point, aligned as the text alignment says, each character at its own
// advance when the record gives them, over its cells in the background
// colour in the opaque mode. The baseline lies the font's ascent below the
// top, as the platform puts it, with the measures of the font the renderer
// will draw.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "io/metafile/emf_player_impl.h"
#include "platform/metafile/svg_font_measures.h"

namespace {

constexpr uint32_t EtoOpaque = 0x2, EtoClipped = 0x4, EtoGlyphIndex = 0x10, EtoPdy = 0x2000;
constexpr uint32_t TaUpdateCp = 1, TaHorizontal = 6, TaRight = 2, TaCenter = 6, TaVertical = 24, TaBottom = 8,
                   TaBaseline = 24;
// The ascent and descent of common faces, in ems, for a font the renderer
// cannot measure.
constexpr double CommonAscent = 0.905, CommonDescent = 0.212;
// The advance of a character of a common face, on average, in ems: the
// width of a text's background when the record gives no advances.
constexpr double AverageAdvance = 0.5;

// ANSI text read as Windows-1252.
char16_t FromAnsi(uint8_t C)
{
    static const char16_t High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return C >= 0x80 && C < 0xA0 ? High[C - 0x80] : char16_t(C);
}

// The font's face without its escapes for XML.
std::string Unescaped(const std::string& Escaped)
{
    static const std::pair<std::string_view, char> Escapes[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string Out;
    for (size_t I = 0; I < Escaped.size();) {
        bool Replaced = false;
        for (const auto& [Escape, C] : Escapes)
            if (Escaped.compare(I, Escape.size(), Escape) == 0) {
                Out += C;
                I += Escape.size();
                Replaced = true;
                break;
            }
        if (!Replaced)
            Out += Escaped[I++];
    }
    return Out;
}

// Face as the value of a font-family attribute: one quoted name, so that
// the renderer takes it whole whatever it holds (a face starting with a
// digit or "@", or holding a ";", is no name unquoted, and the renderer
// would draw its own default instead).
void AppendFamily(std::string& Out, const std::string& Face)
{
    Out += '\'';
    for (const char C : Face) {
        switch (C) {
        case '\'':
        case '\\':
            Out += '\\';
            Out += C;
            break;
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        default:
            Out += C;
        }
    }
    Out += '\'';
}

}  // namespace

// ExtTextOut holds one text; PolyTextOut a count of them, each drawn as
// ExtTextOut draws its own.
void TEmfPlayer::TextRecord(const TEmfRecord& R)
{
    if (FInPath)
        return;
    if (R.Type == 83 || R.Type == 84) {
        DrawText(R, 36);
        return;
    }
    constexpr size_t First = 40, Each = 40;
    const uint32_t Texts = R.U32(36);
    for (uint32_t I = 0; I < Texts && R.Has(First + size_t(I) * Each, Each) && !OverRoom(); ++I)
        DrawText(R, First + size_t(I) * Each);
}

void TEmfPlayer::DrawText(const TEmfRecord& R, size_t Item)
{
    const bool Wide = R.Type == 84 || R.Type == 97;
    TEmfPoint Ref{double(R.I32(Item)), double(R.I32(Item + 4))};
    const uint32_t Count = R.U32(Item + 8), StringAt = R.U32(Item + 12), Options = R.U32(Item + 16),
                   DxAt = R.U32(Item + 36);
    const TEmfMatrix M = Full();
    // The record's rectangle, on the device.
    TEmfPath Box;
    {
        const double L = R.I32(Item + 20), T = R.I32(Item + 24), Rt = R.I32(Item + 28), B = R.I32(Item + 32);
        TEmfPoint Corners[4] = {M.Apply(L, T), M.Apply(Rt, T), M.Apply(Rt, B), M.Apply(L, B)};
        // Along the axes it covers whole pixels.
        if (M.AxisAligned())
            for (TEmfPoint& P : Corners)
                P = {std::round(P.X), std::round(P.Y)};
        Box.MoveTo(Corners[0]);
        for (int I = 1; I < 4; ++I)
            Box.LineTo(Corners[I]);
        Box.Close();
    }
    if (Options & EtoOpaque) {
        // The rectangle is filled with the background colour first.
        const TEmfBrush Saved = FDc.Brush;
        const TEmfPen SavedPen = FDc.Pen;
        FDc.Brush = TEmfBrush{0, FDc.BkColour, 0, nullptr};
        FDc.Pen.Null = true;
        // Text and its rectangle are copied whatever the mix.
        const int32_t Mix = FDc.Mix;
        FDc.Mix = 13;
        Draw(Box, true, false, true);
        FDc.Mix = Mix;
        FDc.Brush = Saved;
        FDc.Pen = SavedPen;
    }
    if (Count == 0 || (Options & EtoGlyphIndex) || !R.Has(StringAt, size_t(Count) * (Wide ? 2 : 1)))
        return;
    std::u16string Text(Count, u'\0');
    for (uint32_t I = 0; I < Count; ++I)
        Text[I] = Wide ? char16_t(uint16_t(R.I16(StringAt + size_t(I) * 2))) : FromAnsi(R.Data[StringAt + I]);
    const size_t DxEach = (Options & EtoPdy) ? 8 : 4;
    const bool HasDx = DxAt != 0 && R.Has(DxAt, size_t(Count) * DxEach);
    if (FDc.TextAlign & TaUpdateCp)
        Ref = FDc.Current;

    const TEmfPoint At = M.Apply(Ref.X, Ref.Y);
    const TEmfPoint Along = M.ApplyVector(1, 0), Across = M.ApplyVector(0, 1);
    const double ScaleX = std::hypot(Along.X, Along.Y), ScaleY = std::hypot(Across.X, Across.Y);
    if (!(ScaleX > 0) || !(ScaleY > 0) || !std::isfinite(At.X) || !std::isfinite(At.Y))
        return;
    // The font's ascent and descent, in ems, as the renderer will draw it.
    const std::string Face = Unescaped(FDc.Font.Family);
    TSvgFontMeasures Font{CommonAscent, CommonDescent};
    SvgFontMeasuresOf(Face, std::clamp(FDc.Font.Weight, 100, 900), FDc.Font.Italic, Font);
    // A negative height is the em's, a positive one the cell's (ascent and
    // descent).
    const double Height = FDc.Font.Height;
    const double Em = (Height < 0 ? -Height : Height > 0 ? Height / (Font.Ascent + Font.Descent) : 12) * ScaleY;
    // The ascent and descent in whole pixels, as the platform keeps them.
    const double Ascent = std::round(Font.Ascent * Em / FPixel) * FPixel,
                 Descent = std::round(Font.Descent * Em / FPixel) * FPixel;
    // The baseline turns with the world transform and the escapement
    // (tenths of a degree, counter-clockwise on the screen).
    const double Angle = std::atan2(Along.Y, Along.X) * 180 / M_PI - FDc.Font.Escapement / 10.0;
    const uint32_t Vertical = FDc.TextAlign & TaVertical, Horizontal = FDc.TextAlign & TaHorizontal;
    const double Y = Vertical == TaBaseline ? 0 : Vertical == TaBottom ? -Descent : Ascent;

    // What the text covers, for a picture measured by its drawing: about
    // its length every way from the reference point.
    {
        const double Reach = Em * std::max(1.0, 0.6 * Count);
        Ink(At.X - Reach, At.Y - Reach, At.X + Reach, At.Y + Reach);
    }

    // The renderer's fonts take no text whose size times the drawing's
    // scale both ways reaches 65,536 (its font engine refuses such a
    // size, and what was set aside for it is lost): such a text is never
    // drawn, and is left out here. One pixel of the drawing is FPixel
    // units both ways.
    if (Em / (FPixel * FPixel) >= 65536)
        return;
    // The text within the clip, and within its rectangle when asked.
    UseClip();
    const bool Clipped = (Options & EtoClipped) != 0;
    if (Clipped) {
        const int Id = FNextId++;
        FOut += "<defs><clipPath id=\"c" + std::to_string(Id) + "\"><path d=\"";
        EmfAppendPathData(FOut, Box);
        FOut += "\"/></clipPath></defs>\n<g clip-path=\"url(#c" + std::to_string(Id) + ")\">\n";
    }
    // The advances' sum, given or guessed.
    double Total = 0;
    if (HasDx)
        for (uint32_t I = 0; I < Count; ++I)
            Total += R.I32(DxAt + I * DxEach);
    const double Width = HasDx ? Total * ScaleX : Count * AverageAdvance * Em;
    const double Start = Horizontal == TaRight ? -Width : Horizontal == TaCenter ? -Width / 2 : 0;
    FOut += "<g transform=\"translate(";
    Num(At.X);
    FOut += ' ';
    Num(At.Y);
    FOut += ')';
    if (std::abs(Angle) > 1e-9) {
        FOut += " rotate(";
        Num(Angle);
        FOut += ')';
    }
    FOut += '"';
    if (!Face.empty()) {
        FOut += " font-family=\"";
        AppendFamily(FOut, Face);
        FOut += '"';
    }
    Attr("font-size", Em);
    if (FDc.Font.Weight != 400)
        Attr("font-weight", std::clamp(FDc.Font.Weight, 100, 900));
    if (FDc.Font.Italic)
        FOut += " font-style=\"italic\"";
    if (FDc.Font.Underline || FDc.Font.StrikeOut)
        FOut += FDc.Font.Underline ? " text-decoration=\"underline\"" : " text-decoration=\"line-through\"";
    FOut += " fill=\"";
    EmfAppendColour(FOut, FDc.TextColour);
    FOut += "\">\n";
    if (FDc.BkMode == 2) {
        // In the opaque background mode the text's cells, from the top of
        // the font to its bottom along the advances, take the background
        // colour first.
        FOut += "<rect";
        Attr("x", std::min(Start, Start + Width));
        Attr("y", Y - Ascent);
        Attr("width", std::abs(Width));
        Attr("height", Ascent + Descent);
        FOut += " fill=\"";
        EmfAppendColour(FOut, FDc.BkColour);
        FOut += "\"/>\n";
    }
    if (!HasDx) {
        FOut += "<text xml:space=\"preserve\"";
        Attr("y", Y);
        if (Horizontal == TaRight)
            FOut += " text-anchor=\"end\"";
        else if (Horizontal == TaCenter)
            FOut += " text-anchor=\"middle\"";
        FOut += '>';
        EmfAppendUtf16(FOut, Text.data(), Text.size());
        FOut += "</text>\n</g>\n";
        if (Clipped)
            FOut += "</g>\n";
        return;
    }
    // Each character at the sum of the advances before it, as given.
    double X = 0, Down = 0;
    for (uint32_t I = 0; I < Count; ++I) {
        uint32_t Code = Text[I];
        double Advance = R.I32(DxAt + I * DxEach);
        double Rise = DxEach == 8 ? R.I32(DxAt + I * DxEach + 4) : 0;
        if (Code >= 0xD800 && Code < 0xDC00 && I + 1 < Count && Text[I + 1] >= 0xDC00 && Text[I + 1] < 0xE000) {
            Code = 0x10000 + ((Code - 0xD800) << 10) + (uint32_t(Text[I + 1]) - 0xDC00);
            ++I;
            Advance += R.I32(DxAt + I * DxEach);
            Rise += DxEach == 8 ? R.I32(DxAt + I * DxEach + 4) : 0;
        }
        if (Code != ' ' && Code != 0xA0 && Code != '\t') {
            FOut += "<text";
            Attr("x", Start + X * ScaleX);
            Attr("y", Y + Down * ScaleY);
            FOut += '>';
            EmfAppendCodePoint(FOut, Code);
            FOut += "</text>\n";
            if (OverRoom())
                return;
        }
        X += Advance;
        Down -= Rise;
    }
    FOut += "</g>\n";
    if (Clipped)
        FOut += "</g>\n";
    if (FDc.TextAlign & TaUpdateCp)
        FDc.Current = {Ref.X + Total, Ref.Y};
}
