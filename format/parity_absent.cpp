#include "page_parity.h"

// Built without libfec: pages carry no parity lines, and those read are
// not used.
bool parity_available()
{
    return false;
}

bool page_parity(const unsigned char *, std::size_t, unsigned char (*)[LINE_BYTES])
{
    return false;
}

bool rebuild_page(unsigned char *, std::size_t, const bool *, const unsigned char (*)[LINE_BYTES], const bool *)
{
    return false;
}

bool rebuild_column(unsigned char *, std::size_t, std::size_t, const bool *, const unsigned char (*)[LINE_BYTES],
                    const bool *)
{
    return false;
}
