#pragma once

// The picture properties dialog: what one file of the list is (name, the
// desktop's type and icon, size, the three times) and, when it is a
// picture the library reads, its dimensions, resolution, number of
// pictures and descriptive metadata.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/windowing/forms/forms.h"

class TImage;
class TLabel;
class TRzTabbedListBox;
class TRzButton;
class TVevuzIzIO;

class TFrmPro : public TForm {
public:
    explicit TFrmPro(TComponent* AOwner);

    // Fills the icon and the rows for Path.
    void FillProperties(const std::string& Path);

    TImage* ImageIcon = nullptr;
    TLabel* LabelFName = nullptr;
    TRzTabbedListBox* ListBoxGeneral = nullptr;
    TRzButton* BtnOk = nullptr;
    TVevuzIzIO* AIO = nullptr;

protected:
    void FormCreate(TObject* Sender);
};

// Shows the dialog for one file, modally, and frees it afterwards.
void ShowPictureProperties(const std::string& Path);
// The seam tests use: called with the filled dialog instead of running it
// modally (nullptr restores the modal run).
void SetPicturePropertiesRunner(void (*Runner)(TFrmPro& Dialog));

// "0KB" for 0; otherwise the size in KB rounded half to even (1 when that
// is 0) with grouped thousands, then "KB".
std::string FormatKB(int64_t Bytes);
// A byte count with grouped thousands ("1,536").
std::string FormatGrouped(int64_t Value);
