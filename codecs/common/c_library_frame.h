#pragma once

// The C libraries the codecs call (libjpeg, libpng) report a fatal error
// through a hook that must not return, and their frames are C: a C++
// exception must never pass through them. Every call into such a library
// therefore runs inside CLibraryFrameCall, one C-style frame holding the
// setjmp; the library's error hook calls LeaveCLibraryFrame, which jumps
// back there, and the call answers false. The caller, back in ordinary C++,
// sets its abort flag or raises.

#include <csetjmp>
#include <type_traits>

struct TCLibraryFrame {
    // True while a guarded call runs: the landing place below is valid.
    bool Armed;
    std::jmp_buf Jump;
};
static_assert(std::is_standard_layout_v<TCLibraryFrame>, "the frame lives inside C-style records");

// Runs Body(Context) inside the frame; true when it returned, false when
// the library's error hook left it through LeaveCLibraryFrame. Body may only
// call the library and store plain values: it must not own anything with a
// destructor, since an error leaves its frame by longjmp.
bool CLibraryFrameCall(TCLibraryFrame& Frame, void (*Body)(void*), void* Context);

// CLibraryFrameCall over a lambda; the same rule holds for the lambda's body.
template <class TBody>
bool CLibraryGuarded(TCLibraryFrame& Frame, TBody&& Body)
{
    using TPlain = std::remove_reference_t<TBody>;
    return CLibraryFrameCall(Frame, [](void* Context) { (*static_cast<TPlain*>(Context))(); },
                             static_cast<void*>(&Body));
}

// Back to the setjmp of the guarded call that is running. For the library's
// error hooks: they hold nothing with a destructor when they call it. A hook
// that fires outside any guarded call is a bug of the codec that named
// Library: the process stops with a message rather than jump nowhere.
[[noreturn]] void LeaveCLibraryFrame(TCLibraryFrame& Frame, const char* Library);
