// The text editor control's text model: content, formats and their counts,
// editing, caret moves, selection and the clipboard.
#include "views/text/ietextc.h"

#include <algorithm>

#include "core/util/platform_helpers.h"
#include "platform/windowing/forms/color_dialog.h"
#include "platform/windowing/forms/font_dialog.h"
#include "platform/windowing/input/clipboard_formats.h"

// The private block is registered under this exact name, so a changed name would no longer match
// blocks copied by programs that use the present one.
const char* const IETextMemoClipboardFormatName = "VEVUZIZ TEXTMEMO";

namespace {
// Set by InitTextControl; while it is 0, PasteFromClipboard looks for plain text only.
uint32_t TextMemoFormat = 0;
}  // namespace

uint32_t IETextMemoClipboardFormat()
{
    return TextMemoFormat;
}

void InitTextControl()
{
    TextMemoFormat = RegisterClipboardFormat(IETextMemoClipboardFormatName);
}

void DoneTextControl() {}

TIETextControl::TIETextControl(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    FDefaultFont.SetName("Arial");
    FDefaultFont.SetHeight(-13);
    // A clear text brush gives the default format a background that is not painted, until
    // ApplyBackColor makes it solid.
    FTextBrush.SetStyle(bsClear);
    FBackBrush.SetColor(clWhite);
    FBackBrush.SetStyle(bsSolid);
    FBackBuffer = std::make_unique<TBitmap>();
    FBackBuffer->SetPixelFormat(pf24bit);
    // Must follow the font and brush settings above, because DefaultFormat reads them.
    FCurrent = DefaultFormat();
    // The layout cache holds one entry more than the text, for the caret place after the last
    // character, so an empty text still needs one.
    FLayout.resize(1);
    SetTabStop(true);
    if (AOwner != nullptr)
        SetCursor(crIBeam);
    FontDialog = ExecuteFontDialog;
    ColorDialog = ExecuteColorDialog;
}

TIETextControl::~TIETextControl() = default;

// Builds a format from the control's present font, text brush and alignment. Its reference count
// stays 0; whoever stores it for characters has to count them.
TIECharFormat TIETextControl::DefaultFormat() const
{
    TIECharFormat F;
    F.FontName = FDefaultFont.Name();
    F.FontHeight = FDefaultFont.Height();
    F.FontStyle = static_cast<uint8_t>(FDefaultFont.Style().Mask() & 0x0F);
    F.FontColor = FDefaultFont.Color();
    F.BackColor = FTextBrush.Color();
    F.BackStyle = static_cast<uint8_t>(FTextBrush.Style());
    F.Alignment = FAlignment;
    return F;
}

// Takes over text, indices and formats and repairs them before use, then resets caret, selection
// and layout through Prepare. Afterwards there is one index per character, each index points into
// the list, and each count equals the number of characters using that format.
void TIETextControl::SetContent(std::u32string Text, std::vector<int32_t> FormatIndices,
                                std::vector<TIECharFormat> Formats)
{
    FText = std::move(Text);
    FIndices = std::move(FormatIndices);
    FFormats = std::move(Formats);
    // Missing indices become 0 and surplus ones are dropped.
    FIndices.resize(FText.size(), 0);
    // Indices from elsewhere are held in range and the counts made true.
    if (FFormats.empty() && !FText.empty())
        FFormats.push_back(DefaultFormat());
    // Counts that came with the formats are discarded and rebuilt from the indices below.
    for (TIECharFormat& F : FFormats)
        F.RefCount = 0;
    for (int32_t& I : FIndices) {
        // With three formats, an index of 7 or -1 falls back to format 0.
        if (I < 0 || I >= static_cast<int32_t>(FFormats.size()))
            I = 0;
        ++FFormats[static_cast<size_t>(I)].RefCount;
    }
    Prepare();
}

void TIETextControl::SetText(const std::string& Utf8)
{
    std::u32string T = Utf8ToU32(Utf8);
    // Line breaks are single 10s inside, so "a", CR, LF, "b" becomes three characters. With no
    // formats passed, SetContent gives them all one default format with a count of 3.
    T.erase(std::remove(T.begin(), T.end(), U'\r'), T.end());
    SetContent(std::move(T), {}, {});
}

void TIETextControl::Prepare()
{
    FSelStart = FSelEnd = 0;
    FCaret = 0;
    if (FFormats.empty() && !FText.empty()) {
        TIECharFormat F = DefaultFormat();
        F.RefCount = Length();
        FFormats.push_back(F);
    }
    FIndices.resize(FText.size(), 0);
    FLayout.assign(FText.size() + 1, TCharLayout{});
    // New typing starts in the default format, not in that of the first character.
    FCurrent = DefaultFormat();
    PaintBackground();
}

std::string TIETextControl::TextUtf8() const
{
    return U32ToUtf8(FText);
}

// Index must lie in 0 to Length() - 1; it is not checked. The reference is good only until the
// format list changes, so code that goes on to assign formats takes a copy.
const TIECharFormat& TIETextControl::CharFormat(int32_t Index) const
{
    return FFormats[static_cast<size_t>(FIndices[static_cast<size_t>(Index)])];
}

void TIETextControl::SetUniformFormat(bool Value)
{
    FUniformFormat = Value;
    Update();
}

// Works in two passes: the first copies the used formats and notes their new places, the second
// renumbers the characters. Counts of 2, 0 and 3 give the new places 0, -1 and 1, so characters on
// format 2 move to format 1.
void TIETextControl::CompactFormats()
{
    std::vector<int32_t> NewIndex(FFormats.size(), -1);
    std::vector<TIECharFormat> Kept;
    for (size_t I = 0; I < FFormats.size(); ++I) {
        if (FFormats[I].RefCount > 0) {
            NewIndex[I] = static_cast<int32_t>(Kept.size());
            Kept.push_back(FFormats[I]);
        }
    }
    for (int32_t& I : FIndices)
        I = std::max(NewIndex[static_cast<size_t>(I)], 0);
    FFormats = std::move(Kept);
}

void TIETextControl::ClearLayoutFrom(int32_t Index)
{
    // Brings the cache back to text length plus one after an insertion or deletion; entries before
    // Index keep their measures.
    FLayout.resize(FText.size() + 1);
    for (size_t I = static_cast<size_t>(std::max(Index, 0)); I < FLayout.size(); ++I)
        FLayout[I] = TCharLayout{};
}

// Finds an equal format or appends one, and returns its index. The count is left alone, so the
// caller must add its characters. Entries that dropped to 0 are found and used again.
int32_t TIETextControl::Intern(const TIECharFormat& Format)
{
    for (size_t I = 0; I < FFormats.size(); ++I)
        if (FFormats[I].SameFormat(Format))
            return static_cast<int32_t>(I);
    TIECharFormat Copy = Format;
    Copy.RefCount = 0;
    FFormats.push_back(std::move(Copy));
    return static_cast<int32_t>(FFormats.size() - 1);
}

// Lowers a count, never below 0. The entry stays in the list even when unused, since removing it
// would shift the indices of other characters; CompactFormats does that with renumbering.
void TIETextControl::Release(int32_t FormatIndex)
{
    if (FormatIndex >= 0 && FormatIndex < static_cast<int32_t>(FFormats.size())) {
        int32_t& Count = FFormats[static_cast<size_t>(FormatIndex)].RefCount;
        Count = std::max(Count - 1, 0);
    }
}

void TIETextControl::AssignFormat(int32_t Index, const TIECharFormat& Format)
{
    const int32_t New = Intern(Format);
    ++FFormats[static_cast<size_t>(New)].RefCount;
    Release(FIndices[static_cast<size_t>(Index)]);
    FIndices[static_cast<size_t>(Index)] = New;
}

// Makes typing continue in the format of the character left of the caret. At position 0 there is
// none, and the current format stays.
void TIETextControl::FormatBeforeCaret()
{
    if (FCaret > 0 && FCaret <= Length())
        FCurrent = CharFormat(FCaret - 1);
}

void TIETextControl::SetCaretPos(int32_t Value)
{
    FCaret = std::clamp(Value, 0, Length());
}

// Accepts the ends in either order and holds them within the text. An empty range is stored as 0,
// 0, the one form used for no selection.
void TIETextControl::SetSelection(int32_t Start, int32_t End)
{
    Start = std::clamp(Start, 0, Length());
    End = std::clamp(End, 0, Length());
    if (Start > End)
        std::swap(Start, End);
    FSelStart = Start;
    FSelEnd = End;
    if (Start == End)
        FSelStart = FSelEnd = 0;
}

// Inserts at the caret in the current format and leaves the caret behind the new text. Text and
// indices grow at the same place by the same amount, which keeps them parallel.
void TIETextControl::InsertText(const std::u32string& Text)
{
    if (Text.empty())
        return;
    const int32_t Format = Intern(FCurrent);
    FFormats[static_cast<size_t>(Format)].RefCount += static_cast<int32_t>(Text.size());
    const size_t At = static_cast<size_t>(FCaret);
    FText.insert(At, Text);
    FIndices.insert(FIndices.begin() + static_cast<ptrdiff_t>(At), Text.size(), Format);
    // Runs before the caret advances, so the new characters are cleared too: three characters put
    // into "abcd" at 2 give a cache of 8 entries, with 2 to 7 reset and the caret at 5.
    ClearLayoutFrom(FCaret);
    FCaret += static_cast<int32_t>(Text.size());
}

void TIETextControl::InsertChar(char32_t Ch)
{
    InsertText(std::u32string(1, Ch));
}

void TIETextControl::DeleteChar(int32_t Index)
{
    if (Index < 0 || Index >= Length())
        return;
    // The format must be released while the character's index still exists.
    Release(FIndices[static_cast<size_t>(Index)]);
    FText.erase(static_cast<size_t>(Index), 1);
    FIndices.erase(FIndices.begin() + Index);
    // A caret behind the removed character moves back with the text; one directly before it stays.
    if (FCaret > Index)
        --FCaret;
    ClearLayoutFrom(Index);
}

void TIETextControl::DeleteSelection()
{
    if (!HasSelection())
        return;
    // Each character gives up its own count, as the selection may mix formats.
    for (int32_t I = FSelStart; I < FSelEnd; ++I)
        Release(FIndices[static_cast<size_t>(I)]);
    FText.erase(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelEnd - FSelStart));
    FIndices.erase(FIndices.begin() + FSelStart, FIndices.begin() + FSelEnd);
    FCaret = FSelStart;
    ClearLayoutFrom(FSelStart);
    FSelStart = FSelEnd = 0;
}

void TIETextControl::CopyToClipboard()
{
    // The selection is tested first, so the clipboard is not opened when there is nothing to copy.
    if (!HasSelection() || !OpenClipboardRetry())
        return;
    const std::u32string Selected = FText.substr(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelEnd - FSelStart));
    std::vector<TIECharFormat> Formats;
    Formats.reserve(Selected.size());
    // The private block takes one format per character, so shared formats are written out again
    // for each.
    for (int32_t I = FSelStart; I < FSelEnd; ++I)
        Formats.push_back(CharFormat(I));
    SetClipboardBlocks({{CF_TEXT, U32ToUtf8(Selected)}, {TextMemoFormat, BuildTextMemoBlock(Selected, Formats)}});
}

void TIETextControl::CutToClipboard()
{
    CopyToClipboard();
    DeleteSelection();
}

// Prefers the private block, which keeps formats, and falls back to plain text when that block is
// absent or does not parse. Either way the selection is removed first, because InsertText only
// adds at the caret.
void TIETextControl::PasteFromClipboard()
{
    if (!OpenClipboardRetry())
        return;
    std::optional<TTextMemoContent> Memo;
    if (TextMemoFormat != 0)
        if (std::optional<std::string> Block = GetClipboardBlock(TextMemoFormat))
            Memo = ParseTextMemoBlock(*Block);
    if (Memo) {
        DeleteSelection();
        // InsertText takes its format from FCurrent, so each run sets it for a moment and the
        // user's own typing format is put back at the end.
        const TIECharFormat Kept = FCurrent;
        // Runs of one format go in at once.
        size_t I = 0;
        while (I < Memo->Text.size()) {
            size_t J = I + 1;
            // Formats A, A, B give two insertions, of 2 characters and then 1; the advancing caret
            // keeps them in order.
            while (J < Memo->Text.size() && Memo->Formats[J].SameFormat(Memo->Formats[I]))
                ++J;
            FCurrent = Memo->Formats[I];
            InsertText(Memo->Text.substr(I, J - I));
            I = J;
        }
        FCurrent = Kept;
        return;
    }
    if (std::optional<std::string> Plain = GetClipboardBlock(CF_TEXT)) {
        std::u32string T = Utf8ToU32(*Plain);
        T.erase(std::remove(T.begin(), T.end(), U'\r'), T.end());
        T.erase(std::remove(T.begin(), T.end(), U'\0'), T.end());
        // Text left empty by the filtering does not cost the user the selection.
        if (T.empty())
            return;
        DeleteSelection();
        InsertText(T);
    }
}

// Runs Change on each selected character's own format, so fields it does not touch stay mixed as
// they were. The current format is changed as well, with or without a selection, so that later
// typing follows.
void TIETextControl::ApplyToSelection(const std::function<void(TIECharFormat&)>& Change)
{
    if (HasSelection()) {
        for (int32_t I = FSelStart; I < FSelEnd; ++I) {
            // A copy is needed: AssignFormat may grow the format list and so invalidate a
            // reference into it.
            TIECharFormat F = CharFormat(I);
            Change(F);
            AssignFormat(I, F);
        }
        ClearLayoutFrom(FSelStart);
    }
    Change(FCurrent);
}

void TIETextControl::ToggleStyle(uint8_t StyleBit)
{
    const uint8_t Bit = static_cast<uint8_t>(1u << StyleBit);
    if (!HasSelection()) {
        FCurrent.FontStyle ^= Bit;
        return;
    }
    // The first selected character decides for all: if it is bold, bold is removed everywhere,
    // otherwise it is set everywhere. A mixed selection thus becomes uniform instead of having
    // each character flipped.
    const bool Set = (CharFormat(FSelStart).FontStyle & Bit) != 0;
    for (int32_t I = FSelStart; I < FSelEnd; ++I) {
        TIECharFormat F = CharFormat(I);
        F.FontStyle = static_cast<uint8_t>(Set ? (F.FontStyle & ~Bit) : (F.FontStyle | Bit));
        AssignFormat(I, F);
    }
    ClearLayoutFrom(FSelStart);
}

void TIETextControl::GrowFont(int32_t Step)
{
    ApplyToSelection([Step](TIECharFormat& F) {
        int32_t H = F.FontHeight;
        // Negative and positive heights both grow away from 0: with Step 1, -13 becomes -14 and 13
        // becomes 14. The size stops at 4096, and a result of 0 is replaced by 1.
        H = H < 0 ? std::max(H - Step, -4096) : std::min(H + Step, 4096);
        F.FontHeight = H == 0 ? 1 : H;
    });
}

void TIETextControl::ApplyFont(const TFont& Font)
{
    ApplyToSelection([&Font](TIECharFormat& F) {
        F.FontName = Font.Name();
        F.FontHeight = Font.Height() == 0 ? 1 : Font.Height();
        F.FontStyle = static_cast<uint8_t>(Font.Style().Mask() & 0x0F);
        F.FontColor = Font.Color();
    });
}

void TIETextControl::ApplyBackColor(TColor Color)
{
    // A chosen background shows: the brush becomes solid.
    ApplyToSelection([Color](TIECharFormat& F) {
        F.BackColor = Color;
        F.BackStyle = bsSolid;
    });
}

// Widens the caret's place to the whole paragraph and sets the alignment on each of its
// characters. In "ab", break, "cd", break with the caret at 4, Start goes back to 3 and End
// reaches 6, which includes the closing break.
void TIETextControl::SetParagraphAlignment(uint8_t Alignment)
{
    int32_t Start = std::min(FCaret, Length());
    while (Start > 0 && FText[static_cast<size_t>(Start - 1)] != U'\n')
        --Start;
    int32_t End = FCaret;
    while (End < Length() && FText[static_cast<size_t>(End)] != U'\n')
        ++End;
    if (End < Length())
        ++End;  // the paragraph's line break carries it too
    for (int32_t I = Start; I < End; ++I) {
        TIECharFormat F = CharFormat(I);
        F.Alignment = Alignment;
        AssignFormat(I, F);
    }
    ClearLayoutFrom(Start);
    // In an empty last paragraph the loop has no character to change, so the current format alone
    // carries the alignment to what is typed next.
    FCurrent.Alignment = Alignment;
}

void TIETextControl::MoveLeft()
{
    FCaret = std::max(FCaret - 1, 0);
}

void TIETextControl::MoveRight()
{
    FCaret = std::min(FCaret + 1, Length());
}

// Skips separators to the left, then the word before them, and so stops at a word's start: in "one
// two" from 7 to 4, then to 0.
void TIETextControl::MoveWordLeft()
{
    int32_t K = FCaret;
    while (K > 0 && IsSeparator(K - 1))
        --K;
    while (K > 0 && !IsSeparator(K - 1))
        --K;
    FCaret = K;
}

// Mirrors MoveWordLeft and stops at a word's end: in "one two" from 0 to 3, then to 7.
void TIETextControl::MoveWordRight()
{
    int32_t K = FCaret;
    while (K < Length() && IsSeparator(K))
        ++K;
    while (K < Length() && !IsSeparator(K))
        ++K;
    FCaret = K;
}

void TIETextControl::MoveLineStart()
{
    EnsureLayout();
    int32_t K = std::min(FCaret, Length());
    // Goes back while the previous character is laid out and not above the caret's line; a line
    // break always belongs to the line before, so it ends the walk.
    while (K > 0 && FLayout[static_cast<size_t>(K - 1)].Y >= FCaretY && FLayout[static_cast<size_t>(K - 1)].Y >= 0 &&
           FText[static_cast<size_t>(K - 1)] != U'\n')
        --K;
    FCaret = K;
}

void TIETextControl::MoveLineEnd()
{
    EnsureLayout();
    int32_t K = FCaret;
    while (K < Length() && FLayout[static_cast<size_t>(K)].Y >= 0 && FLayout[static_cast<size_t>(K)].Y <= FCaretY) {
        // The caret stops before the line break; behind it, it would stand on the next line.
        if (FText[static_cast<size_t>(K)] == U'\n') {
            FCaret = K;
            return;
        }
        ++K;
    }
    // A wrapped line ends before the space it broke at.
    if (K < Length() && K > FCaret && FText[static_cast<size_t>(K - 1)] == U' ')
        --K;
    FCaret = K;
}

void TIETextControl::MoveLineUp()
{
    EnsureLayout();
    const int32_t Old = FCaret;
    // MoveLineStart is borrowed to find where this line begins; the caret is put back because
    // there may be no line above.
    MoveLineStart();
    const int32_t Start = FCaret;
    FCaret = Old;
    if (Start == 0)
        return;
    const int32_t PrevY = FLayout[static_cast<size_t>(Start - 1)].Y;
    int32_t Best = Start - 1;
    // Scans the line above from right to left for the character nearest the caret's X. On equal
    // distance the further left wins, as it does in MoveLineDown.
    for (int32_t K = Start - 1; K >= 0 && FLayout[static_cast<size_t>(K)].Y == PrevY; --K)
        if (std::abs(FLayout[static_cast<size_t>(K)].X - FCaretX) <=
            std::abs(FLayout[static_cast<size_t>(Best)].X - FCaretX))
            Best = K;
    FCaret = Best;
}

void TIETextControl::MoveLineDown()
{
    EnsureLayout();
    int32_t K = FCaret;
    while (K < Length() && FLayout[static_cast<size_t>(K)].Y >= 0 && FLayout[static_cast<size_t>(K)].Y <= FCaretY)
        ++K;
    if (K >= Length()) {
        // Below the last line only the place after a closing line break.
        if (Length() > 0 && FText.back() == U'\n' && FCaretY < FLayout[static_cast<size_t>(Length())].Y)
            FCaret = Length();
        return;
    }
    const int32_t NextY = FLayout[static_cast<size_t>(K)].Y;
    // A negative Y marks a character that was not laid out, so there is no line to move to.
    if (NextY < 0)
        return;
    int32_t Best = K;
    for (int32_t J = K; J < Length() && FLayout[static_cast<size_t>(J)].Y == NextY; ++J)
        if (std::abs(FLayout[static_cast<size_t>(J)].X - FCaretX) <
            std::abs(FLayout[static_cast<size_t>(Best)].X - FCaretX))
            Best = J;
    FCaret = Best;
}

void TIETextControl::PositionFromPoint(int32_t X, int32_t Y)
{
    EnsureLayout();
    const int32_t N = Length();
    // The last laid-out line whose top is not below Y.
    int32_t LineY = -1;
    for (int32_t K = 0; K < N; ++K) {
        const int32_t Ky = FLayout[static_cast<size_t>(K)].Y;
        // Entries from the first unplaced character on have no position to compare.
        if (Ky < 0)
            break;
        if (Ky <= Y)
            LineY = Ky;
    }
    // An empty text or a point above the first line puts the caret at the start.
    if (N == 0 || LineY < 0) {
        FCaret = 0;
        FormatBeforeCaret();
        return;
    }
    // After a closing line break, the empty line below it.
    const TCharLayout& End = FLayout[static_cast<size_t>(N)];
    if (FText.back() == U'\n' && End.Y >= 0 && Y >= End.Y) {
        FCaret = N;
        FormatBeforeCaret();
        return;
    }
    int32_t A = 0;
    while (A < N && FLayout[static_cast<size_t>(A)].Y != LineY)
        ++A;
    int32_t B = A;
    while (B < N && FLayout[static_cast<size_t>(B)].Y == LineY)
        ++B;
    FCaret = B;
    for (int32_t K = A; K < B; ++K) {
        const TCharLayout& C = FLayout[static_cast<size_t>(K)];
        // The nearer edge of the character wins: at X 10 and width 8, a click at 13 goes before it
        // and one at 14 after it.
        if (X < C.X + C.Width / 2) {
            FCaret = K;
            FormatBeforeCaret();
            return;
        }
    }
    // Right of the line's last character the caret would be at B, which is the next line's start
    // when the line ended in a break or a wrapping space; it stays before that character instead.
    if (B > A && (FText[static_cast<size_t>(B - 1)] == U'\n' || (B < N && FText[static_cast<size_t>(B - 1)] == U' ')))
        FCaret = B - 1;
    FormatBeforeCaret();
}

void TIETextControl::SelectWord()
{
    const int32_t N = Length();
    if (N == 0)
        return;
    int32_t At = std::min(FCaret, N - 1);
    // A caret just behind a word still selects it: in "one two" at 3, the step back to 2 gives the
    // selection 0 to 3.
    if (IsSeparator(At) && At > 0 && !IsSeparator(At - 1))
        --At;
    if (IsSeparator(At))
        return;
    int32_t S = At;
    while (S > 0 && !IsSeparator(S - 1))
        --S;
    int32_t E = At;
    while (E < N && !IsSeparator(E))
        ++E;
    SetSelection(S, E);
    FCaret = E;
}

// Called after the caret has moved, with its former place: the selection end that was there
// follows the caret and the other stays. With 2 to 5 selected, moving from 5 to 1 gives 1 to 2.
void TIETextControl::ExtendSelection(int32_t OldCaret)
{
    if (!HasSelection()) {
        SetSelection(std::min(OldCaret, FCaret), std::max(OldCaret, FCaret));
        return;
    }
    int32_t S = FSelStart, E = FSelEnd;
    if (OldCaret == S)
        S = FCaret;
    else if (OldCaret == E)
        E = FCaret;
    else
        S = FCaret;
    SetSelection(std::min(S, E), std::max(S, E));
}

void TIEEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_GETDLGCODE) {
        // The base answers first, so the flags below are added to its result and not overwritten
        // by it.
        TCustomEdit::WndProc(Message);
        const auto Key = static_cast<uint16_t>(Message.WParam);
        if (Key == VK_TAB || (Key >= 33 && Key <= 40)) {
            Message.Result |= DLGC_WANTTAB | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
            // KeyUp takes the key by reference and may change it, hence the copy.
            uint16_t K = Key;
            KeyUp(K, TShiftState::FromMask(static_cast<uint64_t>(Message.LParam)));
        }
        return;
    }
    TCustomEdit::WndProc(Message);
}

void TIEEdit::KeyPress(char32_t& Key)
{
    // The base class still sees the Tab; only afterwards is it set to 0 for the caller.
    TCustomEdit::KeyPress(Key);
    if (Key == U'\t')
        Key = 0;
}
