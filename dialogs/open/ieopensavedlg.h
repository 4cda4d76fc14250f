#pragma once

// TOpenVevuzIzDialog: the imaging library's open-file dialog, the
// platform's open dialog run through the hooked base TIECommonDialog. It
// builds its filter from the format registry when asked (AutoSetFilter),
// collects the chosen files into Files, and turns the dialog's
// notifications into events.

#include <cstdint>
#include <memory>
#include <string>

#include "core/resample/resample_filters.h"
#include "dialogs/common/iecommondialog.h"
#include "platform/graphics/geometry.h"
#include "platform/system/sets.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/controls/string_list.h"

enum TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
    ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// How the single preview view is framed.
enum TIEDBorderStyle { iepsDefault, iepsCropped, iepsCropShadow, iepsSoftShadow };

// Sender, the view to preview in, the file, and whether only its
// parameters are wanted.
using TIEFileDlgPreviewEvent =
    std::function<void(TObject* Sender, TObject* Viewer, const std::string& FileName, bool ParamsOnly)>;

// The file-type filter of what the format registry can read, for an open
// dialog: CommonName with every extension of every readable format, AllName
// with "*.*", then one "<format> (<patterns>)|<patterns>" entry per readable
// format in registry order, then the videos (AVI, MPEG, WMV), whose frames
// load without a registry entry. Formats registered later join by
// themselves.
std::string ReadableFormatsFilter(const std::string& CommonName, const std::string& AllName);

class TOpenPreviewPanel;

class TOpenVevuzIzDialog : public TIECommonDialog {
public:
    explicit TOpenVevuzIzDialog(TComponent* AOwner);
    ~TOpenVevuzIzDialog() override;

    // Runs the dialog; true when the user chose at least one file.
    bool Execute() override;

    // While the dialog is open, the path selected in it; otherwise the
    // stored name.
    std::string FileName() const;
    void SetFileName(const std::string& Value) { FFileName = Value; }
    // While the dialog is open, the entry chosen in it; otherwise the stored
    // one (from 1; 0 derives it from FileName's extension at the next run).
    int32_t FilterIndex() const;
    void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
    const std::string& InitialDir() const { return FInitialDir; }
    // Stored without one trailing "/", except for the root itself.
    void SetInitialDir(const std::string& Value);

    // Description and patterns in turn, separated by "|".
    std::string Filter;
    TOpenOptions Options{ofHideReadOnly};
    std::string Title;
    std::string DefaultExt;
    bool AutoSetFilter = true;
    bool AlwaysAnimate() const { return FAlwaysAnimate; }
    // True also sets ShowAllFrames.
    void SetAlwaysAnimate(bool Value);
    TIEDBorderStyle PreviewBorderStyle = iepsDefault;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    TResampleFilter ZoomFilter = rfFastLinear;
    bool ShowAllFrames = true;

    TCloseQueryEvent OnCanClose;
    TNotifyEvent OnFolderChange;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnTypeChange;
    TNotifyEvent OnCreateCustomControls;
    TNotifyEvent OnDestroyCustomControls;
    TIEFileDlgPreviewEvent OnPreviewFile;

    // Every chosen file as a full path, and the same names again (the list
    // of wide names the other platform kept beside it).
    TStringList Files;
    TStringList FilesW;

    // The filter built from the format registry: common pictures (every
    // extension of the readable formats, and the video types), all files,
    // then one entry per readable format and the video entries.
    std::string AutomaticFilter() const;

    // The area of the system dialog's standard controls: the dialog's
    // client area for old-style dialogs, the placeholder's bounds in the
    // hooked window for explorer-style ones; empty while no dialog is open.
    virtual void GetStaticRect(TRect& Rect);
    // The zoom chosen in the preview panel's zoom list.
    virtual void ApplyZoom();

    // The preview panel beside the system dialog's controls (its child
    // controls, state and the preview window).
    TOpenPreviewPanel& Preview() const { return *FPreview; }
    // The file to preview now: with multi-selection the first name of the
    // file-name box inside the folder shown, else the selected path.
    std::string PreviewFileName() const;

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

protected:
    void WndProc(TMessage& Message) override;
    void DoShow() override;
    void DoClose() override;
    virtual bool DoCanClose();
    virtual void DoSelectionChange();
    virtual void DoFolderChange();
    virtual void DoTypeChange();

private:
    bool DoExecute(bool (*Func)(TOpenFileName&));
    // Files (and FileName) from the dialog's returned buffer.
    void GetFileNames(const TOpenFileName& Ofn);
    bool OldStyle() const;

    std::string FFileName;
    int32_t FFilterIndex = 1;
    std::string FInitialDir;
    bool FAlwaysAnimate = false;
    // While the dialog is open: the entry chosen and its pattern text.
    int32_t FCurrentFilterIndex = 1;
    std::string FCurrentFilter;
    std::string FFilterBuffer;  // the filter as the dialog got it
    bool FOldStyle = false;
    std::unique_ptr<TOpenPreviewPanel> FPreview;
};

// The extensions of video files (recognised by name only).
extern const char* const VideoExtensions;
