/*
 * Shows a small form, grabs it into a PNG in a scratch directory and checks the signature, then
 * expects a refusal for a file in a directory that does not exist.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_grab.h"
#include "tests/platform/system/scratch_dir.h"

TEST(WindowGrab, WritesThePictureOfAShownFormAsPng)
{
    ScratchDir Dir;
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 40, 30);
    Form.Show();
    Application->ProcessMessages();
    const std::string File = Dir / "form.png";
    ASSERT_TRUE(GrabControlToPng(Form, File));
    std::ifstream In(File, std::ios::binary);
    char Signature[8] = {};
    In.read(Signature, 8);
    // The letters follow a first byte of 0x89, so the comparison skips one byte.
    EXPECT_EQ(std::string(Signature + 1, 3), "PNG");
    EXPECT_FALSE(GrabControlToPng(Form, Dir / "missing/form.png"));
}
