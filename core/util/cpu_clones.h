#pragma once

// QUIRE_CPU_CLONES on a hot loop builds it twice, for the baseline x86-64
// processor and for AVX2 with FMA (x86-64-v3), and picks the better one when
// the program loads. Clang 14 leaves the clones of functions with internal
// linkage undefined at link time, so under clang only the baseline is built.
// Under ThreadSanitizer the clone resolver runs while the dynamic loader
// relocates the program, before the sanitizer's runtime is set up, and
// crashes it: those builds take the baseline too.
#if defined(__clang__) || !defined(__x86_64__) || defined(__SANITIZE_THREAD__)
#define QUIRE_CPU_CLONES
#else
#define QUIRE_CPU_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
