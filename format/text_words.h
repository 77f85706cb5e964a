// The words of a line of a page that are not listing lines: its header and
// its parity lines.
#pragma once

#include <cstddef>
#include <cstdint>

struct text_word {
    const char *start;
    std::size_t length;
};

// Splits the line into its first `most` words, runs of characters between
// field spaces; returns how many there are, at most `most`.
std::size_t split_words(const char *line, std::size_t length, text_word *words, std::size_t most);

// Reads a word of digits alone, at most max_digits of them, as a number.
bool read_number(const text_word &field, std::size_t max_digits, std::uint64_t *value);
