/*
 * Pins down how a listing line is read, summed, written and judged, through tables of texts and
 * the results they must give. The number parser is tried alone, then the checksum, then the
 * canonical form, and last the check of a line whose number has already been taken off. The worked
 * example, number 1000 with checksum 30738, runs through the last three, so a change in the
 * weighing shows in each.
 */
#include "listing_line.h"

#include "format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct decimal_case {
    const char *name;
    std::string text;
    std::uint32_t value;
    // Offset 0 means that no number was accepted, since an accepted one ends behind at least one
    // digit.
    std::size_t end; // offset of the end position
};

TEST(ParseDecimal, Table)
{
    using namespace std::string_literals;
    // A value past 32 bits gives 0xFFFFFFFF with the end at offset 0, and only that end tells it
    // from a true 4294967295, which ends at 10. A minus works modulo 2^32, so -4294967295 gives 1.
    // "\xa0" is a literal of its own because the digits behind it would join the hex escape.
    const std::vector<decimal_case> cases = {
        {"plain", "1000 RTYU", 1000, 4},
        {"plus", "+1000", 1000, 5},
        {"minus", "-1000", 0u - 1000u, 5},
        {"white space in front", "\t\n\v\f\r 1000", 1000, 10},
        {"code 160 is no white space", "\xa0"s + "1000", 0, 0},
        {"leading zeros", "0001000x", 1000, 7},
        {"empty", "", 0, 0},
        {"letter", "R", 0, 0},
        {"lone minus", "-", 0, 0},
        {"sign then space", "+ 5", 0, 0},
        {"white space then no digit", "  x", 0, 0},
        {"zeros", "000 ", 0, 3},
        {"minus zero", "-0", 0, 2},
        {"largest", "4294967295", 0xFFFFFFFF, 10},
        {"largest behind ten zeros", "00000000004294967295", 0xFFFFFFFF, 20},
        {"one past the largest", "4294967296", 0xFFFFFFFF, 0},
        {"eleven digits", "99999999999", 0xFFFFFFFF, 0},
        {"out of range with a minus", "-4294967296", 0xFFFFFFFF, 0},
        {"negated largest", "-4294967295", 1, 11},
        {"past 2^31", "2147483648", 0x80000000, 10},
        {"stops at NUL", "12"s + '\0' + "3", 12, 2},
    };
    for (const decimal_case &test : cases) {
        SCOPED_TRACE(test.name);
        const char *end = nullptr;
        EXPECT_EQ(parse_decimal(test.text.c_str(), &end), test.value);
        EXPECT_EQ(static_cast<std::size_t>(end - test.text.c_str()), test.end);
    }
}

TEST(LineChecksum, WorkedExamples)
{
    // Each character adds its code times its place, counted from 1: R gives 82 * 1, T 84 * 2, and
    // the last space 32 * 30. These make 29738, and the line number 1000 brings it to 30738.
    EXPECT_EQ(line_checksum(1000, "RTYU IDFG HJKC VBNM RTYU IDFG "), 30738u);
    EXPECT_EQ(line_checksum(1001, "HJKC VBNM RTYU IDFG HJKC VBNM "), 30507u);
    // Only the letters count: the separators weigh as spaces whatever they are.
    EXPECT_EQ(line_checksum(1000, "RTYU\tIDFG_HJKC VBNM RTYU IDFG"), 30738u);
    // The sum wraps in 32 bits instead of overflowing.
    EXPECT_EQ(line_checksum(0xFFFFFFFF, "RTYU IDFG HJKC VBNM RTYU IDFG "), 29737u);
}

TEST(FormatListingLine, CanonicalForm)
{
    char line[LISTING_LINE_MAX];
    std::size_t length = canonical_listing_line(1000, "RTYU IDFG HJKC VBNM RTYU IDFG ", line);
    EXPECT_EQ(std::string(line, length), "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n");
    // Number and checksum both take ten digits here, so the line fills the buffer: 10 + 1 + 30 +
    // 10 + 1 = 52. No room is left for a NUL, so the text is bounded by the returned length alone.
    length = canonical_listing_line(4294930000u, "MMMM MMMM MMMM MMMM MMMM MMMM ", line);
    EXPECT_EQ(length, LISTING_LINE_MAX);
    EXPECT_EQ(std::string(line, length), "4294930000 MMMM MMMM MMMM MMMM MMMM MMMM 4294960120\n");
    // Past the last number the checksum wraps and is printed unsigned.
    length = canonical_listing_line(0xFFFFFFFF, "MMMM MMMM MMMM MMMM MMMM MMMM ", line);
    EXPECT_EQ(std::string(line, length), "4294967295 MMMM MMMM MMMM MMMM MMMM MMMM 30119\n");
}

struct listing_case {
    const char *name;
    std::uint32_t number;
    std::string rest;
    int verdict;
};

TEST(CheckListingLine, VariantsOfTheWorkedExample)
{
    using namespace std::string_literals;
    const std::string groups = " RTYU IDFG HJKC VBNM RTYU IDFG";
    // Runs of spaces may part the groups, while a TAB is accepted only behind the last one. The
    // checksum is compared in 32 bits: 2^32 - 4294936558 is 30738.
    const std::vector<listing_case> cases = {
        {"canonical", 1000, groups + " 30738\n", 0},
        {"second line", 1001, " HJKC VBNM RTYU IDFG HJKC VBNM 30507\n", 0},
        {"wrong checksum", 1000, groups + " 30739\n", 1},
        {"loose spacing, sign, zero, trailing text", 1000, "RTYU  IDFG HJKC   VBNM RTYU IDFG\t+030738 ok\n", 0},
        {"checksum right after the last group", 1000, groups + "30738\n", 0},
        {"three letters", 1000, " RTY IDFG HJKC VBNM RTYU IDFG 30738\n", 1},
        {"five letters", 1000, " RTYU IDFG HJKC VBNM RTYU IDFGR 30738\n", 1},
        {"no space between groups", 1000, " RTYU IDFGHJKC VBNM RTYU IDFG 30738\n", 1},
        {"lower case", 1000, " rtyu IDFG HJKC VBNM RTYU IDFG 30738\n", 1},
        {"no code letter", 1000, " RTAU IDFG HJKC VBNM RTYU IDFG 30738\n", 1},
        {"TAB between groups", 1000, " RTYU\tIDFG HJKC VBNM RTYU IDFG 30738\n", 1},
        {"TAB before the first group", 1000, "\tRTYU IDFG HJKC VBNM RTYU IDFG 30738\n", 1},
        {"seventh group", 1000, groups + " RTYU 30738\n", 1},
        {"no checksum", 1000, groups + "\n", 1},
        {"line ends early", 1000, " RTYU IDFG HJKC\n", 1},
        {"checksum out of range", 1000, groups + " 4294967296\n", 1},
        {"negative checksum of the same 32 bits", 1000, groups + " -4294936558\n", 0},
        {"NUL before the checksum", 1000, groups + "\0 30738\n"s, 1},
        {"number past 2^31", 2147483648u, groups + " 2147513386\n", 0},
        {"same line, wrong number", 1001, groups + " 30738\n", 1},
    };
    for (const listing_case &test : cases) {
        SCOPED_TRACE(test.name);
        char group_text[LINE_BUFFER_SIZE];
        EXPECT_EQ(check_listing_line(test.number, test.rest.c_str(), group_text), test.verdict);
        // The groups come back in canonical spacing however the accepted line was spaced; after a
        // rejected line the buffer is not looked at.
        if (test.verdict == 0 && test.number == 1000) {
            EXPECT_STREQ(group_text, "RTYU IDFG HJKC VBNM RTYU IDFG ");
        }
    }
}

} // namespace
