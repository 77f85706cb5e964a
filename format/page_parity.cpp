#include "page_parity.h"

#include "text_words.h"

#include "crc64.h"
#include "format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr std::size_t MARK_LENGTH = sizeof PARITY_MARK - 1;
constexpr std::size_t GROUPS = 6;
constexpr std::size_t GROUP_LETTERS = 4;
// The mark, the page, the index, the groups and the sum.
constexpr std::size_t PARITY_WORDS = 3 + GROUPS + 1;
constexpr std::uint64_t SUM_MODULUS = 100000;
constexpr std::size_t SUM_DIGITS = 5;
constexpr std::size_t PAGE_DIGITS_MAX = 10;
constexpr std::size_t INDEX_DIGITS_MAX = 2;

// The text before the sum, without the space before it.
std::size_t format_fields(const parity_line &line, char *text)
{
    char *end = text;
    std::memcpy(end, PARITY_MARK, MARK_LENGTH);
    end += MARK_LENGTH;
    *end++ = ' ';
    // A 32-bit page number has at most ten digits, and an index two.
    end = std::to_chars(end, end + PAGE_DIGITS_MAX, line.page).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + INDEX_DIGITS_MAX, line.index).ptr;
    for (std::size_t byte = 0; byte < LINE_BYTES; ++byte) {
        if (byte % 2 == 0)
            *end++ = ' ';
        *end++ = code_alphabet[line.bytes[byte] >> 4];
        *end++ = code_alphabet[line.bytes[byte] & 0x0F];
    }
    return static_cast<std::size_t>(end - text);
}

std::uint64_t parity_sum(const char *text, std::size_t length)
{
    return crc64(reinterpret_cast<const unsigned char *>(text), length) % SUM_MODULUS;
}

bool has_digit(const text_word &word)
{
    for (std::size_t place = 0; place < word.length; ++place)
        if (is_digit(word.start[place]))
            return true;
    return false;
}

// Whether the first of count words is the mark as the engine may read it
// (see is_mark_as_read), or the mark with the page number run into it where
// the space was lost; that number is then parted into a word of its own.
// The line's sum still has to hold for it to be read.
bool take_mark(text_word *words, std::size_t &count)
{
    text_word &first = words[0];
    if (first.length > MARK_LENGTH && is_digit(first.start[MARK_LENGTH])) {
        if (!is_mark_as_read({first.start, MARK_LENGTH}, PARITY_MARK, MARK_LENGTH))
            return false;
        std::memmove(words + 2, words + 1, (count - 1) * sizeof *words);
        words[1] = {first.start + MARK_LENGTH, first.length - MARK_LENGTH};
        first.length = MARK_LENGTH;
        ++count;
        return true;
    }
    return is_mark_as_read(first, PARITY_MARK, MARK_LENGTH);
}

// The characters a parity line is written in, which a slip may have lost.
constexpr char PARITY_CHARACTERS[] = "MNBVRTYUIDFGHJKC0123456789 ";
// The longest line a slip is looked for in: a parity line with a few
// characters put in.
constexpr std::size_t MEND_TEXT_MAX = PARITY_LINE_MAX + 8;

// The lines found by edits so far: the first, and whether another differs.
struct mend_search {
    bool found = false;
    bool several = false;
    parity_line line;
};

void try_edit(const char *text, std::size_t length, mend_search &search)
{
    parity_line read;
    if (read_parity_line(text, length, read) != parity_reading::parity)
        return;
    if (!search.found)
        search.line = read;
    else if (read.page != search.line.page || read.index != search.line.index ||
             std::memcmp(read.bytes, search.line.bytes, LINE_BYTES) != 0)
        search.several = true;
    search.found = true;
}

} // namespace

std::size_t format_parity_line(const parity_line &line, char *text)
{
    std::size_t length = format_fields(line, text);
    std::uint64_t sum = parity_sum(text, length);
    text[length++] = ' ';
    for (std::size_t digit = SUM_DIGITS; digit-- > 0; sum /= 10)
        text[length + digit] = static_cast<char>('0' + sum % 10);
    return length + SUM_DIGITS;
}

namespace {

// Reads the fields of a parity line from its words, the mark's passed
// over: true, with them in read, when they are all there and the sum is
// right.
bool read_parity_words(const text_word *words, parity_line &read)
{
    std::uint64_t page = 0;
    std::uint64_t index = 0;
    std::uint64_t sum = 0;
    if (!read_number(words[1], 10, &page) || page > UINT32_MAX || !read_number(words[2], 10, &index) || index == 0 ||
        index > PARITY_INDEX_MAX || words[PARITY_WORDS - 1].length != SUM_DIGITS ||
        !read_number(words[PARITY_WORDS - 1], 10, &sum))
        return false;
    parity_line taken;
    taken.page = static_cast<std::uint32_t>(page);
    taken.index = static_cast<std::uint32_t>(index);
    for (std::size_t group = 0; group < GROUPS; ++group) {
        const text_word &letters = words[3 + group];
        if (letters.length != GROUP_LETTERS)
            return false;
        for (std::size_t place = 0; place < GROUP_LETTERS; ++place) {
            std::uint8_t nibble = letter_value(letters.start[place]);
            if (nibble == INVALID_LETTER)
                return false;
            unsigned char &byte = taken.bytes[group * 2 + place / 2];
            byte = static_cast<unsigned char>(place % 2 == 0 ? nibble << 4 : byte | nibble);
        }
    }
    char text[PARITY_LINE_MAX];
    if (parity_sum(text, format_fields(taken, text)) != sum)
        return false;
    read = taken;
    return true;
}

} // namespace

parity_reading read_parity_line(const char *line, std::size_t length, parity_line &read)
{
    text_word words[PARITY_WORDS + 2];
    std::size_t count = split_words(line, length, words, PARITY_WORDS + 1);
    std::uint64_t page = 0;
    if (count < 1 || !take_mark(words, count) || count < 2)
        return parity_reading::not_parity;
    // A page number with a digit misread as a letter still marks a parity
    // line; a listing line whose number was lost has letters alone there.
    if (!read_number(words[1], 10, &page))
        return count >= PARITY_WORDS && has_digit(words[1]) ? parity_reading::unreadable : parity_reading::not_parity;
    if (count >= PARITY_WORDS)
        return read_parity_words(words, read) ? parity_reading::parity : parity_reading::unreadable;
    if (count != PARITY_WORDS - 1)
        return parity_reading::unreadable;
    // The engine loses the space between the page and a small index of
    // narrow digits: each way of parting the number is tried, and taken
    // when its sum, and only its, is right.
    text_word parted[PARITY_WORDS];
    parted[0] = words[0];
    std::copy(words + 2, words + count, parted + 3);
    std::size_t right = 0;
    parity_line found;
    for (std::size_t cut = 1; cut < words[1].length; ++cut) {
        parted[1] = {words[1].start, cut};
        parted[2] = {words[1].start + cut, words[1].length - cut};
        if (parity_line candidate; read_parity_words(parted, candidate)) {
            found = candidate;
            ++right;
        }
    }
    if (right != 1)
        return parity_reading::unreadable;
    read = found;
    return parity_reading::parity;
}

parity_reading mend_parity_line(const char *line, std::size_t length, parity_line &read)
{
    parity_reading reading = read_parity_line(line, length, read);
    if (reading != parity_reading::unreadable)
        return reading;
    std::size_t start = 0;
    while (start < length && is_field_space(line[start]))
        ++start;
    std::size_t end = length;
    while (end > start && is_field_space(line[end - 1]))
        --end;
    const char *typed = line + start;
    std::size_t span = end - start;
    if (span + 1 > MEND_TEXT_MAX)
        return parity_reading::unreadable;
    mend_search search;
    char text[MEND_TEXT_MAX];
    for_each_slip(typed, span, PARITY_CHARACTERS, text, [&search](const char *edited, std::size_t edited_length) {
        try_edit(edited, edited_length, search);
        return !search.several;
    });
    if (!search.found || search.several)
        return parity_reading::unreadable;
    read = search.line;
    return parity_reading::parity;
}
