/*
 * Runs a modal open-file dialog by placing Qt's own file dialog inside a form and reporting its
 * events to a hook as window messages. GetOpenFileName builds the window, announces it, runs it or
 * the seam, and leaves the choice in the caller's TOpenFileName, which the window holds by
 * reference all the while. An accepted choice passes through FileOk, where the hook may refuse it.
 * The functions that take a window find the running dialog by climbing its parents. The rest
 * serves the whole application: disabling forms, keeping the focus, main window hooks, help and
 * exception handlers.
 */
#include "platform/windowing/forms/file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QListView>
#include <QThread>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/dialog_room.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/name_filters.h"

namespace {

// While set, GetOpenFileName goes through RunSeam and never calls ShowModal.
TFileDialogSeam Seam;

bool IsDialogMessage(uint32_t Msg)
{
    return Msg == WM_INITDIALOG || Msg == WM_NOTIFY || Msg == WM_DESTROY || Msg == WM_NCDESTROY;
}

// The first MaxChars characters of a UTF-8 text (never a broken sequence).
std::string CutToChars(const std::string& Text, int32_t MaxChars)
{
    int32_t Chars = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. The cut
        // falls on the first byte of the first character too many: "aé" is three bytes, and with
        // MaxChars 1 the loop stops at index 1 and leaves "a".
        if ((static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80)
            continue;
        if (Chars == MaxChars)
            return Text.substr(0, I);
        ++Chars;
    }
    return Text;
}

// The descriptions and pattern lists of a NUL-separated filter.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& Filter)
{
    std::vector<std::string> Parts;
    size_t Start = 0;
    while (Start < Filter.size()) {
        const size_t End = Filter.find('\0', Start);
        const std::string Part = Filter.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        // An empty part is the double NUL that ends the list; what follows it is ignored.
        if (Part.empty())
            break;
        Parts.push_back(Part);
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    std::vector<std::pair<std::string, std::string>> Entries;
    // Only whole pairs count: three parts give one entry, and the description left without
    // patterns is dropped.
    for (size_t I = 0; I + 1 < Parts.size(); I += 2)
        Entries.emplace_back(Parts[I], Parts[I + 1]);
    return Entries;
}

class TFileDialogWindow;

// A window the dialog's messages reach: the dialog window itself, or the
// child that explorer-style hooks get. Its own procedure calls the hook.
class THookedWindow {
public:
    TOFNHookProc Hook = nullptr;
    // Set through SetDialogMsgResult while the hook runs; Notify reads it when the hook itself
    // returns 0.
    intptr_t MsgResult = 0;
    TFileDialogWindow* Dialog = nullptr;

protected:
    // True means the hook has answered and the base class must not see the message, even when the
    // hook returned 0. False leaves the message to the caller's own WndProc.
    bool CallHook(TWinControl* Self, TMessage& Message)
    {
        if (!Hook || !IsDialogMessage(Message.Msg))
            return false;
        Message.Result = Hook(Self, Message.Msg, Message.WParam, Message.LParam);
        return true;
    }
};

class TFileDialogChild : public TWinControl, public THookedWindow {
public:
    explicit TFileDialogChild(TComponent* AOwner) : TWinControl(AOwner)
    {
        WindowProc = [this](TMessage& Message) { WndProc(Message); };
    }
    // What the base classes send while they take the window apart goes to
    // them, not to a hook or a procedure of this half-destroyed object.
    ~TFileDialogChild() override { WindowProc = nullptr; }
    void WndProc(TMessage& Message) override
    {
        if (!CallHook(this, Message))
            TWinControl::WndProc(Message);
    }
};

// Qt's file dialog as a widget inside our window: its accept asks the hook
// first, and F1 asks the owner for help.
class EmbeddedFileDialog : public QFileDialog {
public:
    std::function<bool()> CanAccept;
    std::function<void(int)> Finished;
    std::function<void()> Help;

protected:
    void done(int Result) override
    {
        // A refusal returns before Qt's done, so the dialog stays open and Finished is not called.
        // Cancelling is not put to the hook.
        if (Result == QDialog::Accepted && CanAccept && !CanAccept())
            return;
        QFileDialog::done(Result);
        if (Finished)
            Finished(Result);
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_F1 && Help) {
            Help();
            return;
        }
        QFileDialog::keyPressEvent(Event);
    }
};

class TFileDialogWindow : public TForm, public THookedWindow {
public:
    explicit TFileDialogWindow(TOpenFileName& AOfn) : TForm(nullptr), Ofn(AOfn)
    {
        Dialog = this;
        WindowProc = [this](TMessage& Message) { WndProc(Message); };
    }
    ~TFileDialogWindow() override { WindowProc = nullptr; }
    void WndProc(TMessage& Message) override
    {
        if (!CallHook(this, Message))
            TForm::WndProc(Message);
    }

    TOpenFileName& Ofn;
    TWinControl* Target = nullptr;       // the window the hook gets
    TWinControl* Placeholder = nullptr;  // holds Qt's dialog
    EmbeddedFileDialog* Qt = nullptr;
    std::vector<std::string> Shown;  // the choice of the seam, in the dialog's order
    std::string Current;             // the path selected now
    // Set by RunSeam. The path queries then read Shown instead of Qt's dialog, which nobody
    // operates.
    bool Seamed = false;

    // Returns the hook's answer to one notification: its return value when that is not 0,
    // otherwise MsgResult. Notice lives on this stack frame, so a hook may use the pointer only
    // during the call.
    intptr_t Notify(int32_t Code)
    {
        TOFNotify Notice;
        Notice.Hdr.WindowFrom = Target;
        Notice.Hdr.Code = Code;
        Notice.Ofn = &Ofn;
        // GetOpenFileName sets Target to this window or to a TFileDialogChild, and the static_cast
        // relies on that.
        THookedWindow* Hooked = Target == this ? static_cast<THookedWindow*>(this)
                                               : static_cast<THookedWindow*>(static_cast<TFileDialogChild*>(Target));
        // Cleared first, so that the answer to an earlier notification does not count for this
        // one.
        Hooked->MsgResult = 0;
        const intptr_t Result = Target->Perform(WM_NOTIFY, 0, reinterpret_cast<intptr_t>(&Notice));
        return Result != 0 ? Result : Hooked->MsgResult;
    }

    std::vector<std::string> ShownFiles() const
    {
        if (Seamed)
            return Shown;
        std::vector<std::string> Files;
        for (const QString& Name : Qt->selectedFiles())
            Files.push_back(Name.toStdString());
        return Files;
    }

    std::string Folder() const
    {
        if (Seamed) {
            // With nothing chosen yet, the slash makes absolutePath give InitialDir itself and not
            // its parent.
            const std::string First = Shown.empty() ? Ofn.InitialDir + "/" : Shown.front();
            return QFileInfo(QString::fromStdString(First)).absolutePath().toStdString();
        }
        return Qt->directory().absolutePath().toStdString();
    }

    // The chosen files into Ofn.File, as the system dialog leaves them.
    void FillResult()
    {
        const std::vector<std::string> Files = ShownFiles();
        Ofn.File.clear();
        // A single choice is stored as a plain full path, without a folder part or NULs. Without
        // OFN_ALLOWMULTISELECT only the first file counts.
        if (Files.size() == 1 || (!Files.empty() && !(Ofn.Flags & OFN_ALLOWMULTISELECT))) {
            Ofn.File = Files.front();
        } else if (Files.size() > 1) {
            // Several files become the folder and then the names, each ended by a NUL: /d/a, /d/b
            // and /d/c are stored as /d, c, a, b.
            const std::string Dir = Folder();
            // The root already ends in a slash; with a second one no path would match the prefix.
            const std::string Prefix = Dir == "/" ? Dir : Dir + "/";
            Ofn.File = Dir;
            Ofn.File.push_back('\0');
            // The name with the focus first, then the others in order.
            std::vector<std::string> Order{Files.back()};
            Order.insert(Order.end(), Files.begin(), Files.end() - 1);
            for (const std::string& Path : Order) {
                // Only a file directly in Dir is cut to its name. One from elsewhere or from a
                // subfolder keeps its full path, so it can still be found.
                const bool Inside = Path.rfind(Prefix, 0) == 0 && Path.find('/', Prefix.size()) == std::string::npos;
                Ofn.File += Inside ? Path.substr(Prefix.size()) : Path;
                Ofn.File.push_back('\0');
            }
        }
        // Judged afresh each time, by the first file alone and without regard to case: with DefExt
        // ".TXT", "a.txt" leaves the flag clear, while "a.doc" or a name without a suffix sets it.
        Ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
        if (!Files.empty() && !Ofn.DefExt.empty()) {
            const QString Suffix = QFileInfo(QString::fromStdString(Files.front())).suffix();
            QString Wanted = QString::fromStdString(Ofn.DefExt);
            if (Wanted.startsWith('.'))
                Wanted.remove(0, 1);
            if (Suffix.compare(Wanted, Qt::CaseInsensitive) != 0)
                Ofn.Flags |= OFN_EXTENSIONDIFFERENT;
        }
    }

    // The current filter index from Qt's dialog; CDN_TYPECHANGE when changed.
    void FilterChosen(int32_t Index)
    {
        // An index of 0 is what a filter missing from the list yields. An unchanged index is
        // dropped too, so the hook hears only of real changes, and by then Ofn holds the new
        // index.
        if (Index < 1 || Index == Ofn.FilterIndex)
            return;
        Ofn.FilterIndex = Index;
        Notify(CDN_TYPECHANGE);
    }

    // CDN_FILEOK: false when the hook keeps the dialog open.
    bool FileOk()
    {
        const std::string Saved = Ofn.File;
        // The proposed choice goes into Ofn before the hook is asked, so that the hook can judge
        // it there. A refusal puts the former File back.
        FillResult();
        const bool Refused = Notify(CDN_FILEOK) != 0;
        if (Refused)
            Ofn.File = Saved;
        return !Refused;
    }

    // Help goes to the main window hooks, not to the dialog's own hook. The address of Ofn in
    // LParam holds only while the dialog runs.
    void AskForHelp()
    {
        TMessage Message{CommDlgHelpMessage(), reinterpret_cast<intptr_t>(Target), reinterpret_cast<intptr_t>(&Ofn), 0};
        SendToMainWindowHooks(Message);
    }
};

// Starts at Window itself, so the dialog, its child or a control placed inside either will do. A
// null window or one outside a dialog gives null, which the callers answer with an empty result or
// by doing nothing.
TFileDialogWindow* DialogOf(TWinControl* Window)
{
    for (TWinControl* W = Window; W; W = W->Parent())
        if (auto* Dialog = dynamic_cast<TFileDialogWindow*>(W))
            return Dialog;
    return nullptr;
}

void SetUpQtDialog(TFileDialogWindow& Window, const std::vector<std::pair<std::string, std::string>>& Entries)
{
    TOpenFileName& Ofn = Window.Ofn;
    auto* Dialog = new EmbeddedFileDialog;
    Window.Qt = Dialog;
    // Takes away the flags of a top-level window, so that the dialog can sit in a layout as a
    // child.
    Dialog->setWindowFlags(Qt::Widget);
    Dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    Dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    Dialog->setOption(QFileDialog::DontResolveSymlinks, (Ofn.Flags & OFN_NODEREFERENCELINKS) != 0);
    Dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The modes exclude each other: multiple selection wins and asks for existing files even
    // without OFN_FILEMUSTEXIST, while AnyFile also takes a name that does not exist yet.
    if (Ofn.Flags & OFN_ALLOWMULTISELECT)
        Dialog->setFileMode(QFileDialog::ExistingFiles);
    else if (Ofn.Flags & OFN_FILEMUSTEXIST)
        Dialog->setFileMode(QFileDialog::ExistingFile);
    else
        Dialog->setFileMode(QFileDialog::AnyFile);
    if (Ofn.Flags & OFN_FORCESHOWHIDDEN)
        Dialog->setFilter(Dialog->filter() | QDir::Hidden);
    QStringList Filters;
    for (const auto& [Description, Patterns] : Entries)
        Filters << QtNameFilter(Description, Patterns);
    if (!Filters.isEmpty()) {
        Dialog->setNameFilters(Filters);
        // FilterIndex counts from 1, so 2 picks the second entry; an index out of range falls back
        // to the first.
        Dialog->selectNameFilter(Filters.value(Ofn.FilterIndex - 1, Filters.front()));
    }
    if (Ofn.FlagsEx & OFN_EX_NOPLACESBAR) {
        if (auto* Places = Dialog->findChild<QWidget*>(QStringLiteral("sidebar")))
            Places->hide();
    }
    const QString Start = QString::fromStdString(Ofn.InitialDir);
    // The folder comes before the file: an absolute path in Ofn.File moves the dialog to its own
    // folder, which a later setDirectory would undo.
    Dialog->setDirectory(Start.isEmpty() ? QDir::currentPath() : Start);
    if (!Ofn.File.empty())
        Dialog->selectFile(QString::fromStdString(Ofn.File));

    auto* Layout = new QVBoxLayout(Window.Placeholder->impl().widget);
    Layout->setContentsMargins(0, 0, 0, 0);
    // Adding it to the layout makes the placeholder's widget the dialog's parent, which destroys
    // it; Window.Qt is only a plain pointer to it.
    Layout->addWidget(Dialog);

    // Connected only now, so that signals raised by the set-up above do not reach the hook.
    TFileDialogWindow* Self = &Window;
    QObject::connect(Dialog, &QFileDialog::currentChanged, [Self](const QString& Path) {
        // Stored before the notification, so that a hook calling FileDialogFilePath from it gets
        // the new path.
        Self->Current = Path.toStdString();
        Self->Notify(CDN_SELCHANGE);
    });
    QObject::connect(Dialog, &QFileDialog::directoryEntered, [Self](const QString&) { Self->Notify(CDN_FOLDERCHANGE); });
    QObject::connect(Dialog, &QFileDialog::filterSelected, [Self, Filters](const QString& Filter) {
        Self->FilterChosen(static_cast<int32_t>(Filters.indexOf(Filter)) + 1);
    });
    Dialog->CanAccept = [Self] { return Self->FileOk(); };
    Dialog->Finished = [Self](int Result) { Self->SetModalResult(Result == QDialog::Accepted ? mrOk : mrCancel); };
    Dialog->Help = [Self] { Self->AskForHelp(); };
}

bool RunSeam(TFileDialogWindow& Window)
{
    // A seam that keeps answering with a choice the hook refuses would never
    // end; a person would give up long before this many tries.
    constexpr int MaxRounds = 100;
    Window.Seamed = true;
    for (int Round = 0; Round < MaxRounds; ++Round) {
        const TFileDialogAnswer Answer = Seam(Window.Target, Window.Ofn);
        // The filter comes first, so the hook hears CDN_TYPECHANGE before CDN_SELCHANGE and
        // CDN_FILEOK, even when the answer then turns out to be a cancel.
        if (Answer.FilterIndex > 0)
            Window.FilterChosen(Answer.FilterIndex);
        if (!Answer.Accept || Answer.Files.empty())
            return false;
        Window.Shown = Answer.Files;
        // The last file stands for the one with the focus, as in FillResult, which writes it
        // first.
        Window.Current = Answer.Files.back();
        Window.Notify(CDN_SELCHANGE);
        if (Window.FileOk())
            return true;
    }
    return false;
}

// Built on first use, so a hook can be registered whatever the order in which static objects are
// set up. The map is sorted by key, which is the order of registration.
std::map<int32_t, TMainWindowHook>& MainWindowHooks()
{
    static std::map<int32_t, TMainWindowHook> Hooks;
    return Hooks;
}

THelpContextHandler HelpHandler;
TExceptionHandler ExceptionHandler;

}  // namespace

// The QPointer empties if the widget dies between saving and restoring; no focus is set then.
struct TFocusState {
    QPointer<QWidget> Widget;
};

bool GetOpenFileName(TOpenFileName& Ofn)
{
    // Comes before Ofn is touched or a window is made, so a refusal leaves nothing to undo.
    RequireRoomForFileDialog();
    const bool Explorer = (Ofn.Flags & OFN_EXPLORER) != 0;
    const auto Entries = SplitFilter(Ofn.Filter);
    if (Ofn.FilterIndex < 1 || Ofn.FilterIndex > static_cast<int32_t>(Entries.size()))
        Ofn.FilterIndex = 1;
    // The incoming name ends at its first NUL and is held to one character less than MaxFile, the
    // place of a terminator. A MaxFile of 0 or 1 leaves it empty.
    Ofn.File = CutToChars(Ofn.File.substr(0, Ofn.File.find('\0')), std::max<int32_t>(Ofn.MaxFile - 1, 0));

    auto Window = std::make_unique<TFileDialogWindow>(Ofn);
    Window->SetBorderStyle((Ofn.Flags & OFN_ENABLESIZING) || Explorer ? bsSizeable : bsDialog);
    Window->SetCaption(Ofn.Title.empty() ? "Open" : Ofn.Title);
    Window->SetBounds(0, 0, 720, 460);
    TFileDialogChild* Child = nullptr;
    // An explorer-style hook gets a child that fills the window, an old-style one the window
    // itself. Everything later is sent to Target, so the two styles share the rest of the code.
    if (Explorer) {
        Child = new TFileDialogChild(Window.get());
        Child->Dialog = Window.get();
        Child->SetParent(Window.get());
        Child->SetAlign(alClient);
        Window->Target = Child;
    } else {
        Window->Target = Window.get();
    }
    auto* Placeholder = new TWinControl(Window.get());
    Placeholder->SetParent(Window->Target);
    Placeholder->SetAlign(alClient);
    Window->Placeholder = Placeholder;
    // The hook goes on the same window as Target, where the messages arrive, and has to be there
    // before WM_INITDIALOG. Without OFN_ENABLEHOOK, Ofn.Hook is ignored.
    if (Ofn.Flags & OFN_ENABLEHOOK) {
        if (Child)
            Child->Hook = Ofn.Hook;
        else
            Window->Hook = Ofn.Hook;
    }
    SetUpQtDialog(*Window, Entries);

    // The window says goodbye to its hook however the run ends, so nothing
    // attached to it keeps a handle to a window that is gone.
    struct TCloseWindow {
        TFileDialogWindow& Window;
        ~TCloseWindow()
        {
            // A destructor that lets an exception out ends the program, so whatever a hook throws
            // here is caught.
            try {
                Window.Hide();
                // Cut before the farewell messages, so that no signal from Qt's dialog reaches the
                // hook after WM_DESTROY.
                QObject::disconnect(Window.Qt, nullptr, nullptr, nullptr);
                Window.Target->Perform(WM_DESTROY, 0, 0);
                Window.Target->Perform(WM_NCDESTROY, 0, 0);
            } catch (...) {
                // Already leaving through an exception, or at the end:
                // the window goes all the same.
            }
        }
    } Closing{*Window};

    // Qt's dialog is complete by now, so the hook can already ask for the folder or the name from
    // here.
    Window->Target->Perform(WM_INITDIALOG, 0, reinterpret_cast<intptr_t>(&Ofn));
    // Old-style dialogs are ready at WM_INITDIALOG; only explorer-style ones
    // tell it again once their own set-up is done.
    if (Explorer)
        Window->Notify(CDN_INITDONE);

    bool Chosen = false;
    if (Seam) {
        // No FillResult is needed in this branch: the FileOk that ended the seam's run has left
        // the choice in Ofn.
        Chosen = RunSeam(*Window);
    } else {
        Chosen = Window->ShowModal() == mrOk;
        if (Chosen)
            Window->FillResult();
    }
    if (Chosen && !Window->Seamed) {
        const QString Filter = Window->Qt->selectedNameFilter();
        const int Index = Window->Qt->nameFilters().indexOf(Filter);
        // Taken from the dialog once more at the end; a filter that is not found leaves the index
        // as it was.
        if (Index >= 0)
            Ofn.FilterIndex = Index + 1;
    }
    // After a cancel File is empty, not the name the caller passed in.
    if (!Chosen)
        Ofn.File.clear();
    return Chosen;
}

std::string FileDialogFilePath(TWinControl* Window)
{
    const TFileDialogWindow* Dialog = DialogOf(Window);
    return Dialog ? Dialog->Current : std::string();
}

std::string FileDialogFolderPath(TWinControl* Window)
{
    const TFileDialogWindow* Dialog = DialogOf(Window);
    return Dialog ? Dialog->Folder() : std::string();
}

std::string FileDialogSpec(TWinControl* Window)
{
    // A running dialog gives the text of its name box. Under the seam the text is built from the
    // choice: one file as its bare name, several each in quotes with a space between, as in
    // "a.txt" "b.txt".
    const TFileDialogWindow* Dialog = DialogOf(Window);
    if (!Dialog)
        return {};
    if (!Dialog->Seamed) {
        const auto* Edit = Dialog->Qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        return Edit ? Edit->text().toStdString() : std::string();
    }
    if (Dialog->Shown.size() == 1)
        return QFileInfo(QString::fromStdString(Dialog->Shown.front())).fileName().toStdString();
    std::string Spec;
    for (const std::string& Path : Dialog->Shown) {
        if (!Spec.empty())
            Spec += ' ';
        Spec += '"' + QFileInfo(QString::fromStdString(Path)).fileName().toStdString() + '"';
    }
    return Spec;
}

void SetFileDialogSpec(TWinControl* Window, const std::string& Text)
{
    TFileDialogWindow* Dialog = DialogOf(Window);
    if (!Dialog || Dialog->Seamed)
        return;
    if (auto* Edit = Dialog->Qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        Edit->setText(QString::fromStdString(Text));
}

void FileDialogCommand(TWinControl* Window, int32_t Id)
{
    TFileDialogWindow* Dialog = DialogOf(Window);
    if (!Dialog || Dialog->Seamed)
        return;
    // QFileDialog declares accept protected, so the call goes through QDialog, where it is public.
    // It is virtual, so the file dialog's own version still runs and the hook is still asked.
    if (Id == IDOK)
        static_cast<QDialog*>(Dialog->Qt)->accept();
    else if (Id == IDCANCEL)
        static_cast<QDialog*>(Dialog->Qt)->reject();
}

std::vector<std::string> FileDialogListedNames(TWinControl* Window)
{
    std::vector<std::string> Names;
    TFileDialogWindow* Dialog = DialogOf(Window);
    if (!Dialog || Dialog->Seamed)
        return Names;
    auto* Model = Dialog->Qt->findChild<QFileSystemModel*>();
    auto* View = Dialog->Qt->findChild<QListView*>(QStringLiteral("listView"));
    if (!Model || !View)
        return Names;
    // The model reads folders on a thread of its own and tells when done.
    const QString Folder = Dialog->Qt->directory().absolutePath();
    // One clock bounds both loops, so a folder that does not finish loading costs five seconds in
    // all.
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 5000 && Model->canFetchMore(Model->index(Folder)))
        Model->fetchMore(Model->index(Folder));
    int Stable = 0;
    int LastCount = -1;
    // Loading counts as done when a row count above 0 has stayed the same for twenty passes in a
    // row. Events must be processed meanwhile, because the model adds its rows in this thread. An
    // empty folder never counts as stable and takes the full time.
    while (Clock.elapsed() < 5000 && Stable < 20) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const int Count = Model->rowCount(Model->index(Folder));
        Stable = Count == LastCount && Count > 0 ? Stable + 1 : 0;
        LastCount = Count;
        QThread::msleep(5);
    }
    // Fetched anew, since an index taken before rows were added may no longer hold.
    const QModelIndex Root = Model->index(Folder);
    for (int Row = 0; Row < Model->rowCount(Root); ++Row) {
        const QModelIndex Item = Model->index(Row, 0, Root);
        // Disabled entries, which the user cannot choose, are left out.
        if (Model->flags(Item) & Qt::ItemIsEnabled)
            Names.push_back(Model->fileName(Item).toStdString());
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

void SetDialogMsgResult(TWinControl* Window, intptr_t Result)
{
    // Does not climb the parents: only the dialog window or its explorer child holds a result, and
    // other windows are ignored.
    if (auto* Hooked = dynamic_cast<THookedWindow*>(Window))
        Hooked->MsgResult = Result;
}

TWinControl* FileDialogStandardControls(TWinControl* Window)
{
    TFileDialogWindow* Dialog = DialogOf(Window);
    return Dialog ? Dialog->Placeholder : nullptr;
}

uint32_t CommDlgHelpMessage()
{
    // The number the system hands out for a registered name: one stable
    // value from the registered range (0xC000 to 0xFFFF).
    return 0xC1A0;
}

void SetFileDialogSeam(TFileDialogSeam NewSeam)
{
    Seam = std::move(NewSeam);
}

// Lists only the forms it has disabled itself. One that was already disabled is not in the list,
// so EnableTaskWindows will not switch it on by mistake.
std::vector<TCustomForm*> DisableTaskWindows()
{
    std::vector<TCustomForm*> Disabled;
    if (!QCoreApplication::instance())
        return Disabled;
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
        auto* Control = dynamic_cast<ControlWidget*>(Widget);
        auto* Form = Control ? dynamic_cast<TCustomForm*>(Control->control()) : nullptr;
        if (Form && Form->Visible() && Form->Enabled()) {
            Form->SetEnabled(false);
            Disabled.push_back(Form);
        }
    }
    return Disabled;
}

void EnableTaskWindows(const std::vector<TCustomForm*>& Windows)
{
    if (!QCoreApplication::instance())
        return;
    // Only forms that still exist: one may have been freed meanwhile.
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
        auto* Control = dynamic_cast<ControlWidget*>(Widget);
        auto* Form = Control ? dynamic_cast<TCustomForm*>(Control->control()) : nullptr;
        // The listed pointers are only compared, never followed; the call goes through the form
        // found from a living widget.
        for (TCustomForm* Listed : Windows)
            if (Form && Form == Listed)
                Form->SetEnabled(true);
    }
}

TCustomForm* SaveActiveWindow()
{
    if (!QCoreApplication::instance())
        return nullptr;
    // Also null when the active window is not one of our forms; ActivateWindow accepts that.
    auto* Control = dynamic_cast<ControlWidget*>(QApplication::activeWindow());
    return Control ? dynamic_cast<TCustomForm*>(Control->control()) : nullptr;
}

void ActivateWindow(TCustomForm* Window)
{
    if (!Window || !QCoreApplication::instance())
        return;
    // Window is only compared with the forms of living widgets, so one freed meanwhile is simply
    // not found.
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
        auto* Control = dynamic_cast<ControlWidget*>(Widget);
        if (Control && Control->control() == Window) {
            Widget->activateWindow();
            QApplication::setActiveWindow(Widget);
        }
    }
}

// The caller owns the result and gives it back once to RestoreFocusState, which deletes it.
// Without an application object it is still made, but empty.
TFocusState* SaveFocusState()
{
    auto* State = new TFocusState;
    if (QCoreApplication::instance())
        State->Widget = QApplication::focusWidget();
    return State;
}

void RestoreFocusState(TFocusState* State)
{
    if (!State)
        return;
    if (State->Widget)
        State->Widget->setFocus(Qt::OtherFocusReason);
    delete State;
}

int32_t HookMainWindow(TMainWindowHook Hook)
{
    // Keys count up and are not handed out again, so an old key given to UnhookMainWindow removes
    // nobody else's hook.
    static int32_t NextKey = 1;
    const int32_t Key = NextKey++;
    MainWindowHooks()[Key] = std::move(Hook);
    return Key;
}

void UnhookMainWindow(int32_t Key)
{
    MainWindowHooks().erase(Key);
}

bool SendToMainWindowHooks(TMessage& Message)
{
    // Copies: a hook may unhook itself or others while it runs.
    std::vector<TMainWindowHook> Hooks;
    // Walked backwards, so the newest hook is asked first, and the first to return true ends the
    // round. A hook removed during the round is still called in it.
    for (auto It = MainWindowHooks().rbegin(); It != MainWindowHooks().rend(); ++It)
        Hooks.push_back(It->second);
    for (const TMainWindowHook& Hook : Hooks)
        if (Hook(Message))
            return true;
    return false;
}

void SetApplicationHelpHandler(THelpContextHandler Handler)
{
    HelpHandler = std::move(Handler);
}

void ApplicationHelpContext(int32_t Context)
{
    if (HelpHandler)
        HelpHandler(Context);
}

void SetApplicationExceptionHandler(TExceptionHandler Handler)
{
    ExceptionHandler = std::move(Handler);
}

void HandleApplicationException(const std::string& Message)
{
    // A handler takes the place of the message box. With neither a handler nor an application
    // object the message is dropped.
    if (ExceptionHandler) {
        ExceptionHandler(Message);
        return;
    }
    if (QCoreApplication::instance())
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                              QString::fromStdString(Message));
}
