/*
 * Runs the platform's open-file dialog and carries its settings and results to and from this
 * object. Execute refreshes the filter and the preview panel, then DoExecute packs the fields into
 * a TOpenFileName, blocks in the dialog and unpacks the answer. While the dialog is open, WndProc
 * turns its notifications into the Do methods, which drive the preview and fire the events. The
 * filter exists twice: Filter with "|" between its parts, and FFilterBuffer with NULs, which
 * WndProc searches by entry number. FCurrentFilterIndex follows the user's choice, while
 * FFilterIndex takes it over only when the dialog succeeds.
 */
#include "dialogs/open/ieopensavedlg.h"

#include <algorithm>
#include <vector>

#include "core/util/text_helpers.h"
#include "dialogs/open/open_preview_panel.h"
#include "io/registry/format_registry.h"
#include "platform/system/files.h"

const char* const VideoExtensions = "mpg,mpeg,wmv,avi";

namespace {

// The system flag of each open option, in the options' order.
constexpr uint32_t OptionFlags[] = {
    OFN_READONLY,          OFN_OVERWRITEPROMPT,    OFN_HIDEREADONLY,    OFN_NOCHANGEDIR,
    OFN_SHOWHELP,          OFN_NOVALIDATE,         OFN_ALLOWMULTISELECT, OFN_EXTENSIONDIFFERENT,
    OFN_PATHMUSTEXIST,     OFN_FILEMUSTEXIST,      OFN_CREATEPROMPT,    OFN_SHAREAWARE,
    OFN_NOREADONLYRETURN,  OFN_NOTESTFILECREATE,   OFN_NONETWORKBUTTON, OFN_NOLONGNAMES,
    OFN_EXPLORER,          OFN_NODEREFERENCELINKS, OFN_ENABLEINCLUDENOTIFY, OFN_ENABLESIZING,
    OFN_DONTADDTORECENT,   OFN_FORCESHOWHIDDEN,
};
// DoExecute indexes the table by option number, so a new TOpenOption needs its flag at the same
// position. This checks the length only, not the order.
static_assert(std::size(OptionFlags) == ofForceShowHidden + 1);

// With multi-selection the folder and all chosen names share one buffer, hence the larger size.
constexpr int32_t MultiSelectBufferChars = 65519;
constexpr int32_t SingleBufferChars = 260;

// Changes only the ASCII letters A to Z, whatever the locale; the bytes of other characters pass
// through unchanged.
std::string LowerAscii(std::string S)
{
    for (char& C : S)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return S;
}

// The entries of a NUL-separated filter buffer.
std::vector<std::string> BufferItems(const std::string& Buffer)
{
    std::vector<std::string> Items;
    size_t Start = 0;
    while (Start < Buffer.size()) {
        const size_t End = Buffer.find('\0', Start);
        const std::string Item = Buffer.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        // An empty entry marks the end, as in the double NUL that closes such lists. A buffer
        // without a final NUL is read to its end, so no returned item is empty.
        if (Item.empty())
            break;
        Items.push_back(Item);
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    return Items;
}

// The pattern of filter entry Index (from 1) of a NUL-separated filter.
std::string FilterPattern(const std::string& Buffer, int32_t Index)
{
    const std::vector<std::string> Items = BufferItems(Buffer);
    // Entries are pairs of description and pattern, so entry 2 has its pattern at (2 - 1) * 2 + 1
    // = 3. An index below 1 counts as 1, and one past the end gives an empty pattern.
    const size_t At = static_cast<size_t>(std::max(Index, 1) - 1) * 2 + 1;
    return At < Items.size() ? Items[At] : std::string();
}

// A pattern less its first character, cut before the first ";": the
// default extension of a filter entry ("*.tif;*.tiff" gives ".tif").
std::string ExtensionOfPattern(const std::string& Pattern)
{
    if (Pattern.empty())
        return {};
    const std::string Rest = Pattern.substr(1);
    return Rest.substr(0, Rest.find(';'));
}

}  // namespace

TOpenVevuzIzDialog::TOpenVevuzIzDialog(TComponent* AOwner) : TIECommonDialog(AOwner)
{
    Filter = AutomaticFilter();
    FPreview = std::make_unique<TOpenPreviewPanel>(*this);
}

// Defined here, where TOpenPreviewPanel is a complete type; the header only declares it, and
// unique_ptr could not delete it there.
TOpenVevuzIzDialog::~TOpenVevuzIzDialog() = default;

namespace {

// The filter's parts for the formats the registry can read, in registry
// order: the common list, every extension of each of them (so that a
// "*.jpeg" is among the pictures as well as "*.jpg"), and one entry per
// format, each led by "|".
struct TReadablePatterns {
    std::string Common;
    std::string Entries;
};

TReadablePatterns ReadablePatterns()
{
    UpdateGifFormatEntry();
    TReadablePatterns Result;
    std::vector<std::string> Seen;
    const int32_t Count = FileFormatCount();
    for (int32_t I = 0; I < Count; ++I) {
        const TIEFileFormatInfo* Info = FileFormatAt(I);
        const int32_t ExtCount = FileFormatExtensionCount(Info->FileType);
        // Formats that can only be written, or that have no extension, get no entry.
        if (ExtCount == 0 || !Info->ReadFunction)
            continue;
        std::string Patterns;
        for (int32_t E = 0; E < ExtCount; ++E) {
            const std::string Pattern = "*." + LowerAscii(FileFormatExtension(Info->FileType, E));
            if (E > 0)
                Patterns += ';';
            // The format's own list takes the extension even when another format has already put
            // it in Common, so each entry stays complete.
            Patterns += Pattern;
            // Two formats may share an extension: the common list names it once.
            if (std::find(Seen.begin(), Seen.end(), Pattern) != Seen.end())
                continue;
            Seen.push_back(Pattern);
            if (!Result.Common.empty())
                Result.Common += ';';
            Result.Common += Pattern;
        }
        // A format "TIFF" with tif and tiff gives "|TIFF (*.tif;*.tiff)|*.tif;*.tiff". The leading
        // "|" lets callers append the entries straight after the all-files pattern.
        Result.Entries += "|" + Info->FullName + " (" + Patterns + ")|" + Patterns;
    }
    return Result;
}

}  // namespace

std::string ReadableFormatsFilter(const std::string& CommonName, const std::string& AllName)
{
    TReadablePatterns Parts = ReadablePatterns();
    // Videos have no registry entry, yet their frames load.
    Parts.Common += Parts.Common.empty() ? "*.avi;*.mpg;*.mpeg;*.wmv" : ";*.avi;*.mpg;*.mpeg;*.wmv";
    Parts.Entries += "|Windows video (*.avi)|*.avi|Mpeg (*.mpeg;*.mpg)|*.mpeg;*.mpg|Windows Media Video (*.wmv)|*.wmv";
    return CommonName + " (" + Parts.Common + ")|" + Parts.Common + "|" + AllName + " (*.*)|*.*" + Parts.Entries;
}

std::string TOpenVevuzIzDialog::AutomaticFilter() const
{
    TReadablePatterns Parts = ReadablePatterns();
    std::string& Common = Parts.Common;
    std::string& Entries = Parts.Entries;
    Common += Common.empty() ? "*.avi" : ";*.avi";
    Entries += "|" + GetMsgWord(125, MsgLanguage) + " (*.avi)|*.avi";
    // Common holds at least "*.avi" by now, so the separator needs no test.
    Common += ";*.mpg;*.wmv";
    Entries += "|Mpeg (*.mpeg;*.mpg)|*.mpeg;*.mpg|Windows Media Video (*.wmv)|*.wmv";
    return GetMsgWord(131, MsgLanguage) + " (" + Common + ")|" + Common + "|" + GetMsgWord(132, MsgLanguage) +
           " (*.*)|*.*" + Entries;
}

std::string TOpenVevuzIzDialog::FileName() const
{
    if (Handle())
        return FileDialogFilePath(Handle());
    return FFileName;
}

int32_t TOpenVevuzIzDialog::FilterIndex() const
{
    return Handle() ? FCurrentFilterIndex : FFilterIndex;
}

void TOpenVevuzIzDialog::SetInitialDir(const std::string& Value)
{
    // "/" alone is the root and keeps its delimiter.
    if (Value.size() > 1 && Value.back() == '/')
        FInitialDir = Value.substr(0, Value.size() - 1);
    else
        FInitialDir = Value;
}

void TOpenVevuzIzDialog::SetAlwaysAnimate(bool Value)
{
    // Clearing the flag leaves ShowAllFrames as it was.
    FAlwaysAnimate = Value;
    if (Value)
        ShowAllFrames = true;
}

bool TOpenVevuzIzDialog::OldStyle() const
{
    return FOldStyle;
}

bool TOpenVevuzIzDialog::Execute()
{
    CallEvent(OnCreateCustomControls, this);
    // A non-empty FTemplate makes DoExecute add OFN_ENABLETEMPLATE.
    FTemplate = "IDD_IETEMPLATE";
    FPreview->ApplyWords();
    FPreview->Prepare(FAlwaysAnimate);
    // This replaces a Filter set by the caller; one that must survive needs AutoSetFilter false.
    // Rebuilding at each run also picks up newly registered formats and the current MsgLanguage.
    if (AutoSetFilter)
        Filter = AutomaticFilter();
    const bool Result = DoExecute(&GetOpenFileName);
    // Fires after a cancel as well, so it pairs with OnCreateCustomControls.
    CallEvent(OnDestroyCustomControls, this);
    return Result;
}

bool TOpenVevuzIzDialog::DoExecute(bool (*Func)(TOpenFileName&))
{
    Files.Clear();
    FilesW.Clear();

    TOpenFileName Ofn;
    Ofn.MaxFile = Options.Contains(ofAllowMultiSelect) ? MultiSelectBufferChars : SingleBufferChars;
    Ofn.File = FFileName;

    if (FFilterIndex == 0) {
        // The entry whose text first names the file's extension.
        const std::string Ext = ExtractFileExtLower(FFileName, true);
        // Each entry takes two "|"-separated parts, so the bars before the match give its number.
        // In "All|*.*|JPEG (*.jpg)|*.jpg" the first ".jpg" follows two bars: 2 / 2 + 1 = 2. A
        // match in the description or in the pattern gives the same entry, and no match gives
        // entry 1.
        const size_t At = Ext.empty() ? std::string::npos : Filter.find(Ext);
        FFilterIndex = At == std::string::npos
                           ? 1
                           : static_cast<int32_t>(std::count(Filter.begin(), Filter.begin() + At, '|')) / 2 + 1;
    }
    Ofn.FilterIndex = FFilterIndex;
    FCurrentFilterIndex = FFilterIndex;

    FFilterBuffer = Filter;
    // "A|*.a" becomes "A", NUL, "*.a", NUL. The buffer is a member because WndProc looks up
    // patterns in it while the dialog runs.
    std::replace(FFilterBuffer.begin(), FFilterBuffer.end(), '|', '\0');
    FFilterBuffer.push_back('\0');
    Ofn.Filter = FFilterBuffer;
    Ofn.InitialDir = FInitialDir;
    Ofn.Title = Title;

    // Without this flag the system ignores Ofn.Hook.
    Ofn.Flags = OFN_ENABLEHOOK;
    for (int32_t Option = 0; Option <= ofForceShowHidden; ++Option)
        if (Options.Contains(TOpenOption(Option)))
            Ofn.Flags |= OptionFlags[Option];
    // The platform's dialog always has the new-style controls: explorer
    // style unless ofOldStyleDialog asks otherwise.
    Ofn.Flags ^= OFN_EXPLORER;
    // The table maps ofOldStyleDialog to OFN_EXPLORER, so the toggle above turns the option being
    // set into the flag being clear, and the reverse.
    FOldStyle = (Ofn.Flags & OFN_EXPLORER) == 0;

    Ofn.DefExt = DefaultExt;
    // The default extension comes from DefaultExt, then for old-style dialogs from the file name
    // ("photo.tif" gives "tif"), then from the chosen filter entry.
    if (Ofn.DefExt.empty() && FOldStyle) {
        const std::string Ext = ExtractFileExt(FFileName);
        Ofn.DefExt = Ext.empty() ? Ext : Ext.substr(1);
    }
    if (Ofn.DefExt.empty())
        Ofn.DefExt = ExtensionOfPattern(FilterPattern(FFilterBuffer, FCurrentFilterIndex));
    FCurrentFilter = FilterPattern(FFilterBuffer, FCurrentFilterIndex);

    Ofn.Hook = FOldStyle ? &TIECommonDialog::ClassicDialogHook : &TIECommonDialog::ExplorerDialogHook;
    if (!FTemplate.empty()) {
        Ofn.Flags |= OFN_ENABLETEMPLATE;
        Ofn.TemplateName = FTemplate;
    }
    if (!ShowPlacesBar)
        Ofn.FlagsEx |= OFN_EX_NOPLACESBAR;

    // WndProc receives the dialog's messages during this call, so FFilterBuffer,
    // FCurrentFilterIndex and FOldStyle must be set before it.
    const bool Result = TaskModalDialog(Func, Ofn);
    if (Result) {
        GetFileNames(Ofn);
        // The dialog answers through the same flags it was given, so these two options hold
        // results after a successful run. A cancel leaves them alone.
        if (Ofn.Flags & OFN_EXTENSIONDIFFERENT)
            Options.Include(ofExtensionDifferent);
        else
            Options.Exclude(ofExtensionDifferent);
        if (Ofn.Flags & OFN_READONLY)
            Options.Include(ofReadOnly);
        else
            Options.Exclude(ofReadOnly);
        FFilterIndex = Ofn.FilterIndex;
    }
    return Result;
}

void TOpenVevuzIzDialog::GetFileNames(const TOpenFileName& Ofn)
{
    Files.Clear();
    FilesW.Clear();
    if (Options.Contains(ofAllowMultiSelect)) {
        // One item is a full path. Several are the folder followed by names: "/pics", "a.tif",
        // "b.tif" gives "/pics/a.tif" and "/pics/b.tif".
        const std::vector<std::string> Items = BufferItems(Ofn.File);
        if (Items.size() == 1) {
            Files.Add(Items.front());
            FilesW.Add(Items.front());
        } else if (Items.size() > 1) {
            const std::string Folder = IncludeTrailingPathDelimiter(Items.front());
            for (size_t I = 1; I < Items.size(); ++I) {
                // front() is valid because BufferItems returns no empty items. A name that is
                // already absolute is kept without the folder.
                const std::string Path = Items[I].front() == '/' ? Items[I] : Folder + Items[I];
                Files.Add(Path);
                FilesW.Add(Path);
            }
        }
        // An empty buffer leaves the previous FFileName in place.
        if (Files.Count() > 0)
            FFileName = Files.Strings(0);
    } else {
        FFileName = Ofn.File.substr(0, Ofn.File.find('\0'));
        Files.Add(FFileName);
        FilesW.Add(FFileName);
    }
}

void TOpenVevuzIzDialog::WndProc(TMessage& Message)
{
    Message.Result = 0;
    // Returning here keeps the message from the base. Old-style dialogs send no CDN_INITDONE, so
    // for them it goes on to the base.
    if (Message.Msg == WM_INITDIALOG && !OldStyle())
        return;  // shown at CDN_INITDONE
    if (Message.Msg == WM_NOTIFY && Message.LParam) {
        const auto* Notice = reinterpret_cast<const TOFNotify*>(Message.LParam);
        switch (Notice->Hdr.Code) {
        case CDN_TYPECHANGE: {
            TOpenFileName* Ofn = Notice->Ofn;
            const std::string Pattern = FilterPattern(FFilterBuffer, Ofn->FilterIndex);
            // A name typed without an extension now gets that of the newly chosen entry, in place
            // of the one set at the start.
            Ofn->DefExt = ExtensionOfPattern(Pattern);
            // Only a real change fires the event, and the index and pattern are updated first so
            // that a handler reading FilterIndex gets the new entry.
            if (Ofn->FilterIndex != FCurrentFilterIndex) {
                FCurrentFilterIndex = Ofn->FilterIndex;
                FCurrentFilter = Pattern;
                DoTypeChange();
            }
            break;
        }
        case CDN_FILEOK: {
            // The lists are filled just for OnCanClose to inspect and emptied again; DoExecute
            // fills them anew once the dialog has returned.
            GetFileNames(*Notice->Ofn);
            const bool CanClose = DoCanClose();
            Files.Clear();
            FilesW.Clear();
            if (!CanClose) {
                // The system keeps the dialog open only when both the stored message result and
                // the hook's own result are nonzero. The early return keeps the base from changing
                // that result.
                SetDialogMsgResult(Handle(), 1);
                Message.Result = 1;
                return;
            }
            break;
        }
        case CDN_FOLDERCHANGE:
            DoFolderChange();
            break;
        case CDN_SELCHANGE:
            DoSelectionChange();
            break;
        case CDN_INITDONE:
            FCurrentFilter = FilterPattern(FFilterBuffer, FCurrentFilterIndex);
            // The system has finished arranging its own controls at this point, so the preview
            // panel can be placed beside them.
            DoShow();
            break;
        default:
            break;
        }
    }
    TIECommonDialog::WndProc(Message);
}

void TOpenVevuzIzDialog::GetStaticRect(TRect& Rect)
{
    if (!Handle()) {
        Rect = TRect{0, 0, 0, 0};
    } else if (OldStyle()) {
        Rect = Handle()->ClientRect();
    } else {
        const TWinControl* Placeholder = FileDialogStandardControls(Handle());
        // Without a placeholder the whole client area stands in.
        Rect = Placeholder ? Placeholder->BoundsRect() : Handle()->ClientRect();
    }
}

bool TOpenVevuzIzDialog::DoCanClose()
{
    // With no handler assigned the dialog may close.
    bool CanClose = true;
    CallEvent(OnCanClose, this, CanClose);
    return CanClose;
}

void TOpenVevuzIzDialog::DoSelectionChange()
{
    // The preview is updated before the event, so a handler runs after the panel has received the
    // new name.
    FPreview->Preview(PreviewFileName());
    CallEvent(OnSelectionChange, this);
}

std::string TOpenVevuzIzDialog::PreviewFileName() const
{
    if (Handle() && Options.Contains(ofAllowMultiSelect)) {
        // The first name written in double quotes; a name without quotes
        // is the one selected, whose path the dialog tells whole (blanks
        // and all).
        const std::string Spec = FileDialogSpec(Handle());
        std::string Name;
        const size_t Open = Spec.find('"');
        if (Open != std::string::npos) {
            // For "a.tif" "b.tif" in the name box this takes a.tif and joins it to the folder
            // shown. A missing closing quote leaves Name empty, and the dialog's own path is used
            // below.
            const size_t Close = Spec.find('"', Open + 1);
            if (Close != std::string::npos)
                Name = Spec.substr(Open + 1, Close - Open - 1);
        }
        if (!Name.empty()) {
            if (Name.front() == '/')
                return Name;
            return IncludeTrailingPathDelimiter(FileDialogFolderPath(Handle())) + Name;
        }
    }
    const std::string Path = FileName();
    // A folder has nothing to preview.
    return DirectoryExists(Path) ? std::string() : Path;
}

void TOpenVevuzIzDialog::ApplyZoom()
{
    FPreview->ApplyZoom();
}

void TOpenVevuzIzDialog::DoShow()
{
    // The panel is placed before the base announces the dialog, and DoClose mirrors this by
    // closing the panel after the base has finished.
    FPreview->Place(Handle(), ExtendedDialog);
    TIECommonDialog::DoShow();
}

void TOpenVevuzIzDialog::DoClose()
{
    TIECommonDialog::DoClose();
    FPreview->Close();
}

void TOpenVevuzIzDialog::DoFolderChange()
{
    CallEvent(OnFolderChange, this);
}

void TOpenVevuzIzDialog::DoTypeChange()
{
    CallEvent(OnTypeChange, this);
}

bool TOpenVevuzIzDialog::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    // Older stored forms carry FileEditStyle: read and dropped.
    if (SamePropertyName(Name, "FileEditStyle"))
        return true;
    // Names other than the dropped one go to the base; returning true above reports the old
    // property as handled.
    return TIECommonDialog::SetPublishedOrdinal(Name, Value);
}

bool TOpenVevuzIzDialog::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    return TIECommonDialog::GetPublishedOrdinal(Name, Value);
}
