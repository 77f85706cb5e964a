/*
 * Cuts a line into words that point into its text, uncopied, so they last only as long as it does;
 * a word can then be read as a number or matched against a mark.
 */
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
        // Spaces at the end of the line give no empty word.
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
    // An empty word would pass both the digit loop and the end test below, so it is refused here.
    if (field.length == 0 || field.length > max_digits)
        return false;
    for (const char *digit = field.start; digit < end; ++digit)
        if (!is_digit(*digit))
            return false;
    return std::from_chars(field.start, end, *value).ptr == end;
}

namespace {

// Whether shorter is longer with one character left out.
bool one_left_out(const char *shorter, const char *longer, std::size_t longer_length)
{
    std::size_t place = 0;
    // For ABD and ABCD place stops at 2, and D then matches one further on. With no difference
    // found, the last character is the one left out.
    while (place + 1 < longer_length && shorter[place] == longer[place])
        ++place;
    for (std::size_t rest = place; rest + 1 < longer_length; ++rest)
        if (shorter[rest] != longer[rest + 1])
            return false;
    return true;
}

} // namespace

bool is_mark_as_read(const text_word &word, const char *mark, std::size_t mark_length)
{
    if (word.length == mark_length) {
        // Two unlike neighbours swapped count as two misreads and are refused.
        std::size_t misread = 0;
        for (std::size_t index = 0; index < mark_length; ++index)
            misread += word.start[index] != mark[index] ? 1 : 0;
        return misread <= 1;
    }
    if (word.length + 1 == mark_length)
        return one_left_out(word.start, mark, mark_length);
    if (word.length == mark_length + 1)
        return one_left_out(mark, word.start, word.length);
    return false;
}
