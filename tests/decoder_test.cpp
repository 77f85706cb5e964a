/*
 * Holds the decoder's pair lookup against a slow search of the alphabet for all 65536 pairs of
 * characters, so bytes above 127 and NUL are covered too.
 */
#include "decoder.h"
#include "format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The nibble of a character by a plain search of the alphabet, -1 if none.
int reference_nibble(unsigned char character)
{
    // strchr also finds the terminating NUL, which would give character 0 a nibble of 16, so it is
    // ruled out first.
    const char *found = character == 0 ? nullptr : std::strchr(code_alphabet, character);
    return found == nullptr ? -1 : static_cast<int>(found - code_alphabet);
}

TEST(PairValue, EveryPairOfCharacters)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
            int high = reference_nibble(static_cast<unsigned char>(first));
            int low = reference_nibble(static_cast<unsigned char>(second));
            std::uint16_t expected = high < 0 || low < 0 ? INVALID_PAIR : static_cast<std::uint16_t>(high << 4 | low);
            ASSERT_EQ(pair_value(pair), expected) << "characters " << first << " and " << second;
        }
    }
}

} // namespace
