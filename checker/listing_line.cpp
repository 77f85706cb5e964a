#include "listing_line.h"

#include "format.h"

#include <cstring>

namespace {

constexpr std::uint32_t ALL_ONES = 0xFFFFFFFF;
constexpr int MAX_SIGNIFICANT_DIGITS = 10;
// The digits of the largest 32-bit value.
constexpr std::size_t MAX_DECIMAL_DIGITS = 10;
// The five joining spaces stand at positions 5, 10, 15, 20 and 25.
constexpr std::uint32_t SEPARATOR_WEIGHTS = ' ' * (5 + 10 + 15 + 20 + 25);

// The two digits of every number below 100, for writing numbers two digits
// at a time.
struct digit_pairs {
    char digits[200];
};

constexpr digit_pairs DIGIT_PAIRS = [] {
    digit_pairs table{};
    for (std::size_t pair = 0; pair < 100; ++pair) {
        table.digits[2 * pair] = static_cast<char>('0' + pair / 10);
        table.digits[2 * pair + 1] = static_cast<char>('0' + pair % 10);
    }
    return table;
}();

// Writes value in decimal at to and returns the end. The digits are made
// from the right, two at a time, and moved as one field of the longest
// length: to needs room for MAX_DECIMAL_DIGITS characters.
char *put_decimal(std::uint32_t value, char *to)
{
    char digits[2 * MAX_DECIMAL_DIGITS] = {};
    char *at = digits + MAX_DECIMAL_DIGITS;
    for (; value >= 100; value /= 100) {
        at -= 2;
        std::memcpy(at, DIGIT_PAIRS.digits + std::size_t{2} * (value % 100), 2);
    }
    if (value >= 10) {
        at -= 2;
        std::memcpy(at, DIGIT_PAIRS.digits + std::size_t{2} * value, 2);
    } else {
        *--at = static_cast<char>('0' + value);
    }
    auto length = static_cast<std::size_t>(digits + MAX_DECIMAL_DIGITS - at);
    std::memcpy(to, at, MAX_DECIMAL_DIGITS);
    return to + length;
}

} // namespace

std::uint32_t parse_decimal(const char *text, const char **end)
{
    const char *position = text;
    while (is_field_space(*position))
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
