// Where a metafile's text sits, held to the platform's rule: the baseline
// lies the selected font's ascent below a top-aligned text's reference
// point, on a baseline-aligned one's, its descent above a bottom-aligned
// one's, each a whole number of pixels; a negative font height is the em's,
// a positive one the cell's (ascent and descent together), which the
// background of an opaque text covers. In EMF and in WMF alike, with
// Liberation Sans (fonts-liberation2), whose ascent, descent and capital
// height are 1854, 434 and 1409 of its 2048 units an em, so that the rows
// its letters take are known. Whatever the face, the font measured is the
// font drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/metafile/svg_font_measures.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace metafile_text {
namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;

constexpr double Units = 2048, FontAscent = 1854, FontDescent = 434, CapHeight = 1409;
constexpr int32_t TaTop = 0, TaBottom = 8, TaBaseline = 24;
constexpr int32_t Width = 1100, Height = 600;
const std::u16string Liberation = u"Liberation Sans";

// The em, ascent and descent in pixels of a font of height Size (negative:
// the em's; positive: the cell's), as the platform takes them.
struct TFont {
    double Em;
    int32_t Ascent, Descent;
};
TFont FontOf(int32_t Size)
{
    const double Em = Size < 0 ? -Size : Size * Units / (FontAscent + FontDescent);
    return {Em, int32_t(std::lround(FontAscent * Em / Units)), int32_t(std::lround(FontDescent * Em / Units))};
}

// An "H" at X, Y aligned as Align says.
struct TLetter {
    int32_t X, Y, Align;
};

// A picture of Width x Height pixels: Face of Size, black, the letters
// over a green background when Opaque, else over nothing.
Bytes Emf(int32_t Size, const std::vector<TLetter>& Letters, bool Opaque, const std::u16string& Face)
{
    constexpr uint32_t EmrSetBkMode = 18, EmrSetTextAlign = 22, EmrSetTextColor = 24, EmrSetBkColor = 25,
                       EmrSelectObject = 37, EmrExtCreateFont = 82, EmrExtTextOutW = 84;
    TEmf E;
    const int32_t Font = E.NextObject();
    Bytes Body;
    Put32(Body, Font);
    for (const int64_t V : {int64_t(Size), int64_t(0), int64_t(0), int64_t(0), int64_t(400)})
        Put32(Body, V);
    Body.insert(Body.end(), 8, 0);
    for (size_t I = 0; I < 32; ++I)
        Put16(Body, I < Face.size() ? int32_t(Face[I]) : 0);
    E.Raw(EmrExtCreateFont, Body).Record(EmrSelectObject, {Font}).Record(EmrSetTextColor, {0});
    E.Record(EmrSetBkColor, {0x00FF00}).Record(EmrSetBkMode, {Opaque ? 2 : 1});
    for (const TLetter& L : Letters) {
        E.Record(EmrSetTextAlign, {L.Align});
        Bytes Out;
        for (const int64_t V : {0, 0, Width, Height, 1, 0x3F800000, 0x3F800000})  // bounds, mode, scales
            Put32(Out, V);
        const int64_t StringAt = 8 + int64_t(Out.size()) + 40;
        for (const int64_t V : {int64_t(L.X), int64_t(L.Y), int64_t(1), StringAt, int64_t(0), int64_t(0),
                                int64_t(0), int64_t(0), int64_t(0), int64_t(0)})
            Put32(Out, V);
        Put32(Out, 'H');
        E.Raw(EmrExtTextOutW, Out);
    }
    return E.File(Width, Height);
}

Bytes Wmf(int32_t Size, const std::vector<TLetter>& Letters, bool Opaque, const std::u16string& Face)
{
    constexpr uint16_t SetBkMode = 0x0102, SetTextAlign = 0x012E, SelectObject = 0x012D, SetTextColor = 0x0209,
                       SetBkColor = 0x0201, CreateFont = 0x02FB, TextOut = 0x0521;
    TWmf W;
    W.MapMode(8).Window(0, 0, Width, Height);
    const int32_t Font = W.NextObject();
    Bytes Name(32, 0);
    for (size_t I = 0; I < Face.size() && I < Name.size(); ++I)
        Name[I] = uint8_t(Face[I]);
    W.Raw(CreateFont, {Size, 0, 0, 0, 400, 0, 0, 0, 0}, Name).Record(SelectObject, {Font});
    W.Record(SetTextColor, {0, 0}).Record(SetBkColor, {0xFF00, 0}).Record(SetBkMode, {Opaque ? 2 : 1});
    for (const TLetter& L : Letters) {
        W.Record(SetTextAlign, {L.Align});
        // TextOut: the count, the string, y, x.
        Bytes Body;
        Put16(Body, 1);
        Put16(Body, 'H');
        Put16(Body, L.Y);
        Put16(Body, L.X);
        W.Raw(TextOut, {}, Body);
    }
    return W.File();
}

using TWrite = Bytes (*)(int32_t, const std::vector<TLetter>&, bool, const std::u16string&);
struct TFormat {
    const char* Name;
    TWrite Write;
};
const TFormat Formats[] = {{"EMF", Emf}, {"WMF", Wmf}};

TIEBitmap& Load(TVevuzIzIO& IO, const Bytes& File)
{
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    EXPECT_FALSE(IO.Aborting);
    return *IO.IEBitmap;
}

// The rows from Top to Bottom (past the last) in which some pixel between
// columns Left and Right is drawn at least half; none: both -1.
struct TRows {
    int32_t Top = -1, Bottom = -1;
    bool operator==(const TRows&) const = default;
};
TRows Rows(TIEBitmap& B, int32_t Left, int32_t Right)
{
    TRows Out;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = Left; X < Right; ++X)
            if (B.GetAlpha(X, Y) >= 128) {
                if (Out.Top < 0)
                    Out.Top = Y;
                Out.Bottom = Y + 1;
                break;
            }
    return Out;
}

TEST(MetafileText, TheBaselineLiesTheFontsAscentBelowTheTopAndItsDescentAboveTheBottom)
{
    // Three letters side by side, top-aligned at row 60, baseline-aligned
    // the ascent below, bottom-aligned the ascent and descent below: one
    // baseline, so the same rows, the letter's foot on the baseline and its
    // height the capital height of the em.
    constexpr int32_t Top = 60;
    for (const TFormat& Format : Formats)
        for (const int32_t Size : {-400, 400}) {
            SCOPED_TRACE(std::string(Format.Name) + ", height " + std::to_string(Size));
            const TFont F = FontOf(Size);
            const std::vector<TLetter> Letters = {{50, Top, TaTop},
                                                  {400, Top + F.Ascent, TaBaseline},
                                                  {750, Top + F.Ascent + F.Descent, TaBottom}};
            TVevuzIzIO IO(nullptr);
            TIEBitmap& B = Load(IO, Format.Write(Size, Letters, false, Liberation));
            ASSERT_EQ(B.GetWidth(), Width);
            ASSERT_EQ(B.GetHeight(), Height);
            for (const TLetter& L : Letters) {
                SCOPED_TRACE("aligned " + std::to_string(L.Align));
                const TRows Ink = Rows(B, L.X, L.X + 340);
                EXPECT_EQ(Ink.Bottom, Top + F.Ascent);
                EXPECT_NEAR(Ink.Bottom - Ink.Top, CapHeight * F.Em / Units, 1);
            }
        }
}

TEST(MetafileText, AnOpaqueTextsBackgroundCoversTheFontsCell)
{
    // A baseline-aligned letter on row 450 over an opaque background: the
    // background covers the cell, from the ascent above the baseline to
    // the descent below it; a positive height is that cell's.
    constexpr int32_t Baseline = 450;
    for (const TFormat& Format : Formats)
        for (const int32_t Size : {-400, 400}) {
            SCOPED_TRACE(std::string(Format.Name) + ", height " + std::to_string(Size));
            const TFont F = FontOf(Size);
            TVevuzIzIO IO(nullptr);
            TIEBitmap& B = Load(IO, Format.Write(Size, {{50, Baseline, TaBaseline}}, true, Liberation));
            ASSERT_EQ(B.GetHeight(), Height);
            // Left of the letter's stem, where only the background is.
            const TRows Cell = Rows(B, 55, 56);
            EXPECT_EQ(Cell, (TRows{Baseline - F.Ascent, Baseline + F.Descent}));
            if (Size > 0) {
                EXPECT_EQ(Cell.Bottom - Cell.Top, Size);
            }
        }
}

TEST(MetafileText, TheFontMeasuredIsTheFontDrawnWhateverItsFace)
{
    // Whatever the face, one the renderer has or not, named with
    // characters that are no name in a style sheet unquoted: a letter
    // aligned at its top and one on the baseline the ascent below (as the
    // renderer's fonts measure it) take the same rows, and so does a
    // bottom-aligned one the descent below that. A face no font has is
    // drawn as any other such face is, whatever its characters: with the
    // font put in its place, the one measured.
    constexpr int32_t Top = 60, Size = -300;
    const std::u16string Unknown = u"No Such Face";
    const std::u16string Faces[] = {u"Liberation Mono", Unknown, u"3D No Such Face", u"@No Such Face",
                                    u"Semi;Colon", u"Quote's \\ \"Face\" <&>"};
    std::vector<uint8_t> UnknownDrawn;
    for (const std::u16string& Face : Faces) {
        const std::string Name(Face.begin(), Face.end());
        SCOPED_TRACE(Name);
        TSvgFontMeasures M;
        ASSERT_TRUE(SvgFontMeasuresOf(Name, 400, false, M));
        const int32_t Ascent = int32_t(std::lround(M.Ascent * -Size)),
                      Descent = int32_t(std::lround(M.Descent * -Size));
        const std::vector<TLetter> Letters = {
            {50, Top, TaTop}, {400, Top + Ascent, TaBaseline}, {750, Top + Ascent + Descent, TaBottom}};
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, Emf(Size, Letters, false, Face));
        const TRows First = Rows(B, 50, 390);
        EXPECT_EQ(First.Bottom, Top + Ascent);
        EXPECT_EQ(Rows(B, 400, 740), First);
        EXPECT_EQ(Rows(B, 750, 1090), First);
        if (Face == Faces[0])
            continue;
        std::vector<uint8_t> Drawn;
        for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
            for (int32_t X = 0; X < B.GetWidth(); ++X)
                Drawn.push_back(B.GetAlpha(X, Y));
        if (Face == Unknown)
            UnknownDrawn = Drawn;
        else
            EXPECT_TRUE(Drawn == UnknownDrawn) << "drawn with another font than a face no font has";
    }
}

}  // namespace
}  // namespace metafile_text
