// The x86 intrinsics, for the files of vector forms, inside #if TIDEMARK_FORMS_X86. GCC 12
// reports the undefined vectors inside its own AVX-512 intrinsics as uninitialised, in the
// functions they are inlined into, so the two warnings stay off for the rest of such a
// file. Only the files and headers of vector forms include it.
#pragma once

#include "forms/forms.h"

#if TIDEMARK_FORMS_X86
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif
