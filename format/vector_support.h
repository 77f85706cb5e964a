// What the vector forms of the inner loops need: whether they can be built
// here, the attributes of a function that uses SSSE3, and whether the
// machine running the program has it. Every vector form stands beside a
// plain one that gives the same results.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELK_VECTOR_SSSE3 1
// The 32-bit x86 stack need not be aligned for the vector registers: an
// SSSE3 function called from plain code realigns it.
#ifdef __i386__
#define VELK_SSSE3_FUNCTION __attribute__((target("ssse3"), force_align_arg_pointer))
#else
#define VELK_SSSE3_FUNCTION __attribute__((target("ssse3")))
#endif
#endif

// True when the processor running the program has SSSE3; false where the
// vector forms are not built. Safe to call before main.
bool machine_has_ssse3();
