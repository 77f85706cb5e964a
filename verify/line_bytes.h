// A listing line's 24 code letters and its 12 bytes, one into the other.
#pragma once

#include "format.h"
#include "listing_limits.h"

// The first letter of a pair gives the high four bits: values 10 and 3 make 163. Reads 24 letters
// without checking that they are code letters.
inline void letters_to_bytes(const char *letters, unsigned char *bytes)
{
    for (std::size_t index = 0; index < LINE_BYTES; ++index)
        bytes[index] =
            static_cast<unsigned char>(letter_value(letters[2 * index]) << 4 | letter_value(letters[2 * index + 1]));
}

// Writes exactly 24 letters, without a NUL.
inline void bytes_to_letters(const unsigned char *bytes, char *letters)
{
    for (std::size_t index = 0; index < LINE_BYTES; ++index) {
        letters[2 * index] = code_alphabet[bytes[index] >> 4];
        letters[2 * index + 1] = code_alphabet[bytes[index] & 15];
    }
}
