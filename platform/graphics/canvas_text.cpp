// Text on the canvas: fonts, TextOut/TextRect and the Windows DrawText
// layout (line breaks, word wrap, tabs, prefixes, ellipses).
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cmath>

#include "platform/graphics/canvas.h"
#include "platform/windowing/qt_bridge.h"

namespace {
// Windows face names to the faces installed on the build and test machines.
QString MapFace(const std::string& name)
{
    // Keys must be lower case, since the name is lowered before the lookup. A name not listed goes
    // to Qt unchanged.
    static const QHash<QString, QString> map = {
        {"ms sans serif", "Liberation Sans"},   {"microsoft sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},    {"ms shell dlg 2", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},          {"arial", "Liberation Sans"},
        {"verdana", "Liberation Sans"},         {"segoe ui", "Liberation Sans"},
        {"system", "Liberation Sans"},          {"times new roman", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},       {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},         {"fixedsys", "Liberation Mono"},
        {"simsun", "Noto Sans CJK SC"},         {"nsimsun", "Noto Sans CJK SC"},
        {"simhei", "Noto Sans CJK SC"},         {"microsoft yahei", "Noto Sans CJK SC"},
        {QString::fromUtf8("宋体"), "Noto Sans CJK SC"}, {QString::fromUtf8("新宋体"), "Noto Sans CJK SC"},
        {QString::fromUtf8("黑体"), "Noto Sans CJK SC"}, {QString::fromUtf8("微软雅黑"), "Noto Sans CJK SC"},
    };
    const QString key = QString::fromStdString(name).toLower();
    auto it = map.find(key);
    return it != map.end() ? it.value() : QString::fromStdString(name);
}

QFont BaseFont(const TFont& font, int pixelSize)
{
    QFont f;
    // Qt takes a glyph missing from the first family from the next ones, so Chinese text still
    // shows in a Latin face.
    f.setFamilies({MapFace(font.Name()), "Liberation Sans", "Noto Sans CJK SC"});
    // Qt does not accept a pixel size of zero or less.
    f.setPixelSize(std::max(pixelSize, 1));
    f.setBold(font.Style().Contains(fsBold));
    f.setItalic(font.Style().Contains(fsItalic));
    f.setUnderline(font.Style().Contains(fsUnderline));
    f.setStrikeOut(font.Style().Contains(fsStrikeOut));
    if (font.Pitch() == fpFixed)
        f.setFixedPitch(true);
    // Quality values 4 to 6 ask for smoothed glyphs; every other value asks for hard-edged ones.
    const bool Smooth = font.Quality() >= 4 && font.Quality() <= 6;
    f.setStyleStrategy(Smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    // Without kerning, the width of a leading part of a text does not depend on the letter after
    // it, which DrawText needs to place the prefix underline.
    f.setKerning(false);
    return f;
}

// BreakLines fills in the text and the underline and leaves the width 0; DrawText measures it once
// any ellipsis has been applied.
struct Line {
    QString text;
    int underline = -1;  // index of the prefixed character
    int width = 0;
};

// Splits off "&x" prefixes: "&&" is one "&", "&x" underlines x.
QString StripPrefix(const QString& s, int& underline)
{
    // "&File && E&xit" becomes "File & Exit" with underline 8: when several characters are
    // prefixed, the last one wins. The index counts in the stripped text.
    QString out;
    underline = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&')
                underline = static_cast<int>(out.size());
        } else if (s[i] == '&') {
            // A single "&" at the very end has nothing to mark and is dropped.
            continue;
        }
        out += s[i];
    }
    return out;
}

// Line breaking, ellipses and drawing all measure through this one class, so a line that was found
// to fit is also drawn at that width. Tabs are expanded only when asked for at construction.
class TextLayout {
public:
    TextLayout(const QFont& f, bool tabs) : fm_(f), tabs_(tabs), tabWidth_(8 * std::max(fm_.averageCharWidth(), 1)) {}

    int Width(const QString& s) const
    {
        if (!tabs_ || !s.contains('\t'))
            return fm_.horizontalAdvance(s);
        int x = 0;
        const QStringList parts = s.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            x += fm_.horizontalAdvance(parts[i]);
            // Each tab goes to the next stop strictly to the right: with stops every 48 pixels,
            // both 48 and 50 move on to 96. The last part has no tab after it.
            if (i + 1 < parts.size())
                x = (x / tabWidth_ + 1) * tabWidth_;
        }
        return x;
    }

    // Draws s with its left end at x, tab stops counted from x.
    void Draw(QPainter* p, int x, int baseline, const QString& s) const
    {
        if (!tabs_ || !s.contains('\t')) {
            p->drawText(QPoint(x, baseline), s);
            return;
        }
        // Repeats the tab arithmetic of Width; the two must change together, or centred text and
        // underlines drift from the glyphs.
        int cx = 0;
        const QStringList parts = s.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            p->drawText(QPoint(x + cx, baseline), parts[i]);
            cx += fm_.horizontalAdvance(parts[i]);
            if (i + 1 < parts.size())
                cx = (cx / tabWidth_ + 1) * tabWidth_;
        }
    }

    QString EndEllipsis(const QString& s, int maxWidth) const
    {
        if (Width(s) <= maxWidth)
            return s;
        const QString dots = "...";
        // Drops one character at a time from the end and measures again. When not even one
        // character fits beside the dots, the dots are returned alone, even if they are wider than
        // maxWidth.
        for (int n = static_cast<int>(s.size()) - 1; n > 0; --n) {
            const QString t = s.left(n) + dots;
            if (Width(t) <= maxWidth)
                return t;
        }
        return dots;
    }

    // Keeps as much as possible of the part after the last path separator,
    // replacing the middle with "...".
    QString PathEllipsis(const QString& s, int maxWidth) const
    {
        if (Width(s) <= maxWidth)
            return s;
        const int sep = static_cast<int>(std::max(s.lastIndexOf('\\'), s.lastIndexOf('/')));
        if (sep < 0)
            return EndEllipsis(s, maxWidth);
        // The tail keeps its separator: "C:\dir\file.txt" is tried as "C:\di...\file.txt", then
        // "C:\d...\file.txt", down to "...\file.txt".
        const QString tail = s.mid(sep);
        const QString head = s.left(sep);
        for (int n = static_cast<int>(head.size()) - 1; n >= 0; --n) {
            const QString t = head.left(n) + "..." + tail;
            if (Width(t) <= maxWidth)
                return t;
        }
        // The last part is itself too wide, so it is shortened from its end as well.
        return EndEllipsis("..." + tail, maxWidth);
    }

    const QFontMetrics& Metrics() const { return fm_; }

private:
    // Must stay declared before tabWidth_, whose initializer measures with it.
    QFontMetrics fm_;
    bool tabs_;
    int tabWidth_;
};

// Chinese and Japanese text has no spaces: a line may break before any
// ideograph (or kana, or full-width form), as the system's text layout
// does for these scripts.
bool IsIdeographic(QChar c)
{
    // Tests single UTF-16 units, so characters stored as surrogate pairs are not matched and break
    // only as other text does. Hangul syllables lie outside these ranges too.
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

// Punctuation that never starts a line (it stays with what precedes it)
// and punctuation that never ends one (it stays with what follows).
bool NeverStartsALine(QChar c)
{
    static const QString closers = QString::fromUtf8("，。、；：？！）》」』】〉〕．，％…—’”");
    return closers.contains(c);
}
bool NeverEndsALine(QChar c)
{
    static const QString openers = QString::fromUtf8("（《「『【〈〔‘“");
    return openers.contains(c);
}

// The end of the unbreakable piece that starts at i (i < n, not a space):
// a run of other characters up to a space or an ideograph, or a single
// ideograph; punctuation that may not start a line joins the piece, and an
// opening mark takes the next piece with it.
int PieceEnd(const QString& s, int i)
{
    // In "（中）文" the piece from 0 ends at 3: the opening mark takes the ideograph with it, and the
    // closing mark joins them. The result is always greater than i, which keeps the loop in
    // BreakLines moving.
    const int n = static_cast<int>(s.size());
    int end = i;
    if (IsIdeographic(s[end])) {
        const bool opener = NeverEndsALine(s[end]);
        ++end;
        // The call repeats for a run of opening marks. One before a space or at the end of the
        // text stays by itself.
        if (opener && end < n && s[end] != ' ')
            return PieceEnd(s, end);
    } else {
        while (end < n && s[end] != ' ' && !IsIdeographic(s[end]))
            ++end;
    }
    while (end < n && NeverStartsALine(s[end]))
        ++end;
    return end;
}

// Every paragraph gives at least one line, even an empty one. The text comes back without its
// prefixes, but is not yet shortened or measured.
std::vector<Line> BreakLines(const QString& text, uint32_t flags, int maxWidth, const TextLayout& layout)
{
    std::vector<QString> paragraphs;
    if (flags & DT_SINGLELINE) {
        QString s = text;
        // Line ends vanish without a space in their place: "a\r\nb" becomes "ab".
        s.remove('\r');
        s.remove('\n');
        paragraphs.push_back(s);
    } else {
        QString s = text;
        // The pair has to go first; otherwise "\r\n" would count as two line ends and leave an
        // empty line between.
        s.replace("\r\n", "\n");
        s.replace('\r', '\n');
        for (const QString& part : s.split('\n'))
            paragraphs.push_back(part);
    }
    std::vector<Line> lines;
    for (const QString& para : paragraphs) {
        int underline = -1;
        // Prefixes go before the breaking, so that an "&" takes up no width and the underline
        // index refers to the text being cut.
        const QString plain = (flags & DT_NOPREFIX) ? para : StripPrefix(para, underline);
        if (!(flags & DT_WORDBREAK) || (flags & DT_SINGLELINE)) {
            lines.push_back({plain, underline, 0});
            continue;
        }
        // Greedy breaking at spaces and before ideographs; a piece wider
        // than the rectangle keeps a line of its own. The spaces at a break
        // are dropped.
        int start = 0;
        const int n = static_cast<int>(plain.size());
        // The second condition lets an empty paragraph in once, to add its blank line.
        while (start < n || (start == 0 && n == 0)) {
            int end = start;
            // Stays negative until the line holds a piece. The first piece is therefore accepted
            // whatever its width, and each round uses up some text.
            int lastFit = -1;
            while (end < n) {
                int wordEnd = end;
                // Spaces are measured together with the piece after them. If that piece does not
                // fit, end still lies before the spaces. At 10 pixels a character and a width of
                // 50, "ab cd ef" gives "ab cd" and then "ef".
                while (wordEnd < n && plain[wordEnd] == ' ')
                    ++wordEnd;
                if (wordEnd < n)
                    wordEnd = PieceEnd(plain, wordEnd);
                if (layout.Width(plain.mid(start, wordEnd - start)) > maxWidth && lastFit >= 0)
                    break;
                lastFit = wordEnd;
                end = wordEnd;
            }
            if (n == 0) {
                lines.push_back({QString(), -1, 0});
                break;
            }
            const QString piece = plain.mid(start, end - start);
            // Only the line holding the underlined character gets the index, counted from that
            // line's start: 6 in "ab cd ef" becomes 0 on the line "ef".
            const int ul = (underline >= start && underline < end) ? underline - start : -1;
            lines.push_back({piece, ul, 0});
            start = end;
            while (start < n && plain[start] == ' ')
                ++start;
        }
    }
    return lines;
}
}  // namespace

QFont ToQFont(const TFont& font)
{
    // A negative height is the character size itself, and 0 stands for 11 pixels.
    int h = font.Height();
    if (h < 0)
        return BaseFont(font, -h);
    if (h == 0)
        return BaseFont(font, 11);
    // A positive height is the cell height (ascent + descent): scale the
    // character size until the cell fits.
    QFont probe = BaseFont(font, h);
    const int cell = QFontMetrics(probe).height();
    // If a 20-pixel probe has a cell of 23, the size becomes 20 * 20 / 23, rounded to 17. A probe
    // without a height leaves h as it is.
    const int px = cell > 0 ? static_cast<int>(std::lround(static_cast<double>(h) * h / cell)) : h;
    return BaseFont(font, px);
}

const QFont& TCanvas::Impl::QtFont()
{
    // Compares with a copy of the font taken at the last build, so a change made to the font in
    // place is noticed at the next use. Code that needs the font beyond that should copy it, as
    // TextOut and DrawText do.
    if (!qtFontValid || !qtFontOf.SameAs(font)) {
        qtFont = ToQFont(font);
        qtFontOf.Assign(font);
        qtFontValid = true;
    }
    return qtFont;
}

int32_t TCanvas::TextWidth(const std::string& text)
{
    // Takes the text as one plain line: prefixes are counted and tabs are not expanded, unlike in
    // DrawText.
    return QFontMetrics(d_->QtFont()).horizontalAdvance(QString::fromStdString(text));
}

int32_t TCanvas::TextHeight(const std::string& text)
{
    (void)text;
    // Depends on the font alone: empty text has a full line's height, and text with line breaks
    // has no more.
    return QFontMetrics(d_->QtFont()).height();
}

TSize TCanvas::TextExtent(const std::string& text)
{
    return {TextWidth(text), TextHeight(text)};
}

TTextMetric TCanvas::TextMetrics()
{
    const QFont f = d_->QtFont();
    const QFontMetrics fm(f);
    TTextMetric tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = fm.height();
    // The part of the cell above the character size: a 17-pixel font with a height of 20 gives 3.
    tm.tmInternalLeading = std::max(0, fm.height() - f.pixelSize());
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    tm.tmWeight = f.bold() ? 700 : 400;
    const QFontInfo info(f);
    // Every face here is an outline face; the pitch bit is set for
    // variable-pitch faces (the Windows convention).
    tm.tmPitchAndFamily = static_cast<uint8_t>(TMPF_VECTOR | TMPF_TRUETYPE | (info.fixedPitch() ? 0 : TMPF_FIXED_PITCH));
    return tm;
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    const QFont f = d_->QtFont();
    const QFontMetrics fm(f);
    const QString s = QString::fromStdString(text);
    const int w = fm.horizontalAdvance(s);
    QPainter* p = d_->Begin();
    if (p) {
        int left = 0;
        // TA_CENTER contains the bit of TA_RIGHT, so the masked value has to be compared whole
        // rather than bit by bit.
        switch (d_->textAlign & TA_CENTER) {
        case TA_CENTER:
            left = -w / 2;
            break;
        case TA_RIGHT:
            left = -w;
            break;
        default:
            break;
        }
        int baseline = fm.ascent();
        // TA_BASELINE contains the bit of TA_BOTTOM and must be tested first and in full, or
        // baseline text would be placed as bottom text.
        if ((d_->textAlign & TA_BASELINE) == TA_BASELINE)
            baseline = 0;
        else if (d_->textAlign & TA_BOTTOM)
            baseline = -fm.descent();
        // Moving the origin first makes the text turn about (x, y). Orientation is in tenths of a
        // degree counter-clockwise, while QPainter turns clockwise, hence the minus: 900 makes the
        // text run upwards.
        p->translate(x, y);
        if (d_->font.Orientation() != 0)
            p->rotate(-d_->font.Orientation() / 10.0);
        if (d_->brush.Style() == bsSolid)
            p->fillRect(QRect(left, baseline - fm.ascent(), w, fm.height()), d_->BackgroundColor());
        p->setFont(f);
        p->setPen(d_->TextColor());
        p->drawText(QPoint(left, baseline), s);
    }
    // The pen moves on by the text's width even when there was no painter to draw with.
    d_->penPos = {x + w, y};
}

void TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text)
{
    // Brackets the narrower clip, so that it holds for this call only.
    const int32_t saved = SaveDC();
    IntersectClipRect(rect);
    if (d_->brush.Style() != bsClear && !IsRectEmpty(rect)) {
        if (QPainter* p = d_->Begin())
            p->fillRect(ToQRect(rect), d_->BackgroundColor());
    }
    const TBrushStyle style = d_->brush.Style();
    // The rectangle already holds the background.
    if (style == bsSolid)
        d_->brush.SetStyle(bsClear);
    // TextOut moves the pen, but this method leaves it where it was.
    const TPoint pen = d_->penPos;
    TextOut(x, y, text);
    d_->penPos = pen;
    if (style == bsSolid)
        d_->brush.SetStyle(bsSolid);
    RestoreDC(saved);
}

int32_t TCanvas::DrawText(const std::string& text, TRect& rect, uint32_t flags)
{
    const QFont f = d_->QtFont();
    const TextLayout layout(f, (flags & DT_EXPANDTABS) != 0);
    const QFontMetrics& fm = layout.Metrics();
    const int lineHeight = fm.height() + ((flags & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    const QString qtext = QString::fromStdString(text);
    // Read before DT_CALCRECT changes the rectangle, so the caller's width decides the breaks when
    // measuring too.
    const int maxWidth = rect.Width();

    // Empty text leaves this without lines: the height is then 0 and DT_CALCRECT shrinks the
    // rectangle to nothing.
    std::vector<Line> lines;
    if (!qtext.isEmpty())
        lines = BreakLines(qtext, flags, maxWidth, layout);
    for (Line& l : lines) {
        // Shortening has to come before measuring, since alignment and DT_CALCRECT use the width
        // of what is really drawn. The path form wins when both kinds are asked for.
        if (flags & DT_PATH_ELLIPSIS)
            l.text = layout.PathEllipsis(l.text, maxWidth);
        else if (flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
            l.text = layout.EndEllipsis(l.text, maxWidth);
        l.width = layout.Width(l.text);
    }
    const int total = static_cast<int>(lines.size()) * lineHeight;

    // Returns before a painter is fetched, so nothing is drawn. The left and top edges stay; the
    // right edge can move outwards if one piece was wider than the rectangle.
    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, l.width);
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + total;
        return total;
    }

    int top = rect.Top;
    // Vertical placement applies to single lines only; other text starts at the top. A 16-pixel
    // line centred in a rectangle from 0 to 30 starts at 7.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            top = (rect.Top + rect.Bottom - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            top = rect.Bottom - lineHeight;
    }
    QPainter* p = d_->Begin();
    if (p && !lines.empty()) {
        if (!(flags & DT_NOCLIP)) {
            // A clip already set on the painter is narrowed, not replaced, or text could show
            // outside it.
            p->setClipRect(ToQRect(rect), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
        p->setFont(f);
        const QColor textColor = d_->TextColor();
        int y = top;
        for (const Line& l : lines) {
            int x = rect.Left;
            if (flags & DT_CENTER)
                x = (rect.Left + rect.Right - l.width) / 2;
            else if (flags & DT_RIGHT)
                x = rect.Right - l.width;
            if (d_->brush.Style() == bsSolid)
                p->fillRect(QRect(x, y, l.width, lineHeight), d_->BackgroundColor());
            p->setPen(textColor);
            layout.Draw(p, x, y + fm.ascent(), l.text);
            // The size is checked because an ellipsis may have left the text shorter than the
            // index.
            if (l.underline >= 0 && l.underline < l.text.size() && !(flags & DT_HIDEPREFIX)) {
                // Measured through the layout so that tabs before the underlined character count.
                const int ux = x + layout.Width(l.text.left(l.underline));
                const int uw = fm.horizontalAdvance(l.text.mid(l.underline, 1));
                p->fillRect(QRect(ux, y + fm.ascent() + std::max(1, fm.underlinePos()), uw, 1), textColor);
            }
            y += lineHeight;
        }
    }
    // For a line placed in the middle or at the bottom, the result is the distance from the
    // rectangle's top to the text's lower edge: 7 + 16 = 23 in the case above.
    if ((flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM)))
        return top - rect.Top + total;
    return total;
}
