// The parameters preview form's pages: the working copy shown in a page's
// controls, the controls read back into it with the couplings between
// them, and which changes call for a new trial.

#include <cmath>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/controls/dialog_inputs.h"
#include "dialogs/controls/dialog_pages.h"
#include "dialogs/previews/iopreviews_form.h"
#include "platform/graphics/colors.h"
#include "platform/windowing/controls/combo_box.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/loop/timer.h"
#include "views/imageview/vevuzizview.h"

namespace {

// Moves values between the working copy FCopy and the active page's controls, and decides whether
// a change needs a new trial. ShowParams writes the copy into the controls; a user's change comes
// in through ControlChanged, which remembers the old copy, lets ReadPage store the controls in
// FCopy and compares the two. With the preview locked, a change that shapes the picture is tried
// at once, while slider steps and changes to the file alone wait for the timer. While FHolding is
// false, changes the code itself makes to controls are ignored. Two small functions convert
// colours between the copy and the swatches.
TColor ToColor(TRGB C)
{
    return RGB(C.r, C.g, C.b);
}

// A swatch may hold a system colour, which ColorToRGB first turns into real components. TRGB is
// filled blue, green, red, so pure red, 0x0000FF as a TColor, becomes {0, 0, 255}.
TRGB ToRgb(TColor C)
{
    const TColor Rgb = ColorToRGB(C);
    return TRGB{GetBValue(Rgb), GetGValue(Rgb), GetRValue(Rgb)};
}

// TIFF photometric values of the full page's list.
constexpr uint8_t PhotoWhiteIsZero = 0, PhotoBlackIsZero = 1, PhotoRgb = 2, PhotoPalette = 3, PhotoCmyk = 5;

}  // namespace

// This is the size of the pixels in memory, not of a file: rows of 3000 bytes and a height of 1000
// give 3000000. The product is taken in 64 bits because a large picture can pass the 32-bit limit.
// Without a bitmap it is 0.
std::string TfIOPreviews::OriginalSizeText() const
{
    TIEBitmap* Source = VevuzIz1->GetIEBitmap();
    const int64_t Bytes = Source ? int64_t(Source->GetRowLen()) * Source->GetHeight() : 0;
    return std::to_string(Bytes) + " bytes";
}

std::string TfIOPreviews::CompressedSizeText() const
{
    const TLabel* Value = Pages[size_t(ActivePage())].CompressedValue;
    return Value ? Value->Caption() : std::string();
}

// Corrects the colour item, so both lists must already be set. CMYK and above get item 4, as do
// RGB, palette and mask when the list stood at item 0. The two grey photometrics take item 0 for
// one bit and item 2 otherwise, so BLACKISZERO with 8 bits shows item 2.
void TfIOPreviews::ShowTiffColors(TPageControls& C)
{
    // The full page's colours follow its photometric.
    const int32_t Photo = C.Photometric->ItemIndex();
    if (Photo >= PhotoCmyk)
        C.Colors->SetItemIndex(4);
    else if (Photo > PhotoBlackIsZero && C.Colors->ItemIndex() == 0)
        C.Colors->SetItemIndex(4);
    else if (Photo <= PhotoBlackIsZero)
        C.Colors->SetItemIndex(FCopy.TiffBits == 1 ? 0 : 2);
}

void TfIOPreviews::ShowParams()
{
    // Setting a control can fire its change handler. If that got through, ReadPage would read the
    // page while some controls still hold old values and spoil the copy.
    FHolding = false;
    const TPreviewsPage Page = ActivePage();
    TPageControls& C = Pages[size_t(Page)];
    const TPreviewsCopy& P = FCopy;
    if (C.OriginalValue)
        C.OriginalValue->SetCaption(OriginalSizeText());
    switch (Page) {
    case ppJPEG1:
    case ppJPEG2:
        C.Quality->SetText(std::to_string(P.JpegQuality));
        C.QualityBar->SetPosition(P.JpegQuality);
        if (Page == ppJPEG1) {
            C.Dct->SetItemIndex(P.JpegDctMethod);
            C.Smooth->SetText(std::to_string(P.JpegSmooth));
            C.Photometric->SetItemIndex(P.JpegColorSpace);
            C.Optimal->SetChecked(P.JpegOptimalHuffman);
            C.Progressive->SetChecked(P.JpegProgressive);
        }
        break;
    case ppTIFF1:
    case ppTIFF2: {
        // The items and the selected index must be made with the same flag, or the index could
        // point at another compression.
        const bool Lzw = TiffLzwListed(P);
        C.Compression->Items()->Clear();
        for (const std::string& Item : TiffCompressionItems(Lzw))
            C.Compression->Items()->Add(Item);
        C.Compression->SetItemIndex(TiffCompressionIndex(P.TiffCompression, Lzw));
        // On the simplified page the compression decides the colours: a copy with 3 samples of 8
        // bits and compression 4 becomes 1 and 1. P refers to FCopy itself, so the colour index
        // taken below already sees the new values.
        if (Page == ppTIFF2 && P.TiffCompression >= 1 && P.TiffCompression <= 4) {
            // Fax compressions are bilevel, JPEG true colour; the list
            // then shows what the copy now holds.
            FCopy.TiffSamples = 1;
            FCopy.TiffBits = 1;
        } else if (Page == ppTIFF2 && P.TiffCompression == 7) {
            FCopy.TiffSamples = 3;
            FCopy.TiffBits = 8;
        }
        C.Colors->SetItemIndex(PreviewsColorIndex(Page, P.TiffSamples, P.TiffBits));
        if (Page == ppTIFF1) {
            C.ImageIndex->SetText(std::to_string(P.TiffImageIndex));
            C.Photometric->SetItemIndex(std::min<int32_t>(P.TiffPhotometric, 7));
            ShowTiffColors(C);
            C.XPos->SetText(std::to_string(P.TiffXPos));
            C.YPos->SetText(std::to_string(P.TiffYPos));
            C.Name->SetText(P.TiffDocumentName);
            C.Description->SetText(P.TiffImageDescription);
            C.PageName->SetText(P.TiffPageName);
            C.PageNumber->SetText(std::to_string(P.TiffPageNumber));
            C.PageCount->SetText(std::to_string(P.TiffPageCount));
        }
        break;
    }
    case ppGIF1:
    case ppGIF2:
        C.Colors->SetItemIndex(PreviewsColorIndex(Page, 1, P.GifBits));
        if (Page == ppGIF1) {
            C.ImageIndex->SetText(std::to_string(P.GifImageIndex));
            C.Transparent->SetChecked(P.GifFlagTranspColor);
            C.TranspColor->SetColor(ToColor(P.GifTranspColor));
            C.TranspColor->SetEnabled(P.GifFlagTranspColor);
            C.TranspColorLabel->SetEnabled(P.GifFlagTranspColor);
            C.Interlaced->SetChecked(P.GifInterlaced);
            C.Background->SetColor(ToColor(P.GifBackground));
            C.Delay->SetText(std::to_string(P.GifDelayTime));
            C.XPos->SetText(std::to_string(P.GifXPos));
            C.YPos->SetText(std::to_string(P.GifYPos));
        }
        break;
    case ppBMP:
    case ppPCX:
        C.Compression->SetItemIndex((Page == ppBMP ? P.BmpCompression : P.PcxCompression) != 0 ? 1 : 0);
        C.Colors->SetItemIndex(PreviewsColorIndex(Page, P.Samples, P.Bits));
        break;
    case ppPNG:
        C.Colors->SetItemIndex(PreviewsColorIndex(Page, P.Samples, P.Bits));
        C.Background->SetColor(ToColor(P.PngBackground));
        C.Filter->SetItemIndex(std::min<int32_t>(P.PngFilter, 2));
        C.Interlaced->SetChecked(P.PngInterlaced);
        C.Compression->SetItemIndex(std::clamp(P.PngCompression, 0, 9));
        break;
    case ppTGA:
        C.Colors->SetItemIndex(PreviewsColorIndex(Page, P.Samples, P.Bits));
        C.Background->SetColor(ToColor(P.TgaKeyColor));
        C.Compressed->SetChecked(P.TgaCompressed);
        C.Name->SetText(P.TgaJobName);
        C.Description->SetText(P.TgaImageId);
        break;
    case ppJ2K:
        // The copy holds a fraction and the page shows thousandths, so 0.25 reads 250.
        C.Quality->SetText(std::to_string(int32_t(std::lround(P.J2kRate * 1000))));
        C.QualityBar->SetPosition(int32_t(P.J2kRate * 1000));
        C.Photometric->SetItemIndex(std::min<int32_t>(P.J2kColorSpace, 2));
        break;
    default:
        break;
    }
    FHolding = true;
}

// A field added to the copy belongs in this list or in ChangesFileOnly, or editing it starts no
// trial. The image indexes are in neither, so a new index is stored but not tried.
bool TfIOPreviews::ShapesTrial(const TPreviewsCopy& B) const
{
    const TPreviewsCopy& A = FCopy;
    return A.JpegQuality != B.JpegQuality || A.JpegColorSpace != B.JpegColorSpace ||
           A.JpegDctMethod != B.JpegDctMethod || A.JpegSmooth != B.JpegSmooth ||
           A.JpegOptimalHuffman != B.JpegOptimalHuffman || A.JpegProgressive != B.JpegProgressive ||
           A.TiffCompression != B.TiffCompression || A.TiffPhotometric != B.TiffPhotometric ||
           A.TiffSamples != B.TiffSamples || A.TiffBits != B.TiffBits || A.GifBits != B.GifBits ||
           A.GifInterlaced != B.GifInterlaced || A.BmpCompression != B.BmpCompression ||
           A.PcxCompression != B.PcxCompression || A.Samples != B.Samples || A.Bits != B.Bits ||
           A.PngInterlaced != B.PngInterlaced || A.PngFilter != B.PngFilter ||
           A.PngCompression != B.PngCompression || A.TgaCompressed != B.TgaCompressed ||
           A.J2kRate != B.J2kRate || A.J2kColorSpace != B.J2kColorSpace;
}

// Sender matters where controls drive one another: the one the user touched wins and the other is
// adjusted. Such a coupling has to be settled before the page's fields are read into the copy.
void TfIOPreviews::ReadPage(TObject* Sender)
{
    const TPreviewsPage Page = ActivePage();
    TPageControls& C = Pages[size_t(Page)];
    TPreviewsCopy& P = FCopy;
    auto Number = [](TEdit* Edit, int32_t Fallback) { return PreviewsNumber(Edit->Text(), Fallback); };
    switch (Page) {
    case ppJPEG1:
    case ppJPEG2:
        // The edit and the bar follow each other; the bar holds the value.
        if (Sender == C.Quality) {
            C.QualityBar->SetPosition(Number(C.Quality, 50));
            return;  // the bar's change reads the page
        }
        // The text is rewritten only when it reads as another number, so a typed 80 that moved the
        // bar to 80 is left as it is. FHolding is off meanwhile, or the new text would come back
        // as a change of the edit.
        if (Sender == C.QualityBar && Number(C.Quality, 50) != C.QualityBar->Position()) {
            const bool Holding = FHolding;
            FHolding = false;
            C.Quality->SetText(std::to_string(C.QualityBar->Position()));
            FHolding = Holding;
        }
        P.JpegQuality = C.QualityBar->Position();
        if (Page == ppJPEG1) {
            // A list with no selection gives -1, which would become 255 as a uint8_t; it is taken
            // as 0 instead.
            P.JpegColorSpace = uint8_t(std::max(C.Photometric->ItemIndex(), 0));
            P.JpegDctMethod = uint8_t(std::max(C.Dct->ItemIndex(), 0));
            P.JpegOptimalHuffman = C.Optimal->Checked();
            P.JpegSmooth = Number(C.Smooth, 0);
            P.JpegProgressive = C.Progressive->Checked();
        }
        break;
    case ppJ2K:
        if (Sender == C.Quality) {
            const int32_t Rate = Number(C.Quality, 1000);
            if (Rate != C.QualityBar->Position())
                C.QualityBar->SetPosition(Rate);
            return;
        }
        // The bar counts thousandths, so position 250 is stored as 0.25.
        P.J2kRate = C.QualityBar->Position() / 1000.0;
        P.J2kColorSpace = uint8_t(std::max(C.Photometric->ItemIndex(), 0));
        if (Sender == C.QualityBar) {
            const bool Holding = FHolding;
            FHolding = false;
            C.Quality->SetText(std::to_string(int32_t(std::lround(P.J2kRate * 1000))));
            FHolding = Holding;
        }
        break;
    case ppTIFF1: {
        // The photometric and the colours correct each other below. With FHolding on, each
        // correction would start a nested read of the page.
        FHolding = false;
        if (Sender == C.Photometric) {
            const int32_t Photo = C.Photometric->ItemIndex();
            // A grey photometric keeps item 0 but pulls any other colours to item 2. RGB, CMYK and
            // above need item 4, a palette takes item 2, and TRANSPMASK leaves the colours alone.
            if (Photo <= PhotoBlackIsZero && C.Colors->ItemIndex() > 0)
                C.Colors->SetItemIndex(2);
            else if (Photo == PhotoRgb || Photo >= PhotoCmyk)
                C.Colors->SetItemIndex(4);
            else if (Photo == PhotoPalette)
                C.Colors->SetItemIndex(2);
        } else if (Sender == C.Colors) {
            const int32_t Colors = C.Colors->ItemIndex();
            const int32_t Photo = C.Photometric->ItemIndex();
            // The reverse direction: item 0 forces BLACKISZERO unless a grey photometric is
            // already chosen, and item 1 forces the palette. Item 2 fits grey as well as palette,
            // so it turns RGB (2) into palette (3) but leaves BLACKISZERO (1).
            if (Colors == 0 && Photo > PhotoBlackIsZero)
                C.Photometric->SetItemIndex(PhotoBlackIsZero);
            else if (Colors == 1)
                C.Photometric->SetItemIndex(PhotoPalette);
            else if (Colors == 2 && (Photo == PhotoRgb || Photo > PhotoPalette))
                C.Photometric->SetItemIndex(PhotoPalette);
        }
        FHolding = true;
        P.TiffCompression = TiffCompressionValue(C.Compression->ItemIndex(), TiffLzwListed(P));
        P.TiffPhotometric = uint8_t(std::max(C.Photometric->ItemIndex(), 0));
        std::tie(P.TiffSamples, P.TiffBits) = PreviewsColorValue(Page, C.Colors->ItemIndex());
        // CMYK has four channels, which overrides what the colour list gave just above, so this
        // has to come after it.
        if (P.TiffPhotometric == PhotoCmyk)
            std::tie(P.TiffSamples, P.TiffBits) = std::pair<int32_t, int32_t>{4, 8};
        P.TiffImageIndex = Number(C.ImageIndex, 0);
        P.TiffXPos = Number(C.XPos, 0);
        P.TiffYPos = Number(C.YPos, 0);
        P.TiffDocumentName = C.Name->Text();
        P.TiffImageDescription = C.Description->Text();
        P.TiffPageName = C.PageName->Text();
        P.TiffPageNumber = Number(C.PageNumber, 0);
        P.TiffPageCount = Number(C.PageCount, 0);
        break;
    }
    case ppTIFF2: {
        // Taken before the copy changes, so that the indexes in this case are all decoded with the
        // same flag.
        const bool Lzw = TiffLzwListed(P);
        FHolding = false;
        if (Sender == C.Compression) {
            const uint8_t Value = TiffCompressionValue(C.Compression->ItemIndex(), Lzw);
            // This page has no photometric control, so the matching value goes straight into the
            // copy. The fax compressions, 1 to 4, go with one-bit colour, and JPEG, 7, with item 3
            // and YCbCr (6).
            if (Value >= 1 && Value <= 4) {
                C.Colors->SetItemIndex(0);
                P.TiffPhotometric = PhotoBlackIsZero;
            } else if (Value == 7) {
                C.Colors->SetItemIndex(3);
                P.TiffPhotometric = 6;
            }
        } else if (Sender == C.Colors) {
            const auto [Samples, Bits] = PreviewsColorValue(Page, C.Colors->ItemIndex());
            const uint8_t Value = TiffCompressionValue(C.Compression->ItemIndex(), Lzw);
            // Colours that the compression cannot carry reset it to item 0: fax with more than 1
            // bit, or JPEG with anything but 3 samples of 8 bits.
            if (Bits > 1 && Value >= 1 && Value <= 4)
                C.Compression->SetItemIndex(0);
            if (Value == 7 && !(Samples == 3 && Bits == 8))
                C.Compression->SetItemIndex(0);
            // A colour choice leaves the fax photometric behind.
            if (Samples == 3 && P.TiffPhotometric <= PhotoBlackIsZero)
                P.TiffPhotometric = PhotoRgb;
        }
        FHolding = true;
        // Both lists are read again, because either may have been corrected above.
        P.TiffCompression = TiffCompressionValue(C.Compression->ItemIndex(), Lzw);
        std::tie(P.TiffSamples, P.TiffBits) = PreviewsColorValue(Page, C.Colors->ItemIndex());
        break;
    }
    case ppGIF1:
    case ppGIF2:
        // The list starts at one bit, so item 3 means 4 bits, or 16 colours.
        P.GifBits = C.Colors->ItemIndex() + 1;
        if (Page == ppGIF1) {
            P.GifInterlaced = C.Interlaced->Checked();
            P.GifImageIndex = Number(C.ImageIndex, 0);
            P.GifXPos = Number(C.XPos, 0);
            P.GifYPos = Number(C.YPos, 0);
            P.GifDelayTime = Number(C.Delay, 0);
            P.GifFlagTranspColor = C.Transparent->Checked();
            C.TranspColor->SetEnabled(P.GifFlagTranspColor);
            C.TranspColorLabel->SetEnabled(P.GifFlagTranspColor);
            P.GifTranspColor = ToRgb(C.TranspColor->Color());
            P.GifBackground = ToRgb(C.Background->Color());
        }
        break;
    case ppBMP:
    case ppPCX:
        std::tie(P.Samples, P.Bits) = PreviewsColorValue(Page, C.Colors->ItemIndex());
        (Page == ppBMP ? P.BmpCompression : P.PcxCompression) = C.Compression->ItemIndex() != 0 ? 1 : 0;
        break;
    case ppPNG:
        std::tie(P.Samples, P.Bits) = PreviewsColorValue(Page, C.Colors->ItemIndex());
        P.PngInterlaced = C.Interlaced->Checked();
        P.PngFilter = uint8_t(std::max(C.Filter->ItemIndex(), 0));
        P.PngCompression = std::max(C.Compression->ItemIndex(), 0);
        P.PngBackground = ToRgb(C.Background->Color());
        break;
    case ppTGA:
        std::tie(P.Samples, P.Bits) = PreviewsColorValue(Page, C.Colors->ItemIndex());
        P.TgaCompressed = C.Compressed->Checked();
        P.TgaJobName = C.Name->Text();
        P.TgaImageId = C.Description->Text();
        P.TgaKeyColor = ToRgb(C.Background->Color());
        break;
    default:
        break;
    }
}

// ControlChanged asks this after ShapesTrial, so a change found only here waits for the timer,
// whichever control it came from.
bool TfIOPreviews::ChangesFileOnly(const TPreviewsCopy& B) const
{
    const TPreviewsCopy& A = FCopy;
    auto Same = [](TRGB X, TRGB Y) { return X.r == Y.r && X.g == Y.g && X.b == Y.b; };
    return A.TiffXPos != B.TiffXPos || A.TiffYPos != B.TiffYPos || A.TiffDocumentName != B.TiffDocumentName ||
           A.TiffImageDescription != B.TiffImageDescription || A.TiffPageName != B.TiffPageName ||
           A.TiffPageNumber != B.TiffPageNumber || A.TiffPageCount != B.TiffPageCount || A.GifXPos != B.GifXPos ||
           A.GifYPos != B.GifYPos || A.GifDelayTime != B.GifDelayTime ||
           A.GifFlagTranspColor != B.GifFlagTranspColor || !Same(A.GifTranspColor, B.GifTranspColor) ||
           !Same(A.GifBackground, B.GifBackground) || !Same(A.PngBackground, B.PngBackground) ||
           !Same(A.TgaKeyColor, B.TgaKeyColor) || A.TgaJobName != B.TgaJobName || A.TgaImageId != B.TgaImageId;
}

// The copy is updated whether or not the preview is locked; the lock decides only about trials,
// and Apply becomes available either way.
void TfIOPreviews::ControlChanged(TObject* Sender, bool Slider)
{
    if (!FHolding)
        return;
    const TPreviewsCopy Before = FCopy;
    ReadPage(Sender);
    if (FActivated && chkLockPreview->Checked()) {
        // A typed quality comes through twice. The bar it moves makes a nested call that stores
        // the value and arms the timer; the outer call still differs from its own Before with
        // Slider false, so it stops the timer and tries at once.
        if (ShapesTrial(Before) && !Slider) {
            FTrialPending = false;
            FTrialTimer->SetEnabled(false);
            UpdatePreview();
        } else if (ShapesTrial(Before) || ChangesFileOnly(Before)) {
            // A dragged slider, or text and tags that change only the
            // file's size: one trial once the user rests.
            FTrialPending = true;
            // Switching off and on restarts the wait: with changes 100 ms apart, one trial runs
            // 150 ms after the last of them.
            FTrialTimer->SetEnabled(false);
            FTrialTimer->SetEnabled(true);
        }
    }
    Button4->SetEnabled(true);
}
