// The text of a WMF as SVG text: at the point libwmf places it (the start
// of its baseline), in the font the file names, at the font's height in
// the SVG's user units, whose units are as long across as down, so that
// the letters keep their proportions whatever the picture's shape.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "io/metafile/wmf_svg_device.h"

extern "C" {
#include <libwmf/macro.h>
}

namespace {

// The code points of Windows-1252's bytes 0x80 to 0x9F; the other bytes
// are Latin-1's.
constexpr char16_t Windows1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void PutUtf8(std::string& Out, char32_t C)
{
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// The file's bytes (the font's code page, taken as Windows-1252) as XML
// character data or attribute text: markup escaped, control characters
// that XML forbids left out.
std::string Escaped(const char* Text)
{
    std::string Out;
    for (const unsigned char* P = reinterpret_cast<const unsigned char*>(Text); *P != 0; ++P) {
        const unsigned char C = *P;
        if (C == '&')
            Out += "&amp;";
        else if (C == '<')
            Out += "&lt;";
        else if (C == '>')
            Out += "&gt;";
        else if (C == '"')
            Out += "&quot;";
        else if (C == '\t')
            Out += ' ';
        else if (C < 0x20)
            continue;
        else if (C >= 0x80 && C < 0xA0)
            PutUtf8(Out, Windows1252[C - 0x80]);
        else
            PutUtf8(Out, C);
    }
    return Out;
}

// A face name as a quoted font family: what would end the quotes or the
// attribute is left out.
std::string Family(const char* Face)
{
    std::string Clean;
    for (const char* P = Face; *P != 0; ++P)
        if (*P != '\'' && *P != '"' && *P != '\\' && *P != '<' && *P != '&')
            Clean += *P;
    const std::string Text = Escaped(Clean.c_str());
    return Text.empty() ? "sans-serif" : "'" + Text + "', sans-serif";
}

}  // namespace

void WmfSvgDrawText(wmfAPI* API, wmfDrawText_t* T)
{
    if (T->str == nullptr || T->str[0] == 0)
        return;
    const TWmfSvgDevice& D = WmfSvgOf(API);
    wmfFont* Font = WMF_DC_FONT(T->dc);
    const double X = D.X(T->pt.x), Y = D.Y(T->pt.y);
    // libwmf gives the font's height in device units of y.
    const double Size = std::abs(D.Y(T->font_height));
    if (!std::isfinite(X) || !std::isfinite(Y) || !(Size > 0) || !std::isfinite(Size))
        return;
    const std::string Clip = WmfSvgClip(API);
    const wmfRGB* C = WMF_DC_TEXTCOLOR(T->dc);
    const char* Face = Font != nullptr && WMF_FONT_NAME(Font) != nullptr ? WMF_FONT_NAME(Font) : "";
    const unsigned Weight = Font != nullptr && WMF_FONT_WEIGHT(Font) > 0 ? WMF_FONT_WEIGHT(Font) : 400;
    const bool Italic = Font != nullptr && WMF_FONT_ITALIC(Font);
    std::string Decoration;
    if (Font != nullptr && WMF_TEXT_UNDERLINE(Font))
        Decoration += " underline";
    if (Font != nullptr && WMF_TEXT_STRIKEOUT(Font))
        Decoration += " line-through";
    WmfSvgPrint(API,
                "<text x=\"%.4f\" y=\"%.4f\" font-family=\"%s\" font-size=\"%.4f\" "
                "font-weight=\"%u\" font-style=\"%s\" fill=\"#%02x%02x%02x\" xml:space=\"preserve\"",
                X, Y, Family(Face).c_str(), Size, std::min(Weight, 1000u), Italic ? "italic" : "normal", C->r,
                C->g, C->b);
    if (!Decoration.empty())
        WmfSvgPrint(API, " text-decoration=\"%s\"", Decoration.c_str() + 1);
    // The escapement turns the baseline counter-clockwise on the screen.
    const double Angle = Font != nullptr ? WMF_TEXT_ANGLE(Font) * 180 / M_PI : 0;
    if (std::abs(Angle) > 1e-9)
        WmfSvgPrint(API, " transform=\"rotate(%.4f %.4f %.4f)\"", -Angle, X, Y);
    WmfSvgPrint(API, "%s>%s</text>\n", Clip.c_str(), Escaped(T->str).c_str());
}
