/*
 * Keeps a number as the text of an edit: TextToValue picks the digits out of the text, and
 * FormatValue writes a value back through the display format. Typed characters are filtered at
 * once, but the range is applied late, when the focus leaves or the value is read as an integer.
 * DoExit sends the parsed value through CheckValueRange, whose event handler may refuse the
 * correction, and then either reformats the text or queues the focus to come back. FLastValue
 * records the value at load, on entry and at the latest range check.
 */
#include <cmath>
#include <limits>

#include "controls/edits/RzEdit.h"
#include "platform/system/float_format.h"
#include "platform/system/rounding.h"
#include "platform/windowing/loop/message_beep.h"
#include "platform/windowing/loop/queued_calls.h"

// Only the first code point of the configured separator counts for typing and parsing; an empty
// setting falls back to '.'.
char32_t DecimalSeparatorChar()
{
    const std::u32string S = Utf8ToU32(FormatSettings().DecimalSeparator);
    return S.empty() ? U'.' : S[0];
}

// NaN becomes 0, and values beyond int32_t are pinned to its ends before rounding because they
// have no int32_t result: 3e9 gives 2147483647.
int32_t RoundToInt32(long double Value)
{
    if (std::isnan(Value))
        return 0;
    constexpr long double Lo = std::numeric_limits<int32_t>::min();
    constexpr long double Hi = std::numeric_limits<int32_t>::max();
    if (Value < Lo)
        Value = Lo;
    if (Value > Hi)
        Value = Hi;
    return Round(static_cast<double>(Value));
}

TRzNumericEdit::TRzNumericEdit(TComponent* AOwner) : TRzEdit(AOwner)
{
    SetBounds(Left(), Top(), 65, 21);
    SetAlignment(taRightJustify);
    SetText("0");
}

void TRzNumericEdit::Loaded()
{
    TRzEdit::Loaded();
    // Change is muted while the flag is set, so formatting the loaded text raises no change event;
    // the guard clears the flag even if the conversion throws.
    FFormatting = true;
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FFormatting};
    FLastValue = TextToValue();
    SetText(FormatValue(FLastValue));
}

void TRzNumericEdit::Change()
{
    if (ComponentState().Contains(csLoading) || FFormatting)
        return;
    TRzEdit::Change();
}

// Skips characters that are not part of the number, so formatted text parses: with '.' as
// separator "$1,234.50" gives 1234.5 and "(5.00)" gives -5. A '-' or '(' anywhere makes the result
// negative. Text without digits, or text that fails the conversion, gives 0.
long double TRzNumericEdit::TextToValue() const
{
    const std::u32string T = Utf8ToU32(Text());
    if (T.empty())
        return 0;
    const char32_t Separator = DecimalSeparatorChar();
    bool Negative = false;
    std::u32string Kept;
    for (char32_t C : T) {
        if (C == U'-' || C == U'(')
            Negative = true;
        if ((C >= U'0' && C <= U'9') || C == Separator)
            Kept += C;
    }
    if (Kept.empty())
        return 0;
    std::string Number = U32ToUtf8(Kept);
    // The separator kept is its first character; a longer separator is
    // given back whole for the conversion.
    const std::string& Full = FormatSettings().DecimalSeparator;
    if (Utf8ToU32(Full).size() > 1) {
        const std::string First = U32ToUtf8(std::u32string(1, Separator));
        // The search resumes after the inserted text, since the full separator starts with the
        // very character being looked for and would be found again.
        for (size_t At = Number.find(First); At != std::string::npos; At = Number.find(First, At + Full.size()))
            Number.replace(At, First.size(), Full);
    }
    std::string Signed;
    if (Negative)
        Signed.push_back('-');
    Signed.append(Number);
    return StrToFloatDef(Signed, 0);
}

std::string TRzNumericEdit::FormatValue(long double Value) const
{
    return FormatFloat(FDisplayFormat, Value);
}

// Not a plain getter: reading an empty edit that may not be blank first writes the formatted
// minimum into it.
long double TRzNumericEdit::Value()
{
    try {
        if (!Text().empty())
            return TextToValue();
        if (FAllowBlank)
            return FBlankValue;
        SetText(FormatValue(FMin));
        return TextToValue();
    } catch (...) {
        return FMin;
    }
}

void TRzNumericEdit::SetValue(long double Value)
{
    if (Value != TextToValue())
        SetText(FormatValue(Value));
}

void TRzNumericEdit::SetMin(long double Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    // The other bound is pulled along so that FMin <= FMax holds: with 0..10, a minimum of 20
    // gives 20..20.
    if (FMin > FMax)
        FMax = FMin;
    Invalidate();
}

void TRzNumericEdit::SetMax(long double Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    if (FMax < FMin)
        FMin = FMax;
    Invalidate();
}

void TRzNumericEdit::SetIntegersOnly(bool Value)
{
    if (Value == FIntegersOnly)
        return;
    FIntegersOnly = Value;
    if (Value)
        SetValue(std::nearbyint(this->Value()));
}

void TRzNumericEdit::SetDisplayFormat(const std::string& Value)
{
    if (Value == FDisplayFormat)
        return;
    FDisplayFormat = Value;
    SetValue(this->Value());
    // Written directly because SetValue skips a number that has not changed; during loading this
    // is left to Loaded.
    if (!ComponentState().Contains(csLoading))
        SetText(FormatValue(this->Value()));
}

int32_t TRzNumericEdit::GetValueAsInteger()
{
    long double V = Value();
    // The number becomes a page size or a setting: it never leaves the
    // range, whatever the text holds and whether or not it was checked.
    if (RangeInForce()) {
        if (V < FMin)
            V = FMin;
        if (V > FMax)
            V = FMax;
    }
    return RoundToInt32(V);
}

void TRzNumericEdit::SetValueAsInteger(int32_t Value)
{
    SetValue(Value);
}

long double TRzNumericEdit::CheckValueRange(bool& Rejected, long double Value)
{
    long double Result = Value;
    if (RangeInForce()) {
        // Correction is the default. A handler that clears AutoCorrect turns it into a rejection,
        // and the value is returned unclamped: with a maximum of 100, 150 becomes 100 unless
        // refused.
        bool AutoCorrect = true;
        if (Value < FMin) {
            CallEvent(OnRangeError, this, Value, FMin, AutoCorrect);
            if (AutoCorrect)
                Result = FMin;
            else
                Rejected = true;
        } else if (Value > FMax) {
            CallEvent(OnRangeError, this, Value, FMax, AutoCorrect);
            if (AutoCorrect)
                Result = FMax;
            else
                Rejected = true;
        }
    }
    FLastValue = Result;
    return Result;
}

bool TRzNumericEdit::AcceptsChar(char32_t Key)
{
    const char32_t Separator = DecimalSeparatorChar();
    const bool Accepted = Key == U'+' || Key == U'-' || (Key >= U'0' && Key <= U'9') ||
                          (Key == Separator && !FIntegersOnly) || (Key < U' ' && Key != U'\r');
    if (!Accepted)
        return false;
    const std::u32string T = Utf8ToU32(Text());
    const std::u32string Selected = Utf8ToU32(SelText());
    const bool HasSelection = SelLength() > 0;
    auto Has = [](const std::u32string& S, char32_t C) { return S.find(C) != std::u32string::npos; };
    const bool AtStart = SelStart() == 0;
    // A second separator is allowed only when the selection it replaces contains the first.
    if (Key == Separator)
        return HasSelection ? (!Has(T, Separator) || Has(Selected, Separator)) : !Has(T, Separator);
    if (Key == U'+' || Key == U'-') {
        if (AtStart && !HasSelection && !Has(T, U'+') && !Has(T, U'-'))
            return true;
        if (HasSelection && SelLength() == static_cast<int32_t>(T.size()))
            return true;
        return AtStart && (Has(Selected, U'+') || Has(Selected, U'-'));
    }
    // Nothing may be inserted in front of a leading sign, which would end up inside the number.
    if (AtStart && !HasSelection && !T.empty() && (T[0] == U'+' || T[0] == U'-'))
        return false;
    return true;
}

void TRzNumericEdit::KeyPress(char32_t& Key)
{
    TRzEdit::KeyPress(Key);
    if (Key != 0 && !AcceptsChar(Key)) {
        Key = 0;
        MessageBeep(0);
    }
}

void TRzNumericEdit::WMCut()
{
    if (!ReadOnly())
        TRzEdit::WMCut();
}

void TRzNumericEdit::WMPaste()
{
    if (!ReadOnly())
        TRzEdit::WMPaste();
}

void TRzNumericEdit::DoEnter()
{
    FLastValue = TextToValue();
    if (!FAllowBlank)
        SetText(FormatValue(FLastValue));
    TRzEdit::DoEnter();
}

void TRzNumericEdit::DoExit()
{
    if (!(FAllowBlank && Text().empty())) {
        long double V = FMin;
        try {
            bool Rejected = false;
            V = CheckValueRange(Rejected, TextToValue());
            if (Rejected) {
                // Taken back once the loss of focus is over, so that a handler
                // that keeps refusing cannot hold the focus in a loop.
                QueueCall(this, [this] {
                    if (CanFocus())
                        SetFocus();
                });
                // A rejected value leaves before the base DoExit runs, and the text stays as
                // typed.
                return;
            }
        } catch (...) {
            // An exception during the check, including one from the range handler, ends in the
            // minimum.
            V = FMin;
            SetValue(FMin);
        }
        SetText(FormatValue(V));
    }
    TRzEdit::DoExit();
}
