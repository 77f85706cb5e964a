#include "vector_support.h"

bool machine_has_ssse3()
{
#ifdef VELK_VECTOR_SSSE3
    // Before main the processor's features may not be read in yet.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
#else
    return false;
#endif
}
