// check_listing_line on a whole typed line, the number read first as
// velkcheck reads it. The verdict must be that of a plain reading of the
// layout, and a line that checks must give exactly its six groups in
// canonical form and carry the checksum that line_checksum gives, which in
// turn must be the position-weighted sum; its canonical line checks again.
//
// Input: the line (it ends at its first NUL, as a line piece does).
#include "format.h"
#include "listing_line.h"
#include "reference.h"

#include <cstring>
#include <memory>

namespace {

// The weighted sum of the six groups joined by single spaces, from 1.
std::uint32_t reference_checksum(std::uint32_t line_number, const std::string &groups)
{
    std::string joined;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        if (group > 0)
            joined.push_back(' ');
        joined.append(groups, group * GROUP_LENGTH, GROUP_LENGTH);
    }
    std::uint32_t sum = line_number;
    for (std::size_t position = 1; position <= joined.size(); ++position)
        sum += static_cast<std::uint32_t>(position) * static_cast<unsigned char>(joined[position - 1]);
    return sum;
}

// The verdict of the layout: six runs of exactly four code letters, each
// after any number of spaces, then a number equal to the weighted sum. The
// letters of a good line go to groups.
bool reference_good(std::uint32_t line_number, const char *rest, std::string &groups)
{
    const char *position = rest;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        while (*position == ' ')
            ++position;
        std::size_t run = 0;
        while (reference_letter_value(position[run]) >= 0)
            ++run;
        if (run != GROUP_LENGTH)
            return false;
        groups.append(position, GROUP_LENGTH);
        position += GROUP_LENGTH;
    }
    const char *end = nullptr;
    return parse_decimal(position, &end) == reference_checksum(line_number, groups);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string line(reinterpret_cast<const char *>(data), size);
    const char *number_end = nullptr;
    std::uint32_t line_number = parse_decimal(line.c_str(), &number_end);
    // Exactly the room the contract asks for, so that a write past it is caught.
    std::unique_ptr<char[]> group_text(new char[GROUP_TEXT_LENGTH + 1]);
    int verdict = check_listing_line(line_number, number_end, group_text.get());
    std::string groups;
    bool expected_good = reference_good(line_number, number_end, groups);
    require(verdict == 0 || verdict == 1, "the verdict is 0 or 1");
    require((verdict == 0) == expected_good, "the verdict of the plain reading");
    if (verdict != 0)
        return 0;

    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        const char *text = group_text.get() + group * (GROUP_LENGTH + 1);
        require(std::memcmp(text, groups.data() + group * GROUP_LENGTH, GROUP_LENGTH) == 0,
                "the group text holds the line's groups");
        require(text[GROUP_LENGTH] == ' ', "a space follows every group");
    }
    require(group_text[GROUP_TEXT_LENGTH] == '\0', "a NUL ends the group text");
    std::uint32_t checksum = line_checksum(line_number, group_text.get());
    require(checksum == reference_checksum(line_number, groups), "line_checksum is the weighted sum");

    char canonical[LISTING_LINE_MAX + 1];
    std::size_t length = canonical_listing_line(line_number, group_text.get(), canonical);
    require(length <= LISTING_LINE_MAX && canonical[length - 1] == '\n', "the canonical line fits and ends with LF");
    canonical[length] = '\0';
    std::unique_ptr<char[]> again(new char[GROUP_TEXT_LENGTH + 1]);
    const char *again_end = nullptr;
    std::uint32_t again_number = parse_decimal(canonical, &again_end);
    require(again_number == line_number, "the canonical line carries the number");
    require(check_listing_line(again_number, again_end, again.get()) == 0, "the canonical line checks");
    require(std::memcmp(again.get(), group_text.get(), GROUP_TEXT_LENGTH + 1) == 0,
            "the canonical line has the same groups");
    return 0;
}
