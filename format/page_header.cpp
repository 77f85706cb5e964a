#include "page_header.h"

#include "crc64.h"
#include "format.h"
#include "listing_limits.h"

#include <charconv>
#include <cstring>

namespace {

constexpr std::size_t MARK_LENGTH = sizeof PAGE_HEADER_MARK - 1;
constexpr std::size_t NUMBER_FIELDS = 5;
constexpr std::size_t CHECK_GROUPS = 4;
constexpr std::size_t HEADER_WORDS = 1 + NUMBER_FIELDS + CHECK_GROUPS + 1;
constexpr std::uint64_t SUM_MODULUS = 100000;
constexpr std::size_t SUM_DIGITS = 5;

struct word {
    const char *start;
    std::size_t length;
};

bool is_blank(char character)
{
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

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
    return static_cast<std::size_t>(end - text);
}

bool read_number(const word &field, std::uint64_t *value)
{
    const char *end = field.start + field.length;
    if (field.length == 0 || field.length > 20)
        return false;
    for (const char *digit = field.start; digit < end; ++digit)
        if (*digit < '0' || *digit > '9')
            return false;
    return std::from_chars(field.start, end, *value).ptr == end;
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
    word words[HEADER_WORDS];
    std::size_t count = 0;
    std::size_t place = 0;
    while (count < HEADER_WORDS) {
        while (place < length && is_blank(line[place]))
            ++place;
        if (place == length)
            break;
        std::size_t start = place;
        while (place < length && !is_blank(line[place]))
            ++place;
        words[count++] = {line + start, place - start};
    }
    if (count == 0 || words[0].length != MARK_LENGTH)
        return header_reading::not_header;
    std::size_t matching = 0;
    for (std::size_t index = 0; index < MARK_LENGTH; ++index)
        matching += words[0].start[index] == PAGE_HEADER_MARK[index] ? 1 : 0;
    // A listing line whose number was lost has letter groups after the mark.
    std::uint64_t page_number = 0;
    std::uint64_t page_count = 0;
    if (matching + 1 < MARK_LENGTH || count < 3 || !read_number(words[1], &page_number) ||
        !read_number(words[2], &page_count))
        return header_reading::not_header;
    if (count < HEADER_WORDS)
        return header_reading::unreadable;

    page_header read;
    std::uint64_t numbers[NUMBER_FIELDS];
    for (std::size_t field = 0; field < NUMBER_FIELDS; ++field)
        if (!read_number(words[1 + field], &numbers[field]))
            return header_reading::unreadable;
    if (numbers[0] > UINT32_MAX || numbers[1] > UINT32_MAX || numbers[2] > UINT32_MAX || numbers[3] > UINT32_MAX)
        return header_reading::unreadable;
    read.page = static_cast<std::uint32_t>(numbers[0]);
    read.page_count = static_cast<std::uint32_t>(numbers[1]);
    read.first_line = static_cast<std::uint32_t>(numbers[2]);
    read.last_line = static_cast<std::uint32_t>(numbers[3]);
    read.byte_count = numbers[4];
    const word &first_group = words[1 + NUMBER_FIELDS];
    const word &last_group = words[NUMBER_FIELDS + CHECK_GROUPS];
    for (std::size_t group = 0; group < CHECK_GROUPS; ++group)
        if (words[1 + NUMBER_FIELDS + group].length != 4)
            return header_reading::unreadable;
    if (!read_check_text(first_group.start,
                         static_cast<std::size_t>(last_group.start + last_group.length - first_group.start),
                         &read.check))
        return header_reading::unreadable;
    std::uint64_t sum = 0;
    if (words[HEADER_WORDS - 1].length != SUM_DIGITS || !read_number(words[HEADER_WORDS - 1], &sum))
        return header_reading::unreadable;
    char text[PAGE_HEADER_MAX];
    if (header_sum(text, format_fields(read, text)) != sum || !makes_sense(read))
        return header_reading::unreadable;
    header = read;
    return header_reading::header;
}
