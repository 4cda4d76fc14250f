/*
 * Builds and fills a modal dialog that describes one file. ShowPictureProperties creates the form,
 * puts the path in its label, calls FillProperties and then runs the form. FillProperties writes
 * tab-separated rows into the list box: first what the file system tells, then, if AIO recognises
 * a picture, its dimensions and metadata. The two Format functions turn byte counts into the text
 * of the size row.
 */
#include "app/properties/unit_pro.h"

#include <cmath>

#include "app/texts/interface_texts.h"
#include "controls/buttons/RzButton.h"
#include "controls/lists/RzLstBox.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/graphics/file_icons.h"
#include "platform/system/file_info.h"
#include "platform/system/float_format.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/controls/label.h"

namespace {

void (*g_runner)(TFrmPro& Dialog) = nullptr;

std::string FileNameOnly(const std::string& Path)
{
    // A path without a slash comes back whole; one that ends in a slash gives an empty name.
    const size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string Row(TPropertyTextId Label, const std::string& Value)
{
    // The tab parts label from value; the list box's tab stop set in the constructor lines the
    // values up in a second column.
    return PropertyTexts[Label] + "\t" + Value;
}

std::string Group(TPropertyTextId Title)
{
    // Group titles carry a leading "//", which sets them apart from the tabbed rows in a list that
    // has SetShowGroups on.
    return "//" + PropertyTexts[Title];
}

// The type's icon as a 32-bit bitmap with its alpha, or nothing.
void SetTypeIcon(TImage& Image, const std::string& Path)
{
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    // Without an icon the image is left exactly as it was.
    if (!FileTypeIcon(Path, 32, pixels, w, h))
        return;
    TBitmap* bmp = Image.Picture()->Bitmap();
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(w, h);
    // The source rows are packed at w * 4 bytes, so for w = 32 row 2 starts at byte 256. The
    // target is addressed through ScanLine for each row, so its own row layout doesn't matter.
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4, bmp->ScanLine(y));
    bmp->SetAlphaFormat(afDefined);
    Image.Invalidate();
}

}  // namespace

std::string FormatGrouped(int64_t Value)
{
    return FormatFloat(",0", static_cast<long double>(Value));
}

std::string FormatKB(int64_t Bytes)
{
    // Zero has to leave here, because the lift to 1 below would otherwise show an empty file as
    // 1KB.
    if (Bytes == 0)
        return "0KB";
    // With the default rounding mode 2560 bytes (2.5) give 2 and 3584 bytes (3.5) give 4; 500
    // bytes round to 0 and are then lifted to 1.
    int64_t k = static_cast<int64_t>(std::nearbyint(static_cast<double>(Bytes) / 1024.0));
    if (k == 0)
        k = 1;
    return FormatGrouped(k) + "KB";
}

TFrmPro::TFrmPro(TComponent* AOwner) : TForm(AOwner)
{
    // The whole layout is set between BeginLoading and EndLoading; FormCreate runs after that,
    // when every control exists.
    BeginLoading();
    SetName("FrmPro");
    SetBorderStyle(bsDialog);
    SetCaption("属性");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 362, 436);
    Font()->SetName("Tahoma");
    Font()->SetSize(8);

    ImageIcon = new TImage(this);
    ImageIcon->SetParent(this);
    ImageIcon->SetBounds(14, 22, 32, 32);
    ImageIcon->SetTransparent(true);

    LabelFName = new TLabel(this);
    LabelFName->SetParent(this);
    LabelFName->SetAutoSize(false);
    LabelFName->SetWordWrap(true);
    LabelFName->SetBounds(54, 24, 295, 29);

    ListBoxGeneral = new TRzTabbedListBox(this);
    ListBoxGeneral->SetParent(this);
    ListBoxGeneral->SetBounds(12, 62, 337, 327);
    ListBoxGeneral->TabStops()->Add(28);
    ListBoxGeneral->SetShowGroups(true);
    ListBoxGeneral->SetStyle(lbOwnerDrawFixed);
    ListBoxGeneral->SetItemHeight(15);
    ListBoxGeneral->SetFrameColor(RGB(2, 127, 186));
    ListBoxGeneral->SetFrameVisible(true);
    ListBoxGeneral->SetShowItemHints(false);

    BtnOk = new TRzButton(this);
    BtnOk->SetParent(this);
    BtnOk->SetBounds(270, 402, 79, 23);
    BtnOk->SetCaption("确定(&O)");
    BtnOk->SetDefault(true);
    // The only button: Escape closes the dialog through it, as Enter does.
    BtnOk->SetCancel(true);
    // Pressing the button sets the modal result, which ends ShowModal.
    BtnOk->SetModalResult(mrOk);
    BtnOk->SetHotTrack(true);

    AIO = new TVevuzIzIO(this);
    EndLoading();
    FormCreate(this);
}

void TFrmPro::FormCreate(TObject*)
{
    // Nothing to set up beyond the stored layout.
}

void TFrmPro::FillProperties(const std::string& Path)
{
    SetTypeIcon(*ImageIcon, Path);
    std::string typeName = FileTypeName(Path);
    if (typeName.size() > 80)
        typeName.resize(80);

    TStrings& rows = *ListBoxGeneral->Items();
    // Each BeginUpdate needs its EndUpdate, so the outer catch below repeats the call before it
    // passes the exception on.
    rows.BeginUpdate();
    try {
        rows.Clear();
        rows.Add(Group(MS_Pro_1));
        rows.Add(Row(MS_Pro_2, FileNameOnly(Path)));
        rows.Add(Row(MS_Pro_3, typeName));
        TFileTimes times;
        // When this fails, only the size and time rows are missing; the picture's part is still
        // tried.
        if (GetFileTimes(Path, times)) {
            rows.Add(Row(MS_Pro_4, FormatKB(times.Size) + " (" + FormatGrouped(times.Size) + "Byte)"));
            if (times.HaveTimes) {
                rows.Add(Row(MS_Pro_5, LocalDateTimeText(times.Created)));
                rows.Add(Row(MS_Pro_6, LocalDateTimeText(times.LastAccess)));
                rows.Add(Row(MS_Pro_7, LocalDateTimeText(times.LastWrite)));
            }
        }
        try {
            AIO->ParamsFromFile(Path);
        } catch (...) {
            // The program's own failure (memory run out) leaves the
            // picture's part out, as a header that cannot be read does;
            // the file's own facts stand.
            AIO->Params->FileType = 0;
        }
        const TIOParamsVals& p = *AIO->Params;
        // A FileType of 0 means there is no picture to describe, so both remaining groups are left
        // out.
        if (p.FileType != 0) {
            rows.Add(Group(MS_Pro_8));
            rows.Add(Row(MS_Pro_9, std::to_string(p.Width) + " PIX"));
            rows.Add(Row(MS_Pro_10, std::to_string(p.Height) + " PIX"));
            rows.Add("DPI X\t" + std::to_string(p.DpiX()) + " DPI");
            rows.Add("DPI Y\t" + std::to_string(p.DpiY()) + " DPI");
            // The count is asked of the path itself and doesn't come from the parameters read
            // above.
            rows.Add(Row(MS_Pro_11, std::to_string(ImageCountOfFile(Path))));
            rows.Add(Group(MS_Pro_12));
            rows.Add(Row(MS_Pro_13, p.ExifArtist));
            rows.Add(Row(MS_Pro_14, p.ExifXPTitle));
            rows.Add(Row(MS_Pro_15, p.ExifXPComment));
            rows.Add(Row(MS_Pro_16, p.ExifXPAuthor));
            rows.Add(Row(MS_Pro_17, p.ExifXPKeywords));
            rows.Add(Row(MS_Pro_18, p.ExifXPSubject));
        }
    } catch (...) {
        rows.EndUpdate();
        throw;
    }
    rows.EndUpdate();
}

void SetPicturePropertiesRunner(void (*Runner)(TFrmPro& Dialog))
{
    g_runner = Runner;
}

void ShowPictureProperties(const std::string& Path)
{
    // The form has no owner; the unique_ptr frees it on return and also when filling it throws.
    auto dialog = std::make_unique<TFrmPro>(nullptr);
    dialog->LabelFName->SetCaption(Path);
    dialog->FillProperties(Path);
    // A runner gets the dialog already filled and must not keep the reference, since the dialog is
    // gone once this function returns.
    if (g_runner)
        g_runner(*dialog);
    else
        dialog->ShowModal();
}
