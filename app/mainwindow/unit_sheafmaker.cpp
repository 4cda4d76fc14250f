/*
 * Builds the main window and its controls in code, wires their events to the form's handlers, and
 * keeps the options, the status line, the skin and the long-work state in step. The constructor
 * creates the components first and then calls FormCreate, which loads the stored options, sets the
 * texts, refreshes the status and paints the skin, in that order. BeginLongWork and EndLongWork
 * bracket a long operation and count it in busy_; StepLongWork pumps messages between them, so a
 * close can arrive in the middle. FormCloseQuery holds such a close back, and FinishDeferredClose
 * queues it once the count is zero again.
 */
#include "app/mainwindow/unit_sheafmaker.h"

#include <cmath>
#include <exception>

#include "app/settings/app_folders.h"
#include "app/shadow/form_shadow.h"
#include "app/skin/skin_pictures.h"
#include "app/texts/failure_texts.h"
#include "app/texts/interface_texts.h"
#include "app/texts/product_info.h"
#include "controls/buttons/RzBmpBtn.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/edits/RzEdit.h"
#include "controls/edits/RzSpnEdt.h"
#include "controls/labels/RzLabel.h"
#include "controls/panels/RzPanel.h"
#include "controls/progress/RzPrgres.h"
#include "controls/separator/RzBckgnd.h"
#include "dialogs/open/ieopensavedlg.h"
#include "platform/graphics/region.h"
#include "platform/system/exceptions.h"
#include "platform/system/rounding.h"
#include "platform/system/shell.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/forms/popup_menu.h"
#include "platform/windowing/loop/queued_calls.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"

// Set at the start of FormCreate and cleared by the destructor, so it is null before the window is
// built and after it is gone.
TFrmSheafmaker* FrmSheafmaker = nullptr;

// Indexed by the item of ComboBoxSize, together with PaperHeightTable: item 4 (A4) gives 595 x 842
// and item 10 (ledger) gives 1224 x 792. The combo's items 12 and 13 have no entry, so an index
// needs a check against PaperSizeTableCount before it is used here.
const std::array<int32_t, PaperSizeTableCount> PaperWidthTable = {2380, 1684, 1190, 842, 595, 421,
                                                                  297,  501,  612,  612, 1224, 792};
const std::array<int32_t, PaperSizeTableCount> PaperHeightTable = {3368, 2380, 1684, 1190, 842, 595,
                                                                   421,  709,  792,  1008, 792, 1224};
// Follows the order in which CreateOptionControls fills ComboBoxCop: item 2, G4Fax, gives code 2,
// and item 3, Jpeg, gives code 4. A change of order in one needs the same change in the other.
const std::array<uint8_t, CompressionItemCount> CompressionCodeTable = {1, 3, 2, 4};

namespace {

constexpr TColor kFrameBlue = RGB(2, 127, 186);
constexpr TColor kEditFrame = RGB(220, 160, 101);
constexpr TColor kFlatButton = RGB(243, 210, 141);
// Shared by the grid, its thumbnails and PanelState, so the progress panel blends into the grid.
// The progress bar's back colour writes the same three numbers out and has to be changed with it.
constexpr TColor kGridBack = RGB(247, 245, 248);

// The parent is also the owner here, unlike the other controls, which the form owns whatever their
// parent: LabelWait, for one, belongs to PanelState.
TLabel* NewLabel(TWinControl* Parent, int32_t X, int32_t Y, const std::string& Caption, TColor Colour = clBlack)
{
    auto* label = new TLabel(Parent);
    label->SetParent(Parent);
    label->SetTransparent(true);
    label->SetLeft(X);
    label->SetTop(Y);
    label->SetCaption(Caption);
    label->Font()->SetColor(Colour);
    return label;
}

void StyleFrame(TRzEdit* Edit)
{
    Edit->SetFrameColor(kEditFrame);
    Edit->SetFrameVisible(true);
}

}  // namespace

TFrmSheafmaker::TFrmSheafmaker(TComponent* AOwner) : TForm(AOwner)
{
    BeginLoading();
    SetName("FrmSheafmaker");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 782, 516);
    Font()->SetName("Tahoma");
    Font()->SetSize(8);
    CreateComponents();
    EndLoading();
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    // Comes last because it reads and paints the components made above.
    FormCreate(this);
}

TFrmSheafmaker::~TFrmSheafmaker()
{
    // Another form may have taken the global over meanwhile; only this form's own entry is
    // cleared.
    if (FrmSheafmaker == this)
        FrmSheafmaker = nullptr;
    // The shadow was made without an owner, so the form has to delete it. After a normal close
    // FormClose has already done so and left null, which delete accepts.
    delete Shadow;
    Shadow = nullptr;
}

// Glyph is an int because the class declaration does not know TSkinGlyph. Callers convert with
// int() and the value is cast back here unchecked, so it has to come from that enumeration.
void TFrmSheafmaker::SetButtonPictures(TRzBmpButton* Button, int Glyph)
{
    TBitmap up, hot, disabled;
    DrawSkinGlyph(up, static_cast<TSkinGlyph>(Glyph), false);
    DrawSkinGlyph(hot, static_cast<TSkinGlyph>(Glyph), true);
    DrawSkinGlyphDisabled(disabled, static_cast<TSkinGlyph>(Glyph));
    // Olive is the colour the button leaves out when it draws; a glyph that used it as ink would
    // show holes there.
    Button->Bitmaps()->SetTransparentColor(clOlive);
    Button->Bitmaps()->SetUp(up);
    Button->Bitmaps()->SetHot(hot);
    Button->Bitmaps()->SetDisabled(disabled);
}

void TFrmSheafmaker::CreateComponents()
{
    ImageBk = new TImage(this);
    ImageBk->SetParent(this);
    ImageBk->SetBounds(0, 0, 782, 516);
    ImageBk->SetTransparent(true);

    // Has no parent and stays hidden: it only holds the template bitmap that FormCreate hands to
    // PaintSkin.
    Image1 = new TImage(this);
    Image1->SetVisible(false);
    DrawSkinTemplate(*Image1->Picture()->Bitmap());

    // Covers the top 112 rows as the handle for moving the window, in place of the title bar that
    // bsNone takes away.
    LabelMove = new TLabel(this);
    LabelMove->SetParent(this);
    LabelMove->SetAutoSize(false);
    LabelMove->SetTransparent(true);
    LabelMove->SetAlign(alTop);
    LabelMove->SetHeight(112);
    LabelMove->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
        LabelMoveMouseDown(S, B, Sh, X, Y);
    };

    // Lies over the left 257 pixels of that strip, so a click there opens the web page.
    Label13 = new TLabel(this);
    Label13->SetParent(this);
    Label13->SetAutoSize(false);
    Label13->SetTransparent(true);
    Label13->SetBounds(0, 0, 257, 113);
    Label13->SetShowHint(true);
    Label13->OnClick = [this](TObject* S) { Label13Click(S); };

    Label8 = NewLabel(this, 90, 90, "", clWhite);
    Label8->Font()->SetName("Arial");
    Label8->Font()->SetSize(8);
    Label9 = NewLabel(this, 330, 495, "", clWhite);

    RzURLLabel2 = new TRzURLLabel(this);
    RzURLLabel2->SetParent(this);
    RzURLLabel2->SetTransparent(true);
    RzURLLabel2->SetAlignment(taRightJustify);
    RzURLLabel2->Font()->SetColor(clWhite);
    RzURLLabel2->Font()->SetStyle(TFontStyles{fsUnderline});
    RzURLLabel2->SetVisitedColor(clWhite);
    RzURLLabel2->SetUnvisitedColor(clWhite);

    BtnSysMinSize = new TRzBmpButton(this);
    BtnSysMinSize->SetParent(this);
    BtnSysMinSize->SetBounds(694, 1, 33, 20);
    BtnSysMinSize->SetHint("最小化");
    BtnSysMinSize->SetShowHint(true);
    SetButtonPictures(BtnSysMinSize, int(TSkinGlyph::Minimize));
    BtnSysMinSize->OnClick = [this](TObject* S) { BtnSysMinSizeClick(S); };

    BtnSysClose = new TRzBmpButton(this);
    BtnSysClose->SetParent(this);
    BtnSysClose->SetBounds(727, 1, 47, 20);
    BtnSysClose->SetHint("关闭");
    BtnSysClose->SetShowHint(true);
    SetButtonPictures(BtnSysClose, int(TSkinGlyph::Close));
    BtnSysClose->OnClick = [this](TObject* S) { BtnSysCloseClick(S); };

    // Makes one of the 100 x 82 buttons with its picture below the caption. The click handler is
    // left to the caller, which sets it on the returned button.
    auto bigButton = [this](int32_t X, int32_t Y, const char* Caption, TSkinGlyph Glyph, TColor Text) {
        auto* b = new TRzBmpButton(this);
        b->SetParent(this);
        SetButtonPictures(b, int(Glyph));
        b->SetBounds(X, Y, 100, 82);
        b->SetLayout(blGlyphBottom);
        b->SetMargin(7);
        b->SetCaption(Caption);
        b->Font()->SetColor(Text);
        return b;
    };
    BtnOpenFiles = bigButton(268, 28, "选择图片文件", TSkinGlyph::OpenFiles, clWhite);
    BtnOpenFiles->OnClick = [this](TObject* S) { BtnOpenFilesClick(S); };
    BtnOpenFolder = bigButton(374, 28, "打开文件夹", TSkinGlyph::OpenFolder, clWhite);
    BtnOpenFolder->OnClick = [this](TObject* S) { BtnOpenFolderClick(S); };

    BtnClearAll = new TRzBmpButton(this);
    BtnClearAll->SetParent(this);
    SetButtonPictures(BtnClearAll, int(TSkinGlyph::ClearAll));
    BtnClearAll->SetBounds(480, 63, 27, 27);
    BtnClearAll->SetHint("清空列表");
    BtnClearAll->SetShowHint(true);
    // The same handler as the menu's PM_DelAll, so both ways of emptying the list behave alike.
    BtnClearAll->OnClick = [this](TObject* S) { PM_DelAllClick(S); };

    Label14 = NewLabel(this, 16, 118, "图片文件");

    RzPanel1 = new TRzPanel(this);
    RzPanel1->SetParent(this);
    RzPanel1->SetBounds(10, 136, 551, 344);
    RzPanel1->SetBorderOuter(fsFlatRounded);
    RzPanel1->SetColor(RGB(219, 228, 237));
    RzPanel1->SetFlatColor(kFrameBlue);

    // Owned by the form but placed inside RzPanel1, which it fills, so its coordinates are the
    // panel's and not the form's.
    VevuzIzMView = new TVevuzIzMView(this);
    VevuzIzMView->SetParent(RzPanel1);
    VevuzIzMView->SetAlign(alClient);
    VevuzIzMView->SetBorderStyle(bsNone);
    VevuzIzMView->SetThreadPoolSize(0);
    VevuzIzMView->SetStoreType(ietThumb);
    VevuzIzMView->SetThumbWidth(80);
    VevuzIzMView->SetThumbHeight(80);
    VevuzIzMView->SetHorizBorder(6);
    VevuzIzMView->SetVertBorder(6);
    VevuzIzMView->SetStyle(iemsFlat);
    VevuzIzMView->SetGridWidth(-1);
    VevuzIzMView->SetBackground(kGridBack);
    VevuzIzMView->SetThumbnailsBackground(kGridBack);
    VevuzIzMView->SetThumbnailsBorderColor(clSilver);
    VevuzIzMView->SetSelectionWidth(3);
    VevuzIzMView->SetSelectionColor(kFrameBlue);
    VevuzIzMView->SetEnableMultiSelect(true);
    VevuzIzMView->SetRemoveCorrupted(true);
    // A picture the program itself could not read tells why in its cell,
    // in the words the adding and the conversion use.
    VevuzIzMView->UnreadWords = [](const std::exception_ptr& Failure) { return FailureText(Failure); };
    VevuzIzMView->SetShowHint(true);
    // The set of the grid's own mouse actions is empty: presses, moves and drags are left to the
    // form's handlers wired below.
    VevuzIzMView->SetMouseInteract({});
    VevuzIzMView->OnBeforeImageDrawEx = [this](TObject* S, int32_t i, int32_t L, int32_t T, TBitmap* D, TRect& R) {
        VevuzIzMViewBeforeImageDrawEx(S, i, L, T, D, R);
    };
    VevuzIzMView->OnDblClick = [this](TObject* S) { VevuzIzMViewDblClick(S); };
    VevuzIzMView->OnDragDrop = [this](TObject* S, TObject* Src, int32_t X, int32_t Y) {
        VevuzIzMViewDragDrop(S, Src, X, Y);
    };
    VevuzIzMView->OnDragOver = [this](TObject* S, TObject* Src, int32_t X, int32_t Y, TDragState St, bool& A) {
        VevuzIzMViewDragOver(S, Src, X, Y, St, A);
    };
    VevuzIzMView->OnEndDrag = [this](TObject* S, TObject* T, int32_t X, int32_t Y) {
        VevuzIzMViewEndDrag(S, T, X, Y);
    };
    VevuzIzMView->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
        VevuzIzMViewMouseDown(S, B, Sh, X, Y);
    };
    VevuzIzMView->OnMouseMove = [this](TObject* S, TShiftState Sh, int32_t X, int32_t Y) {
        VevuzIzMViewMouseMove(S, Sh, X, Y);
    };

    // Sits inside RzPanel1 beside the grid it covers, hidden until BeginLongWork shows it and
    // brings it to the front.
    PanelState = new TRzPanel(this);
    PanelState->SetParent(RzPanel1);
    PanelState->SetBounds(132, 77, 271, 52);  // 142, 213 on the form
    PanelState->SetBorderOuter(fsNone);
    PanelState->SetColor(kGridBack);
    PanelState->SetVisible(false);
    Image2 = new TImage(this);
    Image2->SetParent(PanelState);
    Image2->SetBounds(0, 0, 271, 52);
    DrawProgressPanel(*Image2->Picture()->Bitmap());
    LabelWait = NewLabel(PanelState, 30, 17, "", clWhite);
    RzProgressBar1 = new TRzProgressBar(this);
    RzProgressBar1->SetParent(PanelState);
    RzProgressBar1->SetBounds(30, 34, 219, 11);
    RzProgressBar1->SetBarColor(RGB(60, 168, 210));
    RzProgressBar1->SetBackColor(RGB(247, 245, 248));
    RzProgressBar1->SetShowPercent(false);

    CreateOptionControls();

    BtnConvert = bigButton(669, 352, "开始转换", TSkinGlyph::Convert, clBlack);
    BtnConvert->OnClick = [this](TObject* S) { BtnConvertClick(S); };

    Label12 = NewLabel(this, 13, 495, "", clWhite);

    OpenVevuzIzDialog1 = new TOpenVevuzIzDialog(this);
    // The filter is the program's own, assigned below from PictureFileFilter, so the dialog is
    // told not to set one.
    OpenVevuzIzDialog1->AutoSetFilter = false;
    OpenVevuzIzDialog1->MsgLanguage = LibraryWordsLanguage;
    OpenVevuzIzDialog1->ShowAllFrames = false;
    OpenVevuzIzDialog1->Options = TOpenOptions{ofHideReadOnly, ofAllowMultiSelect, ofEnableSizing};
    OpenVevuzIzDialog1->Title = "选择图片文件";
    OpenVevuzIzDialog1->Filter = PictureFileFilter();
    SaveDialogTitle = "保存为";

    CreateMenu();
}

// The values set here are only starting ones: LoadOptions overwrites the compression, paper,
// scale, width and height. Title, author and subject begin empty and are not part of the stored
// options.
void TFrmSheafmaker::CreateOptionControls()
{
    Label15 = NewLabel(this, 569, 118, "PDF文件");
    RzSeparator1 = new TRzSeparator(this);
    RzSeparator1->SetParent(this);
    RzSeparator1->SetBounds(569, 136, 200, 1);
    RzSeparator1->SetHighlightColor(kFrameBlue);
    RzSeparator1->SetShowGradient(true);

    auto combo = [this](int32_t X, int32_t Y, int32_t W) {
        auto* c = new TRzComboBox(this);
        c->SetParent(this);
        c->SetStyle(csDropDownList);
        c->SetBounds(X, Y, W, c->Height());
        c->SetFrameColor(kEditFrame);
        c->SetFrameVisible(true);
        c->SetFlatButtons(true);
        c->SetFlatButtonColor(kFlatButton);
        return c;
    };
    Label1 = NewLabel(this, 578, 151, "压缩:");
    ComboBoxCop = combo(576, 168, 194);
    for (const char* item : {"RLE", "G3Fax", "G4Fax", "Jpeg"})
        ComboBoxCop->Items()->Add(item);
    ComboBoxCop->SetItemIndex(3);

    Label2 = NewLabel(this, 578, 196, "纸张:");
    ComboBoxSize = combo(576, 212, 193);
    ComboBoxSize->SetDropDownCount(20);
    // Items 0 to 11 have to keep the order of the paper tables. Items 12 (size of the first
    // picture) and 13 (custom) are known by their index in ComboBoxSizeChange and SetLanguage, so
    // an item inserted before them would need changes in those places too.
    for (const char* item : {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "B5", "letter (8.5\"x11\")",
                             "Legal (8.5\"x14\")", "ledger (17\"x11\")", "11\"x17\"", "第一副图片尺寸", "自定义"})
        ComboBoxSize->Items()->Add(item);
    ComboBoxSize->SetItemIndex(4);
    ComboBoxSize->OnChange = [this](TObject* S) { ComboBoxSizeChange(S); };

    Label10 = NewLabel(this, 586, 242, "比例:");
    // A percentage from 1 to 10000. The field may be left blank and then counts as 100, so
    // clearing it means the picture's own size and not a scale of zero.
    EditScale = new TRzNumericEdit(this);
    EditScale->SetParent(this);
    EditScale->SetBounds(616, 238, 50, EditScale->Height());
    EditScale->SetMin(1);
    EditScale->SetMax(10000);
    EditScale->SetAllowBlank(true);
    EditScale->SetBlankValue(100);
    EditScale->SetIntegersOnly(true);
    EditScale->SetDisplayFormat(",0");
    EditScale->SetValue(100);
    StyleFrame(EditScale);
    Label11 = NewLabel(this, 669, 242, "%");

    // Makes a width or height field. A blank one counts as 1, the lower limit, so neither side of
    // a custom page becomes zero.
    auto spin = [this](int32_t X, int32_t Value) {
        auto* s = new TRzSpinEdit(this);
        s->SetParent(this);
        s->SetBounds(X, 238, 50, s->Height());
        s->SetMin(1);
        s->SetMax(1000000);
        s->SetAllowBlank(true);
        s->SetBlankValue(1);
        s->SetAllowKeyEdit(true);
        s->SetValue(Value);
        s->SetFrameColor(kEditFrame);
        s->SetFrameVisible(true);
        s->SetFlatButtons(true);
        s->SetFlatButtonColor(kFlatButton);
        return s;
    };
    // Takes the same place as the scale's label and field (586 and 616, row 242).
    // ComboBoxSizeChange shows at most one of the two groups, so they do not overlap on the
    // screen.
    Label4 = NewLabel(this, 586, 242, "宽度:");
    SpinEditWidth = spin(616, 800);
    Label5 = NewLabel(this, 689, 242, "高度:");
    SpinEditHeight = spin(719, 600);

    auto edit = [this](int32_t Y) {
        auto* e = new TRzEdit(this);
        e->SetParent(this);
        e->SetBounds(616, Y, 153, e->Height());
        StyleFrame(e);
        return e;
    };
    Label3 = NewLabel(this, 586, 270, "标题:");
    EditTitle = edit(266);
    Label6 = NewLabel(this, 586, 296, "作者:");
    EditAuthor = edit(292);
    Label7 = NewLabel(this, 586, 322, "主题:");
    EditSubject = edit(318);
}

void TFrmSheafmaker::CreateMenu()
{
    PopupMenu1 = new TPopupMenu(this);
    // The stored lambda outlives this call, so it captures the form and the member-function
    // pointer by value; a capture by reference would dangle once item returns.
    auto item = [this](const char* Caption, void (TFrmSheafmaker::*Handler)(TObject*)) {
        return PopupMenu1->Add(Caption, [this, Handler](TObject* S) { (this->*Handler)(S); });
    };
    PM_Open = item("打开文件", &TFrmSheafmaker::PM_OpenClick);
    DrawMenuIcon(PM_Open->Bitmap, TMenuIcon::Open);
    PM_SelOpen = item("选择程序打开文件", &TFrmSheafmaker::PM_SelOpenClick);
    PopupMenu1->Add("-");
    PM_SelAll = item("全部选择", &TFrmSheafmaker::PM_SelAllClick);
    PM_SelBack = item("反向选择", &TFrmSheafmaker::PM_SelBackClick);
    PM_SelNone = item("全部不选", &TFrmSheafmaker::PM_SelNoneClick);
    PopupMenu1->Add("-");
    PM_Del = item("从列表中清除选择的文件", &TFrmSheafmaker::PM_DelClick);
    PM_DelAll = item("清空列表", &TFrmSheafmaker::PM_DelAllClick);
    DrawMenuIcon(PM_DelAll->Bitmap, TMenuIcon::Clear);
    PopupMenu1->Add("-");
    PM_PicPro = item("图片属性", &TFrmSheafmaker::PM_PicProClick);
    DrawMenuIcon(PM_PicPro->Bitmap, TMenuIcon::Properties);
    PM_Pro = item("文件属性", &TFrmSheafmaker::PM_ProClick);
}

void TFrmSheafmaker::FormCreate(TObject*)
{
    FrmSheafmaker = this;
    // Before SetLanguage, which rewrites two items of the paper combo and puts back the index
    // found there: the stored choice has to be in place by then.
    LoadOptions();
    SetLanguage(LanguageChinese);
    // After SetLanguage, because the status line is put together from MessageTexts, which
    // LoadMessages prepares there.
    UpdateStatus();
    Label13->SetCursor(RzURLLabel2->Cursor());
    VevuzIzMView->SetShowText(false);
    EngineView = new TVevuzIzView(this);
    ImageBk->Picture()->Bitmap()->SetPixelFormat(pf24bit);
    // The bitmap gets its format and full size before PaintSkin draws on its canvas; with no
    // pixels there would be nothing to paint on.
    ImageBk->Picture()->Bitmap()->SetSize(ImageBk->Width(), ImageBk->Height());
    PaintSkin(ImageBk->Picture()->Bitmap()->Canvas(), Image1->Picture()->Bitmap(), 782, 516);
    // No owner is given, so FormClose and the destructor see to its deletion.
    Shadow = new TFormShadow(nullptr);
    Shadow->AttachForm(this);
    Shadow->SetShadowColor(RGB(74, 121, 161));
}

// Sets the texts and fonts that depend on the language. It can run again on a built form: each
// caption is made anew from its text and the paper choice is kept.
void TFrmSheafmaker::SetLanguage(uint8_t Mode)
{
    LanguageMode = Mode;
    Application->SetTitle(ProductTitle);
    Font()->SetName("宋体");
    Font()->SetSize(9);
    // Only the name and size are carried over from the form's font, so the buttons keep the text
    // colours bigButton gave them.
    for (TRzBmpButton* b : {BtnOpenFiles, BtnOpenFolder, BtnConvert}) {
        b->Font()->SetName(Font()->Name());
        b->Font()->SetSize(Font()->Size());
    }
    Label13->SetHint(ProductWebPage);
    // Has to come before the MessageTexts entries used below, which would otherwise be read before
    // the table is loaded.
    LoadMessages("");
    Label8->SetCaption(ReplaceAll(MessageTexts[Ms_Ver], "%1", ProductVersion));
    Label9->SetCaption(ReplaceAll(RightsNotice, "%1", RightsHolder));
    // Read after the caption is set, since the width follows the text: a label 200 wide would
    // start at 566 and end at 766.
    Label9->SetLeft(766 - Label9->Width());
    RzURLLabel2->SetCaption(ReplaceAll(MessageTexts[Ms_EMail], "%1", ProductEmail));
    RzURLLabel2->SetURL(std::string("mailto:") + ProductEmail);
    // Right-aligned at 766 whatever the text's width.
    RzURLLabel2->SetLeft(766 - RzURLLabel2->Width());
    RzURLLabel2->SetTop(74);
    OpenVevuzIzDialog1->Title = MessageTexts[Ms_SelImage];
    SaveDialogTitle = MessageTexts[Ms_SaveAs];
    // Replacing the strings of items may disturb the selection, so the index is taken first and
    // set again afterwards.
    const int32_t index = ComboBoxSize->ItemIndex();
    ComboBoxSize->Items()->SetStrings(12, MessageTexts[MS_FirstSize]);
    ComboBoxSize->Items()->SetStrings(13, MessageTexts[MS_Custom]);
    ComboBoxSize->SetItemIndex(index);
}

void TFrmSheafmaker::LoadOptions()
{
    const TAppOptions options = LoadOptionsFile(OptionsFileName());
    CurPath = options.CurPath;
    ComboBoxCop->SetItemIndex(options.Cop);
    ComboBoxSize->SetItemIndex(options.Size);
    EditScale->SetValueAsInteger(options.Scale);
    SpinEditWidth->SetValueAsInteger(options.Width);
    SpinEditHeight->SetValueAsInteger(options.Height);
    // Called directly so that the scale or size fields match the loaded paper item, whether or not
    // setting the index raises OnChange.
    ComboBoxSizeChange(this);
}

// Mirrors LoadOptions field by field; an option added to one needs its line in the other. The
// language goes beside them as a separate argument.
void TFrmSheafmaker::SaveOptions()
{
    TAppOptions options;
    options.CurPath = CurPath;
    options.Cop = ComboBoxCop->ItemIndex();
    options.Size = ComboBoxSize->ItemIndex();
    options.Scale = EditScale->GetValueAsInteger();
    options.Width = SpinEditWidth->GetValueAsInteger();
    options.Height = SpinEditHeight->GetValueAsInteger();
    SaveOptionsFile(OptionsFileName(), options, LanguageMode);
}

// Draws the template onto a W x H canvas in nine pieces: the four corners keep their size, while
// the edges and the middle are stretched between them. The source rectangles need a template at
// least 281 wide and 170 high.
void TFrmSheafmaker::PaintSkin(TCanvas* Canvas, TBitmap* Template, int32_t W, int32_t H)
{
    // With ImageBk at 0, 0 and 782 x 516 the shape runs from 1, 1 to 782, 516, with its corners
    // rounded by an ellipse of 9 x 9.
    TRegion shape = TRegion::RoundRect(TRect{ImageBk->Left() + 1, ImageBk->Top() + 1, ImageBk->Left() + ImageBk->Width(),
                                             ImageBk->Top() + ImageBk->Height()},
                                       9, 9);
    SetWindowRegion(&shape);

    const int32_t tw = Template->Width(), th = Template->Height();
    TCanvas& src = *Template->Canvas();
    auto copy = [&](TRect From, TRect To) { Canvas->CopyRect(To, src, From); };
    // Stretched pieces go through a scratch bitmap of a fixed size first.
    TBitmap scratch;
    scratch.SetPixelFormat(pf24bit);
    auto stretch = [&](TRect From, int32_t SW, int32_t SH, TRect To) {
        scratch.SetSize(SW, SH);
        scratch.Canvas()->CopyRect(TRect{0, 0, SW, SH}, src, From);
        Canvas->StretchDraw(To, scratch);
    };
    // The top left corner is 265 wide, where the others take 20, so the picture in the header is
    // copied without distortion.
    copy({0, 0, 265, 130}, {0, 0, 265, 130});
    copy({tw - 20, 0, tw, 130}, {W - 20, 0, W, 130});
    // The gap between the top corners: 15 source columns are widened to 60 in the scratch bitmap
    // and then to the 497 from 265 to 762 when W is 782.
    stretch({266, 0, 281, 130}, 60, 130, {265, 0, W - 20, 130});
    copy({0, th - 30, 20, th}, {0, H - 30, 20, H});
    copy({tw - 20, th - 30, tw, th}, {W - 20, H - 30, W, H});
    stretch({0, 130, 20, 170}, 20, 40, {0, 130, 20, H - 30});
    stretch({tw - 20, 130, tw, 170}, 20, 40, {W - 20, 130, W, H - 30});
    stretch({20, th - 30, tw - 20, th}, tw - 40, 30, {20, H - 30, W - 20, H});
    // The middle reaches exactly to the edges drawn above: for 782 x 516 it fills 20 to 762 across
    // and 130 to 486 down, with no gap or overlap.
    stretch({20, 130, tw - 20, 170}, tw - 40, 40, {20, 130, W - 20, H - 30});
    // The drawing went into the picture's bitmap; this asks the control to show it.
    ImageBk->Invalidate();
}

// To be called after each change of the list's length: it ties the two buttons and the line at the
// bottom to the count. With no pictures, converting and clearing are disabled and the other tip is
// shown.
void TFrmSheafmaker::UpdateStatus()
{
    const int32_t count = VevuzIzMView->GetImageCount();
    BtnConvert->SetEnabled(count > 0);
    BtnClearAll->SetEnabled(count > 0);
    Label12->SetCaption(ReplaceAll(MessageTexts[MS_Total], "%1", std::to_string(count)) + " " +
                        MessageTexts[count > 0 ? MS_Tip2 : MS_Tip1]);
}

// Item 12 shows the scale, item 13 the width and height, and a fixed paper size neither. The
// sender is not used, so LoadOptions can call it directly.
void TFrmSheafmaker::ComboBoxSizeChange(TObject*)
{
    const int32_t index = ComboBoxSize->ItemIndex();
    for (TControl* c : std::initializer_list<TControl*>{Label10, Label11, EditScale})
        c->SetVisible(index == 12);
    for (TControl* c : std::initializer_list<TControl*>{Label4, Label5, SpinEditWidth, SpinEditHeight})
        c->SetVisible(index == 13);
}

void TFrmSheafmaker::DoShow()
{
    if (Shadow != nullptr)
        Shadow->SetShadowVisible(true);
    TForm::DoShow();
}

void TFrmSheafmaker::DoHide()
{
    // FormClose deletes the shadow and leaves null, so a hide that comes after it finds none.
    if (Shadow != nullptr)
        Shadow->SetShadowVisible(false);
    TForm::DoHide();
}

// X and Y are relative to LabelMove, so they are turned into screen coordinates before FollowMouse
// gets them.
void TFrmSheafmaker::LabelMoveMouseDown(TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y)
{
    // Any button: the window system takes the window along with the mouse;
    // without a window manager the window follows the mouse itself.
    if (!StartSystemMove())
        FollowMouse(LabelMove->ClientToScreen(TPoint{X, Y}));
}

void TFrmSheafmaker::BtnSysMinSizeClick(TObject*)
{
    Application->Minimize();
}

void TFrmSheafmaker::BtnSysCloseClick(TObject*)
{
    Close();
}

void TFrmSheafmaker::Label13Click(TObject*)
{
    const std::string address = ProductWebPage;
    // An address that is empty or only spaces and tabs opens nothing.
    if (address.find_first_not_of(" \t") != std::string::npos)
        ShellOpen(address);
}

// Each call needs one EndLongWork, on failure paths too: without it busy_ stays above zero and the
// window refuses to close. Total is the number of StepLongWork calls that fill the bar.
void TFrmSheafmaker::BeginLongWork(uint32_t Total, const std::string& Caption)
{
    // Counted before messages are pumped below, so that a close arriving in that pump is already
    // held back.
    ++busy_;
    RzProgressBar1->SetTotalParts(Total);
    RzProgressBar1->SetPartsComplete(0);
    LabelWait->SetCaption(Caption);
    // Disabled before the first pump as well: a click let in there could start a second operation
    // within this one.
    for (TRzBmpButton* b : {BtnOpenFiles, BtnOpenFolder, BtnConvert, BtnClearAll})
        b->SetEnabled(false);
    PanelState->SetVisible(true);
    PanelState->BringToFront();
    // Lets the panel and the disabled buttons be painted before the work occupies the thread.
    Application->ProcessMessages();
}

// Handlers can run inside this call, a close request among them, so the caller's loop has to look
// at its state again afterwards.
void TFrmSheafmaker::StepLongWork()
{
    RzProgressBar1->SetPartsComplete(RzProgressBar1->PartsComplete() + 1);
    Application->ProcessMessages();
}

// With ConvertButtonToo false, converting and clearing stay disabled as BeginLongWork left them,
// until something like UpdateStatus sets them by the count, which matters when the list may be
// empty.
void TFrmSheafmaker::EndLongWork(bool ConvertButtonToo)
{
    BtnOpenFiles->SetEnabled(true);
    BtnOpenFolder->SetEnabled(true);
    if (ConvertButtonToo) {
        BtnConvert->SetEnabled(true);
        BtnClearAll->SetEnabled(true);
    }
    PanelState->SetVisible(false);
    --busy_;
}

// When nothing is in progress CanClose keeps the value it came with and the close goes ahead.
void TFrmSheafmaker::FormCloseQuery(TObject*, bool& CanClose)
{
    // The work in progress uses the engine, the grid and this form: the
    // close is carried out once it has left its loop, which it does at
    // once, stopping the reads and decodes under way (an adding keeps the
    // pictures added, a conversion drops its document unwritten).
    if (busy_ != 0) {
        // Stays set until FinishDeferredClose takes it; repeated requests during the work amount
        // to one close.
        closeRequested_ = true;
        CanClose = false;
    }
}

// Belongs after EndLongWork, since it acts only at a count of zero. While an outer operation still
// runs, the request is kept for the call that follows that one.
void TFrmSheafmaker::FinishDeferredClose()
{
    if (busy_ == 0 && closeRequested_) {
        // Cleared before the close is queued, so a second call does not queue another.
        closeRequested_ = false;
        // Queued and not called directly, so that the handler which did the work can return before
        // the form closes. Close then passes through FormCloseQuery again, now with nothing in
        // progress.
        QueueCall(this, [this] { Close(); });
    }
}

// Both pointers are set to null after deletion because the form object lives on: DoHide and the
// destructor still look at Shadow.
void TFrmSheafmaker::FormClose(TObject*, TCloseAction&)
{
    delete EngineView;
    EngineView = nullptr;
    if (Shadow != nullptr) {
        delete Shadow;
        Shadow = nullptr;
    }
    // A failure to write the options is shown to the user and ends here, so it does not keep the
    // window from closing.
    try {
        SaveOptions();
    } catch (const Exception& e) {
        ShowMessageBox(e.Message(), MessageTexts[Ms_Error], MB_OK | MB_ICONERROR);
    }
}
