#pragma once

// The main window: a borderless, skinned window of fixed size where the
// user builds a list of picture files (a thumbnail grid) and converts it
// into one PDF. Everything runs on the GUI thread inside its handlers; the
// two long operations (adding, converting) pump messages between pictures
// with the action buttons disabled and the progress panel shown.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/settings/options_file.h"
#include "platform/graphics/geometry.h"
#include "platform/windowing/input/drag_emulation.h"
#include "platform/windowing/forms/forms.h"

class TImage;
class TLabel;
class TRzURLLabel;
class TRzBmpButton;
class TRzPanel;
class TRzProgressBar;
class TRzSeparator;
class TRzComboBox;
class TRzNumericEdit;
class TRzSpinEdit;
class TRzEdit;
class TVevuzIzMView;
class TVevuzIzView;
class TOpenVevuzIzDialog;
class TPopupMenu;
class TMenuItem;
class TFormShadow;
class TStrings;
class TBitmap;

// Page sizes in points of the paper items 0..11 (A0 .. 11"x17").
constexpr int32_t PaperSizeTableCount = 12;
extern const std::array<int32_t, PaperSizeTableCount> PaperWidthTable;
extern const std::array<int32_t, PaperSizeTableCount> PaperHeightTable;
// The writer's compression code of each compression item (RLE 1, G3 3,
// G4 2, JPEG 4).
extern const std::array<uint8_t, CompressionItemCount> CompressionCodeTable;
// The largest page side PDF readers open, in points (200 inches).
constexpr int32_t MaxPdfPageSide = 14400;

// The document's creator entry.
constexpr const char* PdfCreatorText = "Quirebind 1.5.5";

// Scale percent of W x H pixels, each brought to the nearest point with
// halves to the even neighbour.
TSize ScaledFirstPictureSize(int32_t W, int32_t H, int32_t Scale);

// The files of Folder (not its subfolders) whose extension a reader
// knows, in the order the desktop's file manager lists them (by name,
// numbers by value, letters without regard to case).
void ListFolder(const std::string& Folder, TStrings& List);

// The open dialog's filter: the word table's "Common Graphic Files" with
// every extension the format registry reads, its "All Files", then one
// entry per readable format (the words in the interface's language).
std::string PictureFileFilter();

// Where a picture of W x H pixels lies in a cell whose thumbnail rectangle
// is Rect (the caption's 20 rows already taken from its bottom): pictures
// smaller than the thumbnail area are centred at their own size, larger
// ones and those of no known size (0) keep Rect.
TRect SmallPictureRect(TRect Rect, int32_t W, int32_t H, int32_t ThumbWidth, int32_t ThumbHeight);

class TFrmSheafmaker : public TForm {
public:
    explicit TFrmSheafmaker(TComponent* AOwner);
    ~TFrmSheafmaker() override;

    // ---- Stored components
    TImage* ImageBk = nullptr;
    TImage* Image1 = nullptr;
    TLabel* LabelMove = nullptr;
    TLabel* Label13 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TRzURLLabel* RzURLLabel2 = nullptr;
    TRzBmpButton* BtnSysMinSize = nullptr;
    TRzBmpButton* BtnSysClose = nullptr;
    TRzBmpButton* BtnOpenFiles = nullptr;
    TRzBmpButton* BtnOpenFolder = nullptr;
    TRzBmpButton* BtnClearAll = nullptr;
    TLabel* Label14 = nullptr;
    TRzPanel* RzPanel1 = nullptr;
    TVevuzIzMView* VevuzIzMView = nullptr;
    TRzPanel* PanelState = nullptr;
    TImage* Image2 = nullptr;
    TLabel* LabelWait = nullptr;
    TRzProgressBar* RzProgressBar1 = nullptr;
    TLabel* Label15 = nullptr;
    TRzSeparator* RzSeparator1 = nullptr;
    TLabel* Label1 = nullptr;
    TRzComboBox* ComboBoxCop = nullptr;
    TLabel* Label2 = nullptr;
    TRzComboBox* ComboBoxSize = nullptr;
    TLabel* Label10 = nullptr;
    TRzNumericEdit* EditScale = nullptr;
    TLabel* Label11 = nullptr;
    TLabel* Label4 = nullptr;
    TRzSpinEdit* SpinEditWidth = nullptr;
    TLabel* Label5 = nullptr;
    TRzSpinEdit* SpinEditHeight = nullptr;
    TLabel* Label3 = nullptr;
    TRzEdit* EditTitle = nullptr;
    TLabel* Label6 = nullptr;
    TRzEdit* EditAuthor = nullptr;
    TLabel* Label7 = nullptr;
    TRzEdit* EditSubject = nullptr;
    TRzBmpButton* BtnConvert = nullptr;
    TLabel* Label12 = nullptr;
    TOpenVevuzIzDialog* OpenVevuzIzDialog1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* PM_Open = nullptr;
    TMenuItem* PM_SelOpen = nullptr;
    TMenuItem* PM_SelAll = nullptr;
    TMenuItem* PM_SelBack = nullptr;
    TMenuItem* PM_SelNone = nullptr;
    TMenuItem* PM_Del = nullptr;
    TMenuItem* PM_DelAll = nullptr;
    TMenuItem* PM_PicPro = nullptr;
    TMenuItem* PM_Pro = nullptr;

    // ---- Fields
    std::string CurPath;
    TVevuzIzView* EngineView = nullptr;
    TFormShadow* Shadow = nullptr;
    // The save dialog's title.
    std::string SaveDialogTitle;

    // ---- Methods
    void LoadOptions();
    void SaveOptions();
    void SetLanguage(uint8_t Mode);
    void UpdateStatus();
    void PaintSkin(TCanvas* Canvas, TBitmap* Template, int32_t W, int32_t H);
    void ComboBoxSizeChange(TObject* Sender);
    void AddFiles(const TStrings& List, bool Replace);
    bool AskAppendOrReplace(bool& Replace);
    // Runs a file dialog (Run: whether a choice was made); a dialog the
    // system has no memory left for is told as such, and nothing chosen.
    bool ChoseInFileDialog(const std::function<bool()>& Run);
    // The page size the paper item asks for now (for the first picture's
    // size, read from the first listed file that exists).
    TSize PageSize();
    // True while pictures are being added or converted.
    bool Busy() const { return busy_ != 0; }
    // The files the last conversion left out (unreadable pictures).
    const std::vector<std::string>& SkippedFiles() const { return skipped_; }
    // Workers that read the pictures of a conversion or of an adding, at
    // most the shared pool's size; 0 = all of them. The results are the
    // same whatever the number.
    int32_t ConvertWorkers = 0;
    int32_t AddWorkers = 0;
    // Called on a worker just before an added picture is read (tests make
    // a load fail through it).
    std::function<void(const std::string& Path)> BeforeAddedLoad;

    // ---- Event handlers
    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void LabelMoveMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void BtnSysMinSizeClick(TObject* Sender);
    void BtnSysCloseClick(TObject* Sender);
    void Label13Click(TObject* Sender);
    void BtnOpenFilesClick(TObject* Sender);
    void BtnOpenFolderClick(TObject* Sender);
    void BtnConvertClick(TObject* Sender);
    void VevuzIzMViewBeforeImageDrawEx(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TBitmap* Dest,
                                       TRect& ThumbRect);
    void VevuzIzMViewMouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
    void VevuzIzMViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void VevuzIzMViewEndDrag(TObject* Sender, TObject* Target, int32_t X, int32_t Y);
    void VevuzIzMViewDragOver(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State,
                              bool& Accept);
    void VevuzIzMViewDragDrop(TObject* Sender, TObject* Source, int32_t X, int32_t Y);
    void VevuzIzMViewDblClick(TObject* Sender);
    void PM_OpenClick(TObject* Sender);
    void PM_SelOpenClick(TObject* Sender);
    void PM_SelAllClick(TObject* Sender);
    void PM_SelBackClick(TObject* Sender);
    void PM_SelNoneClick(TObject* Sender);
    void PM_DelClick(TObject* Sender);
    void PM_DelAllClick(TObject* Sender);
    void PM_PicProClick(TObject* Sender);
    void PM_ProClick(TObject* Sender);

protected:
    void DoShow() override;
    void DoHide() override;

private:
    void CreateComponents();
    void CreateOptionControls();
    void CreateMenu();
    void SetButtonPictures(TRzBmpButton* Button, int Glyph);
    // The long-work pattern's start and end.
    void BeginLongWork(uint32_t Total, const std::string& Caption);
    void StepLongWork();
    void EndLongWork(bool ConvertButtonToo);
    // After the work: a close asked for meanwhile is carried out now.
    void FinishDeferredClose();
    void AddFile(const std::string& Path);
    std::string CurrentPath() const;
    void ConvertTo(const std::string& Target);

    int32_t busy_ = 0;
    bool closeRequested_ = false;
    std::vector<std::string> skipped_;
    // Beside each of them, the reason it is told with when the file is not
    // simply unreadable (a drawing past its limit); else empty.
    std::vector<std::string> skippedReasons_;
};

extern TFrmSheafmaker* FrmSheafmaker;
