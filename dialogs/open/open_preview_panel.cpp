/*
 * Shows the file picked in the open dialog as one picture or as a grid of frames, with its facts
 * beside it. A selection enters at Preview, which either calls the application's handler or starts
 * a job whose read runs on an I/O thread. That thread works on the job alone and posts the job's
 * id; HandleMessage compares the id with FCurrent, and Finish then fills the view or the grid.
 * FJobs owns the jobs, stopped ones included, until their threads have ended, while FCurrent
 * merely points at the wanted one. Place has to run before zooming has an effect, because it fills
 * the zoom table.
 */
#include "dialogs/open/open_preview_panel.h"

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/util/platform_helpers.h"
#include "core/util/text_helpers.h"
#include "core/util/word_table.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/open/ieopensavedlg.h"
#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/windowing/controls/combo_box.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/controls/panel.h"
#include "platform/windowing/input/cursors.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_hints.h"
#include "platform/windowing/loop/posted_messages.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"
#include "views/vector/ievect.h"

namespace {

// A read finished (WParam: the job's id).
constexpr uint32_t WM_PREVIEWDONE = WM_USER + 0x310;
// A read's progress (WParam: the job's id, LParam: percent).
constexpr uint32_t WM_PREVIEWPROGRESS = WM_USER + 0x311;

// Pixels by which Place enlarges the dialog window. LabelHeight is also the row step of the
// captions, as in the tops 6 and 29, or 260, 283 and 306.
constexpr int32_t PictureWidth = 260;
constexpr int32_t InfoHeight = 64;
constexpr int32_t LabelHeight = 23;

// The polygon is filled with the brush and outlined with the pen, so both take the grey when
// disabled. On a 23 x 22 face at 0,0 the corners are (8,6), (15,11) and (8,16).
void DrawPlayGlyph(TCanvas& Canvas, const TRect& Face, bool Enabled)
{
    const int32_t X = Face.Left + Face.Width() / 2 - 3;
    const int32_t Y = Face.Top + Face.Height() / 2;
    Canvas.Brush()->SetColor(Enabled ? TColor(0x008000) : clGrayText);
    Canvas.Pen()->SetColor(Enabled ? TColor(0x005000) : clGrayText);
    Canvas.Polygon({{X, Y - 5}, {X + 7, Y}, {X, Y + 5}});
}

// A magnifier.
void DrawPreviewGlyph(TCanvas& Canvas, const TRect& Face, bool Enabled)
{
    const int32_t X = Face.Left + Face.Width() / 2 - 2;
    const int32_t Y = Face.Top + Face.Height() / 2 - 2;
    Canvas.Pen()->SetColor(Enabled ? clWindowText : clGrayText);
    // The lens is an outline through which the button face shows. The brush belongs to the
    // caller's canvas, so it is made solid again straight after.
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.Ellipse(X - 5, Y - 5, X + 4, Y + 4);
    Canvas.Brush()->SetStyle(bsSolid);
    // Two strokes one pixel apart make the handle twice as thick as the lens.
    for (int32_t D = 0; D < 2; ++D) {
        Canvas.MoveTo(X + 3 + D, Y + 3);
        Canvas.LineTo(X + 7 + D, Y + 7);
    }
}

}  // namespace

int32_t AdvancedButtonLeft(bool PlacesBar)
{
    return PlacesBar ? 474 : 333;
}

namespace {

// The match is exact against a lowered extension, so Ext has to be in lower case with its dot, as
// in ".gif".
bool HasExtension(const std::string& File, const char* Ext)
{
    return ExtractFileExtLower(File, true) == Ext;
}

}  // namespace

// One read with all it works on. Outcome has no lock: the I/O thread fills it, and the GUI thread
// looks at it once the done message has come.
struct TOpenPreviewPanel::TJob {
    uint64_t Id = 0;
    TPreviewRequest Request;
    // Declared before IO, which is created for this bitmap: members are destroyed in reverse
    // order, so IO goes first.
    std::unique_ptr<TIEBitmap> Bitmap;
    std::unique_ptr<TVevuzIzIO> IO;
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Finished{false};
    // Starts far below zero so that the first report passes the step of 5: 0 - (-100) is 100.
    std::atomic<int32_t> LastPercent{-100};
    TPreviewOutcome Outcome;

    // The load on the I/O thread reads IO and Cancel and fills Outcome: it
    // ends before any member goes (IO itself stays set while it is waited for).
    ~TJob()
    {
        if (IO)
            IO->WaitIOThreads(false);
    }

    // The preview is no longer wanted: the read ends at its next progress
    // step, and a decode in the decoding program, which reports none, is
    // killed at once, so that closing the dialog never waits it out.
    void Stop()
    {
        // This only asks and does not wait. The job stays in FJobs until its thread has set
        // Finished and ReapJobs runs, or until the panel is destroyed.
        Cancel = true;
        if (IO)
            IO->RequestStop();
    }
};

// The dialog is held by reference and has to outlive the panel. Captions come last because they
// are set on the controls made just before.
TOpenPreviewPanel::TOpenPreviewPanel(TOpenVevuzIzDialog& Dialog) : FDialog(Dialog)
{
    FReceiver = std::make_unique<TPostedMessageReceiver>([this](TMessage& Message) { HandleMessage(Message); });
    CreateControls();
    ApplyWords();
}

TOpenPreviewPanel::~TOpenPreviewPanel()
{
    // The controls outlive this panel by a moment (the dialog component
    // frees them): none of their events may reach it any more.
    Grid->OnImageSelect = nullptr;
    Grid->SetOnProgress(nullptr);
    View->SetOnProgress(nullptr);
    View->OnDblClick = nullptr;
    for (TControl* Control : {static_cast<TControl*>(PreviewCheck), static_cast<TControl*>(PlayButton),
                              static_cast<TControl*>(PreviewButton)})
        Control->OnClick = nullptr;
    ZoomCombo->OnChange = nullptr;
    // Every job is told to stop before the first one is waited for, so the reads wind down
    // together and not one after another.
    for (auto& Job : FJobs)
        Job->Stop();
    // Each component waits for its thread.
    FJobs.clear();
    // The receiver goes after the jobs, since their threads hold a plain pointer to it and may
    // post until they end.
    FReceiver.reset();
}

// The dialog component owns all these controls, so the panel does not delete them. The two panels
// have no parent until Place gives them one, and most bounds here are provisional, replaced by
// Place and LayoutPicturePanel.
void TOpenPreviewPanel::CreateControls()
{
    TOpenVevuzIzDialog* Owner = &FDialog;
    InfoPanel = new TPanel(Owner);
    InfoPanel->SetName("InfoPanel");
    InfoPanel->SetCaption("");
    InfoPanel->SetBevelOuter(bvNone);
    InfoPanel->SetBorderWidth(6);
    InfoPanel->SetBounds(204, 5, 169, 200);
    // The width of 157 is the panel's 169 less a 6-pixel border on either side.
    auto MakeLabel = [Owner](TWinControl* Parent, const char* Name, int32_t Left, int32_t Top) {
        auto* Label = new TLabel(Owner);
        Label->SetName(Name);
        Label->SetParent(Parent);
        Label->SetBounds(Left, Top, 157, LabelHeight);
        Label->SetAutoSize(true);
        Label->SetCaption("");
        return Label;
    };
    InfoLabel1 = MakeLabel(InfoPanel, "InfoLabel1", 6, 6);
    InfoLabel2 = MakeLabel(InfoPanel, "InfoLabel2", 6, 29);
    AdvancedButton = new TButton(Owner);
    AdvancedButton->SetName("AdvancedButton");
    AdvancedButton->SetParent(InfoPanel);
    AdvancedButton->SetBounds(AdvancedButtonLeft(FDialog.ShowPlacesBar), 0, 75, 23);
    AdvancedButton->SetVisible(false);
    PreviewCheck = new TCheckBox(Owner);
    PreviewCheck->SetName("PreviewCheck");
    PreviewCheck->SetParent(InfoPanel);
    PreviewCheck->SetBounds(195, 24, 130, 23);
    PreviewCheck->SetChecked(true);
    PreviewCheck->SetVisible(false);
    // Attached after the box has been checked, so setting the initial state cannot start a
    // preview.
    PreviewCheck->OnClick = [this](TObject*) { PreviewCheckClick(); };

    PicturePanel = new TPanel(Owner);
    PicturePanel->SetName("PicturePanel");
    PicturePanel->SetCaption("");
    PicturePanel->SetBevelOuter(bvNone);
    PicturePanel->SetBorderWidth(6);
    PicturePanel->SetAlign(alLeft);
    PicturePanel->SetBounds(204, 5, 169, 200);
    PicLabel1 = MakeLabel(PicturePanel, "PicLabel1", 6, 260);
    PicLabel2 = MakeLabel(PicturePanel, "PicLabel2", 6, 283);
    PicLabel3 = MakeLabel(PicturePanel, "PicLabel3", 6, 306);

    ZoomCombo = new TComboBox(Owner);
    ZoomCombo->SetName("ZoomCombo");
    ZoomCombo->SetParent(PicturePanel);
    ZoomCombo->SetBounds(6, 5, 70, 21);
    ZoomCombo->SetStyle(csDropDownList);
    ZoomCombo->SetHint("Zoom");
    ZoomCombo->SetShowHint(true);
    ZoomCombo->OnChange = [this](TObject*) { ApplyZoom(); };

    PlayButton = new TSpeedButton(Owner);
    PlayButton->SetName("PlayButton");
    PlayButton->SetParent(PicturePanel);
    PlayButton->SetBounds(85, 5, 23, 22);
    // A group of its own together with AllowAllUp makes the button a toggle: a click leaves it
    // down and the next one releases it. PlayButtonClick relies on this when it reads Down.
    PlayButton->GroupIndex = 1;
    PlayButton->AllowAllUp = true;
    PlayButton->DrawGlyph = DrawPlayGlyph;
    PlayButton->SetShowHint(true);
    PlayButton->SetEnabled(false);
    PlayButton->OnClick = [this](TObject*) { PlayButtonClick(); };

    PreviewButton = new TSpeedButton(Owner);
    PreviewButton->SetName("PreviewButton");
    PreviewButton->SetParent(PicturePanel);
    PreviewButton->SetBounds(110, 5, 23, 22);
    PreviewButton->DrawGlyph = DrawPreviewGlyph;
    PreviewButton->SetShowHint(true);
    PreviewButton->SetEnabled(false);
    PreviewButton->OnClick = [this](TObject*) { ShowPreviewWindow(); };

    View = new TVevuzIzVect(Owner);
    View->SetName("VevuzIzView");
    View->SetParent(PicturePanel);
    View->SetBounds(6, 36, 233, 217);
    View->SetLegacyBitmap(false);
    View->SetCursor(crDefault);
    View->SetBorderStyle(bsSingle);
    View->SetMouseInteract(TIEMouseInteract{miScroll});
    View->SetCenter(true);
    View->SetZoomFilter(FDialog.ZoomFilter);
    View->SetDelayZoomFilter(false);
    View->SetEnableAlphaChannel(true);
    View->SetBackground(clBtnFace);
    View->SetChessboardStyle(12, bsSolid);
    // The preview shows the file's own colours, not ones converted for a
    // display profile.
    View->GetIO()->Params->GetOutputIccProfile()->Clear();
    View->OnDblClick = [this](TObject*) { ShowPreviewWindow(); };
    View->SetOnProgress([this](TObject*, int32_t Percent) { ProgressBar->SetPosition(Percent); });

    Grid = new TVevuzIzMView(Owner);
    Grid->SetName("VevuzIzMView");
    Grid->SetParent(PicturePanel);
    Grid->SetBounds(6, 36, 233, 217);
    Grid->SetVisible(false);
    Grid->SetBorderStyle(bsSingle);
    Grid->SetMouseInteract(TIEMMouseInteract{mmiScroll, mmiSelect});
    Grid->SetScrollBars(ssHorizontal);
    Grid->SetKeyInteract(TIEMKeyInteract{mkiMoveSelected});
    Grid->SetStoreType(ietThumb);
    Grid->SetThumbWidth(175);
    Grid->SetThumbHeight(189);
    Grid->SetHorizBorder(4);
    Grid->SetVertBorder(4);
    Grid->SetStyle(iemsFlat);
    Grid->SetFillThumbnail(false);
    Grid->SoftShadow().Enabled = true;
    Grid->SetBackground(clBtnFace);
    Grid->SetChessboardStyle(12, bsSolid);
    // Moving the selection by mouse or keyboard brings the facts of the chosen frame. Like the
    // other handlers it captures this, which is why the destructor clears it.
    Grid->OnImageSelect = [this](TObject*, int32_t Index) { FrameSelected(Index); };
    Grid->SetOnProgress([this](TObject*, int32_t Percent) { ProgressBar->SetPosition(Percent); });

    ProgressBar = new TProgressBar(Owner);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetParent(PicturePanel);
    ProgressBar->SetBounds(0, 90, 227, 19);
    ProgressBar->Min = 0;
    ProgressBar->Max = 100;
    ProgressBar->SetVisible(false);
}

// Needs the controls to exist and may be run again after a language change. The zoom list's worded
// entry is not set here but in Place.
void TOpenPreviewPanel::ApplyWords()
{
    const TMsgLanguage Language = FDialog.MsgLanguage;
    PreviewCheck->SetCaption(GetMsgWord(0, Language));
    AdvancedButton->SetCaption(GetMsgWord(45, Language) + "...");
    PreviewButton->SetHint(GetMsgWord(0, Language));
    PlayButton->SetHint(GetMsgWord(87, Language));
}

void TOpenPreviewPanel::Prepare(bool AlwaysAnimate)
{
    // With AlwaysAnimate the grid starts playing by itself in GridFilled, so the button has
    // nothing to offer.
    PlayButton->SetVisible(!AlwaysAnimate);
    FFrameIndex = 0;
    PreviewCheck->SetVisible(true);
    // A run starts with nothing selected: no fact of the last run's file
    // may stand beside a folder that does not hold it.
    FFile.clear();
    FFileSize = 0;
    FFrameCount = 0;
    ClearPreview();
}

void TOpenPreviewPanel::LayoutPicturePanel()
{
    // Children sit in the panel's own coordinates, inside its 6-pixel border.
    const int32_t Inner = PicturePanel->Width() - 14;
    // Worked from the bottom up: in a panel 400 high the three label rows start at 325, and the
    // view gets 325 - 36 - 4 = 285 pixels, ending 4 above them. However low the panel is, the view
    // keeps a height of 40.
    const int32_t LabelsTop = PicturePanel->Height() - 3 * LabelHeight - 6;
    const int32_t ViewHeight = std::max(LabelsTop - 36 - 4, 40);
    View->SetBounds(6, 36, Inner, ViewHeight);
    Grid->SetBounds(6, 36, Inner, ViewHeight);
    // The bar lies across the middle of the view. With a view height of 285 its top is 36 + 142 -
    // 10 = 168.
    ProgressBar->SetBounds(6, 36 + ViewHeight / 2 - 10, Inner, 19);
    PicLabel1->SetBounds(6, LabelsTop, Inner, LabelHeight);
    PicLabel2->SetBounds(6, LabelsTop + LabelHeight, Inner, LabelHeight);
    PicLabel3->SetBounds(6, LabelsTop + 2 * LabelHeight, Inner, LabelHeight);
}

// Needed for each run, since Close takes the panels out of the window again. Without Extended only
// the picture panel appears, with no info panel, picture captions or zoom list.
void TOpenPreviewPanel::Place(TWinControl* Window, bool Extended)
{
    if (!Window)
        return;
    // Room for the panels: the dialog window grows by their size, and the
    // standard controls keep what they had.
    TWinControl* Outer = Window;
    while (Outer->Parent())
        Outer = Outer->Parent();
    // The growth is added to the present size on each call, so a window is to be placed once. A
    // 600 x 400 window becomes 860 x 400, or 860 x 464 when extended.
    Outer->SetBounds(Outer->Left(), Outer->Top(), Outer->Width() + PictureWidth,
                     Outer->Height() + (Extended ? InfoHeight : 0));
    // The system dialog is wider with its places bar.
    AdvancedButton->SetBounds(AdvancedButtonLeft(FDialog.ShowPlacesBar), 0, 75, 23);
    if (Extended) {
        InfoPanel->SetParent(Window);
        InfoPanel->SetAlign(alBottom);
        InfoPanel->SetHeight(InfoHeight);
        InfoPanel->SetVisible(true);
        // Lines the box up with the contents of the picture panel: a client width of 800 gives 800
        // - 260 + 6 = 546. The minimum of 200 keeps it to the right of the info labels.
        PreviewCheck->SetBounds(std::max(InfoPanel->ClientWidth() - PictureWidth + 6, 200), 6, 130, 23);
    }
    PicturePanel->SetParent(Window);
    PicturePanel->SetAlign(alRight);
    PicturePanel->SetWidth(PictureWidth);
    PicturePanel->SetVisible(true);
    LayoutPicturePanel();
    PicLabel1->SetVisible(Extended);
    PicLabel2->SetVisible(Extended);
    PicLabel3->SetVisible(Extended);
    ZoomCombo->SetVisible(Extended);

    const TMsgLanguage Language = FDialog.MsgLanguage;
    ZoomValues = {0, 25, 50, 75, 100, 125, 150, 175, 200, 300, 400};
    ZoomCombo->Items()->Clear();
    ZoomCombo->Items()->Add(GetMsgWord(145, Language));
    for (size_t I = 1; I < ZoomValues.size(); ++I)
        ZoomCombo->Items()->Add(std::to_string(ZoomValues[I]) + "%");
    ZoomCombo->SetItemIndex(0);
    View->SetBackground(clBtnFace);
    View->SetCenter(true);
    // Nothing selected yet: the panel shows its own colour.
    View->Blank();
    View->Update();
    // Each case sets both properties, so nothing of an earlier run's style is left. The cropped
    // and shadowed styles do without the control's own border.
    switch (FDialog.PreviewBorderStyle) {
    case iepsDefault:
        View->SetBackgroundStyle(iebsSolid);
        View->SetBorderStyle(bsSingle);
        break;
    case iepsCropped:
        View->SetBackgroundStyle(iebsCropped);
        View->SetBorderStyle(bsNone);
        break;
    case iepsCropShadow:
        View->SetBackgroundStyle(iebsCropShadow);
        View->SetBorderStyle(bsNone);
        break;
    case iepsSoftShadow:
        View->SetBackgroundStyle(iebsSoftShadow);
        View->SetBorderStyle(bsNone);
        break;
    }
    StopPlaying();
    PlayButton->SetEnabled(false);
}

void TOpenPreviewPanel::Close()
{
    for (auto& Job : FJobs)
        Job->Stop();
    // The stopped reads are not waited for here. With no current job, a done message that arrives
    // after closing just frees its job.
    FCurrent = nullptr;
    StopPlaying();
    Grid->ClearImages();
    View->Blank();
    ClearFacts();
    // A hint over one of the panel's controls would stay on the screen
    // after the window under it has gone.
    CancelApplicationHint();
    // The dialog window takes its children with it: the panels belong to
    // the dialog component and live on for its next run.
    PicturePanel->SetParent(nullptr);
    InfoPanel->SetParent(nullptr);
}

// Grid and button change together, because PlayButtonClick takes the button's state as the truth.
// The enlarged cells of playback stay as they are until ShowGrid or PlayButtonClick resets them.
void TOpenPreviewPanel::StopPlaying()
{
    Grid->SetPlaying(false);
    PlayButton->SetDown(false);
}

void TOpenPreviewPanel::ClearFacts()
{
    FFacts = TPreviewFacts{};
    for (TLabel* Label : {PicLabel1, PicLabel2, PicLabel3, InfoLabel1, InfoLabel2})
        Label->SetCaption("");
}

// Empties both the view and the grid, whichever is visible. FFile, FFileSize and FFrameCount are
// left alone, so a caller that wants them reset does it itself.
void TOpenPreviewPanel::ClearPreview()
{
    ClearFacts();
    PreviewButton->SetEnabled(false);
    PlayButton->SetEnabled(false);
    View->Blank();
    View->Update();
    Grid->ClearImages();
}

// The byte size is taken from FFileSize, which therefore has to be set before the call.
void TOpenPreviewPanel::ShowFacts(const TIOParamsVals* Params, int32_t FrameCount)
{
    FFacts = PreviewFactsOf(Params, FFileSize, FrameCount, FDialog.MsgLanguage);
    PicLabel1->SetCaption(FFacts.Size);
    PicLabel2->SetCaption(FFacts.Colors);
    PicLabel3->SetCaption(FFacts.Resolution);
    InfoLabel1->SetCaption(FFacts.Format);
    InfoLabel2->SetCaption(FFacts.Sizes);
}

// The error takes the place of the format line and the file size that of the sizes line, in FFacts
// as well as on the labels. Size, colours and resolution stay, so a partly read picture keeps what
// is known of it.
void TOpenPreviewPanel::ShowError(const std::string& Error, int64_t FileSize)
{
    FFacts.Format = Error;
    FFacts.Sizes = GetMsgWord(126, FDialog.MsgLanguage) + ": " + PreviewByteSize(FileSize, FDialog.MsgLanguage);
    InfoLabel1->SetCaption(FFacts.Format);
    InfoLabel2->SetCaption(FFacts.Sizes);
}

void TOpenPreviewPanel::Preview(const std::string& File)
{
    // The application's handler or OnPreviewDone may lead back here. Such a nested call is
    // dropped, not queued.
    if (FInPreview)
        return;
    FInPreview = true;
    // Clears the flag on each way out, an exception included. For a threaded read that is as soon
    // as the thread has been started, so a newer selection can replace it while it runs.
    struct TLeave {
        bool& Flag;
        ~TLeave() { Flag = false; }
    } Leave{FInPreview};
    FFile = File;
    // The old read is stopped but not waited for. Its done message will no longer match FCurrent,
    // so its result is not shown.
    if (FCurrent)
        FCurrent->Stop();
    FCurrent = nullptr;
    StopPlaying();
    if (File.empty() || !IEFileExistsW(File)) {
        ClearPreview();
        FFileSize = 0;
        FFrameCount = 0;
        Done();
        return;
    }
    const bool ParamsOnly = !PreviewCheck->Checked();
    if (FDialog.OnPreviewFile) {
        // The application previews the file itself.
        PreviewThroughHandler(File, ParamsOnly);
        // The handler has finished by the time it returns, so completion is told here. A threaded
        // read tells it from Finish.
        Done();
        return;
    }
    // When only the parameters are wanted nothing is cleared beforehand and no bar is shown: the
    // labels keep their text until Finish replaces it.
    if (!ParamsOnly) {
        // A picture of its own: no objects or layers of an earlier one stay
        // over it.
        View->RemoveAllObjects();
        View->ClearLayers();
        ClearPreview();
        ProgressBar->SetPosition(0);
        ProgressBar->SetVisible(true);
        ProgressBar->BringToFront();
    }
    StartLoad(File, ParamsOnly);
}

void TOpenPreviewPanel::StartLoad(const std::string& File, bool ParamsOnly)
{
    auto Job = std::make_unique<TJob>();
    Job->Id = FNextId++;
    // All the read needs from the dialog and the view is copied into the request here, so the
    // thread has no need to touch either.
    Job->Request.FileName = File;
    // The view less its border edges: 246 pixels ask for a picture of 242. A view with hardly any
    // size still asks for 16.
    Job->Request.ViewWidth = std::max(View->Width() - 4, 16);
    Job->Request.ViewHeight = std::max(View->Height() - 4, 16);
    Job->Request.ParamsOnly = ParamsOnly;
    Job->Request.ShowAllFrames = FDialog.ShowAllFrames;
    Job->Request.AutoAdjustDPI = FDialog.AutoAdjustDPI;
    Job->Request.FilteredAdjustDPI = FDialog.FilteredAdjustDPI;
    Job->Bitmap = std::make_unique<TIEBitmap>();
    Job->IO = TVevuzIzIO::CreateForBitmap(Job->Bitmap.get());
    // The list holds pointers, so this address stays good while other jobs are added or erased.
    // The thread gets the job and the receiver but not the panel.
    TJob* Raw = Job.get();
    TPostedMessageReceiver* Receiver = FReceiver.get();
    FJobs.push_back(std::move(Job));
    FCurrent = Raw;
    try {
        Raw->IO->RunOnIOThread(0, [Raw, Receiver] {
            auto Progress = [Raw, Receiver](int32_t Percent) {
                // A message per few percent is enough for a bar.
                if (Percent - Raw->LastPercent.load() >= 5 || Percent == 100) {
                    // With 96 sent last, 99 is dropped, while 100 still goes although it is only 4
                    // further, so the bar can reach its end.
                    Raw->LastPercent = Percent;
                    PostMessage(Receiver, WM_PREVIEWPROGRESS, intptr_t(Raw->Id), Percent);
                }
            };
            LoadPreview(*Raw->IO, Raw->Request, Raw->Outcome, &Raw->Cancel, Progress);
            Raw->Finished = true;
            // Posted after Finished is set, because ReapJobs may run as soon as the message
            // arrives and would pass over a job not yet marked.
            PostMessage(Receiver, WM_PREVIEWDONE, intptr_t(Raw->Id));
        });
    } catch (const std::exception&) {
        // No thread could be had: the preview fails, the dialog goes on.
        Raw->Finished = true;
        // No thread will post for this job. Being marked finished and no longer current, it is
        // freed by the next ReapJobs.
        FCurrent = nullptr;
        ProgressBar->SetVisible(false);
        ShowError(PreviewFailureText(TPreviewFailure::Unreadable, std::string(), FDialog.MsgLanguage), 0);
        Done();
    }
}

// Ids are compared, not pointers, since a message can outlive its job. If job 4 replaced job 3, a
// message with WParam 3 moves no bar and shows nothing; a done message still leads to ReapJobs.
void TOpenPreviewPanel::HandleMessage(TMessage& Message)
{
    if (Message.Msg == WM_PREVIEWPROGRESS) {
        if (FCurrent && FCurrent->Id == uint64_t(Message.WParam))
            ProgressBar->SetPosition(int32_t(Message.LParam));
        return;
    }
    if (Message.Msg != WM_PREVIEWDONE)
        return;
    if (FCurrent && FCurrent->Id == uint64_t(Message.WParam)) {
        TJob& Job = *FCurrent;
        // Cleared before Finish, so Loading() is already false when OnPreviewDone fires, and a
        // preview started from there can set its own job.
        FCurrent = nullptr;
        Finish(Job);
    }
    // Comes after Finish, which still reads the outcome held by the job.
    ReapJobs();
}

// A finished job that is still current is kept: its done message is waiting in the queue and its
// outcome has not been shown. Erasing waits for the thread, which has little left to do once
// Finished is set.
void TOpenPreviewPanel::ReapJobs()
{
    for (auto It = FJobs.begin(); It != FJobs.end();) {
        if ((*It)->Finished && It->get() != FCurrent)
            It = FJobs.erase(It);
        else
            ++It;
    }
}

// Runs on the GUI thread and takes one of three ways: facts only, a grid of frames, or a single
// picture. The byte size is stored first because ShowFacts uses it.
void TOpenPreviewPanel::Finish(TJob& Job)
{
    TPreviewOutcome& Outcome = Job.Outcome;
    const TCursor Saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    FFileSize = Outcome.FileSize;
    FFrameCount = Outcome.FrameCount;
    ProgressBar->SetVisible(false);
    const bool Known = Outcome.Params && Outcome.Known;
    if (Job.Request.ParamsOnly) {
        // A read of the parameters alone counts as one frame, whatever number the outcome holds.
        FFrameCount = 1;
        if (Known)
            ShowFacts(Outcome.Params.get(), FFrameCount);
        else
            ClearPreview();
    } else if (Outcome.MultiFrame) {
        ShowGrid();
        // Painting is held back while the cells are replaced, so the grid is not redrawn for each
        // one.
        Grid->LockPaint();
        Grid->ClearImages();
        // The frames were counted on the I/O thread: the cells are made
        // here without reading the file again.
        const int32_t Frames = std::min(Outcome.FrameCount, TVevuzIzMView::MaxFillFrames);
        // Each cell is given only a name made of the file and the frame number, such as "a.gif::0"
        // and "a.gif::1", from which the grid loads that frame itself. The number of cells is
        // capped at MaxFillFrames.
        for (int32_t N = 0; N < Frames; ++N) {
            Grid->InsertImageEx(N);
            Grid->SetImageFileName(N, Job.Request.FileName + "::" + std::to_string(N));
        }
        Grid->UnlockPaint();
        // Sets FFrameCount to the number of cells really made, so the facts shown next carry the
        // capped count.
        GridFilled(Job.Request.FileName);
        if (Known)
            ShowFacts(Outcome.Params.get(), FFrameCount);
    } else {
        ShowSingleView();
        if (Known) {
            // The picture was read by the job's own IO, so the view's parameters have to be
            // brought into line with it.
            View->GetIO()->Params->Assign(Outcome.Params.get());
            ShowFacts(Outcome.Params.get(), FFrameCount);
        }
        if (Outcome.Picture) {
            View->GetIEBitmap()->Assign(Outcome.Picture.get());
            View->Update();
            PreviewButton->SetEnabled(true);
        } else {
            View->Blank();
            View->Update();
            PreviewButton->SetEnabled(false);
        }
    }
    // Comes after the facts, because ShowError writes over two of the lines ShowFacts fills. A
    // cancelled read is not reported as a failure.
    if (Outcome.Failure != TPreviewFailure::None && !Outcome.Cancelled)
        ShowError(PreviewFailureText(Outcome.Failure, Outcome.FailureSize, FDialog.MsgLanguage), Outcome.FileSize);
    ApplyZoom();
    Screen->SetCursor(Saved);
    // Last of all, with cursor and zoom already settled, since the listener may start another
    // preview.
    Done();
}

void TOpenPreviewPanel::ShowGrid()
{
    View->SetVisible(false);
    // Playback enlarges the cells to the whole grid, so the ordinary size is set again for each
    // new file.
    Grid->SetThumbWidth(175);
    Grid->SetThumbHeight(189);
    Grid->SetHorizBorder(4);
    Grid->SetVertBorder(4);
    Grid->SetVisible(true);
    PlayButton->SetEnabled(true);
    // The grid's own loads of the frames follow the dialog's DPI choice.
    Grid->GetMIO()->AutoAdjustDPI = FDialog.AutoAdjustDPI;
    Grid->GetMIO()->FilteredAdjustDPI = FDialog.FilteredAdjustDPI;
}

void TOpenPreviewPanel::ShowSingleView()
{
    Grid->SetVisible(false);
    View->SetVisible(true);
    PlayButton->SetEnabled(false);
}

// Expects the cells to be in place already, whether made by Finish or by the application's
// handler.
void TOpenPreviewPanel::GridFilled(const std::string& File)
{
    FFrameCount = Grid->GetImageCount();
    FFrameIndex = 0;
    if (FFrameCount > 0)
        Grid->SetSelectedImage(0);
    PreviewButton->SetEnabled(true);
    if (FDialog.AlwaysAnimate() || HasExtension(File, ".avi") || (HasExtension(File, ".gif") && GifReadable())) {
        // The button is pressed first because PlayButtonClick reads its state. That call also
        // disables the preview button again, which was enabled just above.
        PlayButton->SetDown(true);
        PlayButtonClick();
    }
}

void TOpenPreviewPanel::Done()
{
    if (OnPreviewDone)
        OnPreviewDone();
}

// Prefers the parameters of a frame the grid has already loaded. Otherwise it reads the header of
// that frame from FFile, which has to be the file the grid is showing.
void TOpenPreviewPanel::FrameSelected(int32_t Index)
{
    if (Index < 0 || Index >= Grid->GetImageCount())
        return;
    FFrameIndex = Index;
    TIOParamsVals* Params = Grid->GetMIO()->ParamsOfImage(Index);
    if (Params && Params->OriginalWidth > 0) {
        ShowFacts(Params, FFrameCount);
        return;
    }
    // The frame's picture is not loaded yet: its header says enough.
    TIEBitmap Scratch;
    auto IO = TVevuzIzIO::CreateForBitmap(&Scratch);
    // Set before the read, so that the header of this frame is read and not that of the first.
    IO->Params->SetImageIndex(Index);
    try {
        const TIESynchronousScope Synchronous(*IO);
        IO->ParamsFromFile(FFile);
    } catch (...) {
        // A read that throws is treated like an aborted one: the facts shown so far stay.
        IO->Aborting = true;
    }
    // An MPEG or WMV frame has no file type: its size tells it was read.
    if (!IO->Aborting && (IO->Params->FileType != ioUnknown || IO->Params->OriginalWidth > 0))
        ShowFacts(IO->Params, FFrameCount);
}

// Does nothing until Place has filled the table or while no entry is chosen. Index 3 gives a zoom
// of 75 percent, index 0 the fit. It acts on the single view, not on the grid.
void TOpenPreviewPanel::ApplyZoom()
{
    const int32_t Index = ZoomCombo->ItemIndex();
    if (Index < 0 || Index >= int32_t(ZoomValues.size()))
        return;
    if (ZoomValues[size_t(Index)] != 0) {
        View->SetAutoFit(false);
        View->SetZoom(ZoomValues[size_t(Index)]);
    } else {
        View->SetAutoFit(true);
        View->Update();
    }
}

void TOpenPreviewPanel::PreviewCheckClick()
{
    if (PreviewCheck->Checked()) {
        ZoomCombo->SetEnabled(true);
        // The file is asked from the dialog again, since the selection may have changed while the
        // box was off.
        Preview(FDialog.PreviewFileName());
        return;
    }
    // Switching off drops the running read and leaves an empty single view at 100 percent,
    // whichever of the two was showing. The zoom list is disabled because there is nothing to
    // zoom.
    if (FCurrent)
        FCurrent->Stop();
    FCurrent = nullptr;
    ProgressBar->SetVisible(false);
    StopPlaying();
    ClearPreview();
    View->SetBackground(clBtnFace);
    View->SetAutoFit(false);
    View->SetZoom(100);
    Grid->SetVisible(false);
    View->SetVisible(true);
    ZoomCombo->SetEnabled(false);
}

// Brings the grid into line with the button, after a user's click or when GridFilled has pressed
// it.
void TOpenPreviewPanel::PlayButtonClick()
{
    const bool Playing = PlayButton->Down();
    // The full-size window is offered only while playback stands still and there is at least one
    // frame.
    PreviewButton->SetEnabled(!Playing && Grid->GetImageCount() > 0);
    if (Playing) {
        // One frame fills the grid while it plays: its size less the two
        // 3-D edges a single border takes.
        Grid->SetThumbWidth(std::max(Grid->Width() - 4, 16));
        // A grid 246 wide and 285 high plays frames of 242 x 281, with no border between cells so
        // that no neighbour shows.
        Grid->SetThumbHeight(std::max(Grid->Height() - 4, 16));
        Grid->SetHorizBorder(0);
        Grid->SetVertBorder(0);
    } else {
        Grid->SetThumbWidth(175);
        Grid->SetThumbHeight(189);
        Grid->SetHorizBorder(4);
        Grid->SetVertBorder(4);
    }
    // Playing starts once the cells have their new size.
    Grid->SetPlaying(Playing);
}
