#pragma once

// SSE2 where the target has it (every x86-64, and 32-bit x86 built for it): FACETOR_SSE2 is
// defined and the intrinsics are declared. Code that uses them keeps a plain way for every
// other target.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define FACETOR_SSE2 1
#endif
