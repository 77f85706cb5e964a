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

// Whether a word is mark (a line's first word) as a scan or a typist may
// give it: whole, or with one character misread, left out or put in.
bool is_mark_as_read(const text_word &word, const char *mark, std::size_t mark_length);
