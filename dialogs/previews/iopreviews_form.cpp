// The parameters preview form: its controls and their layout, the words of
// its language, the pages a request shows, activation and the buttons.

#include "dialogs/previews/iopreviews_form.h"

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/controls/dialog_inputs.h"
#include "dialogs/controls/dialog_pages.h"
#include "dialogs/palette/iepaldlg.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "platform/windowing/controls/combo_box.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/system/rounding.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/timer.h"
#include "views/imageview/vevuzizview.h"

namespace {

// Builds the parameters preview form and runs it from activation to OK or Cancel. The constructor
// creates the controls of every format page; SelectPages and ApplyLanguage then prepare the form,
// and FormActivate shows the wanted tabs, loads the working copy and runs the first trial. Page
// controls report to ControlChanged, which edits FCopy, while OK and Apply write the active page
// back into IOParams. FHolding tells whether the controls match the copy, so that filling them is
// not taken for user input. IOParams has to be set before SelectPages and FormActivate, which read
// the file type from it.
constexpr int32_t FormWidth = 527, FormHeight = 425;
// The pictures end at 182 and the progress bar at 193, so the pages start at 196. They end at 382,
// just above the buttons at FormHeight - 36 = 389; a change to one of these numbers affects the
// others.
constexpr int32_t PagesTop = 196, PagesHeight = 186;
constexpr int32_t Col1 = 8, Col1Edit = 112, Col2 = 262, Col2Edit = 366;

// Indexed by TPreviewsPage, so the order has to be the enum's. JPEG, TIFF and GIF come twice
// because each has a full and a simplified page under the same title.
const char* const PageCaptions[PreviewsPageCount] = {"JPEG", "JPEG", "TIFF", "TIFF", "GIF", "GIF",
                                                     "BMP",  "PCX",  "PNG",  "TGA",  "JPEG2000"};

}  // namespace

// The size is set while no control exists yet, which FormResize tolerates; the last call then
// paints the background for the first time. The pages hold no values until FormActivate fills
// them.
TfIOPreviews::TfIOPreviews(TComponent* AOwner) : TForm(AOwner)
{
    SetName("fIOPreviews");
    SetCaption("Parameters preview");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(FormWidth);
    SetClientHeight(FormHeight);
    CreateControls();
    // Messages the views' I/O components draw into their pictures use a
    // small plain font.
    for (TVevuzIzView* View : {VevuzIz1, VevuzIz2}) {
        TFont* Font = View->GetIO()->PreviewFont();
        Font->SetCharset(DEFAULT_CHARSET);
        Font->SetColor(clWindowText);
        Font->SetHeight(-11);
        Font->SetName("MS Sans Serif");
        Font->SetStyle({});
    }
    // The timer has no owner, so the unique_ptr alone frees it. It stays off until ControlChanged
    // has a change that may wait.
    FTrialTimer = std::make_unique<TTimer>(nullptr);
    FTrialTimer->SetEnabled(false);
    FTrialTimer->SetInterval(TrialDelayMs);
    FTrialTimer->SetOnTimer([this](TObject*) { FlushPendingTrial(); });
    FormResize();
}

// The timer's callback captures this form, so the timer goes first, while the members it would
// touch are still alive.
TfIOPreviews::~TfIOPreviews()
{
    FTrialTimer.reset();
}

void TfIOPreviews::Resize()
{
    TForm::Resize();
    FormResize();
}

void TfIOPreviews::FormResize()
{
    // Resize also comes while the constructor sets the size, before the
    // picture exists.
    if (!Image1)
        return;
    // Each size gets a newly painted bitmap, whose ownership passes to Image1. A style other than
    // 1 or 2 leaves the picture as it was.
    auto Background = std::make_unique<TBitmap>();
    if (PreviewsBackgroundStyle == 1)
        PaintStripedBackground(*Background, ClientWidth(), ClientHeight());
    else if (PreviewsBackgroundStyle == 2)
        PaintBrushedBackground(*Background, ClientWidth(), ClientHeight());
    else
        return;
    Image1->Picture()->SetGraphicOwned(std::move(Background));
}

// Creates the shared controls and then each page's own, all with the form as owner; the pointers
// kept in members are for access only. Captions set here are defaults that ApplyLanguage replaces
// where it has a word.
void TfIOPreviews::CreateControls()
{
    // First, so that every other control lies above it.
    Image1 = new TImage(this);
    Image1->SetParent(this);
    Image1->SetAlign(alClient);
    // The form's titles show the background through.
    auto MakeLabel = [this](TWinControl* Parent, int32_t X, int32_t Y, const std::string& Text) {
        auto* L = new TLabel(this);
        L->SetParent(Parent);
        L->SetBounds(X, Y, 100, 16);
        L->SetAutoSize(true);
        L->SetTransparent(true);
        L->SetCaption(Text);
        return L;
    };
    Label1 = MakeLabel(this, 8, 4, "Source:");
    Label2 = MakeLabel(this, 268, 4, "Result:");
    VevuzIz1 = new TVevuzIzView(this);
    VevuzIz1->SetParent(this);
    VevuzIz1->SetBounds(8, 22, 251, 160);
    VevuzIz1->SetBackground(clWhite);
    // Only the source view is given the mouse. Its OnViewChange calls SyncResultView, so the two
    // pictures are driven from one side.
    VevuzIz1->SetMouseInteract(TIEMouseInteract{miZoom, miScroll});
    VevuzIz2 = new TVevuzIzView(this);
    VevuzIz2->SetParent(this);
    VevuzIz2->SetBounds(268, 22, 251, 160);
    VevuzIz2->SetBackground(clWhite);
    VevuzIz1->OnViewChange = [this](TObject*, int32_t) { SyncResultView(); };
    // The phases of a trial share one bar: a phase's percentage is divided by FPhases and added to
    // its base. With FPhases 2 and a base of 50, 40 percent shows as 40 / 2 + 50 = 70. FPhases is
    // a divisor and must not be 0.
    auto Progress = [this](TObject*, int32_t Percent) {
        ProgressBar1->SetPosition(Percent / FPhases + FProgressBase);
    };
    VevuzIz1->SetOnProgress(Progress);
    VevuzIz2->SetOnProgress(Progress);
    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->SetParent(this);
    ProgressBar1->SetBounds(8, 185, 511, 8);

    PageControl1 = new TPageControl(this);
    PageControl1->SetParent(this);
    PageControl1->SetBounds(8, PagesTop, 511, PagesHeight);
    // Sheets are added in enum order, so a sheet's index is its TPreviewsPage; ActivePage and
    // FormActivate depend on that. Pages a request hides are built too.
    for (int32_t P = 0; P < PreviewsPageCount; ++P) {
        Sheets[size_t(P)] = PageControl1->AddPage(PageCaptions[P]);
        CreatePage(TPreviewsPage(P));
    }
    // Until PageControl1Change has filled the new page, its controls and the copy may disagree, so
    // change events are ignored from here on.
    PageControl1->OnChanging = [this](TObject*, bool&) { FHolding = false; };
    PageControl1->OnChange = [this](TObject*) { PageControl1Change(); };

    chkLockPreview = new TCheckBox(this);
    chkLockPreview->SetParent(this);
    chkLockPreview->SetBounds(8, FormHeight - 34, 150, 20);
    chkLockPreview->SetCaption("Lock Preview");
    chkLockPreview->SetHint("Automatically updates your preview with the changes you have selected");
    chkLockPreview->SetShowHint(true);
    // With the preview locked, changes start their own trials and the Preview button is greyed.
    // FormActivate sets this box before the parameters are loaded; the FActivated test keeps that
    // from starting a trial.
    chkLockPreview->OnClick = [this](TObject*) {
        Button3->SetEnabled(!chkLockPreview->Checked());
        if (FActivated && chkLockPreview->Checked())
            UpdatePreview();
    };
    auto MakeButton = [this](int32_t X, const std::string& Text) {
        auto* B = new TButton(this);
        B->SetParent(this);
        B->SetBounds(X, FormHeight - 36, 75, 25);
        B->SetCaption(Text);
        return B;
    };
    Button3 = MakeButton(190, "&Preview");
    Button4 = MakeButton(274, "&Apply");
    Button1 = MakeButton(358, "OK");
    Button2 = MakeButton(442, "Cancel");
    Button1->SetDefault(true);
    Button2->SetCancel(true);
    // Cancel needs no click handler: its modal result closes the form and the working copy is
    // dropped. OK has a handler instead, because it must write the copy back first.
    Button2->SetModalResult(mrCancel);
    Button1->OnClick = [this](TObject*) { Button1Click(); };
    Button3->OnClick = [this](TObject*) { Button3Click(); };
    Button4->OnClick = [this](TObject*) { Button4Click(); };
    Button4->SetEnabled(false);
    Button4->SetVisible(false);
}

// Builds one page into Sheets and Pages. A control the page does not have stays null in C, so code
// shared between pages must test for it or check the page. Several lists store the item's index as
// the value, so their items must keep their order.
void TfIOPreviews::CreatePage(TPreviewsPage Page)
{
    TTabSheet* Sheet = Sheets[size_t(Page)];
    TPageControls& C = Pages[size_t(Page)];
    // A label; with a Word it takes that word of the language (and a colon
    // when Colon).
    auto Label = [this](TWinControl* Parent, int32_t X, int32_t Y, const std::string& Text, int32_t Word = -1,
                        bool Colon = true) {
        // Placed 3 pixels lower so that the text lines up with a 21 pixel high edit or list given
        // the same Y.
        auto* L = new TLabel(this);
        L->SetParent(Parent);
        L->SetBounds(X, Y + 3, 100, 16);
        L->SetAutoSize(true);
        L->SetCaption(Text);
        // ApplyLanguage renames the labels registered here. One without a word, such as a size
        // value or the 1/100 s unit, is left alone there.
        if (Word >= 0)
            FWordLabels.push_back({L, uint8_t(Word), Colon});
        return L;
    };
    auto Combo = [this](TWinControl* Parent, int32_t X, int32_t Y, int32_t W, const std::vector<std::string>& Items) {
        auto* Box = new TComboBox(this);
        Box->SetParent(Parent);
        Box->SetBounds(X, Y, W, 21);
        Box->SetStyle(csDropDownList);
        for (const std::string& Item : Items)
            Box->Items()->Add(Item);
        Box->OnChange = [this](TObject* Sender) { ControlChanged(Sender, false); };
        return Box;
    };
    auto Edit = [this](TWinControl* Parent, int32_t X, int32_t Y, int32_t W) {
        auto* E = new TEdit(this);
        E->SetParent(Parent);
        E->SetBounds(X, Y, W, 21);
        E->OnChange = [this](TObject* Sender) { ControlChanged(Sender, false); };
        return E;
    };
    // Arrows that step Edit's number from 0 to Max.
    auto UpDown = [this](TEdit* Edit, int32_t Max) {
        // The arrows get no handler of their own: a step changes the number in the associated
        // edit, whose OnChange reports it.
        auto* Arrows = new TUpDown(this);
        Arrows->SetRange(0, Max);
        Arrows->SetAssociate(Edit);
        return Arrows;
    };
    auto Check = [this](TWinControl* Parent, int32_t X, int32_t Y, const std::string& Text) {
        auto* B = new TCheckBox(this);
        B->SetParent(Parent);
        B->SetBounds(X, Y, 130, 20);
        B->SetCaption(Text);
        B->OnClick = [this](TObject* Sender) { ControlChanged(Sender, false); };
        return B;
    };
    auto Swatch = [this](TWinControl* Parent, int32_t X, int32_t Y) {
        auto* P = new TColorPanel(this);
        P->SetParent(Parent);
        P->SetBounds(X, Y, 41, 21);
        // A click only opens a colour choice, so it goes to PickColor and not to ControlChanged.
        // The lambda keeps P because the sender arrives as a plain TObject.
        P->OnClick = [this, P](TObject*) { PickColor(P); };
        return P;
    };
    auto Group = [this](TWinControl* Parent, int32_t X, int32_t Y, int32_t W, int32_t H, const std::string& Text) {
        auto* G = new TGroupBox(this);
        G->SetParent(Parent);
        G->SetBounds(X, Y, W, H);
        G->SetCaption(Text);
        return G;
    };
    // The values stand 104 pixels right of their titles, the distance from Col1 (8) to Col1Edit
    // (112), so they line up with the edits. ShowParams fills in the original size.
    auto Sizes = [&](int32_t X, int32_t Y) {
        C.OriginalTitle = Label(Sheet, X, Y, "Original size:", 43);
        C.OriginalValue = Label(Sheet, X + 104, Y, "");
        C.CompressedTitle = Label(Sheet, X, Y + 18, "Compressed size:", 44);
        C.CompressedValue = Label(Sheet, X + 104, Y + 18, "");
    };
    // Serves both the JPEG quality, 0 to 100, and the JPEG 2000 rate in thousandths, 0 to 1000.
    // The bar holds the value and the edit mirrors it; ReadPage keeps them together.
    auto Quality = [&](int32_t Y, int32_t Max) {
        C.Quality = Edit(Sheet, Col1Edit, Y, 40);
        C.QualityBar = new TTrackBar(this);
        C.QualityBar->SetParent(Sheet);
        C.QualityBar->SetBounds(Col1Edit + 44, Y - 2, 100, 25);
        C.QualityBar->SetRange(0, Max);
        C.QualityBar->ThumbLength = 10;
        // The bar alone passes Slider as true, which makes ControlChanged wait for a rest before a
        // trial.
        C.QualityBar->OnChange = [this](TObject* Sender) { ControlChanged(Sender, true); };
    };
    switch (Page) {
    case ppJPEG1:
    case ppJPEG2:
        Label(Sheet, Col1, 8, "&Quality:", 38);
        Quality(8, 100);
        Sizes(Col2, 8);
        if (Page == ppJPEG1) {
            C.Advanced = Group(Sheet, Col1, 40, 490, 112, " Advanced ");
            Label(C.Advanced, 8, 18, "&DCT method:", 39);
            C.Dct = Combo(C.Advanced, 104, 18, 90, {"ISLOW", "IFAST", "FLOAT"});
            Label(C.Advanced, 8, 46, "&Smoothing factor:", 40);
            C.Smooth = Edit(C.Advanced, 104, 46, 40);
            C.SmoothUpDown = UpDown(C.Smooth, 100);
            Label(C.Advanced, 8, 74, "P&hotometric:", 49);
            C.Photometric = Combo(C.Advanced, 104, 74, 90, {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"});
            C.Optimal = Check(C.Advanced, 250, 18, "&Optimal Huffman");
            C.Progressive = Check(C.Advanced, 250, 46, "P&rogressive");
        }
        break;
    case ppTIFF1:
    case ppTIFF2:
        Label(Sheet, Col1, 8, "Compression:", 47);
        // Only a starting list: ShowParams rebuilds it, because whether LZW is listed depends on
        // the copy.
        C.Compression = Combo(Sheet, Col1Edit, 8, 120, TiffCompressionItems(true));
        Label(Sheet, Col1, 36, "Colors:", 58);
        C.Colors = Combo(Sheet, Col1Edit, 36, 120, PreviewsColorItems(Page));
        if (Page == ppTIFF1) {
            Label(Sheet, Col1, 64, "&Image index:", 48);
            C.ImageIndex = Edit(Sheet, Col1Edit, 64, 50);
            C.ImageIndexUpDown = UpDown(C.ImageIndex, 1000);
            Label(Sheet, Col1, 92, "P&hotometric:", 49);
            C.Photometric = Combo(Sheet, Col1Edit, 92, 140,
                                  {"WHITEISZERO/Gray", "BLACKISZERO/Gray", "RGB", "RGBPALETTE", "TRANSPMASK", "CMYK",
                                   "YCBCR", "CIELAB"});
            Sizes(Col1, 118);
            C.Advanced = Group(Sheet, Col2, 4, 240, 152, " Scanned document info ");
            Label(C.Advanced, 6, 16, "H&oriz. Position (inch):", 56);
            C.XPos = Edit(C.Advanced, 150, 16, 40);
            Label(C.Advanced, 6, 40, "&Vert. Position (inch):", 57);
            C.YPos = Edit(C.Advanced, 150, 40, 40);
            Label(C.Advanced, 6, 64, "&Name:", 51);
            C.Name = Edit(C.Advanced, 80, 64, 150);
            Label(C.Advanced, 6, 88, "&Description:", 52);
            C.Description = Edit(C.Advanced, 80, 88, 150);
            Label(C.Advanced, 6, 112, "P&age name:", 53);
            C.PageName = Edit(C.Advanced, 80, 112, 150);
            Label(C.Advanced, 6, 134, "Page N&umber:", 54);
            C.PageNumber = Edit(C.Advanced, 80, 132, 40);
            Label(C.Advanced, 126, 134, "o&f", 55, false);
            C.PageCount = Edit(C.Advanced, 146, 132, 40);
        } else {
            Sizes(Col2, 8);
        }
        break;
    case ppGIF1:
    case ppGIF2:
        Label(Sheet, Col1, 8, "Colors:", 58);
        C.Colors = Combo(Sheet, Col1Edit, 8, 80, PreviewsColorItems(Page));
        Sizes(Col2, 8);
        if (Page == ppGIF1) {
            Label(Sheet, Col1, 36, "&Image index:", 48);
            C.ImageIndex = Edit(Sheet, Col1Edit, 36, 50);
            C.ImageIndexUpDown = UpDown(C.ImageIndex, 1000);
            C.Transparent = Check(Sheet, Col1, 64, "&Transparent:");
            C.TranspColorLabel = Label(Sheet, Col1 + 136, 64, "T&ransparent color:", 60);
            C.TranspColor = Swatch(Sheet, Col1 + 250, 64);
            C.Interlaced = Check(Sheet, Col1, 92, "I&nterlaced:");
            Label(Sheet, Col1 + 136, 92, "&Background:", 62);
            C.Background = Swatch(Sheet, Col1 + 250, 92);
            C.Advanced = Group(Sheet, Col2 + 40, 40, 200, 110, " Advanced ");
            Label(C.Advanced, 6, 18, "&Delay time:", 65);
            C.Delay = Edit(C.Advanced, 100, 18, 40);
            Label(C.Advanced, 144, 21, "1/100 s");
            Label(C.Advanced, 6, 46, "&Horiz. Position:", 63);
            C.XPos = Edit(C.Advanced, 100, 46, 40);
            Label(C.Advanced, 6, 74, "&Vert. Position:", 64);
            C.YPos = Edit(C.Advanced, 100, 74, 40);
        }
        break;
    case ppBMP:
    case ppPCX:
        Label(Sheet, Col1, 8, "Compression:", 47);
        // Item 0 is stored as 0 and RLE as 1 for both formats; ReadPage picks the field by the
        // page.
        C.Compression = Combo(Sheet, Col1Edit, 8, 120, {"UNCOMPRESSED", "RLE"});
        Label(Sheet, Col1, 36, "Colors:", 58);
        C.Colors = Combo(Sheet, Col1Edit, 36, 120, PreviewsColorItems(Page));
        Sizes(Col2, 8);
        break;
    case ppPNG:
        Label(Sheet, Col1, 8, "Colors:", 58);
        C.Colors = Combo(Sheet, Col1Edit, 8, 80, PreviewsColorItems(Page));
        C.BackgroundLabel = Label(Sheet, Col1, 36, "&Background:", 62);
        C.Background = Swatch(Sheet, Col1Edit, 36);
        Sizes(Col2, 8);
        C.Advanced = Group(Sheet, Col1, 66, 490, 86, " Advanced ");
        Label(C.Advanced, 8, 18, "&Filter:", 66);
        C.Filter = Combo(C.Advanced, 104, 18, 90, {"None", "Sub", "Paeth"});
        C.Interlaced = Check(C.Advanced, 250, 18, "I&nterlaced");
        Label(C.Advanced, 8, 48, "Compression:", 47);
        // The item's index is the stored level: None is 0, 5 is 5 and Max is 9.
        C.Compression = Combo(C.Advanced, 104, 48, 90, {"None", "1", "2", "3", "4", "5", "6", "7", "8", "Max"});
        break;
    case ppTGA:
        Label(Sheet, Col1, 8, "Colors:", 58);
        C.Colors = Combo(Sheet, Col1Edit, 8, 80, PreviewsColorItems(Page));
        C.BackgroundLabel = Label(Sheet, Col1, 36, "&Background:", 62);
        C.Background = Swatch(Sheet, Col1Edit, 36);
        C.Compressed = Check(Sheet, Col1, 64, "Compression:");
        C.NameLabel = Label(Sheet, Col1, 94, "&Name:", 51);
        C.Name = Edit(Sheet, Col1Edit, 94, 140);
        C.DescriptionLabel = Label(Sheet, Col1, 122, "&Description:", 52);
        C.Description = Edit(Sheet, Col1Edit, 122, 140);
        Sizes(Col2, 8);
        break;
    case ppJ2K:
        Label(Sheet, Col1, 8, "&Rate:", 123);
        Quality(8, 1000);
        C.PhotometricLabel = Label(Sheet, Col1, 40, "P&hotometric:", 49);
        C.Photometric = Combo(Sheet, Col1Edit, 40, 90, {"GrayScale", "RGB", "YCbCr"});
        Sizes(Col2, 8);
        break;
    default:
        break;
    }
    (void)Col2Edit;
}

// The automatic page is resolved from the file type in IOParams, so that must be set first;
// without it the type is taken as 0.
bool TfIOPreviews::SelectPages(uint16_t Pages)
{
    bool Any = false;
    SelectedPages = SelectPreviewsPages(Pages, IOParams ? IOParams->FileType : 0, Any);
    return Any;
}

// Labels made with a word are found through FWordLabels. Check boxes, groups and buttons are not
// registered there and are named one by one, so a new one needs its own line here.
void TfIOPreviews::ApplyLanguage(TMsgLanguage Language)
{
    auto Word = [Language](uint8_t Id) { return GetMsgWord(Id, Language); };
    auto Colon = [&](uint8_t Id) { return Word(Id) + ":"; };
    SetCaption(Word(37));
    Button3->SetCaption(Word(0));
    Label1->SetCaption(Colon(1));
    Label2->SetCaption(Colon(2));
    Button1->SetCaption(Word(3));
    Button2->SetCaption(Word(4));
    PaletteCancelCaption = "&" + Word(4);
    chkLockPreview->SetCaption(Word(5));
    Button4->SetCaption(Word(120));
    for (const TWordLabel& W : FWordLabels)
        W.Label->SetCaption(W.Colon ? Colon(W.Word) : Word(W.Word));
    for (TPageControls& C : Pages) {
        if (C.Optimal)
            C.Optimal->SetCaption(Word(42));
        if (C.Progressive)
            C.Progressive->SetCaption(Word(46));
        if (C.Transparent)
            C.Transparent->SetCaption(Word(59));
        if (C.Compressed)
            C.Compressed->SetCaption(Word(47));
    }
    // CreatePage has built these groups whatever was requested, so the pointers need no test. The
    // spaces keep the frame line off the text.
    Pages[ppJPEG1].Advanced->SetCaption(" " + Word(45) + " ");
    Pages[ppGIF1].Advanced->SetCaption(" " + Word(45) + " ");
    Pages[ppPNG].Advanced->SetCaption(" " + Word(45) + " ");
    Pages[ppTIFF1].Advanced->SetCaption(" " + Word(50) + " ");
    Pages[ppPNG].Interlaced->SetCaption(Word(61));
    Pages[ppGIF1].Interlaced->SetCaption(Colon(61));
}

// With no active page the index is -1; that becomes the first page, so the result can index Sheets
// and Pages.
TPreviewsPage TfIOPreviews::ActivePage() const
{
    return TPreviewsPage(std::max(PageControl1->ActivePageIndex(), 0));
}

// The order counts: tabs and layout first, then the start page, then the copy and its controls,
// and a trial at the end. On the first run FActivated is still false while the lock box, the page
// and the controls are set, so none of these steps starts a trial of its own.
void TfIOPreviews::FormActivate()
{
    chkLockPreview->SetChecked(DefaultLockPreview);
    Button3->SetEnabled(!chkLockPreview->Checked());
    PageControl1->SetVisible(false);
    for (int32_t P = 0; P < PreviewsPageCount; ++P)
        Sheets[size_t(P)]->SetTabVisible(PreviewsPageShown(TPreviewsPage(P), SelectedPages, Simplified));
    const TPreviewsPage Start = PreviewsStartPage(SelectedPages, Simplified, IOParams ? IOParams->FileType : 0);
    if (Simplified) {
        // The simplified pages keep only their colour and compression
        // choices; the titles of what goes hide with it.
        for (TControl* Gone : std::initializer_list<TControl*>{
                 Pages[ppPNG].Background, Pages[ppPNG].BackgroundLabel, Pages[ppPNG].Advanced,
                 Pages[ppTGA].Background, Pages[ppTGA].BackgroundLabel, Pages[ppTGA].Name, Pages[ppTGA].NameLabel,
                 Pages[ppTGA].Description, Pages[ppTGA].DescriptionLabel, Pages[ppJ2K].Photometric,
                 Pages[ppJ2K].PhotometricLabel})
            Gone->SetVisible(false);
        // Heights follow the screen's resolution: at 96 pixels per inch the pages become 122 high
        // and the form 360, and the buttons move up to 196 + 122 + 6 = 324.
        const int32_t PageHeight = Trunc(Screen->PixelsPerInch() * 1.2708333333333333);
        PageControl1->SetHeight(PageHeight);
        const int32_t FormH = Trunc(Screen->PixelsPerInch() * 3.75);
        SetClientHeight(FormH);
        chkLockPreview->SetTop(PagesTop + PageHeight + 6);
        for (TButton* B : {Button1, Button2, Button3, Button4})
            B->SetTop(PagesTop + PageHeight + 6);
    }
    PageControl1->SetVisible(true);
    // The page is set with changes ignored; ShowParams turns handling on again once the controls
    // hold the copy.
    FHolding = false;
    PageControl1->SetActivePageIndex(Start);
    VevuzIz1->SetChessboardStyle(12, bsSolid);
    VevuzIz2->SetChessboardStyle(12, bsSolid);
    LoadParams();
    ShowParams();
    VevuzIz1->Fit();
    // Called directly, so the start page goes through the same steps as one the user picks,
    // whether or not setting the index raised a change event.
    PageControl1Change();
    FActivated = true;
    UpdatePreview();
}

// Overwrites the whole working copy, so edits not yet applied are lost. Without IOParams the copy
// keeps what it holds.
void TfIOPreviews::LoadParams()
{
    if (IOParams)
        FCopy = LoadPreviewsCopy(*IOParams);
}

// The new page is filled from IOParams, not from the earlier copy: edits made on the page left
// behind and not applied are dropped. Apply is therefore disabled at the end, as there is nothing
// new to write.
void TfIOPreviews::PageControl1Change()
{
    FHolding = true;
    LoadParams();
    ShowParams();
    if (FActivated && chkLockPreview->Checked())
        UpdatePreview();
    Button4->SetEnabled(false);
}

// The values must be in IOParams before the modal result ends the loop, since the opener goes on
// from there. Only the page in view is written.
void TfIOPreviews::Button1Click()
{
    if (IOParams)
        WritePreviewsCopy(ActivePage(), FCopy, *IOParams);
    SetModalResult(mrOk);
}

void TfIOPreviews::Button3Click()
{
    UpdatePreview();
}

// This writes into the caller's parameters directly, so a later Cancel does not undo it, and the
// next LoadParams starts from these values.
void TfIOPreviews::Button4Click()
{
    if (IOParams)
        WritePreviewsCopy(ActivePage(), FCopy, *IOParams);
    Button4->SetEnabled(false);
}

// Also the timer's tick. The timer is switched off first, as it would otherwise fire again every
// TrialDelayMs. The flag is cleared before the trial, so a change noted while the trial runs is
// kept for the next one.
void TfIOPreviews::FlushPendingTrial()
{
    FTrialTimer->SetEnabled(false);
    if (!FTrialPending)
        return;
    FTrialPending = false;
    UpdatePreview();
}
