#pragma once

// What every harness shares: the library started once, as the program and
// the test programs start it, and a cap on the input size so that each run
// stays fast.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/startup/library_startup.h"
#include "platform/windowing/loop/application_instance.h"

// fontconfig and FreeType keep their caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libfreetype.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_SCALE_FACTOR", "1", 0);
    CreateApplicationInstance(*argc, *argv);
    EnsureStaticInit();
    return 0;
}

// Inputs past this size are not looked at: the readers' limits are reached
// long before, and big inputs only slow the search down.
constexpr size_t FuzzMaxInput = 64 * 1024;

// What a reader call needs besides the stream: the bitmap, the parameters
// and a progress record with an abort flag.
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"

struct TFuzzReadTarget {
    TFuzzReadTarget() { Progress.Aborting = &Aborting; }
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    TIEProgressRecord Progress;
    bool Aborting = false;
};
