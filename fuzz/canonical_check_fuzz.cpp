// velkcheck's vector judgement of the canonical line against the scalar
// check. A line that check_canonical_line takes must be one that
// parse_decimal and check_listing_line judge good with the same group text,
// and must lie within the bytes it was given (the text sits in a buffer of
// exactly that size, so that a read past it is caught); a line in the
// canonical form, with room behind it, must be taken.
//
// Input: one byte whose low bit asks for the number after the line's own as
// the expected one, then the text as the line reader holds it.
#include "format.h"
#include "line_check_vector.h"
#include "reference.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::size_t available = size - 1;
    std::unique_ptr<char[]> text(new char[available + 1]);
    std::memcpy(text.get(), data + 1, available);
    // The first line as read_input_line delivers it: up to and with its LF.
    const void *line_end = std::memchr(text.get(), '\n', std::min(available, LINE_BUFFER_SIZE - 1));
    std::string line(text.get(), line_end != nullptr ? static_cast<const char *>(line_end) - text.get() + 1
                                                     : std::min(available, LINE_BUFFER_SIZE - 1));
    const char *number_end = nullptr;
    std::uint32_t expected_number = parse_decimal(line.c_str(), &number_end) + (data[0] & 1);
    std::unique_ptr<char[]> scalar_groups(new char[LINE_BUFFER_SIZE]);
    bool scalar_good = parse_decimal(line.c_str(), &number_end) == expected_number &&
                       check_listing_line(expected_number, number_end, scalar_groups.get()) == 0;

    const char *group_text = nullptr;
    std::size_t length = check_canonical_line(text.get(), available, expected_number, &group_text);
    require(length == 0 || canonical_check_available(), "no vector verdict without the instructions");
    if (length > 0) {
        require(length == line.size() && line.back() == '\n', "the line taken is the first whole line");
        require(scalar_good, "a line taken is good by the scalar check");
        require(group_text >= text.get() && group_text + GROUP_TEXT_LENGTH <= text.get() + length,
                "the group text lies within the line");
        require(std::memcmp(group_text, scalar_groups.get(), GROUP_TEXT_LENGTH) == 0,
                "the group text of the scalar check");
    }
    if (!scalar_good || !canonical_check_available())
        return 0;
    char canonical[LISTING_LINE_MAX];
    std::size_t canonical_length = canonical_listing_line(expected_number, scalar_groups.get(), canonical);
    std::size_t checksum_digits =
        canonical_length - (std::strchr(canonical, ' ') - canonical) - 1 - GROUP_TEXT_LENGTH - 1;
    bool room_behind = available >= canonical_length - checksum_digits - 1 + 16;
    if (line == std::string(canonical, canonical_length) && room_behind)
        require(length == canonical_length, "a canonical line with room behind it is taken");
    return 0;
}
