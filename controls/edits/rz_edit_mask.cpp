// The edit mask: whether a text fills it, and the check made when the
// focus leaves a masked edit.

#include <algorithm>
#include <vector>

#include "controls/edits/RzEdit.h"
#include "platform/windowing/loop/message_beep.h"

const char* const RzEditMaskErrorText = "Invalid input value.  Use escape key to abandon changes";

namespace {

enum class TPlace : uint8_t { Literal, Digit, DigitOrSign, Letter, LetterOrDigit, Any };

// One position of the mask, matched against the code point at the same index of the text.
struct TMaskPlace {
    TPlace Kind;
    // An optional place may hold a blank or lie past the end of the text.
    bool Required;
    // Meaningful only for TPlace::Literal; the other kinds store 0.
    char32_t Literal;
};

bool IsDigit(char32_t C)
{
    return C >= U'0' && C <= U'9';
}

// Letters of every script: the ASCII ones and anything beyond ASCII that is
// not a space.
bool IsLetter(char32_t C)
{
    return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z') || (C > 0x7F && C != 0xA0 && C != 0x3000);
}

// Literals answer false because their character is not passed in; RzTextFillsEditMask compares
// them itself and does not call this for them.
bool Fits(TPlace Kind, char32_t C)
{
    switch (Kind) {
    case TPlace::Digit:
        return IsDigit(C);
    case TPlace::DigitOrSign:
        return IsDigit(C) || C == U'+' || C == U'-';
    case TPlace::Letter:
        return IsLetter(C);
    case TPlace::LetterOrDigit:
        return IsLetter(C) || IsDigit(C);
    case TPlace::Any:
        return true;
    case TPlace::Literal:
        return false;
    }
    return false;
}

// The mask's first section as places, and its blank character.
std::vector<TMaskPlace> ParseMask(const std::u32string& Mask, char32_t& Blank)
{
    // Sections split by ';' outside escapes: the mask, whether literals are
    // kept, the blank character.
    std::vector<std::u32string> Sections(1);
    for (size_t I = 0; I < Mask.size(); ++I) {
        // An escaped pair is copied with its backslash, so an escaped ';' does not split the mask
        // and the second pass can still tell that the character is a literal.
        if (Mask[I] == U'\\' && I + 1 < Mask.size() && Sections.size() == 1) {
            Sections.back() += Mask[I];
            Sections.back() += Mask[++I];
        } else if (Mask[I] == U';' && Sections.size() < 3) {
            // After two splits a further ';' is kept as text, so the blank character can itself be
            // ';'.
            Sections.emplace_back();
        } else {
            Sections.back() += Mask[I];
        }
    }
    Blank = Sections.size() > 2 && !Sections[2].empty() ? Sections[2][0] : U'_';
    std::vector<TMaskPlace> Places;
    const std::u32string& M = Sections[0];
    for (size_t I = 0; I < M.size(); ++I) {
        const char32_t C = M[I];
        switch (C) {
        // These three occupy no position in the text; adding a place for them would shift the
        // later indexes.
        case U'!':
        case U'>':
        case U'<':
            break;
        case U'\\':
            // A backslash that ends the mask has nothing to escape and adds no place.
            if (I + 1 < M.size())
                Places.push_back({TPlace::Literal, true, M[++I]});
            break;
        case U'0': Places.push_back({TPlace::Digit, true, 0}); break;
        case U'9': Places.push_back({TPlace::Digit, false, 0}); break;
        case U'#': Places.push_back({TPlace::DigitOrSign, false, 0}); break;
        case U'L': Places.push_back({TPlace::Letter, true, 0}); break;
        case U'l': Places.push_back({TPlace::Letter, false, 0}); break;
        case U'A': Places.push_back({TPlace::LetterOrDigit, true, 0}); break;
        case U'a': Places.push_back({TPlace::LetterOrDigit, false, 0}); break;
        case U'C': Places.push_back({TPlace::Any, true, 0}); break;
        case U'c': Places.push_back({TPlace::Any, false, 0}); break;
        case U'_': Places.push_back({TPlace::Literal, true, U' '}); break;
        default: Places.push_back({TPlace::Literal, true, C}); break;
        }
    }
    return Places;
}

}  // namespace

// Walks mask and text in step by code point and leaves in FailAt the index where the match broke.
// With the mask "00-99", "12-" passes because only optional places are left, while "1_-__" fails
// with FailAt 1, where a blank stands in a required place.
bool RzTextFillsEditMask(const std::string& Mask, const std::string& Text, int32_t& FailAt)
{
    char32_t Blank = U'_';
    const std::vector<TMaskPlace> Places = ParseMask(Utf8ToU32(Mask), Blank);
    const std::u32string T = Utf8ToU32(Text);
    for (size_t I = 0; I < Places.size(); ++I) {
        const TMaskPlace& P = Places[I];
        FailAt = int32_t(std::min(I, T.size()));
        if (I >= T.size()) {
            // Past the end of the text only optional places may remain.
            if (P.Kind != TPlace::Literal && P.Required)
                return false;
            continue;
        }
        const char32_t C = T[I];
        if (P.Kind == TPlace::Literal) {
            if (C != P.Literal)
                return false;
        } else if (C == Blank || C == U' ') {
            if (P.Required)
                return false;
        } else if (!Fits(P.Kind, C)) {
            return false;
        }
    }
    FailAt = int32_t(Places.size());
    // A text longer than the mask fails here, with FailAt already on its first surplus character.
    return T.size() <= Places.size();
}

void TRzCustomEdit::ValidateEdit()
{
    // An unmodified text is let through even if it does not fill the mask.
    if (!IsMasked() || !Modified())
        return;
    int32_t FailAt = 0;
    if (RzTextFillsEditMask(FEditMask, Text(), FailAt))
        return;
    // The caret must be placed before ValidateError, which ends by throwing.
    SetSelStart(FailAt);
    SetSelLength(0);
    ValidateError();
}

void TRzCustomEdit::ValidateError()
{
    std::string Message = OnValidateError ? OnValidateError(this) : std::string();
    MessageBeep(0);
    throw EEditError(Message.empty() ? std::string(RzEditMaskErrorText) : Message);
}
