// Converting the list into one PDF: every picture, in list order, one page.

#include <cerrno>
#include <exception>
#include <new>

#include "app/mainwindow/unit_sheafmaker.h"
#include "app/texts/failure_texts.h"
#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/edits/RzEdit.h"
#include "controls/edits/RzSpnEdt.h"
#include "core/bitmap/iebitmap.h"
#include "io/batch/pdf_batch.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "platform/system/rounding.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/forms/save_dialog.h"
#include "platform/windowing/loop/application.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"

namespace {

// Pattern with its first "%1" replaced by Value (a path may hold "%1"
// itself, so the replacing stops there).
std::string FillIn(const std::string& Pattern, const std::string& Value)
{
    std::string text = Pattern;
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, Value);
    return text;
}

}  // namespace

TSize ScaledFirstPictureSize(int32_t W, int32_t H, int32_t Scale)
{
    // Each product as a 32-bit integer, then divided in floating point.
    const int32_t w = static_cast<int32_t>(static_cast<uint32_t>(Scale) * static_cast<uint32_t>(W));
    const int32_t h = static_cast<int32_t>(static_cast<uint32_t>(Scale) * static_cast<uint32_t>(H));
    return TSize{Round(w / 100.0), Round(h / 100.0)};
}

TSize TFrmSheafmaker::PageSize()
{
    const int32_t index = ComboBoxSize->ItemIndex();
    if (index == 12) {
        // The first picture that gets a page: one that cannot be read is
        // left out of the document, so its size does not make the pages.
        int32_t w = 0, h = 0;
        for (int32_t i = 0; i < VevuzIzMView->GetImageCount(); ++i) {
            const std::string path = VevuzIzMView->GetImageInfoText(i)->Caption();
            if (!FileExists(path))
                continue;
            TVevuzIzIO& io = *EngineView->GetIO();
            io.ParamsFromFile(path);
            if (io.Params->FileType == ioUnknown || io.Params->Width <= 0 || io.Params->Height <= 0)
                continue;
            w = io.Params->Width;
            h = io.Params->Height;
            break;
        }
        return ScaledFirstPictureSize(w, h, EditScale->GetValueAsInteger());
    }
    if (index == 13)
        return TSize{SpinEditWidth->GetValueAsInteger(), SpinEditHeight->GetValueAsInteger()};
    if (index >= 0 && index < PaperSizeTableCount)
        return TSize{PaperWidthTable[size_t(index)], PaperHeightTable[size_t(index)]};
    return TSize{0, 0};
}

void TFrmSheafmaker::BtnConvertClick(TObject*)
{
    if (VevuzIzMView->GetImageCount() == 0) {
        ShowMessageBox(MessageTexts[MS_Tip4], MessageTexts[Ms_Info], MB_OK | MB_ICONINFORMATION);
        return;
    }
    TSaveFileRequest request;
    request.Title = SaveDialogTitle;
    request.Filter = "Adobe PDF (*.pdf)|*.pdf";
    request.DefaultExt = ".pdf";
    request.InitialDir = CurPath;
    request.OverwritePrompt = true;
    std::string target;
    if (!ChoseInFileDialog([&] { return RunSaveFileDialog(request, target); }))
        return;
    ConvertTo(target);
}

void TFrmSheafmaker::ConvertTo(const std::string& Target)
{
    if (EngineView == nullptr)
        return;
    const int32_t n = VevuzIzMView->GetImageCount();
    skipped_.clear();
    skippedReasons_.clear();
    std::exception_ptr failure;
    TVevuzIzIO& io = *EngineView->GetIO();
    // The list as it stands now is converted; the grid stays usable
    // meanwhile, and what is done to it changes this document no more.
    std::vector<std::string> paths;
    paths.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        paths.push_back(VevuzIzMView->GetImageInfoText(i)->Caption());
    BeginLongWork(uint32_t(n), MessageTexts[MS_Processing]);
    // Set when the work was stopped before the document was whole: it is
    // dropped unwritten, and the user, who asked for the stop, is told
    // nothing.
    bool stopped = false;
    // Set once every page is in and the document is being written: a
    // failure from then on is told even when a close came meanwhile, since
    // the user, who let it be written, would take it for saved.
    bool writing = false;
    try {
        try {
            const TSize page = PageSize();
            // A page PDF readers refuse to open is an error before anything
            // is written; the target stays as it was.
            if (page.cx <= 0 || page.cy <= 0 || page.cx > MaxPdfPageSide || page.cy > MaxPdfPageSide)
                throw Exception(MessageTexts[MS_PageSize]);
            io.Params->PdfPaperWidth = page.cx;
            io.Params->PdfPaperHeight = page.cy;
            io.Params->PdfAuthor = EditAuthor->Text();
            io.Params->PdfTitle = EditTitle->Text();
            io.Params->PdfSubject = EditSubject->Text();
            io.Params->PdfCreator = PdfCreatorText;
            // The writer replaces the target only once the document is
            // complete and written, so an older file is never lost to a
            // failed or stopped run.
            io.CreatePdfFile(Target);
            // The pictures are read and coded on the workers and come back
            // in list order.
            const int32_t cop = ComboBoxCop->ItemIndex();
            const uint8_t code = CompressionCodeTable[size_t(cop >= 0 && cop < CompressionItemCount ? cop : 3)];
            TPdfPictureBatch batch(*io.Params, code, std::move(paths), ConvertWorkers);
            TPdfBatchPicture picture;
            while (!batch.Done()) {
                // A close asked for meanwhile (while messages were pumped)
                // stops the batch: the reads and decodes under way are told
                // to end, and the loop leaves without waiting for them to
                // run their course.
                if (closeRequested_) {
                    batch.Stop();
                    break;
                }
                if (!batch.Next(picture, 20)) {
                    Application->ProcessMessages();
                    continue;
                }
                StepLongWork();
                switch (picture.Outcome) {
                case TPdfPictureOutcome::Absent:
                    // Removed or renamed since it was added: it gets no
                    // page, and the user is told, as for a file that
                    // cannot be read.
                case TPdfPictureOutcome::Unreadable:
                    skipped_.push_back(picture.FileName);
                    skippedReasons_.push_back(picture.DrawingLimit ? PictureReasonText(TPictureReason::DrawingLimit)
                                              : picture.TooLarge   ? MessageTexts[MS_TooLarge]
                                                                   : std::string());
                    break;
                case TPdfPictureOutcome::Failed:
                    std::rethrow_exception(picture.Failure ? picture.Failure
                                                           : std::make_exception_ptr(EOutOfMemory()));
                case TPdfPictureOutcome::Page:
                    PdfDocAddCodedPage(io.OpenPdfDocument(), picture.Page, *io.Params);
                    break;
                }
            }
            // However the batch was stopped, the pages it handed out are
            // not all the list's.
            stopped = batch.Stopped();
        } catch (...) {
            // A document that lacks a page is never written: the target
            // stays as it was, and a new name gets no file.
            io.DiscardPdfFile();
            throw;
        }
        // Once the last page is in, the document is written whole, even
        // when a close came while it was added: the user gets either the
        // complete new file or the old one, never part of a document.
        if (stopped) {
            io.DiscardPdfFile();
        } else {
            writing = true;
            io.ClosePdfFile();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    EndLongWork(true);
    if (stopped || (closeRequested_ && !(failure && writing))) {
        // The user stopped the work (the window is closing): no box holds
        // the close up, and a document cut short was never written.
    } else if (failure) {
        // The save error names the file and the reason, so that a folder
        // that cannot be written can be told from a full disk.
        std::string text = MessageTexts[MS_Tip5] + "\r\n" + FillIn(MessageTexts[MS_SaveFile], Target);
        const std::string reason = FailureText(failure);
        if (!reason.empty())
            text += "\r\n" + FillIn(MessageTexts[MS_SaveReason], reason);
        ShowMessageBox(text, MessageTexts[Ms_Error], MB_OK | MB_ICONERROR);
    } else if (!skipped_.empty()) {
        std::string text = MessageTexts[MS_Skipped];
        for (size_t i = 0; i < skipped_.size(); ++i) {
            text += "\r\n" + skipped_[i];
            if (!skippedReasons_[i].empty())
                text += "\r\n" + FillIn(MessageTexts[MS_SaveReason], skippedReasons_[i]);
        }
        ShowMessageBox(text, MessageTexts[Ms_Info], MB_OK | MB_ICONWARNING);
    }
    FinishDeferredClose();
}
