#include "checker.h"

#include "format.h"

#include <cstring>

namespace {

constexpr std::uint32_t ALL_ONES = 0xFFFFFFFF;
constexpr int MAX_SIGNIFICANT_DIGITS = 10;
// The five joining spaces stand at positions 5, 10, 15, 20 and 25.
constexpr std::uint32_t SEPARATOR_WEIGHTS = ' ' * (5 + 10 + 15 + 20 + 25);

bool is_white_space(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

bool is_digit(char character)
{
    return character >= '0' && character <= '9';
}

char *put_decimal(std::uint32_t value, char *to)
{
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *to++ = digits[--count];
    return to;
}

} // namespace

std::uint32_t parse_decimal(const char *text, const char **end)
{
    const char *position = text;
    while (is_white_space(*position))
        ++position;
    bool negative = *position == '-';
    if (*position == '+' || *position == '-')
        ++position;
    if (!is_digit(*position)) {
        *end = text;
        return 0;
    }
    while (*position == '0')
        ++position;
    std::uint64_t magnitude = 0;
    int significant_digits = 0;
    for (; is_digit(*position); ++position) {
        if (++significant_digits <= MAX_SIGNIFICANT_DIGITS)
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*position - '0');
    }
    if (significant_digits > MAX_SIGNIFICANT_DIGITS || magnitude > ALL_ONES) {
        *end = text;
        return ALL_ONES;
    }
    *end = position;
    auto value = static_cast<std::uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

std::uint32_t line_checksum(std::uint32_t line_number, const char *group_text)
{
    std::uint32_t sum = line_number + SEPARATOR_WEIGHTS;
    for (std::uint32_t group_start = 0; group_start < GROUP_TEXT_LENGTH; group_start += GROUP_LENGTH + 1) {
        for (std::uint32_t offset = 0; offset < GROUP_LENGTH; ++offset) {
            std::uint32_t position = group_start + offset + 1;
            sum += position * static_cast<unsigned char>(group_text[position - 1]);
        }
    }
    return sum;
}

int check_listing_line(std::uint32_t line_number, const char *rest, char *group_text)
{
    const char *position = rest;
    char *copy = group_text;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        while (*position == ' ')
            ++position;
        // The run of code letters must be four long, no shorter and no longer.
        std::size_t run = 0;
        while (run < GROUP_LENGTH && is_code_letter(position[run]))
            ++run;
        if (run < GROUP_LENGTH || is_code_letter(position[GROUP_LENGTH]))
            return 1;
        std::memcpy(copy, position, GROUP_LENGTH);
        copy[GROUP_LENGTH] = ' ';
        copy += GROUP_LENGTH + 1;
        position += GROUP_LENGTH;
    }
    const char *checksum_end = nullptr;
    if (parse_decimal(position, &checksum_end) != line_checksum(line_number, group_text))
        return 1;
    *copy = '\0';
    return 0;
}

std::size_t canonical_listing_line(std::uint32_t line_number, const char *group_text, char *line)
{
    char *to = put_decimal(line_number, line);
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        *to++ = ' ';
        std::memcpy(to, group_text + group * (GROUP_LENGTH + 1), GROUP_LENGTH);
        to += GROUP_LENGTH;
    }
    *to++ = ' ';
    to = put_decimal(line_checksum(line_number, group_text), to);
    *to++ = '\n';
    return static_cast<std::size_t>(to - line);
}
