// The file types the save dialog offers, as its type box shows them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windowing/forms/save_dialog.h"

namespace {

TEST(SaveDialog, ShowsEachFileTypeAsItsDescriptionReads)
{
    const struct {
        const char* Filter;
        std::vector<std::string> Shown;
    } Cases[] = {
        {"Adobe PDF (*.pdf)|*.pdf", {"Adobe PDF (*.pdf)"}},
        {"TIFF Bitmap (*.tif;*.tiff)|*.tif;*.tiff|Pictures|*.png;*.jpg", {"TIFF Bitmap (*.tif;*.tiff)", "Pictures"}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(SaveDialogFileTypes(Case.Filter), Case.Shown) << Case.Filter;
}

}  // namespace
