#include "text_words.h"

#include "format.h"

#include <charconv>

std::size_t split_words(const char *line, std::size_t length, text_word *words, std::size_t most)
{
    std::size_t count = 0;
    std::size_t place = 0;
    while (count < most) {
        while (place < length && is_field_space(line[place]))
            ++place;
        if (place == length)
            break;
        std::size_t start = place;
        while (place < length && !is_field_space(line[place]))
            ++place;
        words[count++] = {line + start, place - start};
    }
    return count;
}

bool read_number(const text_word &field, std::size_t max_digits, std::uint64_t *value)
{
    const char *end = field.start + field.length;
    if (field.length == 0 || field.length > max_digits)
        return false;
    for (const char *digit = field.start; digit < end; ++digit)
        if (!is_digit(*digit))
            return false;
    return std::from_chars(field.start, end, *value).ptr == end;
}
