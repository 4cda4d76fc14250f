// Numbers, colours, text and path data in the EMF player's SVG.

#include "io/metafile/emf_svg_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

// Appends numbers, colours, escaped text and path data to the end of a caller's string, and judges
// whether a path's fill rule matters. Text goes from UTF-16 units, joined into code points where
// they pair up, through one escaping and UTF-8 step. Path data formats each coordinate with the
// number writer and then works on the written strings, reading them back as whole thousandths, so
// its choices rest on what a renderer will parse and not on the unrounded doubles. Nothing is kept
// between calls.
void EmfAppendNumber(std::string& Out, double V)
{
    // The bound also keeps V * 1000 within 1e18, which a long long holds, so the rounding below
    // cannot overflow.
    if (!std::isfinite(V) || std::abs(V) > 1e15) {
        Out += '0';
        return;
    }
    // The sign is taken after rounding, so -0.0004 becomes "0" and not "-0", while -1.25 becomes
    // -1250 and then "-1.25".
    long long Thousandths = std::llround(V * 1000);
    if (Thousandths < 0) {
        Out += '-';
        Thousandths = -Thousandths;
    }
    char Buffer[32];
    auto Done = std::to_chars(Buffer, Buffer + sizeof Buffer, Thousandths / 1000);
    Out.append(Buffer, Done.ptr);
    int Fraction = int(Thousandths % 1000);
    if (Fraction == 0)
        return;
    // The leading zeros of the fraction must stay: 50 thousandths give "050", trimmed to ".05".
    char Digits[4] = {char('0' + Fraction / 100), char('0' + Fraction / 10 % 10), char('0' + Fraction % 10), 0};
    int Length = 3;
    // Ends before the first digit at the latest, as a zero fraction has already returned.
    while (Digits[Length - 1] == '0')
        --Length;
    Out += '.';
    Out.append(Digits, size_t(Length));
}

void EmfAppendColour(std::string& Out, uint32_t ColorRef)
{
    static const char Hex[] = "0123456789abcdef";
    Out += '#';
    // Red is the lowest byte, so 0x00332211 gives "#112233".
    for (const int Shift : {0, 8, 16}) {
        const uint8_t C = uint8_t(ColorRef >> Shift);
        Out += Hex[C >> 4];
        Out += Hex[C & 15];
    }
}

void EmfAppendCodePoint(std::string& Out, uint32_t C)
{
    if ((C < 0x20 && C != '\t') || (C >= 0xD800 && C < 0xE000) || C == 0xFFFE || C == 0xFFFF || C > 0x10FFFF)
        return;
    switch (C) {
    case '&':
        Out += "&amp;";
        return;
    case '<':
        Out += "&lt;";
        return;
    case '>':
        Out += "&gt;";
        return;
    case '"':
        Out += "&quot;";
        return;
    default:
        break;
    }
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

void EmfAppendUtf16(std::string& Out, const char16_t* Text, size_t Length)
{
    for (size_t I = 0; I < Length; ++I) {
        uint32_t C = Text[I];
        // The length is tested before the next unit is read. D83D DE00 joins to 0x1F600; a
        // surrogate without its partner goes on alone and is dropped by EmfAppendCodePoint.
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < Length && Text[I + 1] >= 0xDC00 && Text[I + 1] < 0xE000) {
            C = 0x10000 + ((C - 0xD800) << 10) + (uint32_t(Text[I + 1]) - 0xDC00);
            ++I;
        }
        EmfAppendCodePoint(Out, C);
    }
}

namespace {

// A number as EmfAppendNumber wrote it, in thousandths.
long long Thousandths(const std::string& Written)
{
    long long Whole = 0, Fraction = 0;
    int Digits = 0;
    bool Negative = false, Point = false;
    for (const char C : Written) {
        if (C == '-') {
            Negative = true;
        } else if (C == '.') {
            Point = true;
        } else if (Point) {
            Fraction = Fraction * 10 + (C - '0');
            ++Digits;
        } else {
            Whole = Whole * 10 + (C - '0');
        }
    }
    // Scales a trimmed fraction back up: "1.5" has one digit, so 5 becomes 500 and the result is
    // 1500.
    for (; Digits < 3; ++Digits)
        Fraction *= 10;
    const long long V = Whole * 1000 + Fraction;
    return Negative ? -V : V;
}

}  // namespace

void EmfAppendPathData(std::string& Out, const TEmfPath& Path)
{
    const auto& Points = Path.Points();
    size_t At = 0;
    // The numbers as written, for the current point and the figure's
    // start: a line that keeps one of them (a box's edges) is written as a
    // level or upright one, the renderer's current point being the same.
    std::string X, Y, LastX, LastY, StartX, StartY;
    auto Take = [&](const TEmfPoint& P) {
        X.clear();
        Y.clear();
        EmfAppendNumber(X, P.X);
        EmfAppendNumber(Y, P.Y);
    };
    // A level or upright line to the number To from From, both as
    // written: by how far it goes where that is written shorter (a box
    // whose corners are not whole).
    std::string By;
    auto Level = [&](char Command, const std::string& To, const std::string& From) {
        By.clear();
        // The difference of the written values is exact in thousandths, so relative steps gather
        // no rounding error. From "100.125" to "110.125" this writes "h10" instead of "H110.125";
        // at equal length the absolute form is kept.
        EmfAppendNumber(By, double(Thousandths(To) - Thousandths(From)) / 1000);
        if (By.size() < To.size()) {
            Out += char(Command + ('a' - 'A'));
            Out += By;
        } else {
            Out += Command;
            Out += To;
        }
    };
    auto Point = [&] {
        Out += X;
        Out += ',';
        Out += Y;
        LastX = X;
        LastY = Y;
    };
    for (const TEmfPath::TOp Op : Path.Ops()) {
        switch (Op) {
        case TEmfPath::TOp::Move:
            // Points are consumed in step with the operations: one for a move or line, three for a
            // cubic, none for a close. The path must hold that many.
            Take(Points[At++]);
            Out += 'M';
            Point();
            StartX = X;
            StartY = Y;
            break;
        case TEmfPath::TOp::Line:
            Take(Points[At++]);
            // An empty LastY means that no point has been written yet, so there is nothing to be
            // level with.
            if (Y == LastY && !LastY.empty()) {
                Level('H', X, LastX);
                LastX = X;
            } else if (X == LastX && !LastX.empty()) {
                Level('V', Y, LastY);
                LastY = Y;
            } else {
                Out += 'L';
                Point();
            }
            break;
        case TEmfPath::TOp::Cubic:
            Out += 'C';
            for (int I = 0; I < 3; ++I) {
                if (I > 0)
                    Out += ' ';
                Take(Points[At + size_t(I)]);
                // Control points pass through LastX and LastY too, but the third, the curve's end,
                // is what remains for the next line to compare with.
                Point();
            }
            At += 3;
            break;
        case TEmfPath::TOp::Close:
            Out += 'Z';
            // Closing returns the current point to the figure's start, so a line that follows
            // without a move is measured from there.
            LastX = StartX;
            LastY = StartY;
            break;
        }
    }
}

bool EmfPathWindsOnce(const TEmfPath& Path)
{
    // Each edge turns less than half a turn about any point, so four go
    // round it less than twice.
    const auto& Ops = Path.Ops();
    if (Ops.empty() || Ops.front() != TEmfPath::TOp::Move)
        return false;
    size_t Lines = 0;
    bool Closed = false;
    for (size_t I = 1; I < Ops.size(); ++I) {
        if (Ops[I] == TEmfPath::TOp::Line && !Closed)
            ++Lines;
        else if (Ops[I] == TEmfPath::TOp::Close && !Closed)
            Closed = true;
        else
            return false;
    }
    const auto& Points = Path.Points();
    // A fill joins the last point to the first, which counts as an edge unless they coincide. A
    // box of three lines and a close counts 3 + 1, one drawn back to its start 4 + 0; both pass.
    const bool Returns = Points.front().X == Points.back().X && Points.front().Y == Points.back().Y;
    return Lines + (Returns ? 0 : 1) <= 4;
}
