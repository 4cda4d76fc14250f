#pragma once

// The open dialog's preview panel: the child controls placed beside the
// system dialog's own, the preview of the selected file (one picture, or a
// grid of the frames of a multi-frame file with playback), its facts, zoom,
// and the full-size preview window.
//
// Files are read on an I/O thread (preview_load.h), never on the GUI
// thread: the dialog stays usable while a large or hostile file is read,
// and a newer selection stops the read of an older one. The result comes
// back through a posted message; only the newest request is shown.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/open/preview_facts.h"
#include "dialogs/open/preview_load.h"
#include "platform/windowing/loop/messages.h"

class TButton;
class TCheckBox;
class TComboBox;
class TIEBitmap;
class TLabel;
class TOpenVevuzIzDialog;
class TPanel;
class TPostedMessageReceiver;
class TProgressBar;
class TSpeedButton;
class TVevuzIzIO;
class TVevuzIzMView;
class TVevuzIzVect;
class TWinControl;

// The left edge of "AdvancedButton": the system dialog is wider with its
// places bar.
int32_t AdvancedButtonLeft(bool PlacesBar);

class TOpenPreviewPanel {
public:
    explicit TOpenPreviewPanel(TOpenVevuzIzDialog& Dialog);
    // Stops every read still running and waits for it.
    ~TOpenPreviewPanel();
    TOpenPreviewPanel(const TOpenPreviewPanel&) = delete;
    TOpenPreviewPanel& operator=(const TOpenPreviewPanel&) = delete;

    // Captions and hints from the dialog's word table.
    void ApplyWords();
    // Before the run: the play button's visibility, the frame index.
    void Prepare(bool AlwaysAnimate);
    // Places the panels into the dialog window (Window: the hooked window).
    void Place(TWinControl* Window, bool Extended);
    // The dialog window goes: the panels leave it, reads stop.
    void Close();
    // Previews File ("" or a folder: nothing to preview).
    void Preview(const std::string& File);
    void ApplyZoom();
    void PreviewCheckClick();
    void PlayButtonClick();
    // The modal full-size preview window (OnShowPreviewWindow replaces it,
    // for tests: the picture it would show is passed).
    void ShowPreviewWindow();
    std::function<void(TIEBitmap* Picture)> OnShowPreviewWindow;

    // True while a read for the preview is running.
    bool Loading() const { return FCurrent != nullptr; }
    // Fired on the GUI thread each time a preview is complete (shown,
    // failed or cleared).
    std::function<void()> OnPreviewDone;

    // ---- State
    const std::string& PreviewedFile() const { return FFile; }
    int64_t FileSize() const { return FFileSize; }
    int32_t FrameCount() const { return FFrameCount; }
    int32_t FrameIndex() const { return FFrameIndex; }
    const TPreviewFacts& Facts() const { return FFacts; }

    // ---- Child controls (owned by the dialog component)
    TPanel* InfoPanel = nullptr;
    TLabel* InfoLabel1 = nullptr;
    TLabel* InfoLabel2 = nullptr;
    TButton* AdvancedButton = nullptr;
    TCheckBox* PreviewCheck = nullptr;
    TPanel* PicturePanel = nullptr;
    TLabel* PicLabel1 = nullptr;
    TLabel* PicLabel2 = nullptr;
    TLabel* PicLabel3 = nullptr;
    TComboBox* ZoomCombo = nullptr;
    TSpeedButton* PreviewButton = nullptr;
    TSpeedButton* PlayButton = nullptr;
    TVevuzIzVect* View = nullptr;
    TVevuzIzMView* Grid = nullptr;
    TProgressBar* ProgressBar = nullptr;
    // The zoom of each ZoomCombo entry (0: fit).
    std::vector<int32_t> ZoomValues;

private:
    struct TJob;
    void CreateControls();
    void LayoutPicturePanel();
    void StartLoad(const std::string& File, bool ParamsOnly);
    // OnPreviewFile previews the file, in the single view or (for a
    // multi-frame file shown as frames) in the grid; on the GUI thread.
    void PreviewThroughHandler(const std::string& File, bool ParamsOnly);
    // The grid in place of the single view, for the frames of a file.
    void ShowGrid();
    void ShowSingleView();
    // The grid holds its cells: the frame count, the first cell selected,
    // playback when wanted.
    void GridFilled(const std::string& File);
    void HandleMessage(TMessage& Message);
    void Finish(TJob& Job);
    void ShowFacts(const TIOParamsVals* Params, int32_t FrameCount);
    void ShowError(const std::string& Error, int64_t FileSize);
    void ClearPreview();
    void ClearFacts();
    void StopPlaying();
    void FrameSelected(int32_t Index);
    void Done();
    // Frees the jobs whose thread has ended.
    void ReapJobs();

    TOpenVevuzIzDialog& FDialog;
    std::unique_ptr<TPostedMessageReceiver> FReceiver;
    std::list<std::unique_ptr<TJob>> FJobs;
    TJob* FCurrent = nullptr;
    uint64_t FNextId = 1;
    std::string FFile;
    int64_t FFileSize = 0;
    int32_t FFrameCount = 0;
    int32_t FFrameIndex = 0;
    TPreviewFacts FFacts;
    // The parameters of the grid's frames read so far (facts of a frame
    // whose picture is not loaded yet).
    bool FInPreview = false;
};
