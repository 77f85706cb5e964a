#include "page_header.h"

#include "text_words.h"

#include "format.h"
#include "listing_limits.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t MARK_LENGTH = sizeof PAGE_HEADER_MARK - 1;
constexpr std::size_t NUMBER_FIELDS = 5;
constexpr std::size_t CHECK_GROUPS = 4;
constexpr std::size_t GROUP_LETTERS = 4;
// The words of a header without a page check and of one with it.
constexpr std::size_t SHORT_HEADER_WORDS = 1 + NUMBER_FIELDS + CHECK_GROUPS + 1;
constexpr std::size_t HEADER_WORDS = SHORT_HEADER_WORDS + CHECK_GROUPS;
constexpr std::uint64_t SUM_MODULUS = 100000;
constexpr std::size_t SUM_DIGITS = 5;

// The characters a header is written in, which a slip puts in.
constexpr char HEADER_CHARACTERS[] = "RTYUIDFGHJKCVBNM0123456789 ";

// The sum printed behind the fields: the fields' text as a CRC-64, cut to
// five decimal digits.
std::uint64_t header_sum(const char *text, std::size_t length)
{
    return crc64(reinterpret_cast<const unsigned char *>(text), length) % SUM_MODULUS;
}

// The text up to the sum, without the space before it.
std::size_t format_fields(const page_header &header, char *text)
{
    char *end = text;
    std::memcpy(end, PAGE_HEADER_MARK, MARK_LENGTH);
    end += MARK_LENGTH;
    const std::uint64_t numbers[NUMBER_FIELDS] = {header.page, header.page_count, header.first_line, header.last_line,
                                                  header.byte_count};
    for (std::uint64_t number : numbers) {
        *end++ = ' ';
        end = std::to_chars(end, text + PAGE_HEADER_MAX, number).ptr;
    }
    *end++ = ' ';
    write_check_text(header.check, end);
    end += CHECK_TEXT_LENGTH;
    if (header.has_page_check) {
        *end++ = ' ';
        write_check_text(header.page_check, end);
        end += CHECK_TEXT_LENGTH;
    }
    return static_cast<std::size_t>(end - text);
}

bool is_letter_group(const text_word &group)
{
    if (group.length != GROUP_LETTERS)
        return false;
    for (std::size_t place = 0; place < GROUP_LETTERS; ++place)
        if (!is_code_letter(group.start[place]))
            return false;
    return true;
}

// The check in the four groups from words[first].
bool read_check_groups(const text_word *words, std::size_t first, std::uint64_t *check)
{
    const text_word &last = words[first + CHECK_GROUPS - 1];
    return read_check_text(words[first].start, static_cast<std::size_t>(last.start + last.length - words[first].start),
                           check);
}

// Whether the fields can stand on a page of a listing, as read_page_header
// states them.
bool makes_sense(const page_header &header)
{
    if (header.byte_count > LISTING_BYTES_MAX || header.page == 0 || header.page > header.page_count)
        return false;
    if (header.byte_count == 0)
        return header.page_count == 1 && header.first_line == FIRST_LINE_NUMBER &&
               header.last_line == FIRST_LINE_NUMBER - 1;
    std::uint64_t listing_last = FIRST_LINE_NUMBER - 1 + (header.byte_count + LINE_BYTES - 1) / LINE_BYTES;
    if (header.first_line < FIRST_LINE_NUMBER || header.first_line > header.last_line ||
        header.last_line > listing_last)
        return false;
    return header.page < header.page_count || header.last_line == listing_last;
}

// Whether a line of these words is taken for a header: the mark, or the
// mark with one character misread, left out or put in, then two numbers. A
// listing line whose number was lost has letter groups after the mark.
bool looks_like_header(const text_word *words, std::size_t count)
{
    std::uint64_t number = 0;
    return count >= 3 && is_mark_as_read(words[0], PAGE_HEADER_MARK, MARK_LENGTH) &&
           read_number(words[1], 20, &number) && read_number(words[2], 20, &number);
}

// The fields of the words of a line taken for a header, when its sum is
// right and they make sense.
bool read_fields(const text_word *words, std::size_t count, page_header &read)
{
    if (count < SHORT_HEADER_WORDS)
        return false;
    std::uint64_t numbers[NUMBER_FIELDS];
    for (std::size_t field = 0; field < NUMBER_FIELDS; ++field)
        if (!read_number(words[1 + field], 20, &numbers[field]))
            return false;
    if (numbers[0] > UINT32_MAX || numbers[1] > UINT32_MAX || numbers[2] > UINT32_MAX || numbers[3] > UINT32_MAX)
        return false;
    read.page = static_cast<std::uint32_t>(numbers[0]);
    read.page_count = static_cast<std::uint32_t>(numbers[1]);
    read.first_line = static_cast<std::uint32_t>(numbers[2]);
    read.last_line = static_cast<std::uint32_t>(numbers[3]);
    read.byte_count = numbers[4];
    constexpr std::size_t first_group = 1 + NUMBER_FIELDS;
    std::size_t groups = 0;
    while (groups < 2 * CHECK_GROUPS && first_group + groups < count && is_letter_group(words[first_group + groups]))
        ++groups;
    if (groups != CHECK_GROUPS && groups != 2 * CHECK_GROUPS)
        return false;
    read.has_page_check = groups == 2 * CHECK_GROUPS;
    if (!read_check_groups(words, first_group, &read.check) ||
        (read.has_page_check && !read_check_groups(words, first_group + CHECK_GROUPS, &read.page_check)))
        return false;
    std::size_t sum_word = first_group + groups;
    std::uint64_t sum = 0;
    if (sum_word >= count || words[sum_word].length != SUM_DIGITS || !read_number(words[sum_word], 20, &sum))
        return false;
    char text[PAGE_HEADER_MAX];
    return header_sum(text, format_fields(read, text)) == sum && makes_sense(read);
}

bool same_header(const page_header &one, const page_header &other)
{
    return one.page == other.page && one.page_count == other.page_count && one.first_line == other.first_line &&
           one.last_line == other.last_line && one.byte_count == other.byte_count && one.check == other.check &&
           one.has_page_check == other.has_page_check && (!one.has_page_check || one.page_check == other.page_check);
}

// The longest header text a slip is looked for in: the words of a header
// with a page check and one more, for a space put in.
constexpr std::size_t MEND_TEXT_MAX = PAGE_HEADER_MAX + 32;

// The mended headers found so far: the first, and whether another differs.
struct mend_search {
    const page_header *known = nullptr;
    bool found = false;
    page_header header;
    bool several = false;
};

// Takes the edited text when it reads as a header of the listing.
void try_edit(const char *text, std::size_t length, mend_search &search)
{
    text_word words[HEADER_WORDS];
    std::size_t count = split_words(text, length, words, HEADER_WORDS);
    page_header read;
    if (!looks_like_header(words, count) || !read_fields(words, count, read) ||
        (search.known != nullptr && (read.check != search.known->check || read.byte_count != search.known->byte_count)))
        return;
    if (!search.found)
        search.header = read;
    else if (!same_header(read, search.header))
        search.several = true;
    search.found = true;
}

} // namespace

std::size_t format_page_header(const page_header &header, char *text)
{
    std::size_t length = format_fields(header, text);
    text[length++] = ' ';
    std::uint64_t sum = header_sum(text, length - 1);
    for (std::size_t digit = SUM_DIGITS; digit-- > 0; sum /= 10)
        text[length + digit] = static_cast<char>('0' + sum % 10);
    return length + SUM_DIGITS;
}

header_reading read_page_header(const char *line, std::size_t length, page_header &header)
{
    text_word words[HEADER_WORDS];
    std::size_t count = split_words(line, length, words, HEADER_WORDS);
    if (!looks_like_header(words, count))
        return header_reading::not_header;
    page_header read;
    if (!read_fields(words, count, read))
        return header_reading::unreadable;
    header = read;
    return header_reading::header;
}

header_reading mend_page_header(const char *line, std::size_t length, const page_header *known, page_header &header)
{
    text_word words[HEADER_WORDS];
    std::size_t count = split_words(line, length, words, HEADER_WORDS);
    if (!looks_like_header(words, count))
        return header_reading::not_header;
    // The slip lies within the header's words; a space put in moves the sum
    // one word on, so the word past them is taken too.
    const char *typed = words[0].start;
    const char *end = words[count - 1].start + words[count - 1].length;
    if (count == HEADER_WORDS) {
        text_word next[HEADER_WORDS];
        if (split_words(end, static_cast<std::size_t>(line + length - end), next, HEADER_WORDS) > 0 &&
            next[0].start + next[0].length - typed < static_cast<std::ptrdiff_t>(MEND_TEXT_MAX))
            end = next[0].start + next[0].length;
    }
    auto span = static_cast<std::size_t>(end - typed);
    if (span + 1 > MEND_TEXT_MAX)
        return header_reading::unreadable;
    mend_search search;
    search.known = known;
    char text[MEND_TEXT_MAX];
    for_each_slip(typed, span, HEADER_CHARACTERS, text, [&search](const char *edited, std::size_t edited_length) {
        try_edit(edited, edited_length, search);
        return !search.several;
    });
    if (search.several)
        return header_reading::unreadable;
    if (!search.found)
        return header_reading::unreadable;
    header = search.header;
    return header_reading::header;
}

namespace {

// The longest run of a header's letters header_read_as compares: its two
// checks and a few letters put in.
constexpr std::size_t READ_LETTERS_MAX = 2 * CHECK_GROUPS * GROUP_LETTERS + 8;

// The code letters of the words from first on, but a last word of digits
// (the sum), run together into letters; their count, or 0 when they are
// more than READ_LETTERS_MAX.
std::size_t letters_after(const text_word *words, std::size_t count, std::size_t first, char *letters)
{
    std::size_t length = 0;
    for (std::size_t index = first; index < count; ++index) {
        const text_word &word = words[index];
        for (std::size_t place = 0; place < word.length; ++place) {
            if (letter_value(word.start[place]) == INVALID_LETTER)
                continue;
            if (length == READ_LETTERS_MAX)
                return 0;
            letters[length++] = word.start[place];
        }
    }
    return length;
}

// The fewest characters put in, left out or changed that make one text the
// other.
std::size_t edit_distance(const char *one, std::size_t one_length, const char *other, std::size_t other_length)
{
    std::size_t row[READ_LETTERS_MAX + 1];
    for (std::size_t place = 0; place <= other_length; ++place)
        row[place] = place;
    for (std::size_t index = 1; index <= one_length; ++index) {
        std::size_t diagonal = row[0];
        row[0] = index;
        for (std::size_t place = 1; place <= other_length; ++place) {
            std::size_t above = row[place];
            std::size_t changed = diagonal + (one[index - 1] == other[place - 1] ? 0 : 1);
            row[place] = std::min({changed, above + 1, row[place - 1] + 1});
            diagonal = above;
        }
    }
    return row[other_length];
}

} // namespace

bool header_read_as(const char *line, std::size_t length, const page_header &header)
{
    text_word words[HEADER_WORDS + 4];
    std::size_t count = split_words(line, length, words, HEADER_WORDS + 4);
    if (!looks_like_header(words, count) || count < SHORT_HEADER_WORDS)
        return false;
    std::uint64_t number = 0;
    bool same_page = (read_number(words[1], 20, &number) && number == header.page) ||
                     (read_number(words[3], 20, &number) && number == header.first_line) ||
                     (read_number(words[4], 20, &number) && number == header.last_line);
    if (!same_page)
        return false;
    char read[READ_LETTERS_MAX];
    std::size_t read_length = letters_after(words, count, 1 + NUMBER_FIELDS, read);
    char text[PAGE_HEADER_MAX];
    std::size_t text_length = format_fields(header, text);
    text_word printed[HEADER_WORDS];
    std::size_t printed_count = split_words(text, text_length, printed, HEADER_WORDS);
    char expected[READ_LETTERS_MAX];
    std::size_t expected_length = letters_after(printed, printed_count, 1 + NUMBER_FIELDS, expected);
    return read_length > 0 && edit_distance(read, read_length, expected, expected_length) <= HEADER_LETTER_SLIPS_MAX;
}
