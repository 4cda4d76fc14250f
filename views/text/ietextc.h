#pragma once

// The text editor control: a multi-line editor of formatted text in which
// every character carries its own font, style, colours and paragraph
// alignment. The vector-object view uses it as the in-place editor of memo
// objects and, through an instance without owner, as the layout engine that
// draws a memo on its own TIECanvas (LayoutAndDraw). TIEEdit is the
// single-line in-place editor of plain text objects.
//
// Text is Unicode inside (one entry per code point, line breaks as 10).
// Each character points into a list of character formats, each distinct
// format stored once with the number of characters using it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/forms/dialog_keys.h"

class TIECanvas;

// Paragraph alignments of a character format.
constexpr uint8_t ietaLeft = 0;
constexpr uint8_t ietaRight = 1;
constexpr uint8_t ietaCenter = 2;
constexpr uint8_t ietaJustify = 3;

// One character format. Its stored form (the clipboard block and the
// vector objects' stream) is a record of 280 bytes: reference count,
// length-prefixed font name (255 bytes at most, UTF-8), height, style set,
// font colour, background colour, background brush style, alignment.
struct TIECharFormat {
    int32_t RefCount = 0;
    std::string FontName = "Arial";
    int32_t FontHeight = -13;  // negative: character height without leading
    uint8_t FontStyle = 0;     // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    TColor FontColor = clBlack;
    TColor BackColor = clWhite;
    uint8_t BackStyle = bsClear;  // TBrushStyle
    uint8_t Alignment = ietaLeft;

    // Same format: every field but the reference count.
    bool SameFormat(const TIECharFormat& Other) const;
};

constexpr size_t IECharFormatRecordSize = 280;
// The stored record of Format (its reference count included).
std::string EncodeCharFormat(const TIECharFormat& Format);
// A stored record read as untrusted bytes (exactly 280): the name cut at
// its first zero and made valid UTF-8, the height held to +-4096 and never
// 0, the style to its four bits, the brush style and alignment to their
// ranges; the reference count is read but callers recount.
TIECharFormat DecodeCharFormat(const uint8_t* Record);

// The clipboard format of formatted text, registered by InitTextControl
// (0 before).
extern const char* const IETextMemoClipboardFormatName;
uint32_t IETextMemoClipboardFormat();

// The private clipboard block of formatted text: the characters as UTF-8, a
// zero byte, then one record per character in order.
std::string BuildTextMemoBlock(const std::u32string& Text, const std::vector<TIECharFormat>& Formats);
// The block read back as untrusted input: nothing unless it is valid UTF-8
// without inner zeros, followed by its zero and exactly one record per
// character (so its size decides everything before any allocation).
struct TTextMemoContent {
    std::u32string Text;
    std::vector<TIECharFormat> Formats;  // one per character
};
std::optional<TTextMemoContent> ParseTextMemoBlock(const std::string& Block);

class TIETextControl : public TCustomControl {
public:
    // One entry of the layout cache: the measure and place of a character.
    struct TCharLayout {
        int16_t Height = 0;
        int16_t Width = 0;
        uint8_t Leading = 0;  // internal leading
        uint8_t Descent = 0;
        int32_t X = -1;
        int32_t Y = -1;
        int16_t LineHeight = 0;  // of the visual line the character lies on
    };

    explicit TIETextControl(TComponent* AOwner);
    ~TIETextControl() override;

    // Lays the text out into the back buffer (the client size) now, as a
    // paint would, without showing it.
    void Relayout() { RenderBackBuffer(); }

    // Settings (the vector view sets them directly).
    TFont* DefaultFont() { return &FDefaultFont; }
    TBrush* TextBrush() { return &FTextBrush; }
    TPen* BorderPen() { return &FBorderPen; }
    TBrush* BackBrush() { return &FBackBrush; }
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool Value) { FInsertMode = Value; }
    uint8_t Alignment() const { return FAlignment; }
    void SetAlignment(uint8_t Value) { FAlignment = Value; }
    double Zoom() const { return FZoom; }
    void SetZoom(double Value) { FZoom = Value > 0 ? Value : 1.0; }
    // Left, top, right, bottom in percent of the area's width or height.
    double Margins[4] = {0, 0, 0, 0};
    bool UniformFormat() const { return FUniformFormat; }
    void SetUniformFormat(bool Value);
    bool KeepColors = false;
    bool AutoHeight = false;
    int32_t LineSpacing = 0;
    int32_t FixedLineHeight = 0;
    bool CollectText = false;
    // With CollectText: the laid-out plain text, one line per visual line.
    const std::string& CollectedText() const { return FCollected; }
    // What lies behind the control, copied under a background that is not
    // solid (not owned).
    TBitmap* BackgroundBitmap = nullptr;
    // Fired after every mouse press and every move with the button held.
    TNotifyEvent OnCursorMoved;

    // The text and its formats. SetContent hands them over (indices must
    // point into Formats; they are checked and held in range); Prepare then
    // readies the control as after a new text.
    void SetContent(std::u32string Text, std::vector<int32_t> FormatIndices, std::vector<TIECharFormat> Formats);
    void SetText(const std::string& Utf8);
    void Prepare();
    const std::u32string& Text() const { return FText; }
    std::string TextUtf8() const;
    int32_t Length() const { return static_cast<int32_t>(FText.size()); }
    const std::vector<int32_t>& FormatIndices() const { return FIndices; }
    const std::vector<TIECharFormat>& Formats() const { return FFormats; }
    const TIECharFormat& CharFormat(int32_t Index) const;
    TIECharFormat& CurrentFormat() { return FCurrent; }
    // Removes every format no character uses, renumbering the indices.
    void CompactFormats();

    // Caret and selection (end exclusive; end 0 means none).
    int32_t CaretPos() const { return FCaret; }
    void SetCaretPos(int32_t Value);
    int32_t SelStart() const { return FSelStart; }
    int32_t SelEnd() const { return FSelEnd; }
    bool HasSelection() const { return FSelEnd > 0 && FSelEnd > FSelStart; }
    void SetSelection(int32_t Start, int32_t End);
    TRect CaretRect() const { return Bounds(FCaretX, FCaretY, 1, FCaretHeight); }
    const std::vector<TCharLayout>& LayoutCache() const { return FLayout; }

    // Editing (each keeps the reference counts and clears the layout cache
    // from the first changed character).
    void InsertChar(char32_t Ch);
    void InsertText(const std::u32string& Text);
    void DeleteChar(int32_t Index);
    void DeleteSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void ToggleStyle(uint8_t StyleBit);
    void GrowFont(int32_t Step);  // +1 grows, -1 shrinks
    void ApplyFont(const TFont& Font);
    void ApplyBackColor(TColor Color);
    void SetParagraphAlignment(uint8_t Alignment);

    // Caret moves.
    void MoveLeft();
    void MoveRight();
    void MoveWordLeft();
    void MoveWordRight();
    void MoveLineStart();
    void MoveLineEnd();
    void MoveLineUp();
    void MoveLineDown();
    void MoveDocStart() { FCaret = 0; }
    void MoveDocEnd() { FCaret = Length(); }
    // The caret at a client point (from the last layout).
    void PositionFromPoint(int32_t X, int32_t Y);
    // Selects the word under the caret (a double click).
    void SelectWord();

    // Lays the whole text out in W by H units at (X, Y), draws it on Canvas
    // and updates the layout cache and the caret; nothing unless W and H
    // are both above 1.
    void LayoutAndDraw(TIECanvas& Canvas, int32_t X, int32_t Y, int32_t W, int32_t H);

    // Clears the layout cache and asks for a paint.
    void Update() override;
    void WndProc(TMessage& Message) override;
    // The key table (after the control's OnKeyDown); tests and the
    // platform's key messages come through here.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;

    // Opens the font and colour dialogs of Ctrl+F and Ctrl+G: the platform's
    // choosers unless replaced. Each answers false when cancelled.
    std::function<bool(TFont& Font)> FontDialog;
    std::function<bool(TColor& Color)> ColorDialog;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void WMKillFocus() override;
    void WMSetFocus() override;
    void WMSize() override;
    bool WMEraseBkgnd(TCanvas& Canvas) override;

private:
    void ClearLayoutFrom(int32_t Index);
    // Lays the text out into the back buffer when the cache was cleared,
    // so that caret moves and hit tests have positions between paints.
    void EnsureLayout();
    void RenderBackBuffer();
    void PlaceCaret(int32_t LeftOffset, int32_t TopOffset);
    void AssignFormat(int32_t Index, const TIECharFormat& Format);
    int32_t Intern(const TIECharFormat& Format);
    void Release(int32_t FormatIndex);
    TIECharFormat DefaultFormat() const;
    void FormatBeforeCaret();
    void ApplyToSelection(const std::function<void(TIECharFormat&)>& Change);
    void ExtendSelection(int32_t OldCaret);
    void PaintBackground();
    bool IsSeparator(int32_t Index) const { return FText[static_cast<size_t>(Index)] <= 32; }
    void MeasureChar(TIECanvas& Canvas, int32_t Index);
    void SelectCharFont(TIECanvas& Canvas, int32_t Index);

    std::u32string FText;
    std::vector<int32_t> FIndices;
    std::vector<TIECharFormat> FFormats;
    TIECharFormat FCurrent;
    std::vector<TCharLayout> FLayout;
    int32_t FCaret = 0;
    int32_t FCaretX = 0, FCaretY = 0, FCaretHeight = 0;
    int32_t FSelStart = 0, FSelEnd = 0;
    TPoint FAnchor;
    TFont FDefaultFont;
    TBrush FTextBrush;
    TPen FBorderPen;
    TBrush FBackBrush;
    bool FInsertMode = true;
    uint8_t FAlignment = ietaLeft;
    double FZoom = 1.0;
    bool FUniformFormat = false;
    bool FFocused = false;
    std::string FCollected;
    std::unique_ptr<TBitmap> FBackBuffer;
    // Measures of the layout under way, by format (and character): most
    // characters repeat a format and a letter already measured.
    struct TMetricMemo {
        int16_t Height;
        uint8_t Leading, Descent;
    };
    std::unordered_map<int32_t, TMetricMemo> FMetricMemo;
    std::unordered_map<uint64_t, int16_t> FWidthMemo;
};

// The single-line in-place editor of plain text objects: it wants Tab and
// the navigation keys (answering WM_GETDLGCODE for them and passing them to
// its key-up handling) and never types a Tab.
class TIEEdit : public TCustomEdit {
public:
    explicit TIEEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
    void WndProc(TMessage& Message) override;

protected:
    void KeyPress(char32_t& Key) override;
};

void InitTextControl();
void DoneTextControl();
