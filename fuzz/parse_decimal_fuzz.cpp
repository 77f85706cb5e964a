// parse_decimal against a plain reading of its rules: white space, a sign,
// digits; no digit gives 0 and more than 4294967295 gives all ones, both with
// the end at the start; a minus negates in 32 bits.
//
// Input: the text (it ends at its first NUL, as a line piece does).
#include "listing_line.h"
#include "reference.h"

#include <cstring>

namespace {

struct reading {
    std::uint32_t value;
    std::size_t end;
};

bool is_digit(char character)
{
    return character >= '0' && character <= '9';
}

reading reference_parse(const char *text)
{
    std::size_t position = 0;
    while (text[position] != '\0' && std::strchr(" \t\n\v\f\r", text[position]) != nullptr)
        ++position;
    bool negative = text[position] == '-';
    if (text[position] == '+' || text[position] == '-')
        ++position;
    if (!is_digit(text[position]))
        return {0, 0};
    while (text[position] == '0')
        ++position;
    std::string digits;
    while (is_digit(text[position]))
        digits.push_back(text[position++]);
    // Of two digit strings without leading zeros the longer is the larger,
    // and of two equally long ones the one that sorts later.
    const std::string largest = "4294967295";
    if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest))
        return {0xFFFFFFFF, 0};
    std::uint32_t magnitude = 0;
    for (char digit : digits)
        magnitude = magnitude * 10 + static_cast<std::uint32_t>(digit - '0');
    return {negative ? ~magnitude + 1 : magnitude, position};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    const char *end = nullptr;
    std::uint32_t value = parse_decimal(text.c_str(), &end);
    reading expected = reference_parse(text.c_str());
    require(value == expected.value, "the reference's value");
    require(end == text.c_str() + expected.end, "the reference's end");
    return 0;
}
