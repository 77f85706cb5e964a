// Tables for telling code letters apart sixteen bytes at a time, by the two
// nibbles of each byte (vector shuffles use the low nibble as an index).
// Every code letter has the high nibble 4 or 5.
#pragma once

#include "format.h"

#include <cstdint>

struct letter_nibble_tables {
    // Per low nibble a bit for each high nibble, 4 (bit 0) and 5 (bit 1),
    // under which it makes a code letter.
    alignas(16) std::uint8_t membership_by_low[16];
    // Per high nibble its bit in membership_by_low, 0 for all but 4 and 5.
    alignas(16) std::uint8_t membership_by_high[16];
    // Per low nibble the value of the code letter with the high nibble 4,
    // and with 5 (0 where there is none).
    alignas(16) std::uint8_t value_under_4[16];
    alignas(16) std::uint8_t value_under_5[16];
};

inline constexpr letter_nibble_tables LETTER_NIBBLE_TABLES = [] {
    letter_nibble_tables tables{};
    for (std::uint8_t nibble = 0; nibble < 16; ++nibble) {
        auto letter = static_cast<unsigned char>(code_alphabet[nibble]);
        unsigned low = letter & 15;
        unsigned high = letter >> 4;
        tables.membership_by_low[low] = static_cast<std::uint8_t>(tables.membership_by_low[low] | (1 << (high - 4)));
        (high == 4 ? tables.value_under_4 : tables.value_under_5)[low] = nibble;
    }
    tables.membership_by_high[4] = 1;
    tables.membership_by_high[5] = 2;
    return tables;
}();
