#include "codecs/common/c_library_frame.h"

#include <cstdio>
#include <cstdlib>

// Not inlined, so that the setjmp frame is this one and stays alive while
// Body runs.
__attribute__((noinline)) bool CLibraryFrameCall(TCLibraryFrame& Frame, void (*Body)(void*), void* Context)
{
    Frame.Armed = true;
    if (setjmp(Frame.Jump) != 0)
        return false;  // LeaveCLibraryFrame disarmed the frame before jumping
    Body(Context);
    Frame.Armed = false;
    return true;
}

void LeaveCLibraryFrame(TCLibraryFrame& Frame, const char* Library)
{
    if (!Frame.Armed) {
        std::fprintf(stderr, "%s codec: library error outside a guarded call\n", Library);
        std::abort();
    }
    Frame.Armed = false;
    std::longjmp(Frame.Jump, 1);
}
