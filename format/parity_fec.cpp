#include "page_parity.h"

// fec.h declares C functions without saying so to C++.
extern "C" {
#include <fec.h>
}

#include <cstring>

namespace {

// RS(255, 249) over GF(256) with the usual field polynomial, x^8 + x^4 +
// x^3 + x^2 + 1, shortened to a page's lines and its parity: one codeword a
// byte column. The printed form depends on these numbers.
constexpr int SYMBOL_BITS = 8;
constexpr int FIELD_POLYNOMIAL = 0x11D;
constexpr int FIRST_ROOT = 1;
constexpr int PRIMITIVE = 1;
constexpr int SHORTENED = 255 - static_cast<int>(PARITY_PAGE_LINES + PARITY_LINES);

// The codec, made on first use and kept for the run.
void *codec()
{
    static void *made =
        init_rs_char(SYMBOL_BITS, FIELD_POLYNOMIAL, FIRST_ROOT, PRIMITIVE, static_cast<int>(PARITY_LINES), SHORTENED);
    return made;
}

} // namespace

bool parity_available()
{
    return codec() != nullptr;
}

bool page_parity(const unsigned char *lines, std::size_t count, unsigned char (*parity)[LINE_BYTES])
{
    void *rs = codec();
    if (rs == nullptr || count > PARITY_PAGE_LINES)
        return false;
    for (std::size_t column = 0; column < LINE_BYTES; ++column) {
        unsigned char data[PARITY_PAGE_LINES] = {};
        for (std::size_t line = 0; line < count; ++line)
            data[line] = lines[line * LINE_BYTES + column];
        unsigned char check[PARITY_LINES];
        encode_rs_char(rs, data, check);
        for (std::size_t index = 0; index < PARITY_LINES; ++index)
            parity[index][column] = check[index];
    }
    return true;
}

bool rebuild_page(unsigned char *lines, std::size_t count, const bool *lost, const unsigned char (*parity)[LINE_BYTES],
                  const bool *parity_known)
{
    for (std::size_t column = 0; column < LINE_BYTES; ++column)
        if (!rebuild_column(lines, count, column, lost, parity, parity_known))
            return false;
    return true;
}

bool rebuild_column(unsigned char *lines, std::size_t count, std::size_t column, const bool *lost,
                    const unsigned char (*parity)[LINE_BYTES], const bool *parity_known)
{
    void *rs = codec();
    if (rs == nullptr || count > PARITY_PAGE_LINES)
        return false;
    int erasures[PARITY_PAGE_LINES + PARITY_LINES];
    int erased = 0;
    for (std::size_t line = 0; line < count; ++line)
        if (lost[line])
            erasures[erased++] = static_cast<int>(line);
    for (std::size_t index = 0; index < PARITY_LINES; ++index)
        if (!parity_known[index])
            erasures[erased++] = static_cast<int>(PARITY_PAGE_LINES + index);
    if (erased > static_cast<int>(PARITY_LINES))
        return false;
    // Lines past count are the zeros the page's parity was made with.
    unsigned char word[PARITY_PAGE_LINES + PARITY_LINES] = {};
    for (std::size_t line = 0; line < count; ++line)
        word[line] = lost[line] ? 0 : lines[line * LINE_BYTES + column];
    for (std::size_t index = 0; index < PARITY_LINES; ++index)
        word[PARITY_PAGE_LINES + index] = parity_known[index] ? parity[index][column] : 0;
    if (decode_rs_char(rs, word, erasures, erased) < 0)
        return false;
    // A correction among the zeros past the page's lines is no codeword of
    // this page.
    for (std::size_t line = count; line < PARITY_PAGE_LINES; ++line)
        if (word[line] != 0)
            return false;
    for (std::size_t line = 0; line < count; ++line)
        lines[line * LINE_BYTES + column] = word[line];
    return true;
}
