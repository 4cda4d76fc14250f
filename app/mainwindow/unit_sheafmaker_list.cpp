// The picture list: adding files and folders, the cells' captions, the
// reordering by dragging, the context menu and the shell actions.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "app/mainwindow/unit_sheafmaker.h"
#include "app/properties/unit_pro.h"
#include "app/texts/failure_texts.h"
#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "controls/buttons/RzBmpBtn.h"
#include "core/parallel/ordered_work.h"
#include "dialogs/open/ieopensavedlg.h"
#include "io/batch/picture_cost.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/graphics/canvas.h"
#include "platform/system/desktop_services.h"
#include "platform/system/exceptions.h"
#include "platform/system/file_name_order.h"
#include "platform/system/files.h"
#include "platform/system/rounding.h"
#include "platform/system/shell.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/folder_dialog.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/forms/popup_menu.h"
#include "platform/windowing/controls/string_list.h"
#include "views/grid/iemview.h"

namespace {

// Opens Path with the desktop's program for it; when there is none, the
// chooser of a program is offered where the desktop has one.
void ShellOpenFile(const std::string& Path)
{
    if (!ShellOpen(Path) && OpenWithChooserAvailable())
        ShowOpenWithChooser(Path);
}

// A folder's entry that cannot be read but may have been meant as a
// picture: a broken link or a FIFO, socket or device named like one (or
// with no extension to tell). The folder road lists it so that the adding
// names it, instead of it vanishing without a word.
bool MayBeUnreadablePicture(const std::string& Path)
{
    const TFileKind kind = FileKindOf(Path);
    if (kind != TFileKind::BrokenLink && kind != TFileKind::Special)
        return false;
    return IsKnownFileExtension(Path) || ExtractFileExt(Path).empty();
}

// Whether Path is a picture to take (IsReadablePictureFile). A file whose
// content could not be tested for the program's own reason (memory run
// out, no descriptor) is taken too: its read meets the failure again and
// the adding lists it with that reason, rather than it vanishing as no
// picture.
bool TakenAsPicture(const std::string& Path)
{
    try {
        return IsReadablePictureFile(Path);
    } catch (...) {
        if (IsProgramFailure(std::current_exception()))
            return true;
        throw;
    }
}

}  // namespace

TRect SmallPictureRect(TRect Rect, int32_t W, int32_t H, int32_t ThumbWidth, int32_t ThumbHeight)
{
    // A picture of no known size (one not read yet, whose cell tells why)
    // keeps the whole area.
    if (W > 0 && H > 0 && W < ThumbWidth && H < ThumbHeight - 20) {
        Rect.Left += Round((ThumbWidth - W) / 2.0);
        Rect.Top += Round((ThumbHeight - 20 - H) / 2.0);
        Rect.Right = Rect.Left + W;
        Rect.Bottom = Rect.Top + H;
    }
    return Rect;
}

void ListFolder(const std::string& Folder, TStrings& List)
{
    List.Clear();
    if (Folder.empty())
        return;
    std::string base = Folder;
    if (base.back() != '/')
        base += '/';
    // The folder's entries come in the file system's own order (a hash
    // order on most Linux file systems): they are listed as the desktop's
    // file manager shows them, so that numbered scans stay in order.
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // A name without a picture extension is judged by its content: the
        // full path, wherever the process stands.
        if (TakenAsPicture(base + name) || MayBeUnreadablePicture(base + name))
            names.push_back(std::move(name));
    }
    SortFileNamesAsListed(names);
    for (const std::string& name : names)
        List.Add(base + name);
}

// The picture types are those the format registry reads, with every
// extension each of them reads; a codec added to the library joins the list
// without a change here.
std::string PictureFileFilter()
{
    return ReadableFormatsFilter(GetMsgWord(131, LibraryWordsLanguage), GetMsgWord(132, LibraryWordsLanguage));
}

std::string TFrmSheafmaker::CurrentPath() const
{
    const int32_t current = VevuzIzMView->CurrentImage();
    if (current < 0 || current >= VevuzIzMView->GetImageCount())
        return std::string();
    const TIEMText* info = VevuzIzMView->GetImageInfoText(current);
    return info != nullptr ? info->Caption() : std::string();
}

bool TFrmSheafmaker::AskAppendOrReplace(bool& Replace)
{
    const std::string text = ReplaceAll(MessageTexts[MS_Tip3], "#13#10", "\r\n");
    switch (ShowMessageBox(text, MessageTexts[Ms_Info], MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        Replace = false;
        return true;
    case IDNO:
        Replace = true;
        return true;
    default:
        return false;
    }
}

bool TFrmSheafmaker::ChoseInFileDialog(const std::function<bool()>& Run)
{
    try {
        return Run();
    } catch (const std::bad_alloc&) {
        ShowMessageBox(MessageTexts[MS_NoMemory], MessageTexts[Ms_Info], MB_OK | MB_ICONWARNING);
        return false;
    }
}

void TFrmSheafmaker::BtnOpenFilesClick(TObject*)
{
    Application->ProcessMessages();
    OpenVevuzIzDialog1->SetInitialDir(CurPath);
    if (!ChoseInFileDialog([this] { return OpenVevuzIzDialog1->Execute(); }))
        return;
    bool replace = false;
    if (VevuzIzMView->GetImageCount() > 0 && !AskAppendOrReplace(replace))
        return;
    Application->ProcessMessages();
    CurPath = ExtractFilePath(OpenVevuzIzDialog1->FileName());
    TStringList files;
    files.Assign(OpenVevuzIzDialog1->Files);
    // The dialog reports the name with the focus first: it goes back to
    // the end, so the pictures come in the order the dialog showed them.
    if (files.Count() > 1) {
        const std::string first = files.Strings(0);
        files.Delete(0);
        files.Add(first);
    }
    AddFiles(files, replace);
}

void TFrmSheafmaker::BtnOpenFolderClick(TObject*)
{
    std::string folder = CurPath;
    if (!ChoseInFileDialog([&folder] { return BrowseForFolderDialog(MessageTexts[MS_SelFolder], folder); }))
        return;
    bool replace = false;
    if (VevuzIzMView->GetImageCount() > 0 && !AskAppendOrReplace(replace))
        return;
    CurPath = folder;
    Application->ProcessMessages();
    TStringList files;
    ListFolder(folder, files);
    AddFiles(files, replace);
}

void TFrmSheafmaker::AddFile(const std::string& Path)
{
    if (!FileExists(Path) || !TakenAsPicture(Path))
        return;
    const int32_t index = VevuzIzMView->AppendImage();
    VevuzIzMView->GetImageBottomText(index)->SetCaption(ExtractFileName(Path));
    VevuzIzMView->GetImageInfoText(index)->SetCaption(Path);
    VevuzIzMView->SetImageFromFile(index, Path, 0);
}

namespace {

// One file of an adding: taken when it is a regular file and a picture by
// its name or, whatever its name, by its content; its picture read and
// shrunk on a worker. A file that is there but cannot be taken, and one
// whose adding failed, carries the reason it is named with.
struct TAddedFile {
    std::string Path;
    bool Taken = false;
    std::string Refused;
    std::exception_ptr Failure;
    TVevuzIzMView::TPreparedLoad Load;
};

// How often the grid is laid out and repainted while pictures arrive.
constexpr auto AddRepaintInterval = std::chrono::milliseconds(250);

// Why a regular file gave no picture: an empty file says so, anything
// else could not be read as a picture.
std::string UnreadableReason(const std::string& Path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(Path, error);
    return PictureReasonText(!error && size == 0 ? TPictureReason::EmptyFile : TPictureReason::Unreadable);
}

// On a worker: whether the file is taken and, if so, its picture read. A
// FIFO, socket or device is never opened (a reader would wait on it for
// ever), a broken link is named, a file that is simply not there is not.
// A picture of which nothing could be read is named too, not listed; one
// whose read failed for the program's own reason keeps that failure.
void ReadAddedFile(TAddedFile& File, const TVevuzIzMView::TLoadSettings& Settings,
                   const std::function<void(const std::string&)>& BeforeLoad)
{
    try {
        switch (FileKindOf(File.Path)) {
        case TFileKind::Regular:
            break;
        case TFileKind::BrokenLink:
            File.Refused = MessageTexts[MS_BrokenLink];
            return;
        case TFileKind::Special:
            File.Refused = MessageTexts[MS_NotRegular];
            return;
        default:
            return;
        }
        if (!IsReadablePictureFile(File.Path))
            return;
        // The component is made on the GUI thread; without one the
        // making ran out of memory.
        if (!File.Load.IO)
            throw std::bad_alloc();
        File.Load.FileName = File.Path;
        File.Load.Settings = Settings;
        if (BeforeLoad)
            BeforeLoad(File.Path);
        TVevuzIzMView::PrepareLoad(File.Load);
        if (File.Load.Loaded)
            File.Taken = true;
        else if (File.Load.IO->Params->PixelFormatUnsupported)
            File.Refused = PictureReasonText(TPictureReason::UnsupportedPixelFormat);
        else if (File.Load.IO->Params->DrawingLimitReached)
            File.Refused = PictureReasonText(TPictureReason::DrawingLimit);
        else
            File.Refused = UnreadableReason(File.Path);
    } catch (...) {
        File.Failure = std::current_exception();
    }
}

}  // namespace

void TFrmSheafmaker::AddFiles(const TStrings& List, bool Replace)
{
    bool locked = false;
    // The files that could not be added, each with its reason: told once,
    // after the adding.
    std::vector<std::pair<std::string, std::string>> notAdded;
    std::string current;
    BeginLongWork(uint32_t(List.Count()), MessageTexts[MS_Opening]);
    try {
        VevuzIzMView->LockPaint();
        locked = true;
        if (Replace)
            VevuzIzMView->ClearImages();
        // The files are read and shrunk on the workers, several at once;
        // their records are appended here, in the list's order, as they
        // come.
        const TVevuzIzMView::TLoadSettings settings = VevuzIzMView->LoadSettings();
        const int32_t pool = TIEWorkPool::Shared().WorkerCount();
        const int32_t workers = AddWorkers > 0 ? std::min(AddWorkers, pool) : pool;
        const std::function<void(const std::string&)> beforeLoad = BeforeAddedLoad;
        // The pictures being read are held to the conversion's memory
        // budget, and a stop (a close) ends the reads under way.
        TIEMemoryBudget budget;
        TIEOrderedHooks<TAddedFile> hooks;
        hooks.Budget = &budget;
        hooks.Cost = [](TAddedFile& file) -> int64_t {
            if (!file.Load.IO || FileKindOf(file.Path) != TFileKind::Regular)
                return 0;
            return EstimatePictureLoad(*file.Load.IO, file.Path);
        };
        hooks.Abort = [](TAddedFile& file) {
            if (file.Load.IO)
                file.Load.IO->RequestStop();
        };
        TIEOrderedWork<TAddedFile> work(
            size_t(List.Count()), workers == 1 ? 1 : size_t(workers) * 4,
            [&](size_t i, TAddedFile& file) {
                file.Path = List.Strings(int32_t(i));
                file.Load.IO = std::make_unique<TVevuzIzIO>(nullptr);
            },
            [&settings, &beforeLoad](TAddedFile& file) { ReadAddedFile(file, settings, beforeLoad); },
            std::move(hooks));
        auto repainted = std::chrono::steady_clock::now();
        TAddedFile file;
        std::exception_ptr failure;
        while (!work.Done()) {
            if (!work.Next(file, 20, &failure)) {
                Application->ProcessMessages();
                if (closeRequested_)
                    break;
                continue;
            }
            StepLongWork();
            // A close asked for while pumping ends the adding here.
            if (closeRequested_)
                break;
            current = file.Path;
            if (!failure && file.Refused.empty())
                failure = file.Failure;
            if (failure && IsProgramFailure(failure) && FileKindOf(file.Path) == TFileKind::Regular &&
                TakenAsPicture(file.Path)) {
                // The program's own failure (memory short, a thread or the
                // decoding program that could not start) is no fault of
                // the file: it is listed, read again when the grid next
                // draws it, and its cell tells why while it cannot be.
                const int32_t index = VevuzIzMView->AppendImage();
                VevuzIzMView->GetImageBottomText(index)->SetCaption(ExtractFileName(file.Path));
                VevuzIzMView->GetImageInfoText(index)->SetCaption(file.Path);
                VevuzIzMView->SetImageUnread(index, file.Path, FailureText(failure));
                failure = nullptr;
            } else if (failure) {
                notAdded.emplace_back(file.Path, FailureText(failure));
                failure = nullptr;
            } else if (!file.Refused.empty()) {
                notAdded.emplace_back(file.Path, file.Refused);
            } else if (file.Taken) {
                int32_t index = -1;
                try {
                    index = VevuzIzMView->AppendImage();
                    VevuzIzMView->GetImageBottomText(index)->SetCaption(ExtractFileName(file.Path));
                    VevuzIzMView->GetImageInfoText(index)->SetCaption(file.Path);
                    VevuzIzMView->StorePreparedLoad(index, file.Load);
                } catch (...) {
                    // A record that could not be stored whole goes again;
                    // the list goes on without it.
                    notAdded.emplace_back(file.Path, FailureReason(std::current_exception()));
                    if (index >= 0 && index < VevuzIzMView->GetImageCount())
                        VevuzIzMView->DeleteImage(index);
                }
            }
            file = TAddedFile();
            current.clear();
            // The window shows the pictures as they arrive.
            const auto now = std::chrono::steady_clock::now();
            if (now - repainted >= AddRepaintInterval) {
                repainted = now;
                VevuzIzMView->UnlockPaint();
                VevuzIzMView->LockPaint();
            }
        }
    } catch (...) {
        // Whatever stopped the adding is told with the file it stopped at;
        // what was added stays listed.
        notAdded.emplace_back(current, FailureReason(std::current_exception()));
    }
    try {
        EndLongWork(false);
        VevuzIzMView->DeselectAll();
        if (locked)
            VevuzIzMView->UnlockPaint();
    } catch (...) {
    }
    UpdateStatus();
    if (!notAdded.empty() && !closeRequested_) {
        std::string text = MessageTexts[MS_NotAdded];
        for (const auto& [path, reason] : notAdded) {
            if (!path.empty())
                text += "\r\n" + path;
            if (!reason.empty())
                text += "\r\n" + ReplaceAll(MessageTexts[MS_SaveReason], "%1", reason);
        }
        ShowMessageBox(text, MessageTexts[Ms_Info], MB_OK | MB_ICONWARNING);
    }
    FinishDeferredClose();
}

void TFrmSheafmaker::VevuzIzMViewBeforeImageDrawEx(TObject*, int32_t idx, int32_t Left, int32_t Top, TBitmap* Dest,
                                                   TRect& ThumbRect)
{
    TCanvas& canvas = *Dest->Canvas();
    if (VevuzIzMView->IsSelected(idx)) {
        canvas.Pen()->SetStyle(psSolid);
        canvas.Pen()->SetColor(VevuzIzMView->SelectionColor());
        canvas.Pen()->SetWidth(2);
        canvas.Brush()->SetStyle(bsClear);
        canvas.Rectangle(Left + ThumbRect.Left - 1, Top + ThumbRect.Top - 1, Left + ThumbRect.Right + 2,
                         Top + ThumbRect.Bottom + 2);
    }
    canvas.SetFont(*Font());
    canvas.Brush()->SetStyle(bsClear);
    const TIEMText* caption = VevuzIzMView->GetImageBottomText(idx);
    TRect textRect{Left + ThumbRect.Left + 2, Top + ThumbRect.Bottom - 18, Left + ThumbRect.Right - 2,
                   Top + ThumbRect.Bottom - 2};
    if (caption != nullptr)
        canvas.DrawText(caption->Caption(), textRect, DT_CENTER | DT_END_ELLIPSIS);
    ThumbRect.Bottom -= 20;
    ThumbRect = SmallPictureRect(ThumbRect, VevuzIzMView->GetImageOriginalWidth(idx),
                                 VevuzIzMView->GetImageOriginalHeight(idx), VevuzIzMView->ThumbWidth(),
                                 VevuzIzMView->ThumbHeight());
}

void TFrmSheafmaker::VevuzIzMViewMouseMove(TObject*, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Shift.Contains(ssLeft)) {
        VevuzIzMView->SetMouseInteract({});
        VevuzIzMView->BeginImageDrag(true, 0);
    }
    const int32_t index = VevuzIzMView->ImageAtPos(X, Y);
    if (index >= 0) {
        // A picture the program could not read has its whole reason here;
        // the cell may hold only its start.
        const std::string unread = VevuzIzMView->GetImageUnread(index);
        const std::string path = VevuzIzMView->GetImageInfoText(index)->Caption();
        VevuzIzMView->SetHint(unread.empty() ? path : path + "\r\n" + unread);
        VevuzIzMView->SetShowHint(true);
    } else {
        VevuzIzMView->SetShowHint(false);
    }
}

void TFrmSheafmaker::VevuzIzMViewMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y)
{
    const int32_t index = VevuzIzMView->ImageAtPos(X, Y);
    if (index < 0)
        VevuzIzMView->DeselectAll();
    if (Button != mbRight)
        return;
    if (index >= 0 && !VevuzIzMView->IsSelected(index)) {
        VevuzIzMView->BeginSelectImages();
        VevuzIzMView->SetSelectedImage(index);
        VevuzIzMView->EndSelectImages();
    }
    const int32_t selected = VevuzIzMView->GetSelectedCount();
    const int32_t count = VevuzIzMView->GetImageCount();
    PM_Open->Enabled = selected == 1;
    // A desktop service that does not answer leaves its item disabled.
    PM_SelOpen->Enabled = selected == 1 && OpenWithChooserAvailable();
    PM_SelAll->Enabled = count > 0 && selected < count;
    PM_SelBack->Enabled = count > 0;
    PM_SelNone->Enabled = selected > 0;
    PM_Del->Enabled = selected > 0;
    PM_DelAll->Enabled = count > 0;
    PM_PicPro->Enabled = selected == 1;
    PM_Pro->Enabled = selected == 1 && FilePropertiesAvailable();
    const TPoint at = VevuzIzMView->ClientToScreen(TPoint{X, Y});
    PopupMenu1->Popup(at.X, at.Y);
}

void TFrmSheafmaker::VevuzIzMViewEndDrag(TObject*, TObject*, int32_t, int32_t)
{
    VevuzIzMView->EndImageDrag();
    VevuzIzMView->SetMouseInteract(TIEMMouseInteract{mmiSelect});
}

void TFrmSheafmaker::VevuzIzMViewDragOver(TObject*, TObject* Source, int32_t X, int32_t Y, TDragState, bool& Accept)
{
    Accept = false;
    if (dynamic_cast<TVevuzIzMView*>(Source) == nullptr || VevuzIzMView->GetSelectedCount() == 0)
        return;
    const int32_t at = VevuzIzMView->InsertionIndexAtPos(X, Y);
    Accept = at >= VevuzIzMView->GetImageCount() || !VevuzIzMView->IsSelected(at);
}

void TFrmSheafmaker::VevuzIzMViewDragDrop(TObject*, TObject*, int32_t X, int32_t Y)
{
    VevuzIzMView->MoveSelectedImagesTo(VevuzIzMView->InsertionIndexAtPos(X, Y));
}

void TFrmSheafmaker::VevuzIzMViewDblClick(TObject* Sender)
{
    if (VevuzIzMView->GetSelectedCount() == 1)
        PM_PicProClick(Sender);
}

void TFrmSheafmaker::PM_OpenClick(TObject*)
{
    const std::string path = CurrentPath();
    if (!path.empty())
        ShellOpenFile(path);
}

void TFrmSheafmaker::PM_SelOpenClick(TObject*)
{
    const std::string path = CurrentPath();
    if (!path.empty())
        ShowOpenWithChooser(path);
}

void TFrmSheafmaker::PM_SelAllClick(TObject*)
{
    VevuzIzMView->SelectAll();
}

void TFrmSheafmaker::PM_SelBackClick(TObject*)
{
    std::vector<int32_t> unselected;
    for (int32_t i = 0; i < VevuzIzMView->GetImageCount(); ++i)
        if (!VevuzIzMView->IsSelected(i))
            unselected.push_back(i);
    VevuzIzMView->BeginSelectImages();
    for (int32_t i : unselected)
        VevuzIzMView->SetSelectedImage(i);
    VevuzIzMView->EndSelectImages();
}

void TFrmSheafmaker::PM_SelNoneClick(TObject*)
{
    VevuzIzMView->DeselectAll();
}

void TFrmSheafmaker::PM_DelClick(TObject*)
{
    if (VevuzIzMView->GetSelectedCount() == 0)
        return;
    VevuzIzMView->DeleteSelectedImages();
    VevuzIzMView->DeselectAll();
    UpdateStatus();
}

void TFrmSheafmaker::PM_DelAllClick(TObject*)
{
    if (VevuzIzMView->GetImageCount() == 0)
        return;
    if (ShowMessageBox(MessageTexts[MS_Tip6], MessageTexts[Ms_Info], MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    VevuzIzMView->ClearImages();
    UpdateStatus();
}

void TFrmSheafmaker::PM_PicProClick(TObject*)
{
    const std::string path = CurrentPath();
    if (!path.empty())
        ShowPictureProperties(path);
}

void TFrmSheafmaker::PM_ProClick(TObject*)
{
    Application->ProcessMessages();
    const std::string path = CurrentPath();
    if (!path.empty())
        ShowFileProperties(path);
}
