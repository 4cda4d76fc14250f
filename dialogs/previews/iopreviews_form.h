#pragma once

// TfIOPreviews, the modal "Parameters preview" form: the picture before
// (source) and after (result) a trial save with the parameters of one
// format page, the sizes before and after, and the page's controls. The
// controls edit a working copy (previews_model.h); OK and Apply write the
// active page's values back into IOParams.
//
// Trials run on the GUI thread (the picture is one the application already
// holds); changes made by dragging a slider, and texts and tags that only
// change the file's size, are gathered and tried once the user rests a
// moment, so dragging and typing stay smooth and the size shown is always
// that of a real save.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/util/word_table.h"
#include "dialogs/previews/previews_model.h"
#include "platform/windowing/forms/forms.h"

class TButton;
class TCheckBox;
class TColorPanel;
class TComboBox;
class TEdit;
class TGroupBox;
class TImage;
class TIOParamsVals;
class TLabel;
class TPageControl;
class TProgressBar;
class TTabSheet;
class TTimer;
class TTrackBar;
class TUpDown;
class TVevuzIzView;

class TfIOPreviews : public TForm {
public:
    explicit TfIOPreviews(TComponent* AOwner);
    ~TfIOPreviews() override;

    // ---- Set by the opener before showing
    TIOParamsVals* IOParams = nullptr;
    uint16_t SelectedPages = 0;
    bool DefaultLockPreview = false;
    // Simplified pages for JPEG, TIFF and GIF, fewer choices on the others.
    bool Simplified = true;
    uint8_t MonochromeConversion = 1;
    // Resolves the automatic page; false when no page is left to show.
    bool SelectPages(uint16_t Pages);
    void ApplyLanguage(TMsgLanguage Language);

    // ---- Steps (the opener runs FormActivate before the modal loop)
    void FormActivate();
    void LoadParams();
    void ShowParams();
    // The trial of the active page, shown in the result view.
    void UpdatePreview();
    // OK: writes the active page back and closes with mrOk.
    void Button1Click();
    // Preview: a trial now.
    void Button3Click();
    // Apply: writes the active page back and stays open.
    void Button4Click();
    void PageControl1Change();
    // Repaints the background picture at the form's size in the library's
    // background style (nothing in style 0).
    void FormResize();

    TPreviewsPage ActivePage() const;
    const TPreviewsCopy& Copy() const { return FCopy; }
    // The text of the "Compressed size" value of the active page.
    std::string CompressedSizeText() const;
    std::string OriginalSizeText() const;
    // Slider and text changes wait this long for the next one before a
    // trial.
    static constexpr uint32_t TrialDelayMs = 150;
    // Trials run so far (the debounce is seen through it).
    int32_t TrialCount() const { return FTrialCount; }
    // A pending slider trial runs now (tests; the timer does it otherwise).
    void FlushPendingTrial();

    // ---- Controls
    // The background picture under every other control.
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TVevuzIzView* VevuzIz1 = nullptr;
    TVevuzIzView* VevuzIz2 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TPageControl* PageControl1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TCheckBox* chkLockPreview = nullptr;
    std::array<TTabSheet*, PreviewsPageCount> Sheets{};

    // The controls of each page (null where a page has none).
    struct TPageControls {
        TLabel* OriginalTitle = nullptr;
        TLabel* OriginalValue = nullptr;
        TLabel* CompressedTitle = nullptr;
        TLabel* CompressedValue = nullptr;
        TEdit* Quality = nullptr;         // JPEG quality, J2K rate in thousandths
        TTrackBar* QualityBar = nullptr;
        TComboBox* Colors = nullptr;
        TComboBox* Compression = nullptr;  // TIFF, BMP, PCX, PNG list; TGA uses Compressed
        TComboBox* Photometric = nullptr;  // JPEG, TIFF, J2K
        TComboBox* Dct = nullptr;
        TEdit* Smooth = nullptr;
        TUpDown* SmoothUpDown = nullptr;
        TCheckBox* Optimal = nullptr;
        TCheckBox* Progressive = nullptr;
        TCheckBox* Interlaced = nullptr;
        TCheckBox* Transparent = nullptr;
        TCheckBox* Compressed = nullptr;
        TComboBox* Filter = nullptr;
        TColorPanel* TranspColor = nullptr;
        TColorPanel* Background = nullptr;
        TEdit* ImageIndex = nullptr;
        TUpDown* ImageIndexUpDown = nullptr;
        TEdit* XPos = nullptr;
        TEdit* YPos = nullptr;
        TEdit* Delay = nullptr;
        TEdit* Name = nullptr;
        TEdit* Description = nullptr;
        TEdit* PageName = nullptr;
        TEdit* PageNumber = nullptr;
        TEdit* PageCount = nullptr;
        TGroupBox* Advanced = nullptr;
        // Titles that hide or grey out with their control.
        TLabel* TranspColorLabel = nullptr;
        TLabel* BackgroundLabel = nullptr;
        TLabel* NameLabel = nullptr;
        TLabel* DescriptionLabel = nullptr;
        TLabel* PhotometricLabel = nullptr;
    };
    std::array<TPageControls, PreviewsPageCount> Pages{};

    // Picks a colour for a colour panel (the palette of the result when it
    // has one, else the colour chooser).
    void PickColor(TColorPanel* Panel);
    std::string PaletteCancelCaption = "&Cancel";

protected:
    void Resize() override;

private:
    void CreateControls();
    void CreatePage(TPreviewsPage Page);
    // A control of a page changed: Slider tells a dragged slider.
    void ControlChanged(TObject* Sender, bool Slider);
    void ReadPage(TObject* Sender);
    void ShowTiffColors(TPageControls& C);
    // The change alters the trial's picture, or only the file's size
    // (texts and tags).
    bool ShapesTrial(const TPreviewsCopy& Before) const;
    bool ChangesFileOnly(const TPreviewsCopy& Before) const;
    void ReduceResult(TPreviewsPage Page);
    void SyncResultView();

    // The page titles the language names, by word.
    struct TWordLabel {
        TLabel* Label;
        uint8_t Word;
        bool Colon;
    };
    std::vector<TWordLabel> FWordLabels;

    TPreviewsCopy FCopy;
    bool FActivated = false;
    // The controls hold the copy (change handlers work only then).
    bool FHolding = false;
    int32_t FProgressBase = 0;
    int32_t FPhases = 1;
    int32_t FTrialCount = 0;
    bool FTrialPending = false;
    std::unique_ptr<TTimer> FTrialTimer;
};
