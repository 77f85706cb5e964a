// The words of a line of a page that are not listing lines: its header and
// its parity lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Hands try_text each text that one slip of a scan or a typist would explain
// in typed (span characters): a character of characters put in, one changed
// or left out, or two neighbours swapped; each is built in text, which has
// room for span + 1. Stops early when try_text returns false.
template<typename Try>
void for_each_slip(const char *typed, std::size_t span, const char *characters, char *text, Try try_text)
{
    std::size_t character_count = std::strlen(characters);
    for (std::size_t place = 0; place <= span; ++place) {
        // Each character put in before place.
        std::memcpy(text, typed, place);
        std::memcpy(text + place + 1, typed + place, span - place);
        for (std::size_t choice = 0; choice < character_count; ++choice) {
            text[place] = characters[choice];
            if (!try_text(text, span + 1))
                return;
        }
        if (place == span)
            return;
        // The character at place changed, left out, and swapped with the next.
        std::memcpy(text, typed, span);
        for (std::size_t choice = 0; choice < character_count; ++choice) {
            if (characters[choice] == typed[place])
                continue;
            text[place] = characters[choice];
            if (!try_text(text, span))
                return;
        }
        std::memcpy(text + place, typed + place + 1, span - place - 1);
        if (!try_text(text, span - 1))
            return;
        if (place + 1 < span && typed[place] != typed[place + 1]) {
            std::memcpy(text, typed, span);
            text[place] = typed[place + 1];
            text[place + 1] = typed[place];
            if (!try_text(text, span))
                return;
        }
    }
}
