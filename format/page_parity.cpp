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

// The text before the sum, without the space before it.
std::size_t format_fields(const parity_line &line, char *text)
{
    char *end = text;
    std::memcpy(end, PARITY_MARK, MARK_LENGTH);
    end += MARK_LENGTH;
    *end++ = ' ';
    end = std::to_chars(end, text + PARITY_LINE_MAX, line.page).ptr;
    *end++ = ' ';
    end = std::to_chars(end, text + PARITY_LINE_MAX, line.index).ptr;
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

// Whether a word is the mark, the mark with one character misread, or the
// mark with one character put in.
bool is_mark(const text_word &word)
{
    if (word.length == MARK_LENGTH) {
        std::size_t matching = 0;
        for (std::size_t index = 0; index < MARK_LENGTH; ++index)
            matching += word.start[index] == PARITY_MARK[index] ? 1 : 0;
        return matching + 1 >= MARK_LENGTH;
    }
    if (word.length != MARK_LENGTH + 1)
        return false;
    for (std::size_t left_out = 0; left_out < word.length; ++left_out) {
        std::size_t matching = 0;
        for (std::size_t index = 0, place = 0; index < word.length; ++index)
            if (index != left_out)
                matching += word.start[index] == PARITY_MARK[place++] ? 1 : 0;
        if (matching == MARK_LENGTH)
            return true;
    }
    return false;
}

} // namespace

parity_reading read_parity_line(const char *line, std::size_t length, parity_line &read)
{
    text_word words[PARITY_WORDS + 1];
    std::size_t count = split_words(line, length, words, PARITY_WORDS + 1);
    // The engine runs the mark into the page number now and then.
    if (count > 0 && count <= PARITY_WORDS && words[0].length > MARK_LENGTH &&
        std::all_of(words[0].start + MARK_LENGTH, words[0].start + words[0].length,
                    [](char digit) { return digit >= '0' && digit <= '9'; })) {
        std::copy_backward(words + 1, words + count, words + count + 1);
        words[1] = {words[0].start + MARK_LENGTH, words[0].length - MARK_LENGTH};
        words[0].length = MARK_LENGTH;
        ++count;
    }
    std::uint64_t page = 0;
    if (count < 2 || !is_mark(words[0]) || !read_number(words[1], 10, &page))
        return parity_reading::not_parity;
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
