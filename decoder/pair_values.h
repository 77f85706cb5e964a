// The byte of two code letters in one lookup, shared by the decoder's paths.
#pragma once

#include "format.h"

#include <array>
#include <cstddef>
#include <cstdint>

// What pair_value gives for two characters that are not both code letters.
inline constexpr std::uint16_t INVALID_PAIR = 0x100;

// Where the pair of two characters stands in PAIR_VALUES: the first in the
// low byte, as the two lie in memory on common machines, so that the
// compiler can fetch both with one load.
constexpr std::size_t pair_index(char first, char second)
{
    return static_cast<std::size_t>(static_cast<unsigned char>(first) | static_cast<unsigned char>(second) << 8);
}

// The byte of every pair of characters, INVALID_PAIR unless both are code
// letters: one lookup per byte in the common case.
inline constexpr std::array<std::uint16_t, 65536> PAIR_VALUES = [] {
    std::array<std::uint16_t, 65536> values{};
    values.fill(INVALID_PAIR);
    for (std::size_t high = 0; high < 16; ++high)
        for (std::size_t low = 0; low < 16; ++low)
            values[pair_index(code_alphabet[high], code_alphabet[low])] = static_cast<std::uint16_t>(high << 4 | low);
    return values;
}();

// The byte that the two characters at pair stand for, the first the high
// nibble; INVALID_PAIR unless both are code letters.
inline std::uint16_t pair_value(const char *pair)
{
    return PAIR_VALUES[pair_index(pair[0], pair[1])];
}
